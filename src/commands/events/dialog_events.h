// What the event watcher reads of the run's own dialogs for DIALOG_EVENT and DIALOG_CHANGE: a
// dialog's current action and the list of changed objects. The dialogs family provides the
// source; until it does, the run has no dialogs and neither kind fires.
#pragma once

#include <string_view>

namespace tw {
class Engine;
}

namespace tw::events {

class DialogEventSource {
 public:
  virtual ~DialogEventSource() = default;
  // True when a dialog of the run whose name equals `dialog` without regard to case has exactly
  // `action` as its action.
  virtual bool ActionIs(std::string_view dialog, std::string_view action) = 0;
  // Removes the first changed-objects entry equal to `entry` without regard to case; true when
  // there was one.
  virtual bool TakeChange(std::string_view entry) = 0;
};

// Installs the function that gives the current run's dialog state (the dialogs family calls it
// when it registers). Without one, the state is empty.
using DialogEventSourceFn = DialogEventSource& (*)(Engine& e);
void SetDialogEventSource(DialogEventSourceFn source);
DialogEventSource& DialogEvents(Engine& e);

}  // namespace tw::events
