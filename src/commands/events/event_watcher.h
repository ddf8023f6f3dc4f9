// The event watcher of a top-level run: the tick that tests the run's registrations and runs
// the handler of the last one that fires, and what a wait must block on so that ticks happen
// when a registration may fire without spinning while none can.
//
// Ticks come from the engine's pump (before every line and inside every wait) at most once a
// millisecond. A tick works on a copy of the registrations, so registrations made by a handler
// count from the next tick; handlers run as code runs, one at a time, never inside one another.
// Answers that cannot have changed are kept between ticks: window kinds until the desktop's
// change count moves, key and pointer kinds until its input count moves, file kinds until
// inotify reports a change in the folder, processes for ProcessSnapshot::kRefresh.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/events/event_kinds.h"
#include "commands/events/file_watch.h"
#include "commands/events/process_snapshot.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"
#include "interp/family_state.h"
#include "interp/handler_registry.h"

namespace tw::events {

class EventWatcher final : public FamilyState {
 public:
  using Clock = std::chrono::steady_clock;
  // The watcher's rhythm: the least time between two ticks.
  static constexpr std::chrono::milliseconds kTickInterval{1};
  // How often a wait wakes to run CUSTOM checks, and to poll keys and the pointer on a desktop
  // that cannot report them.
  static constexpr std::chrono::milliseconds kCustomInterval{10};
  static constexpr std::chrono::milliseconds kInputPollInterval{10};
  // Another program can warp the pointer without any input event: MOUSE_POS reads the position
  // again at least this often.
  static constexpr std::chrono::milliseconds kPointerRefresh{50};
  // How often a wait wakes to read a pixel the screen cannot watch for drawing.
  static constexpr std::chrono::milliseconds kPixelPollInterval{20};

  // One tick, when one is due: CUSTOM checks and their handlers, then the handler of the last
  // registration that fires.
  void Tick(Engine& e);
  // Lowers plan.maxMs to the moment the next tick may find something new; adds inotify's
  // descriptor when file kinds are registered.
  void PlanWait(Engine& e, WaitPlan& plan);
  bool Performing() const { return m_performing; }
  void RunEnded(Engine& e) override;

 private:
  // The name of the handler to run: the last registration that fires (HandleEvents).
  std::string HandleEvents(Engine& e, const std::vector<EventReg>& regs);
  bool Fires(Engine& e, const EventReg& r);
  bool WindowKindFires(Engine& e, EventKind kind, const EventReg& r);
  bool NewActiveFires(Engine& e);
  bool KeyDownFires(Engine& e, const EventReg& r);
  bool MousePosFires(Engine& e, const EventReg& r);
  bool PixelFires(Engine& e, const EventReg& r);
  // The handler procedure: the check subroutine first (CUSTOM), then the handler, as code runs.
  void RunHandler(Engine& e, const std::string& customSub, const std::string& customVar, const std::string& sub);
  const std::tm& LocalNow();

  bool m_performing = false;
  bool m_held = false;  // the last tick ran a handler: the next tick comes at the rhythm
  Clock::time_point m_lastTick{};
  bool m_ticked = false;

  // Window answers by registration, valid while the desktop's change count stays.
  struct WindowAnswer {
    EventKind kind;
    std::string info;
    windows::MatchSettings settings;
    uint64_t changes = 0;
    bool fires = false;
  };
  std::vector<WindowAnswer> m_windowAnswers;
  uint64_t m_newActiveChanges = 0;

  // Key and pointer answers, valid while the desktop's input count stays (and is not 0).
  struct InputAnswer {
    EventKind kind;
    std::string info, extra;
    uint64_t inputs = 0;
    bool fires = false;
    Clock::time_point read{};
  };
  std::vector<InputAnswer> m_inputAnswers;
  // The kept answer of a key or pointer registration (added when new), and the input count now.
  InputAnswer& InputAnswerOf(Engine& e, EventKind kind, const EventReg& r, uint64_t& inputs);
  bool m_watchingInput = false;
  bool m_pollsInput = false;
  bool m_needsPointer = false;  // set by a tick that tested keys or the pointer on a desktop that cannot report them

  // Pixel answers by registration, valid while the screen reports no drawing at the pixel.
  struct PixelAnswer {
    std::string info, extra;
    int watch = -1;  // -1: the screen cannot watch it, the pixel is read at every tick
    uint64_t changes = 0;
    bool known = false;
    bool fires = false;
  };
  std::vector<PixelAnswer> m_pixelAnswers;
  bool m_pollsPixels = false;

  std::unique_ptr<FileWatch> m_files;
  ProcessSnapshot m_processes;

  std::time_t m_localSecond = -1;
  std::tm m_local{};

  // What the registrations of the last tick need a wait to wake for.
  bool m_needsWindows = false, m_needsInput = false, m_needsFiles = false, m_needsProcesses = false;
  bool m_needsClock = false, m_needsCustom = false, m_needsPixels = false;
  uint64_t m_seenChanges = 0, m_seenInputs = 0;
};

}  // namespace tw::events
