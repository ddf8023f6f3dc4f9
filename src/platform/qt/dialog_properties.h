// The published properties of dialog objects by name: one table of getters and setters as
// text, used alike by form values, reading a property and writing one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"

namespace tw::platform::qt {

class QtDialog;
struct DialogObject;
enum class ControlKind;

// Properties that refer to other objects or to items set later in a form (ItemIndex,
// ActivePage, Menu, ...): a form applies them after the whole tree is built.
bool IsDeferredProperty(std::string_view name);

// The property's value as text (enumerations and sets by their names, Booleans "True" and
// "False"); nothing when the object's class has no readable property of that name.
std::optional<std::string> GetObjectProperty(QtDialog& dialog, DialogObject& object, std::string_view name);
// Sets a property from text; false when the class has no such property or the text does not fit.
bool SetObjectProperty(QtDialog& dialog, DialogObject& object, std::string_view name, std::string_view value);
// A form value: lists become lines, sets "[a,b]", binary data its hex digits; a status bar's
// Panels collection sets its panels.
bool SetObjectFormValue(QtDialog& dialog, DialogObject& object, const FormProperty& property);

// The names of the properties a class has (a readable and a writable flag each), for tests
// and documentation.
struct PropertyName {
  std::string name;
  bool readable;
  bool writable;
};
std::vector<PropertyName> PropertiesOf(ControlKind kind);

}  // namespace tw::platform::qt
