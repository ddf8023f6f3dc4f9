// Handlers of the tray icons and the pop-up menu: AddTrayIcon, ModTrayIcon, DelTrayIcon,
// PopupMenu and AddTrayHandler. The icons are the run's family state, released when it ends;
// without a tray (or without a display) the commands keep their icons' names, hints and
// visibility and show nothing, so scripts behave alike, only no event ever fires.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands/dialogs/bound_subroutine.h"
#include "commands/dialogs/engine_icon.h"
#include "commands/dialogs/tray_params.h"
#include "commands/families.h"
#include "interp/engine.h"
#include "interp/family_state.h"
#include "interp/param_split.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw {

namespace {

struct TrayEntry {
  std::string name;
  std::string hint;
  bool visible = true;
  std::unique_ptr<platform::TrayIcon> icon;  // none without a tray
};

// The run's icons by position; a removed icon leaves an empty slot that lookups pass over.
class TrayIcons final : public FamilyState {
 public:
  std::vector<std::unique_ptr<TrayEntry>> slots;
  void RunEnded(Engine&) override { slots.clear(); }
  TrayEntry* Find(std::string_view name) {
    const std::string wanted = UpperAscii(name);
    for (auto& slot : slots)
      if (slot && UpperAscii(slot->name) == wanted) return slot.get();
    return nullptr;
  }
};

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Without a tray the commands go on without icons; the reason is written once per engine.
void NoteNoTray(Engine& e, const std::string& reason) {
  static bool noted = false;
  if (noted) return;
  noted = true;
  const std::string text = "tray icons are not shown: " + reason;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

// AddTrayIcon>icon file,name,hint: a comma list whose fields may be quoted, exactly three.
void AddTrayIcon(Engine& e, const std::string& params) {
  const std::vector<std::string> f = SplitDelimited(params);
  if (f.size() != 3) {
    e.PerformError(std::string(dialogs::kAddTrayIconMissing));
    return;
  }
  auto entry = std::make_unique<TrayEntry>();
  const std::string file = e.GetVariable(f[0]);
  entry->hint = e.GetVariable(f[2]);
  entry->name = e.GetVariable(f[1]);
  std::string reason;
  entry->icon = e.ui().CreateTrayIcon(&reason);
  if (entry->icon) {
    // A file that holds no picture leaves the engine's own picture.
    if (FileExists(file)) (void)entry->icon->SetIconFile(file);
    entry->icon->SetHint(entry->hint);
    entry->icon->SetVisible(true);
  } else {
    NoteNoTray(e, reason);
  }
  e.Family<TrayIcons>().slots.push_back(std::move(entry));
}

// ModTrayIcon>name,hint,icon file,visible: an empty hint or file keeps what the icon has; the
// visibility is "true", "false" or a number. Any failure is one error; what changed before it
// stays changed.
void ModTrayIcon(Engine& e, const std::string& params) {
  const std::vector<std::string> f = SplitDelimited(params);
  TrayEntry* entry = f.empty() ? nullptr : e.Family<TrayIcons>().Find(e.GetVariable(f[0]));
  if (!entry || f.size() < 2) {
    e.PerformError(std::string(dialogs::kModTrayIconError));
    return;
  }
  const std::string hint = e.GetVariable(f[1]);
  if (!hint.empty()) {
    entry->hint = hint;
    if (entry->icon) entry->icon->SetHint(hint);
  }
  if (f.size() < 3) {
    e.PerformError(std::string(dialogs::kModTrayIconError));
    return;
  }
  const std::string file = e.GetVariable(f[2]);
  if (!file.empty() && FileExists(file) && entry->icon) {
    const bool shown = entry->icon->Visible();
    entry->icon->SetVisible(false);
    (void)entry->icon->SetIconFile(file);
    entry->icon->SetVisible(shown);
  }
  const std::optional<bool> visible = f.size() >= 4 ? dialogs::ParseBoolean(e.GetVariable(f[3])) : std::nullopt;
  if (!visible) {
    e.PerformError(std::string(dialogs::kModTrayIconError));
    return;
  }
  entry->visible = *visible;
  if (entry->icon) entry->icon->SetVisible(*visible);
}

// DelTrayIcon>name: an unknown name does nothing.
void DelTrayIcon(Engine& e, const std::string& params) {
  TrayIcons& icons = e.Family<TrayIcons>();
  const std::string wanted = UpperAscii(e.GetVariable(params));
  for (auto& slot : icons.slots)
    if (slot && UpperAscii(slot->name) == wanted) {
      if (slot->icon) slot->icon->SetVisible(false);
      slot.reset();
      return;
    }
}

// PopupMenu>x,y,item;item;...,result: the chosen item's index from 0, -1 when dismissed. The
// result name is taken as written.
void vrPopupMenu(Engine& e, const std::string& params) {
  const std::vector<std::string> f = SplitDelimited(params);
  auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
  const int x = MyStrToIntSigned(e.GetVariable(field(0)));
  const int y = MyStrToIntSigned(e.GetVariable(field(1)));
  const std::vector<std::string> items = dialogs::SplitMenuItems(e.GetVariable(field(2)));
  const int chosen = items.empty() ? -1 : e.ui().PopupMenu(x, y, items);
  if (e.StopRequested()) return;
  const std::string result = field(3);
  if (!result.empty()) e.PutVariable(result, std::to_string(chosen));
}

// AddTrayHandler>icon,event,Sub[(arg,...)]: binds the subroutine to the icon's event. An unknown
// icon does nothing; an event the icon does not publish is an error.
void AddTrayHandler(Engine& e, const std::string& params) {
  const std::vector<std::string> f = SplitPositional(params, 3);
  if (f.size() < 3) return;
  const std::string name = e.GetVariable(f[0]);
  const std::string event = std::string(TrimBlanks(e.GetVariable(f[1])));
  const std::string sub = e.GetVariable(f[2]);
  TrayEntry* entry = e.Family<TrayIcons>().Find(name);
  if (!entry) return;
  if (!dialogs::IsTrayEvent(event)) {
    e.PerformError(dialogs::EventErrorText(event, "The tray icon has no such event"));
    return;
  }
  if (!entry->icon) return;  // without a tray no event fires
  dialogs::BoundSubroutine bound(e, sub);
  std::string reason;
  if (!entry->icon->BindEvent(event, bound.Handler(e), &reason)) e.PerformError(dialogs::EventErrorText(event, reason));
}

}  // namespace

void RegisterTrayHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"AddTrayIcon", AddTrayIcon},
      {"ModTrayIcon", ModTrayIcon},
      {"DelTrayIcon", DelTrayIcon},
      {"vrPopupMenu", vrPopupMenu},
      {kAddTrayHandler, AddTrayHandler},
  };
  r.Add(kHandlers);
  RegisterEngineIconHandlers(r);
}

}  // namespace tw
