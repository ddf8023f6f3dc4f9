// Turning accessibility on for the session: org.a11y.Status IsEnabled on the session bus.
#include "platform/x11/x11_accessibility_bus.h"

#include <dbus/dbus.h>

#include <cstdlib>

namespace tw::platform::x11 {

namespace {

// Makes blocking D-Bus calls over one private session connection: EnableSessionAccessibility opens
// it, reads IsEnabled, writes it only when the read gave false, then fetches the address if the
// environment gave none. Each helper waits up to timeoutMs for its own reply and releases the
// messages it made or got; the connection stays the caller's. A failed read ends the sequence, so
// the write and the address call are not tried on a service that did not answer.
constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Reads IsEnabled; false with `reason` set when the service does not answer.
bool ReadIsEnabled(DBusConnection* bus, int timeoutMs, bool& enabled, std::string& reason) {
  DBusMessage* call = dbus_message_new_method_call(kBusName, kBusPath, kProperties, "Get");
  // libdbus takes the address of each argument, so the strings need variables of their own.
  const char* iface = kStatus;
  const char* prop = "IsEnabled";
  dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, timeoutMs, &error);
  dbus_message_unref(call);
  if (!reply) {
    // The text is copied into `reason` before the error that owns it is freed.
    reason = std::string("the accessibility bus service does not answer: ") + (error.message ? error.message : "?");
    dbus_error_free(&error);
    return false;
  }
  DBusMessageIter it, variant;
  // dbus_bool_t is 32 bits wide and libdbus writes all of them, so a C++ bool must not be passed
  // here. A reply of another shape leaves FALSE and still counts as an answer.
  dbus_bool_t value = FALSE;
  if (dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
    dbus_message_iter_recurse(&it, &variant);
    if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) dbus_message_iter_get_basic(&variant, &value);
  }
  dbus_message_unref(reply);
  enabled = value;
  return true;
}

std::string ReadAddress(DBusConnection* bus, int timeoutMs) {
  DBusMessage* call = dbus_message_new_method_call(kBusName, kBusPath, kBusName, "GetAddress");
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, timeoutMs, &error);
  dbus_message_unref(call);
  dbus_error_free(&error);
  if (!reply) return {};
  const char* address = nullptr;
  std::string out;
  // `address` points into the reply, so it is copied before the reply is released.
  if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) && address) out = address;
  dbus_message_unref(reply);
  return out;
}

// Properties.Set wants its value inside a variant, which dbus_message_append_args cannot build,
// hence the iterators. True means that the service accepted the call.
bool WriteIsEnabled(DBusConnection* bus, int timeoutMs) {
  DBusMessage* call = dbus_message_new_method_call(kBusName, kBusPath, kProperties, "Set");
  const char* iface = kStatus;
  const char* prop = "IsEnabled";
  dbus_bool_t on = TRUE;
  DBusMessageIter it, variant;
  dbus_message_iter_init_append(call, &it);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &iface);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &prop);
  dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "b", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
  dbus_message_iter_close_container(&it, &variant);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, timeoutMs, &error);
  dbus_message_unref(call);
  dbus_error_free(&error);
  if (!reply) return false;
  dbus_message_unref(reply);
  return true;
}

}  // namespace

AccessibilityBusState EnableSessionAccessibility(int timeoutMs) {
  AccessibilityBusState state;
  const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
  if (direct && *direct) state.address = direct;
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!session || !*session) {
    // Without a session bus only the environment's address counts: with it set the result is
    // reachable but turnedOn stays false, as nothing was asked.
    state.reachable = !state.address.empty();
    if (!state.reachable) state.reason = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return state;
  }
  DBusError error;
  dbus_error_init(&error);
  // A private connection: closing it does not disturb the shared one libatspi opens.
  DBusConnection* bus = dbus_connection_open_private(session, &error);
  // The bus accepts method calls only after this registration. A private connection must be closed
  // before its last reference goes, here and at the end.
  if (bus && !dbus_bus_register(bus, &error)) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    bus = nullptr;
  }
  if (!bus) {
    state.reason = std::string("the session bus does not answer: ") + (error.message ? error.message : "?");
    dbus_error_free(&error);
    return state;
  }
  bool enabled = false;
  if (ReadIsEnabled(bus, timeoutMs, enabled, state.reason)) {
    state.reachable = true;
    if (!enabled) state.turnedOn = WriteIsEnabled(bus, timeoutMs);
    if (state.address.empty()) state.address = ReadAddress(bus, timeoutMs);
  }
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return state;
}

}  // namespace tw::platform::x11
