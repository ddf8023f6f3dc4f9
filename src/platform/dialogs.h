// Dialogs that scripts define in their own lines: the form tree a dialog block is read into
// (both block styles give one), and the window a backend builds from it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::platform {

struct FormProperty;

// One value of a form text. Numbers and identifiers keep their text as written ("12", "-3",
// "1.5", "True", "fbOpen"); strings are unquoted and decoded to UTF-8; binary data keeps its
// hexadecimal digits; sets and lists hold their members in `items`; a collection holds one
// property list per item.
struct FormValue {
  enum class Kind { Number, String, Identifier, Set, List, Binary, Collection };
  Kind kind = Kind::String;
  std::string text;
  std::vector<FormValue> items;
  std::vector<std::vector<FormProperty>> collection;
};

// A property line; nested properties keep their dotted name ("Font.Name").
struct FormProperty {
  std::string name;
  FormValue value;
};

// One object clause: the dialog itself at the root, its objects nested in creation order.
struct FormObject {
  std::string name;
  std::string className;  // "TEdit", "tVRButton", ... (the dialog's own class is not checked)
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
};

// Numeric arguments of an event after its sender, by parameter name ("Key", "Shift", "X", ...).
using DialogEventArgs = std::vector<std::pair<std::string, long>>;
using DialogEventHandler = std::function<void(const DialogEventArgs& args)>;

// What a dialog tells the engine while it is shown.
struct DialogCallbacks {
  // An object's value changed (old-style change notices): the object's name.
  std::function<void(const std::string& object)> objectChanged;
};

// A dialog window built from a form tree. Objects are named as in the form; "" is the dialog.
// Every call is made on the interpreter thread; events are served by the Ui's Pump().
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  virtual std::string Name() const = 0;
  // The objects in creation order: name and class name.
  virtual std::vector<std::pair<std::string, std::string>> Objects() const = 0;
  // A published property as text (enumerations and sets by their names); nothing when the
  // object has no such property.
  virtual std::optional<std::string> GetProperty(std::string_view object, std::string_view property) const = 0;
  // Sets a published property from text; false when it does not exist or the text does not fit.
  virtual bool SetProperty(std::string_view object, std::string_view property, std::string_view value) = 0;
  // The same conversions for a whole form value (used while a form is applied).
  virtual bool SetFormProperty(std::string_view object, const FormProperty& property) = 0;

  virtual void ShowModeless() = 0;
  // Shows the dialog modally, serving events through the Ui's waiter, and returns the result
  // number (the action of the button that closed it, 2 when it was closed otherwise).
  virtual int ShowModal() = 0;
  virtual bool Visible() const = 0;
  virtual void Close() = 0;
  // The dialog's action text: "0" after a reset, "2" after it closed, a button's action number.
  virtual std::string Action() const = 0;
  virtual void SetAction(std::string action) = 0;

  // The native window of the dialog or of one object (0: none, as for labels and images).
  virtual unsigned long Handle(std::string_view object) const = 0;
  virtual bool SetFont(std::string_view object, std::string_view name, int size, int style, long colour) = 0;
  virtual bool SetColor(std::string_view object, long colour) = 0;
  virtual bool Focus(std::string_view object) = 0;
  virtual bool SetVisible(std::string_view object, bool visible) = 0;
  // Binds a handler to a published event ("OnClick", "OnKeyDown", ...), replacing an earlier
  // one; false with the reason when the object has no such event.
  virtual bool BindEvent(std::string_view object, std::string_view event, DialogEventHandler handler,
                         std::string* reason) = 0;
};

}  // namespace tw::platform
