// The engine's own icon in the notification area, and ChangeIcon.
#include "commands/dialogs/engine_icon.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "fileio/whole_file.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/variable_store.h"

namespace tw::dialogs {

namespace {

using Clock = std::chrono::steady_clock;

struct EngineIcon {
  EngineIconOptions options;
  std::unique_ptr<platform::TrayIcon> icon;
  bool tried = false;       // creation was attempted this run (it may have found no tray)
  bool probed = false;      // the display was asked for a tray this run
  int frame = 0;
  Clock::time_point due{};  // the icon's appearance, then the next frame
  // The application icon set by ChangeIcon: nothing for the start-up picture, an empty text
  // for an empty icon.
  std::optional<std::string> changed;
};

EngineIcon& State() {
  static EngineIcon state;
  return state;
}

// Frame 0 is the application icon, frame 1 the engine's second picture.
void ShowFrame(EngineIcon& s) {
  if (!s.icon) return;
  if (s.frame == 1) {
    s.icon->SetEnginePicture(1);
    return;
  }
  if (s.changed) {
    if (s.changed->empty() || !s.icon->SetIconImage(*s.changed)) s.icon->SetEnginePicture(-1);
    return;
  }
  if (s.options.picture.empty() || !s.icon->SetIconImage(s.options.picture)) s.icon->SetEnginePicture(0);
}

bool Active(Engine& e) {
  const EngineIcon& s = State();
  return s.options.show && e.RunNesting() > 0;
}

void Create(Engine& e, EngineIcon& s) {
  s.tried = true;
  s.icon = e.ui().CreateTrayIcon(nullptr);  // no tray: no icon, as the platform decides
  if (!s.icon) return;
  s.frame = 0;
  ShowFrame(s);
  s.icon->UseForWindows();
  s.icon->SetHint(s.options.hint);
  s.icon->SetVisible(true);
}

void Tick(Engine& e) {
  EngineIcon& s = State();
  if (!Active(e) || (s.tried && !s.icon)) return;
  if (!s.icon) {
    // Every line passes here until the icon is up: the cheap questions first.
    if (!e.ui().HasWindows()) {
      if (s.probed || Clock::now() < s.due) return;
      s.probed = true;
      if (s.options.trayPresent && !s.options.trayPresent()) return;
    }
    Create(e, s);
    s.due = Clock::now() + std::chrono::milliseconds(kEngineIconFrameMs);
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now < s.due) return;
  s.frame ^= 1;
  ShowFrame(s);
  s.due = now + std::chrono::milliseconds(kEngineIconFrameMs);
}

// A wait ends in time for the icon's appearance and its next frame.
void Wait(Engine& e, WaitPlan& plan) {
  EngineIcon& s = State();
  if (!Active(e) || (s.tried && !s.icon) || (!s.icon && s.probed)) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s.due - Clock::now()).count();
  plan.maxMs = std::min<int64_t>(plan.maxMs, std::max<int64_t>(left, 1));
}

void RunStart(Engine& e) {
  if (e.RunNesting() != 1) return;
  EngineIcon& s = State();
  s.icon.reset();
  s.tried = s.probed = false;
  s.due = Clock::now() + std::chrono::milliseconds(kEngineIconDelayMs);
}

// The icon goes with the top-level run (before the windows' toolkit ends with the engine).
void RunEnd(Engine& e) {
  if (e.RunNesting() > 1) return;
  State().icon.reset();
}

}  // namespace

void ConfigureEngineIcon(EngineIconOptions options) { State().options = std::move(options); }

namespace {

// ChangeIcon>file,index: the picture with that index (from 0) of an icon, PNG or bitmap file
// becomes the application icon; a file without it gives an empty icon. An icon file holds one
// picture (in all its sizes), so only index 0 finds one.
void vrChangeIcon(Engine& e, const std::string& params) {
  const std::vector<std::string> f = SplitPositional(params, 2);
  const std::string file = e.GetVariable(f.empty() ? std::string() : f[0]);
  const int32_t index = MyStrToIntSigned(e.GetVariable(f.size() > 1 ? f[1] : std::string()));
  EngineIcon& s = State();
  std::string picture;
  if (index == 0) {
    fileio::ReadResult r = fileio::ReadWholeFile(file, 64ull << 20);
    if (r.ok()) picture = std::move(r.bytes);
  }
  s.changed = std::move(picture);
  if (s.icon && s.frame == 0) {
    ShowFrame(s);
    s.icon->UseForWindows();
  }
}

}  // namespace

}  // namespace tw::dialogs

namespace tw {

void RegisterEngineIconHandlers(HandlerRegistry& r) {
  r.Add("vrChangeIcon", dialogs::vrChangeIcon);
  r.AddTickHook(dialogs::Tick);
  r.AddWaitHook(dialogs::Wait);
  r.AddRunStartHook(dialogs::RunStart);
  r.AddRunEndHook(dialogs::RunEnd);
}

}  // namespace tw
