// The simulated desktop: building it from its description, the action log, timed changes and
// the session (pump, waits, stop and pause keys, screen saver).
#include "platform/sim/sim_desktop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/sim/simulated_desktop.h"

namespace tw::platform::sim {

// Turns a text description into a running simulated desktop and keeps its clock. FromText parses
// the text and the constructor builds windows, pixels and one time-sorted list of changes, with
// times counted in milliseconds from the end of construction. Nothing runs in the background:
// ApplyDueChanges walks the list with m_nextTimed when some call asks for state, while the stop
// and pause handlers run only from Pump. WaitForEvents sleeps no longer than until the next due
// moment and applies nothing itself, so a run loop alternates it with Pump.
std::unique_ptr<SimDesktop> SimDesktop::FromText(const std::string& text, std::string& error) {
  SimDesktopDescription desc;
  if (!ParseSimDesktop(text, desc, error)) return nullptr;
  return std::make_unique<SimulatedDesktop>(desc);
}

// Opening is the only failure reported here; an empty file goes on to the parser as empty text.
// Binary mode hands over the bytes without line-end translation.
std::unique_ptr<SimDesktop> SimDesktop::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot read the file: ") + std::strerror(errno);
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return FromText(text.str(), error);
}

SimulatedDesktop::SimulatedDesktop(const SimDesktopDescription& desc)
    : m_screen(desc.screen),
      m_pointer(desc.pointer),
      m_swapButtons(desc.swapButtons),
      m_cursor(desc.cursor),
      m_screenSaver(desc.screenSaver),
      m_capsLock(desc.capsLock),
      m_numLock(desc.numLock),
      m_scrollLock(desc.scrollLock),
      m_foreground(desc.foreground),
      m_stopAtMs(desc.stopAfterMs),
      m_pauseAtMs(desc.pauseAfterMs) {
  for (const SimWindowDescription& s : desc.windows) {
    Window w;
    w.desc = s;
    // A window with a delay is registered now but stays absent, so its handle can already be named
    // as a parent.
    w.present = s.appearAfterMs == 0;
    w.shape = s.state;
    w.shapeBeforeMinimize = SimWindowShape::Normal;
    w.normalRect = {s.left, s.top, s.left + s.width, s.top + s.height};
    // normalRect keeps the described place even when the window starts maximized, so a later
    // Restore has somewhere to return to.
    w.rect = s.state == SimWindowShape::Maximized ? Rect{0, 0, m_screen.width, m_screen.height} : w.normalRect;
    if (s.parent != 0) {
      // The parent must come earlier in desc.windows, as at() throws for a handle not yet
      // inserted. This order also rules out parent cycles, which the walks up the parent chain
      // rely on to end.
      Window& parent = m_windows.at(s.parent);
      parent.children.push_back(s.handle);
      // The parent's own values are already settled here, so a grandchild inherits through the
      // whole chain.
      if (!s.pidGiven) w.desc.pid = parent.desc.pid;
      if (!s.imageGiven) w.desc.image = parent.desc.image;
    } else {
      m_stack.push_back(s.handle);
    }
    m_sectionOrder.push_back(s.handle);
    if (s.appearAfterMs > 0) m_timed.push_back({s.appearAfterMs, TimedKind::Appear, s.handle});
    if (s.focusAfterMs > 0) m_timed.push_back({s.focusAfterMs, TimedKind::Focus, s.handle});
    if (s.closeAfterMs > 0) m_timed.push_back({s.closeAfterMs, TimedKind::Close, s.handle});
    m_windows.emplace(s.handle, std::move(w));
  }
  m_clipboardText = desc.clipboardText;
  m_clipboardHtml = desc.clipboardHtml;
  m_pixels = Image(m_screen.width, m_screen.height, FromColourNumber(desc.background));
  m_paints = desc.paints;
  for (size_t i = 0; i < m_paints.size(); ++i) {
    // For a paint the window field of the change carries the index into m_paints, not a handle.
    if (m_paints[i].afterMs > 0) m_timed.push_back({m_paints[i].afterMs, TimedKind::Paint, i});
    else Paint(m_paints[i]);
  }
  // Stability decides ties: a window with appear and focus both at 500 ms is pushed as Appear,
  // then Focus, and must stay so, since focusing an absent window does nothing.
  std::stable_sort(m_timed.begin(), m_timed.end(),
                   [](const TimedChange& a, const TimedChange& b) { return a.atMs < b.atMs; });
  m_start = std::chrono::steady_clock::now();
}

void SimulatedDesktop::Record(const std::string& line) {
  m_actions.push_back(line);
  // The flush puts each line out at once, even if the process later ends abruptly.
  if (m_log) {
    std::fprintf(m_log, "sim: %s\n", line.c_str());
    std::fflush(m_log);
  }
}

// Text stays readable after a window closes, because Remove only flags the entry. An unknown
// handle gives an empty string.
std::string SimulatedDesktop::TypedText(WindowHandle window) const {
  auto it = m_windows.find(window);
  return it == m_windows.end() ? std::string() : it->second.typed;
}

int64_t SimulatedDesktop::ElapsedMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start).count();
}

void SimulatedDesktop::ApplyDueChanges() {
  if (m_nextTimed >= m_timed.size()) return;
  int64_t nowMs = ElapsedMicros() / 1000;
  // With changes at 100 and 300 ms, a call at 250 ms applies the first and leaves m_nextTimed on
  // the second.
  while (m_nextTimed < m_timed.size() && m_timed[m_nextTimed].atMs <= nowMs) {
    const TimedChange& change = m_timed[m_nextTimed++];
    if (change.kind == TimedKind::Paint) {
      // Paints skip m_changes; they are counted per watched area inside Paint instead.
      Paint(m_paints[change.window]);
      continue;
    }
    Window& w = m_windows.at(change.window);
    switch (change.kind) {
      case TimedKind::Appear:
        if (!w.closed) w.present = true;
        break;
      case TimedKind::Close:
        // A timed close goes straight to Remove, so refuseClose does not hold it back.
        if (Find(change.window)) Remove(w);
        w.closed = true;  // also when it closes before it appeared: it never does then
        w.present = false;
        break;
      case TimedKind::Focus:
        if (Find(change.window)) MakeActive(w);
        break;
      case TimedKind::Paint:
        break;
    }
    ++m_changes;
  }
}

// Stop and pause times count only while their handler is set; otherwise a passed time with nobody
// to consume it would keep every wait at zero length.
int64_t SimulatedDesktop::NextDueMs() const {
  int64_t next = -1;
  auto consider = [&next](int64_t ms) {
    if (next < 0 || ms < next) next = ms;
  };
  if (m_nextTimed < m_timed.size()) consider(m_timed[m_nextTimed].atMs);
  if (m_onStop && m_stopAtMs > 0 && !m_stopFired) consider(m_stopAtMs);
  if (m_onPause && m_nextPause < m_pauseAtMs.size()) consider(m_pauseAtMs[m_nextPause]);
  return next;
}

void SimulatedDesktop::Pump() {
  ApplyDueChanges();
  int64_t nowMs = ElapsedMicros() / 1000;
  // A copy: the handler may grab the keys again or end the run.
  if (m_onStop && m_stopAtMs > 0 && !m_stopFired && nowMs >= m_stopAtMs) {
    // Marked before the call, so that a handler which pumps again does not receive the same press
    // twice.
    m_stopFired = true;
    auto onStop = m_onStop;
    onStop();
  }
  // Presses missed between two pumps are delivered one by one. The handler is tested again each
  // round, so clearing it ends the delivery.
  while (m_onPause && m_nextPause < m_pauseAtMs.size() && nowMs >= m_pauseAtMs[m_nextPause]) {
    ++m_nextPause;
    auto onPause = m_onPause;
    onPause();
  }
}

void SimulatedDesktop::WaitForEvents(int timeoutMs, std::span<const int> alsoReadable) {
  int64_t waitMicros = timeoutMs > 0 ? int64_t{timeoutMs} * 1000 : 0;
  int64_t next = NextDueMs();
  if (next >= 0) waitMicros = std::min(waitMicros, next * 1000 - ElapsedMicros());
  // A zero or negative timeout, or an overdue change, returns without polling the descriptors.
  if (waitMicros <= 0) return;
  // Rounded up, so that the change is due on waking; a signal (Ctrl+C) ends the wait early.
  std::vector<pollfd> fds;
  for (int fd : alsoReadable) fds.push_back({fd, POLLIN, 0});
  // With 700 microseconds left this polls for 1 ms, where plain division would give 0 and spin.
  // The result is dropped: the caller looks at its descriptors itself.
  poll(fds.data(), fds.size(), static_cast<int>((waitMicros + 999) / 1000));
}

uint64_t SimulatedDesktop::ChangeCount() {
  ApplyDueChanges();
  return m_changes;
}

// Empty functions let the keys go. A press whose time passed before the grab is still pending and
// arrives at the next Pump.
Status SimulatedDesktop::GrabStopAndPauseKeys(std::function<void()> onStop, std::function<void()> onPause) {
  m_onStop = std::move(onStop);
  m_onPause = std::move(onPause);
  return Status::Ok();
}

void SimulatedDesktop::WakeScreen() { Record("screen wake"); }

// True means that it was on and is now off, which tells the caller whether there is anything to
// turn back on.
bool SimulatedDesktop::DisableScreenSaver() {
  if (!m_screenSaver) return false;
  m_screenSaver = false;
  Record("screen saver off");
  return true;
}

void SimulatedDesktop::EnableScreenSaver() {
  m_screenSaver = true;
  Record("screen saver on");
}

}  // namespace tw::platform::sim
