// Building AT-SPI's D-Bus calls and reading their answers, with every type checked (an
// application's answers are not trusted to have the shape asked for).
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <string>

namespace tw::platform::x11 {

inline constexpr const char* kAccessibleIface = "org.a11y.atspi.Accessible";

DBusMessage* NewCall(const std::string& bus, const std::string& path, const char* iface, const char* method);
// Properties.Get of one of the Accessible interface's properties ("Name", "ChildCount").
DBusMessage* PropertyCall(const std::string& bus, const std::string& path, const char* property);

// The first argument of an answer; a variant (a property's value) is opened. False without one.
bool FirstArgument(DBusMessage* answer, DBusMessageIter& it);
// A string or object path.
bool StringAt(DBusMessageIter& it, std::string& out);
bool Int32At(DBusMessageIter& it, int32_t& out);
bool Uint32At(DBusMessageIter& it, uint32_t& out);
// (so): a bus name and a path.
bool RefAt(DBusMessageIter& it, std::string& bus, std::string& path);
// a(so), calling `each(bus, path)` for every reference in order until it answers false.
template <class Each>
void ForEachRef(DBusMessageIter& it, Each each) {
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return;
  DBusMessageIter refs;
  dbus_message_iter_recurse(&it, &refs);
  std::string bus, path;
  while (RefAt(refs, bus, path) && each(bus, path)) dbus_message_iter_next(&refs);
}
// au: a state set's two words, low first.
uint64_t StatesAt(DBusMessageIter& it);
// as: interface names, as AccessibleInterface bits.
uint32_t InterfacesAt(DBusMessageIter& it);
// (iiii): x, y, width, height.
bool BoxAt(DBusMessageIter& it, int32_t box[4]);

}  // namespace tw::platform::x11
