// The dialog state the event watcher reads; empty until the dialogs family provides one.
#include "commands/events/dialog_events.h"

namespace tw::events {

namespace {

class NoDialogs final : public DialogEventSource {
 public:
  bool ActionIs(std::string_view, std::string_view) override { return false; }
  bool TakeChange(std::string_view) override { return false; }
};

DialogEventSource& Empty(Engine&) {
  static NoDialogs none;
  return none;
}

DialogEventSourceFn g_source = Empty;

}  // namespace

void SetDialogEventSource(DialogEventSourceFn source) { g_source = source ? source : Empty; }

DialogEventSource& DialogEvents(Engine& e) { return g_source(e); }

}  // namespace tw::events
