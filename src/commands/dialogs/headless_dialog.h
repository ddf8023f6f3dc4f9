// A dialog without a window: its objects and published properties kept as text, for runs
// without a display (and for tests of the exchange rules).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dialogs.h"

namespace tw::dialogs {

class HeadlessDialog final : public platform::DialogWindow {
 public:
  // Builds the objects of `form` (unknown classes included: the caller checks classes); form
  // values go through the same text conversions as SetProperty, and values that do not fit are
  // skipped as a loaded form skips them.
  explicit HeadlessDialog(const platform::FormObject& form);

  std::string Name() const override { return m_name; }
  std::vector<std::pair<std::string, std::string>> Objects() const override;
  std::optional<std::string> GetProperty(std::string_view object, std::string_view property) const override;
  bool SetProperty(std::string_view object, std::string_view property, std::string_view value) override;
  bool SetFormProperty(std::string_view object, const platform::FormProperty& property) override;

  // Never shown: a modal showing ends at once as closed.
  void ShowModeless() override {}
  int ShowModal() override;
  bool Visible() const override { return false; }
  void Close() override { m_action = "2"; }
  std::string Action() const override { return m_action; }
  void SetAction(std::string action) override { m_action = std::move(action); }

  unsigned long Handle(std::string_view) const override { return 0; }
  bool SetFont(std::string_view object, std::string_view name, int size, int style, long colour) override;
  bool SetColor(std::string_view object, long colour) override;
  bool Focus(std::string_view object) override { return Find(object) != nullptr; }
  bool SetVisible(std::string_view object, bool visible) override;
  bool BindEvent(std::string_view object, std::string_view event, platform::DialogEventHandler handler,
                 std::string* reason) override;

 private:
  struct Object {
    std::string name;
    std::string className;
    std::map<std::string, std::string> values;  // by canonical property name
  };
  Object* Find(std::string_view object);
  const Object* Find(std::string_view object) const;
  void Add(const platform::FormObject& form, bool root);
  bool Set(size_t index, std::string_view property, std::string_view text);

  std::string m_name;
  std::vector<Object> m_objects;  // [0] is the dialog itself
  std::unordered_map<std::string, size_t> m_byName;  // lower-case name: the first object of that name
  std::string m_action = "0";
};

}  // namespace tw::dialogs
