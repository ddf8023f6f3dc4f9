// The run's dialog list.
#include "commands/dialogs/dialog_list.h"

#include "commands/dialogs/bound_subroutine.h"
#include "interp/text.h"

namespace tw::dialogs {

ObjectKind DialogRecord::KindOf(const std::string& object, const std::string& className) const {
  if (newStyle) return KindOfFormClass(className);
  auto it = kinds.find(UpperAscii(object));
  return it == kinds.end() ? ObjectKind::Other : it->second;
}

DialogsState::~DialogsState() {
  // Windows first: closing one may still report a change to the list.
  BoundSubroutine::Suspended quiet;
  m_dialogs.clear();
}

DialogRecord* DialogsState::Find(std::string_view name) {
  std::string_view wanted = TrimBlanks(name);
  for (auto& d : m_dialogs)
    if (EqualsNoCase(d->name, wanted)) return d.get();
  return nullptr;
}

DialogRecord* DialogsState::FindExact(std::string_view name) {
  for (auto& d : m_dialogs)
    if (d->name == name) return d.get();
  return nullptr;
}

bool DialogsState::TakeChange(std::string_view entry) {
  for (auto it = m_changes.begin(); it != m_changes.end(); ++it)
    if (EqualsNoCase(*it, entry)) {
      m_changes.erase(it);
      return true;
    }
  return false;
}

void DialogsState::CloseAll() {
  // The run is over: its subroutines bound to closing (or any other event) no longer run.
  BoundSubroutine::Suspended quiet;
  for (auto& d : m_dialogs) {
    if (!d->window) continue;
    std::string action = d->window->Action();
    d->window->Close();
    d->window->SetAction(action);
  }
}

}  // namespace tw::dialogs
