// AT-SPI's D-Bus calls and their answers.
#include "platform/x11/x11_accessibility_messages.h"

#include "platform/x11/x11_accessibility_names.h"

namespace tw::platform::x11 {

namespace {

// Builds method calls and reads values out of libdbus iterators. The type under the iterator is
// checked before a value is fetched, because dbus_message_iter_get_basic does no conversion and
// writes whatever size the value has. Readers leave the caller's iterator where it stands, so the
// caller steps it on; those for structs and arrays walk an iterator of their own.
template <class T>
bool BasicAt(DBusMessageIter& it, int type, T& out) {
  if (dbus_message_iter_get_arg_type(&it) != type) return false;
  dbus_message_iter_get_basic(&it, &out);
  return true;
}

}  // namespace

// The caller owns the message until it hands it to CallPipeline::Queue.
DBusMessage* NewCall(const std::string& bus, const std::string& path, const char* iface, const char* method) {
  return dbus_message_new_method_call(bus.c_str(), path.c_str(), iface, method);
}

DBusMessage* PropertyCall(const std::string& bus, const std::string& path, const char* property) {
  DBusMessage* call = NewCall(bus, path, "org.freedesktop.DBus.Properties", "Get");
  const char* iface = kAccessibleIface;
  if (call) dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
  return call;
}

// Takes a null answer as well, so handlers can pass on a failed call unchecked. The iterator
// points into the answer and is valid only as long as that lives.
bool FirstArgument(DBusMessage* answer, DBusMessageIter& it) {
  if (!answer || !dbus_message_iter_init(answer, &it)) return false;
  if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(&it, &inner);
    it = inner;
  }
  return true;
}

bool StringAt(DBusMessageIter& it, std::string& out) {
  int type = dbus_message_iter_get_arg_type(&it);
  if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH) return false;
  const char* s = nullptr;
  dbus_message_iter_get_basic(&it, &s);
  out = s ? s : "";
  return true;
}

bool Int32At(DBusMessageIter& it, int32_t& out) {
  dbus_int32_t v = 0;
  if (!BasicAt(it, DBUS_TYPE_INT32, v)) return false;
  out = v;
  return true;
}

bool Uint32At(DBusMessageIter& it, uint32_t& out) {
  dbus_uint32_t v = 0;
  if (!BasicAt(it, DBUS_TYPE_UINT32, v)) return false;
  out = v;
  return true;
}

// On false `bus` may already be overwritten, so neither output is to be used.
bool RefAt(DBusMessageIter& it, std::string& bus, std::string& path) {
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter ref;
  dbus_message_iter_recurse(&it, &ref);
  if (!StringAt(ref, bus) || !dbus_message_iter_next(&ref)) return false;
  return StringAt(ref, path);
}

uint64_t StatesAt(DBusMessageIter& it) {
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return 0;
  DBusMessageIter words;
  dbus_message_iter_recurse(&it, &words);
  uint64_t states = 0;
  for (int shift = 0; shift < 64; shift += 32) {
    uint32_t w = 0;
    if (!Uint32At(words, w)) break;
    // Widened before the shift, as a 32-bit value cannot be shifted by 32. Words 2 and 1 give bits
    // 1 and 32; a missing second word leaves the high half 0.
    states |= static_cast<uint64_t>(w) << shift;
    dbus_message_iter_next(&words);
  }
  return states;
}

uint32_t InterfacesAt(DBusMessageIter& it) {
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return 0;
  DBusMessageIter names;
  dbus_message_iter_recurse(&it, &names);
  uint32_t bits = 0;
  std::string name;
  // The end of the array reads as an invalid type, which ends the loop just as a foreign element
  // does.
  while (StringAt(names, name)) {
    bits |= InterfaceBit(name);
    dbus_message_iter_next(&names);
  }
  return bits;
}

// A failure midway leaves the earlier elements of `box` written.
bool BoxAt(DBusMessageIter& it, int32_t box[4]) {
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter fields;
  dbus_message_iter_recurse(&it, &fields);
  for (int i = 0; i < 4; ++i) {
    if (!Int32At(fields, box[i])) return false;
    dbus_message_iter_next(&fields);
  }
  return true;
}

}  // namespace tw::platform::x11
