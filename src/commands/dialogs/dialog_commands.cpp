// Handlers of the custom dialogs: the block reader, Show, GetDialogAction, ResetDialogAction,
// CloseDialog, the SetDialogObject* commands, Get/SetDialogProperty and AddDialogHandler; and the
// dialog state the event watcher reads.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/dialogs/bound_subroutine.h"
#include "commands/dialogs/dialog_block.h"
#include "commands/dialogs/dialog_exchange.h"
#include "commands/dialogs/dialog_list.h"
#include "commands/events/dialog_events.h"
#include "commands/families.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw {

namespace {

using dialogs::DialogRecord;
using dialogs::DialogsState;

// Pads or cuts the split to exactly n fields, so a handler may index f[0] to f[n-1] even when the
// script gave fewer parameters; a missing one is an empty string. The fields are still raw text:
// the handlers resolve them through GetVariable, except a result variable's name, which goes to
// PutVariable as written.
std::vector<std::string> Fields(const std::string& params, size_t n) {
  std::vector<std::string> f = SplitPositional(params, n);
  f.resize(n);
  return f;
}

// The name is trimmed and compared without regard to case by the list. Returns null when no dialog
// matches, so callers test it before touching the window; the record stays owned by the run's
// state.
DialogRecord* FindDialog(Engine& e, const std::string& name) { return e.Family<DialogsState>().Find(name); }

// The objects a command names: every object when the field is empty, else those whose name
// equals it without regard to case.
std::vector<std::string> MatchingObjects(const DialogRecord& d, const std::string& object) {
  std::vector<std::string> out;
  // Objects without a name are skipped because an empty name addresses the dialog itself in the
  // window's calls. Several objects may match, and all of them are returned as copies of the
  // window's own spelling: "EDIT1" finds "Edit1".
  for (const auto& [name, cls] : d.window->Objects())
    if (!name.empty() && (object.empty() || EqualsNoCase(name, object))) out.push_back(name);
  return out;
}

// A dialog without a window cannot appear: say so where a person running the script looks.
void ReportHeadless(Engine& e, const DialogRecord& d) {
  std::string text = "Dialog " + d.name + " cannot be shown without a display (" + d.headlessReason + ")";
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
  e.LogStep(text);
}

// Dialog>name: the block that follows, up to EndDialog>name.
void ReadDialogBlock(Engine& e, const std::string& params) { dialogs::ReadDialogBlock(e, params); }

// Show>dialog[,result]: modal when a result variable is given.
void vrShowDialog(Engine& e, const std::string& params) {
  // Only the first comma splits, so "Dlg,r" gives the dialog "Dlg" and the result variable "r".
  // The comma alone makes the showing modal, even with nothing after it. Without one, substr(0,
  // npos) below takes the whole text as the name.
  const size_t comma = params.find(',');
  const bool modal = comma != std::string::npos;
  const std::string result = modal ? params.substr(comma + 1) : std::string();
  const std::string name = e.GetVariable(params.substr(0, comma));
  DialogRecord* d = FindDialog(e, name);
  if (!d) {
    e.PerformError("Cannot Show Dialog " + UpperAscii(TrimBlanks(name)) + ". Not Found");
    return;
  }
  if (!d->newStyle) {
    // The dialog's Tag records how it was shown, "-1" for modeless and "0" for modal.
    // GetDialogResults reads it to decide whether there is an action to report.
    d->window->SetProperty("", "Tag", modal ? "0" : "-1");
    // Must come before the showing: it puts the objects' original texts into their variables, and
    // StoreResults reads them from there to restore the objects after a modal showing.
    dialogs::PrepareShow(e, *d);
  }
  if (!modal) {
    // Clears the action left by an earlier showing, which the script would otherwise read as an
    // answer to this one.
    if (!d->newStyle) d->window->SetAction("0");
    if (d->headless) {
      ReportHeadless(e, *d);
      // The same "2" that GetDialogResults reports for a window that is not visible, so a script
      // or event waiting for that action sees it at once instead of waiting for a window that
      // cannot appear.
      d->window->SetAction("2");
      return;
    }
    d->window->ShowModeless();
    return;
  }
  // The answer when there is no display: a modal Show then returns immediately with "2" in the
  // result variable.
  int r = 2;
  if (d->headless) {
    ReportHeadless(e, *d);
    d->window->SetAction("2");
  } else {
    r = d->window->ShowModal();
  }
  // Written before the objects' values are stored. StoreResults with true also sets the objects
  // back, so the next showing starts from the original texts and not from what was typed.
  e.PutVariable(result, std::to_string(r));
  if (!d->newStyle) dialogs::StoreResults(e, *d, true);
}

// GetDialogAction>dialog,result
void GetDialogResults(Engine& e, const std::string& params) {
  auto f = Fields(params, 2);
  const std::string name = e.GetVariable(f[0]);
  DialogRecord* d = FindDialog(e, name);
  if (!d) {
    e.PerformError("Dialog " + name + " Not found in GetDialogAction");
    return;
  }
  // Only a dialog last shown modeless has its action reported; for any other Tag the result
  // variable is left untouched. A window that is no longer visible reports "2" whatever action it
  // holds.
  if (d->window->GetProperty("", "Tag").value_or("") == "-1")
    e.PutVariable(f[1], d->window->Visible() ? d->window->Action() : "2");
  // Runs whatever the Tag is. With false the objects keep what the user has entered, since the
  // dialog may still be in use.
  dialogs::StoreResults(e, *d, false);
}

// ResetDialogAction>dialog
void ResetDialogAction(Engine& e, const std::string& params) {
  const std::string name = e.GetVariable(params);
  DialogRecord* d = FindDialog(e, name);
  if (!d) {
    e.PerformError("Dialog " + name + " Not found in ResetDialogAction");
    return;
  }
  // A zero action lets the script wait for the next one. The refill then overwrites the objects
  // from their variables, so text typed since the last GetDialogAction is replaced by the
  // variable's value.
  d->window->SetAction("0");
  dialogs::FillFromVariables(e, *d);
}

// CloseDialog>dialog
void CloseDialog(Engine& e, const std::string& params) {
  // An unknown dialog is ignored here, without the error that Show, GetDialogAction and
  // ResetDialogAction raise. Only the window closes; the record stays in the list.
  if (DialogRecord* d = FindDialog(e, e.GetVariable(params))) d->window->Close();
}

// SetDialogObjectFont>dialog,object,font name,size,style,colour
void SetDialogObjectFont(Engine& e, const std::string& params) {
  auto f = Fields(params, 6);
  DialogRecord* d = FindDialog(e, e.GetVariable(f[0]));
  if (!d) return;
  const std::string font = e.GetVariable(f[2]);
  const int size = MyStrToIntSigned(e.GetVariable(f[3]));
  const int style = MyStrToIntSigned(e.GetVariable(f[4]));
  const long colour = MyStrToIntSigned(e.GetVariable(f[5]));
  for (const std::string& o : MatchingObjects(*d, e.GetVariable(f[1]))) d->window->SetFont(o, font, size, style, colour);
}

// SetDialogObjectColor>dialog,object,colour: the dialog itself when the object is empty.
void SetDialogObjectColor(Engine& e, const std::string& params) {
  auto f = Fields(params, 3);
  DialogRecord* d = FindDialog(e, e.GetVariable(f[0]));
  if (!d) return;
  const std::string object = e.GetVariable(f[1]);
  const long colour = MyStrToIntSigned(e.GetVariable(f[2]));
  // Handled before the search, because MatchingObjects would take an empty name as every object.
  if (object.empty()) {
    d->window->SetColor("", colour);
    return;
  }
  for (const std::string& o : MatchingObjects(*d, object)) d->window->SetColor(o, colour);
}

// SetDialogObjectFocus>dialog,object
void SetDialogObjectFocus(Engine& e, const std::string& params) {
  auto f = Fields(params, 2);
  DialogRecord* d = FindDialog(e, e.GetVariable(f[0]));
  if (!d) return;
  // Each visible match gets the focus in turn, so the last one is asked last. An object without a
  // Visible property counts as visible.
  for (const std::string& o : MatchingObjects(*d, e.GetVariable(f[1])))
    if (d->window->GetProperty(o, "Visible").value_or("True") == "True") d->window->Focus(o);
}

// SetDialogObjectVisible>dialog,object,flag: shown only for "1".
void SetDialogObjectVisible(Engine& e, const std::string& params) {
  auto f = Fields(params, 3);
  DialogRecord* d = FindDialog(e, e.GetVariable(f[0]));
  if (!d) return;
  // An exact comparison: "True" or "01" hides the object.
  const bool visible = e.GetVariable(f[2]) == "1";
  for (const std::string& o : MatchingObjects(*d, e.GetVariable(f[1]))) d->window->SetVisible(o, visible);
}

// The dialog (by name without regard to case, untrimmed) and the object of the property
// commands: "" for the dialog itself; false when either is missing.
bool FindPropertyTarget(Engine& e, const std::string& dialogField, const std::string& objectField, DialogRecord*& d,
                        std::string& object) {
  const std::string name = e.GetVariable(dialogField);
  d = nullptr;
  // Compared directly and not through FindDialog, which would trim the name. The first match wins.
  for (auto& rec : e.Family<DialogsState>().dialogs())
    if (EqualsNoCase(rec->name, name)) {
      d = rec.get();
      break;
    }
  // On false `d` may still be set, as when only the object is missing, so callers must go by the
  // returned value.
  if (!d) return false;
  object = e.GetVariable(objectField);
  if (object.empty()) return true;
  for (const auto& [n, cls] : d->window->Objects())
    if (!n.empty() && EqualsNoCase(n, object)) {
      // Hands back the window's own spelling, "Edit1" for "edit1", for the property calls that
      // follow.
      object = n;
      return true;
    }
  return false;
}

// GetDialogProperty>dialog,object,property,result
void GetDialogObjectProperty(Engine& e, const std::string& params) {
  auto f = Fields(params, 4);
  DialogRecord* d = nullptr;
  std::string object;
  if (!FindPropertyTarget(e, f[0], f[1], d, object)) return;
  std::optional<std::string> v = d->window->GetProperty(object, e.GetVariable(f[2]));
  // The marker text means that the object exists but lacks the property. When the dialog or object
  // is missing, the handler has already returned and the result variable keeps its old value.
  e.PutVariable(f[3], v ? *v : "NO_SUCH_PROPERTY");
}

// SetDialogProperty>dialog,object,property,value
void SetDialogObjectProperty(Engine& e, const std::string& params) {
  auto f = Fields(params, 4);
  DialogRecord* d = nullptr;
  std::string object;
  if (!FindPropertyTarget(e, f[0], f[1], d, object)) return;
  d->window->SetProperty(object, e.GetVariable(f[2]), e.GetVariable(f[3]));
}

// AddDialogHandler>dialog,object,event,subroutine[(argument,...)]
void AddDialogHandler(Engine& e, const std::string& params) {
  auto f = Fields(params, 4);
  DialogRecord* d = FindDialog(e, e.GetVariable(f[0]));
  if (!d) return;
  const std::string wanted = e.GetVariable(f[1]);
  std::string object;
  if (!wanted.empty()) {
    bool found = false;
    for (const auto& [n, cls] : d->window->Objects())
      if (!n.empty() && EqualsNoCase(n, wanted)) {
        object = n;  // the last match wins
        found = true;
      }
    // A name that matches nothing binds nothing and raises no error; an empty name leaves `object`
    // empty and binds the dialog's own event.
    if (!found) return;
  }
  const std::string event = e.GetVariable(f[2]);
  dialogs::BoundSubroutine bound(e, e.GetVariable(f[3]));
  std::string reason;
  if (!d->window->BindEvent(object, event, bound.Handler(e), &reason))
    e.PerformError("Error creating event: " + event + ". " + reason);
}

// What DIALOG_EVENT and DIALOG_CHANGE read: the current run's dialogs.
class RunDialogs final : public events::DialogEventSource {
 public:
  // Null while there is no run; both queries then answer false.
  DialogsState* state = nullptr;
  bool ActionIs(std::string_view dialog, std::string_view action) override {
    if (!state) return false;
    // The first dialog with the name decides, even if a later one of the same name has the action.
    for (auto& d : state->dialogs())
      if (EqualsNoCase(d->name, dialog)) return d->window && d->window->Action() == action;
    return false;
  }
  // Taking a change removes its entry from the list, so one entry answers true once.
  bool TakeChange(std::string_view entry) override { return state && state->TakeChange(entry); }
};

events::DialogEventSource& CurrentDialogs(Engine& e) {
  // One object serves the whole process, while the dialog state belongs to a run. The pointer is
  // therefore set again on each call and must not be relied on after the run has ended.
  static RunDialogs source;
  source.state = e.HasRun() ? &e.Family<DialogsState>() : nullptr;
  return source;
}

}  // namespace

void RegisterDialogHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {kDialogBlockReader, ReadDialogBlock},
      {"vrShowDialog", vrShowDialog},
      {"GetDialogResults", GetDialogResults},
      {kResetDialogAction, ResetDialogAction},
      {"CloseDialog", CloseDialog},
      {"SetDialogObjectFont", SetDialogObjectFont},
      {"SetDialogObjectColor", SetDialogObjectColor},
      {"SetDialogObjectFocus", SetDialogObjectFocus},
      {"SetDialogObjectVisible", SetDialogObjectVisible},
      {"GetDialogObjectProperty", GetDialogObjectProperty},
      {"SetDialogObjectProperty", SetDialogObjectProperty},
      {kAddDialogHandler, AddDialogHandler},
  };
  r.Add(kHandlers);
  // Registers the function and not a source object, so the state is looked up when the function is
  // called.
  events::SetDialogEventSource(CurrentDialogs);
}

}  // namespace tw
