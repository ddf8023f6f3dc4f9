// The window waits: until a window opens, until it closes, until the active window changes.
#include "commands/desktop_ready.h"
#include "commands/windows/desktop_wait.h"
#include "commands/windows/window_handlers.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"

namespace tw::windows {

namespace {

// Whether the window a wait names is there; the steering variables are read on every test, and
// the search is repeated only when they or the desktop changed.
class WindowPresence {
 public:
  WindowPresence(Engine& e, std::string text) : m_engine(e), m_text(std::move(text)) {}

  bool Test(bool desktopChanged) {
    const bool useHandle = m_engine.FlagOn("WIN_USEHANDLE");
    const MatchSettings settings = WaitMatchSettings(m_engine);
    if (m_known && !desktopChanged && useHandle == m_useHandle && settings == m_settings) return m_present;
    m_useHandle = useHandle;
    m_settings = settings;
    m_fullTitle.clear();
    m_present = useHandle ? m_engine.desktop().windows().Exists(MyStrToInt(m_text))
                          : IsWindowPresent(m_engine, m_text, m_fullTitle, settings);
    m_known = true;
    return m_present;
  }

  // Whether the window found by the last test is still being put on screen: typing into it or
  // listing it right after the wait would miss it.
  bool Settling() {
    platform::Windows& windows = m_engine.desktop().windows();
    const platform::WindowHandle handle =
        m_useHandle ? MyStrToInt(m_text) : HandleFromTitle(m_engine, m_fullTitle, m_settings.children);
    return handle != 0 && windows.Settling(handle);
  }

 private:
  Engine& m_engine;
  const std::string m_text;
  bool m_known = false;
  bool m_present = false;
  bool m_useHandle = false;
  MatchSettings m_settings;
  std::string m_fullTitle;
};

void WaitForPresence(Engine& e, const std::string& params, bool awaitOpen) {
  if (!DesktopReady(e)) return;
  WindowPresence presence(e, e.GetVariable(params));
  const int64_t limitMs = WindowWaitLimitMs(e);
  e.PutVariable("WW_RESULT", "TRUE");
  WaitEnd end = WaitOnDesktop(e, limitMs, [&](bool changed) {
    if (!awaitOpen) return !presence.Test(changed);
    return presence.Test(changed) && !presence.Settling();
  });
  if (end == WaitEnd::TimedOut) e.PutVariable("WW_RESULT", "FALSE");
}

}  // namespace

void WaitForWindow(Engine& e, const std::string& params) { WaitForPresence(e, params, true); }

void WaitForCloseWindow(Engine& e, const std::string& params) { WaitForPresence(e, params, false); }

void vrWaitWindowChange(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  const int64_t seconds = MyStrToIntSigned(e.GetVariable(params));
  e.PutVariable("WWC_RESULT", "TRUE");
  platform::Windows& windows = e.desktop().windows();
  const platform::WindowHandle start = windows.Foreground();
  platform::WindowHandle current = start;
  WaitEnd end = WaitOnDesktop(e, seconds > 0 ? seconds * 1000 : 0, [&](bool changed) {
    if (changed) current = windows.Foreground();
    return current != start;
  });
  if (end == WaitEnd::TimedOut) e.PutVariable("WWC_RESULT", "FALSE");
}

}  // namespace tw::windows
