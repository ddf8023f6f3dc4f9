// One connection to an X server, shared by the parts of the X11 backend: the display, cached
// atoms, and the event pump that hands every event to the parts that asked for events.
#pragma once

#include "platform/x11/x11_xlib.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw::platform::x11 {

class Connection {
 public:
  // nullptr with `error` set when the server cannot be reached.
  static std::unique_ptr<Connection> Open(const char* displayName, std::string& error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return m_display; }
  Window root() const { return m_root; }
  int screen() const { return m_screen; }
  const std::string& name() const { return m_name; }
  // The atom of `name`, interned once.
  Atom atom(const char* name);
  // Adds `mask` to the events this connection selects on the root window. The parts share one
  // selection (XSelectInput replaces a client's mask), so none of them calls XSelectInput on
  // the root itself.
  void AddRootEventMask(long mask);
  // True when an EWMH window manager runs (_NET_SUPPORTING_WM_CHECK names a live window).
  bool HasWindowManager();

  // Every event read by Pump() goes to every handler, in the order they were added.
  using EventHandler = std::function<void(XEvent&)>;
  // Returns an id for RemoveEventHandler(), which a part calls when it goes before the connection.
  int AddEventHandler(EventHandler handler);
  void RemoveEventHandler(int id);
  // Reads and dispatches every pending event; never blocks.
  void Pump();
  // Blocks until an event is pending, one of `alsoReadable` can be read or `timeoutMs` has
  // passed (a signal also ends it).
  void WaitForEvents(int timeoutMs, std::span<const int> alsoReadable = {});

  // The stop and pause handlers of the stop and pause keys. They live here because more than one
  // part sees those keys: the root-window key grabs, and the grabs that block the person's input
  // (while input is blocked the person's key events reach only the engine).
  void SetKeyHandlers(std::function<void()> onStop, std::function<void()> onPause) {
    m_onStop = std::move(onStop);
    m_onPause = std::move(onPause);
  }
  void StopKeyPressed() { if (m_onStop) m_onStop(); }
  void PauseKeyPressed() { if (m_onPause) m_onPause(); }

  // The last X error caught by the backend's error handler since ClearError(), 0 when none.
  // X errors never end the process: a window that vanished between two requests is normal.
  int LastError() const;
  void ClearError();

 private:
  Connection() = default;
  Display* m_display = nullptr;
  Window m_root = 0;
  int m_screen = 0;
  std::string m_name;
  long m_rootMask = 0;
  std::unordered_map<std::string, Atom> m_atoms;
  std::vector<std::pair<int, EventHandler>> m_handlers;
  int m_nextHandlerId = 1;
  std::function<void()> m_onStop;
  std::function<void()> m_onPause;
};

}  // namespace tw::platform::x11
