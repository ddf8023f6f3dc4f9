// The run's dialogs: every dialog read from a block, in order of definition, with the
// changed-objects list that old-style objects report to; released (closed) when the run ends.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dialogs/old_style_reader.h"
#include "interp/family_state.h"
#include "platform/dialogs.h"

namespace tw::dialogs {

struct DialogRecord {
  std::string name;
  std::unique_ptr<platform::DialogWindow> window;
  bool newStyle = false;
  // Built without a window (no display): never shown; `headlessReason` says why.
  bool headless = false;
  std::string headlessReason;
  std::map<std::string, ObjectKind> kinds;  // old style: by upper-cased object name
  ObjectKind KindOf(const std::string& object, const std::string& className) const;
};

class DialogsState final : public FamilyState {
 public:
  ~DialogsState() override;
  void RunEnded(Engine& e) override { CloseAll(); }

  std::vector<std::unique_ptr<DialogRecord>>& dialogs() { return m_dialogs; }
  // The first dialog whose name equals `name` trimmed, without regard to case.
  DialogRecord* Find(std::string_view name);
  // The dialog whose name equals `name` exactly.
  DialogRecord* FindExact(std::string_view name);

  // Entries "dialog:object", oldest first.
  std::vector<std::string>& changes() { return m_changes; }
  bool TakeChange(std::string_view entry);

  // Closes every dialog and leaves its action as it was.
  void CloseAll();

 private:
  std::vector<std::unique_ptr<DialogRecord>> m_dialogs;
  std::vector<std::string> m_changes;
};

}  // namespace tw::dialogs
