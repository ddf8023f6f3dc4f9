// The event watcher: the tick, HandleEvents with every kind, and the waits' wake-ups.
#include "commands/events/event_watcher.h"

#include <unistd.h>

#include <algorithm>

#include "commands/events/dialog_events.h"
#include "commands/families.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw::events {

namespace {

// Clears a flag when the scope ends, whatever way it ends.
class FlagScope {
 public:
  // The flag is cleared at the end and not put back to its earlier value, so two scopes must not
  // nest on the same flag. Tick ensures this by returning early while m_performing is set.
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

bool OfAnotherProcess(Engine& e, platform::WindowHandle window) {
  platform::Result<platform::WindowProcess> p = e.desktop().windows().Process(window);
  // When the process can't be read the pid is taken as 0, which is never the engine's own, so the
  // window counts as another program's.
  uint32_t pid = p.ok() ? p.value.pid : 0;
  return pid != static_cast<uint32_t>(getpid());
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& l : lines) size += l.size() + 1;
  std::string code;
  code.reserve(size);
  for (const std::string& l : lines) {
    code += l;
    code += '\n';
  }
  return code;
}

}  // namespace

void EventWatcher::Tick(Engine& e) {
  // Handlers run script code, and that code pumps ticks again. This guard turns those inner ticks
  // into no-ops, so handlers don't nest.
  if (m_performing || e.StopRequested()) return;
  Run& run = e.run();
  if (!run.events || run.events->empty()) return;
  Clock::time_point now = Clock::now();
  if (m_ticked && now - m_lastTick < kTickInterval) return;
  FlagScope performing(m_performing);
  // The needs are rebuilt from nothing by the tests of this tick, and PlanWait reads them
  // afterwards. A kind that is no longer registered thus stops waking the waits.
  m_held = false;
  m_needsWindows = m_needsInput = m_needsFiles = m_needsProcesses = false;
  m_needsClock = m_needsCustom = m_needsPixels = m_needsPointer = false;
  m_pollsInput = false;
  m_pollsPixels = false;
  if (m_files) m_files->NewTick();
  // Both counts are taken before any test. A change that arrives while the tick works then differs
  // from the stored count, and PlanWait asks for another tick at once.
  m_seenChanges = e.desktop().session().ChangeCount();
  m_seenInputs = e.desktop().session().InputCount();
  // Registrations a handler makes or changes count from the next tick.
  const std::vector<EventReg> regs = *run.events;
  // CUSTOM registrations go first, in order, and each one whose check succeeds runs its own
  // handler. The other kinds share a single handler per tick, chosen by HandleEvents.
  for (const EventReg& r : regs) {
    if (e.StopRequested()) break;
    if (KindOf(r.evType) != EventKind::Custom || r.evSub.empty()) continue;
    m_needsCustom = true;
    RunHandler(e, r.evInfo, r.evExtra, r.evSub);
  }
  std::string sub = e.StopRequested() ? std::string() : HandleEvents(e, regs);
  if (!sub.empty()) {
    RunHandler(e, std::string(), std::string(), sub);
    m_held = true;
  }
  // The interval is measured from the end of the tick, so the time handlers take doesn't count
  // towards it.
  m_lastTick = Clock::now();
  m_ticked = true;
}

void EventWatcher::RunHandler(Engine& e, const std::string& customSub, const std::string& customVar,
                              const std::string& sub) {
  // The text is joined once, so the check and the handler run from the same code even if the check
  // changes the run's lines.
  const std::string code = JoinedLines(e.run().lines);
  if (!customSub.empty()) {
    e.RunCode(code, customSub);
    // The check subroutine answers through a variable, where "true" in any case lets the handler
    // run. A stop requested during the check also keeps the handler from starting.
    if (UpperAscii(e.GetVariable(customVar)) != "TRUE" || e.StopRequested()) return;
    m_held = true;
  }
  if (e.StopRequested()) return;
  e.RunCode(code, sub);
}

std::string EventWatcher::HandleEvents(Engine& e, const std::vector<EventReg>& regs) {
  std::string result;
  for (const EventReg& r : regs) {
    if (e.StopRequested()) break;
    if (r.evSub.empty()) continue;
    // The loop doesn't end at the first hit: if A and then B fire, B's handler is returned.
    // Testing the rest also records what they need for PlanWait, and side effects such as taking a
    // dialog change happen even when a later registration wins.
    if (Fires(e, r)) result = r.evSub;
  }
  return result;
}

bool EventWatcher::Fires(Engine& e, const EventReg& r) {
  // Each desktop, file, process or clock kind sets its need before it is tested, because a wait
  // must wake for a registration that doesn't fire yet.
  const EventKind kind = KindOf(r.evType);
  switch (kind) {
    case EventKind::KeyDown: m_needsInput = true; return KeyDownFires(e, r);
    case EventKind::MousePos: m_needsInput = m_needsPointer = true; return MousePosFires(e, r);
    case EventKind::WindowOpen:
    case EventKind::WindowNotOpen: m_needsWindows = true; return WindowKindFires(e, kind, r);
    case EventKind::WindowNewActive: m_needsWindows = true; return NewActiveFires(e);
    case EventKind::FileExists:
    case EventKind::FileNotExists: {
      m_needsFiles = true;
      if (!m_files) m_files = std::make_unique<FileWatch>();
      // One presence test serves both kinds: the comparison is true for FileExists when the file
      // is there and for FileNotExists when it is not. The process kinds below work the same way.
      return m_files->Exists(r.evInfo) == (kind == EventKind::FileExists);
    }
    case EventKind::ProcessExists:
    case EventKind::ProcessNotExists:
      m_needsProcesses = true;
      return m_processes.AnyMatches(r.evInfo) == (kind == EventKind::ProcessExists);
    case EventKind::PixelColor: m_needsPixels = true; return PixelFires(e, r);
    case EventKind::Date: m_needsClock = true; return DateText(LocalNow()) == r.evInfo;
    case EventKind::Time: m_needsClock = true; return TimeText(LocalNow()) == r.evInfo;
    case EventKind::DialogEvent: return DialogEvents(e).ActionIs(r.evInfo, r.evExtra);
    case EventKind::DialogChange: return DialogEvents(e).TakeChange(r.evInfo + ":" + r.evExtra);
    case EventKind::Custom:  // tested by the tick before
    case EventKind::Unknown: return false;
  }
  return false;
}

bool EventWatcher::WindowKindFires(Engine& e, EventKind kind, const EventReg& r) {
  windows::MatchSettings s{MyStrToIntSigned(r.evExtra), e.FlagOn("WIN_REGEX"), e.FlagOn("WIN_SLEEP")};
  // The count is read before the search and stored with the answer. A window that changes during
  // the search makes the stored count stale, so the next tick searches again.
  const uint64_t changes = e.desktop().session().ChangeCount();
  auto it = std::find_if(m_windowAnswers.begin(), m_windowAnswers.end(), [&](const WindowAnswer& a) {
    return a.kind == kind && a.info == r.evInfo && a.settings == s;
  });
  // The settings are part of the key, so switching WIN_REGEX or WIN_SLEEP doesn't reuse an answer
  // found under the other setting.
  if (it != m_windowAnswers.end() && it->changes == changes) return it->fires;
  std::string fullTitle;
  bool found = windows::IsWindowPresent(e, r.evInfo, fullTitle, s);
  // WindowOpen also needs the found window to belong to another process, while WindowNotOpen looks
  // only at whether one was found.
  bool fires = kind == EventKind::WindowNotOpen
                   ? !found
                   : found && OfAnotherProcess(e, windows::HandleFromTitle(e, fullTitle, s.children));
  if (it == m_windowAnswers.end()) m_windowAnswers.push_back({kind, r.evInfo, s, changes, fires});
  else *it = {kind, r.evInfo, s, changes, fires};
  return fires;
}

bool EventWatcher::NewActiveFires(Engine& e) {
  // With the desktop unchanged since the last test, the foreground is the one that test saw,
  // and that test made it CurForeground when it could fire: it cannot fire now.
  const uint64_t changes = e.desktop().session().ChangeCount();
  if (changes == m_newActiveChanges) return false;
  m_newActiveChanges = changes;
  platform::WindowHandle fg = e.desktop().windows().Foreground();
  // No active window (between two focus changes) is neither a new one nor a reason to forget
  // the last one.
  if (fg == 0 || !OfAnotherProcess(e, fg)) return false;
  // The first foreground window seen is only recorded, since CurForeground is still 0. After that,
  // going from A to B fires once. Going from A to one of the engine's own windows and back to A
  // doesn't, because own windows never replace CurForeground.
  bool fires = fg != e.CurForeground && e.CurForeground != 0;
  e.CurForeground = fg;
  return fires;
}

EventWatcher::InputAnswer& EventWatcher::InputAnswerOf(Engine& e, EventKind kind, const EventReg& r, uint64_t& inputs) {
  platform::Session& session = e.desktop().session();
  // Watching is asked for once, before the count is first read. A count of 0 is taken to mean that
  // the desktop doesn't report input, and PlanWait then polls on a timer.
  if (!m_watchingInput) {
    m_watchingInput = true;
    session.WatchInput();
  }
  inputs = session.InputCount();
  if (inputs == 0) m_pollsInput = true;
  auto it = std::find_if(m_inputAnswers.begin(), m_inputAnswers.end(), [&](const InputAnswer& a) {
    return a.kind == kind && a.info == r.evInfo && a.extra == r.evExtra;
  });
  // The reference points into the vector, so it holds only until another answer is added. Callers
  // must finish with it before they call this again.
  if (it != m_inputAnswers.end()) return *it;
  // A new answer's input count is 0, which no current count matches, so it is read at once.
  return m_inputAnswers.emplace_back(InputAnswer{kind, r.evInfo, r.evExtra});
}

bool EventWatcher::KeyDownFires(Engine& e, const EventReg& r) {
  uint64_t inputs = 0;
  InputAnswer& answer = InputAnswerOf(e, EventKind::KeyDown, r, inputs);
  // A count of 0 proves nothing about the keys, so the kept answer is used only with a real count.
  if (inputs != 0 && answer.inputs == inputs) return answer.fires;
  platform::Keyboard& keyboard = e.desktop().keyboard();
  bool fires = false;
  std::optional<uint8_t> vk = KeyOfInfo(r.evInfo, [&](char32_t ch) { return keyboard.KeyScan(ch); });
  // Bit 0x8000 of the state means the key is down now. The modifiers are looked at only when the
  // named key is held, so "a" with code "1" needs both A and Shift down.
  if (vk && (keyboard.KeyState(*vk) & 0x8000))
    fires = ModifierCodeHolds(TrimBlanks(r.evExtra), [&](uint8_t v) { return (keyboard.KeyState(v) & 0x8000) != 0; });
  answer.inputs = inputs;
  answer.fires = fires;
  return fires;
}

bool EventWatcher::MousePosFires(Engine& e, const EventReg& r) {
  uint64_t inputs = 0;
  InputAnswer& answer = InputAnswerOf(e, EventKind::MousePos, r, inputs);
  const Clock::time_point now = Clock::now();
  // The kept answer needs an unchanged count and must also be recent. Read 20 ms ago it is reused;
  // read 60 ms ago the position is fetched again.
  if (inputs != 0 && answer.inputs == inputs && now - answer.read < kPointerRefresh) return answer.fires;
  bool fires = false;
  int32_t x = MyStrToIntSigned(r.evInfo), y = MyStrToIntSigned(r.evExtra);
  if (x >= 0 && y >= 0) {
    platform::Result<platform::Point> p = e.desktop().pointer().Position();
    fires = p.ok() && p.value.x == x && p.value.y == y;
  }
  answer.inputs = inputs;
  answer.fires = fires;
  answer.read = now;
  return fires;
}

bool EventWatcher::PixelFires(Engine& e, const EventReg& r) {
  std::optional<PixelPoint> at = PixelPointOf(r.evInfo);
  std::optional<int64_t> colour = ColourOf(r.evExtra);
  // Malformed registrations leave before a watch is created, so they take no screen resources and
  // never fire.
  if (!at || !colour) return false;
  platform::Screen& screen = e.desktop().screen();
  auto it = std::find_if(m_pixelAnswers.begin(), m_pixelAnswers.end(),
                         [&](const PixelAnswer& a) { return a.info == r.evInfo && a.extra == r.evExtra; });
  if (it == m_pixelAnswers.end()) {
    PixelAnswer a{r.evInfo, r.evExtra};
    // The area is one pixel: the point 10:20 gives 10, 20, 11, 21. If the watch fails, the entry
    // keeps -1 and the pixel is polled for the rest of the run.
    platform::Result<platform::ScreenWatch> w = screen.Watch({at->x, at->y, at->x + 1, at->y + 1});
    if (w.ok()) a.watch = w.value;
    it = m_pixelAnswers.insert(m_pixelAnswers.end(), std::move(a));
  }
  if (it->watch < 0) {
    m_pollsPixels = true;
  } else {
    // The count is read before the pixel, so drawing during the read is seen at the next tick.
    const uint64_t changes = screen.Changes(it->watch);
    // A fresh entry has a change count of 0, which may equal the watch's own count. Without
    // `known`, its initial false would be returned before the pixel was ever read.
    if (it->known && changes == it->changes) return it->fires;
    it->changes = changes;
  }
  platform::Result<int64_t> read = screen.PixelColour(at->x, at->y);
  // A negative reading is never a match, even when the registration asks for that same negative
  // number.
  it->fires = read.ok() && read.value >= 0 && read.value == *colour;
  it->known = true;
  return it->fires;
}

void EventWatcher::RunEnded(Engine& e) {
  // The watches are released before the list is cleared, because the entries hold the only copy of
  // their numbers here.
  for (const PixelAnswer& a : m_pixelAnswers)
    if (a.watch >= 0) e.desktop().screen().Unwatch(a.watch);
  m_pixelAnswers.clear();
}

const std::tm& EventWatcher::LocalNow() {
  std::time_t now = std::time(nullptr);
  // The conversion to local time is done again only when the second changes, so several DATE and
  // TIME tests in one tick normally share it.
  if (now != m_localSecond) {
    m_localSecond = now;
    localtime_r(&now, &m_local);
  }
  return m_local;
}

void EventWatcher::PlanWait(Engine& e, WaitPlan& plan) {
  if (m_performing || !e.HasRun() || !e.run().events || e.run().events->empty()) return;
  const Clock::time_point now = Clock::now();
  const Clock::time_point due = m_ticked ? m_lastTick + kTickInterval : now;
  // The wake-up starts at the wait's own limit and can only move earlier. wakeBy also never goes
  // before `due`, since a tick started sooner would return without testing anything.
  Clock::time_point wake = now + std::chrono::milliseconds(plan.maxMs);
  auto wakeBy = [&](Clock::time_point t) { wake = std::min(wake, std::max(t, due)); };
  if (!m_ticked || m_held) wakeBy(due);
  platform::Session& session = e.desktop().session();
  if (m_needsWindows && session.ChangeCount() != m_seenChanges) wakeBy(due);
  if (m_needsInput) {
    // A desktop that reports input wakes the wait only when its count has moved since the last
    // tick; otherwise the keys are polled every 10 ms.
    if (m_pollsInput) wakeBy(m_lastTick + kInputPollInterval);
    else if (session.InputCount() != m_seenInputs) wakeBy(due);
  }
  if (m_needsPointer) wakeBy(m_lastTick + kPointerRefresh);
  if (m_needsFiles && m_files) {
    // The descriptor lets a folder change end the wait directly, so no timer is needed for it.
    // Files that must be polled add their own moment below.
    if (m_files->fd() >= 0) plan.fds.push_back(m_files->fd());
    if (m_files->Polling()) wakeBy(m_files->NextPoll());
  }
  if (m_needsProcesses) wakeBy(m_processes.NextRefresh());
  if (m_needsCustom) wakeBy(m_lastTick + kCustomInterval);
  if (m_needsPixels) {
    if (m_pollsPixels) wakeBy(m_lastTick + kPixelPollInterval);
    for (const PixelAnswer& a : m_pixelAnswers)
      if (a.watch >= 0 && e.desktop().screen().Changes(a.watch) != a.changes) wakeBy(due);
  }
  if (m_needsClock) {
    // The next change of the minute (DATE and TIME change only with it), checked at least once
    // a second in case the clock is set.
    const std::tm& t = LocalNow();
    wakeBy(now + std::chrono::milliseconds(std::min(1000, (60 - t.tm_sec) * 1000)));
  }
  // Rounding up keeps the wait from ending just before the tick is due: 1.2 ms becomes 2, where 1
  // would wake too early. The minimum of 1 covers a moment already reached.
  plan.maxMs = std::max<int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
}

namespace {

EventWatcher* WatcherOf(Engine& e) {
  // With nothing registered both hooks stop here, which keeps the pump cheap for scripts that use
  // no events.
  if (!e.HasRun() || !e.run().events || e.run().events->empty()) return nullptr;
  return &e.Family<EventWatcher>();
}

void TickHook(Engine& e) {
  if (EventWatcher* w = WatcherOf(e)) w->Tick(e);
}

void WaitHook(Engine& e, WaitPlan& plan) {
  if (EventWatcher* w = WatcherOf(e)) w->PlanWait(e, plan);
}

}  // namespace

}  // namespace tw::events

namespace tw {

void RegisterEventHandlers(HandlerRegistry& r) {
  // The two hooks work as a pair: the tick records what the registrations need, and the wait hook
  // uses that to decide how long the engine may block before the next tick.
  r.AddTickHook(events::TickHook);
  r.AddWaitHook(events::WaitHook);
}

}  // namespace tw
