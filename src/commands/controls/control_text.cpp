// GetControlText and SetControlText: the n-th control of a class in a window.
#include "commands/controls/control_list.h"
#include "commands/controls/controls_family.h"
#include "commands/desktop_ready.h"
#include "commands/windows/window_lookup.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw::controls {

namespace {

// Reads or writes the text of the n-th control of a class. Both handlers check the desktop, let
// ReadParams turn the parameters into a ClassParams, list the controls below the parent and pick
// one with FindByClass. The reader reports a missing window or control through a marker in the
// script's variable, while the writer returns without a change.
struct ClassParams {
  bool windowPresent = false;
  uint64_t parent = 0;  // the window, or in handle mode the handle written
  std::string classText;
  int64_t instance = 0;
  std::string last;  // everything after the third comma, as written
};

ClassParams ReadParams(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 4);
  // Pads missing parameters with empty strings, so the four indexes below are valid.
  f.resize(4);
  ClassParams p;
  const std::string window = e.GetVariable(f[0]);
  if (e.FlagOn("WIN_USEHANDLE")) {
    // The handle is not checked here; one that names nothing yields no controls, so the reader
    // answers ##NOSUCHOBJECT##.
    p.windowPresent = true;
    p.parent = MyStrToInt(window);
  } else {
    windows::WindowLookup w = windows::LookUpWindowByTitle(e, window);
    p.windowPresent = w.present;
    p.parent = w.handle;
  }
  p.classText = e.GetVariable(f[1]);
  p.instance = MyStrToIntSigned(e.GetVariable(f[2]));
  // Left unexpanded because the reader uses it as a variable name and the writer expands it as
  // text.
  p.last = f[3];
  return p;
}

}  // namespace

void vrGetControlText(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  ClassParams p = ReadParams(e, params);
  if (!p.windowPresent) {
    e.PutVariable(p.last, "##NOSUCHWINDOW##");
    return;
  }
  std::vector<AccessibleInfo> controls = ControlsBelow(e, p.parent, platform::kFieldControlText);
  const AccessibleInfo* c = FindByClass(controls, p.classText, p.instance);
  e.PutVariable(p.last, c ? ControlText(*c) : std::string("##NOSUCHOBJECT##"));
}

void vrSetControlText(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  ClassParams p = ReadParams(e, params);
  if (!p.windowPresent) return;
  std::vector<AccessibleInfo> controls = ControlsBelow(e, p.parent, 0);
  const AccessibleInfo* c = FindByClass(controls, p.classText, p.instance);
  if (!c) return;
  platform::Status s = e.desktop().accessibility().SetText(c->handle, e.GetVariable(p.last));
  if (!s.ok()) e.LogStep("SetControlText: " + s.message);
  LogNotes(e);
}

}  // namespace tw::controls
