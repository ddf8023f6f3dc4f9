// The accessible frame of a top-level window: the registry's applications, their processes,
// their frames' names and rectangles, asked for in one pipeline.
#include "platform/x11/x11_accessibility_frames.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/x11_accessibility_messages.h"
#include "platform/x11/x11_accessibility_pipeline.h"

namespace tw::platform::x11 {

namespace {

// Goes from the registry's applications to their frames and picks the frame that fits a window
// best. Each answer's handler queues the next question on one CallPipeline (process, frames, name,
// rectangle), so a single Run() drives the whole search and the ranking starts only after it.
// Answers from different applications interleave, so each candidate carries its two positions, by
// which the registry's order is restored before the smallest distance is chosen.
struct Candidate {
  size_t app = 0, frame = 0;  // positions, for the registry's order
  FrameRef ref;
  long distance = 0;
};

// Serves one search. The query, the process map and the notes are held by reference and the
// handlers capture `this`, so all of them must outlive Run().
class FrameFinder {
 public:
  FrameFinder(DBusConnection* bus, const FrameQuery& query, std::unordered_map<std::string, int>& pids,
              std::vector<std::string>& notes, int timeoutMs)
      : m_bus(bus), m_query(query), m_pids(pids), m_notes(notes), m_pipe(timeoutMs, 64) {}

  FrameRef Find() {
    m_pipe.Queue(m_bus, NewCall("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", kAccessibleIface, "GetChildren"),
                 [this](DBusMessage* answer) {
                   DBusMessageIter it;
                   if (!FirstArgument(answer, it)) return;
                   ForEachRef(it, [this](const std::string& bus, const std::string& path) {
                     // Counted before the name is checked, so a skipped application still uses up
                     // its position.
                     const size_t app = m_appCount++;
                     // libdbus treats an invalid destination as a caller's error, so such a name
                     // must not reach NewCall.
                     if (dbus_validate_bus_name(bus.c_str(), nullptr)) AskApplication(app, bus, path);
                     return true;
                   });
                 });
    m_pipe.Run();
    std::sort(m_candidates.begin(), m_candidates.end(), [](const Candidate& a, const Candidate& b) {
      return a.app != b.app ? a.app < b.app : a.frame < b.frame;
    });
    const Candidate* best = nullptr;
    for (const Candidate& c : m_candidates) {
      // The strict comparison keeps the earliest of equals: distances 12, 4, 4 give the second
      // candidate. Without a rectangle all stay at 0 and the first in the registry's order wins.
      if (!best || c.distance < best->distance) best = &c;
    }
    return best ? best->ref : FrameRef{};
  }

 private:
  void AskApplication(size_t app, const std::string& bus, const std::string& path) {
    if (m_query.pid == 0) {
      AskFrames(app, bus, path);
      return;
    }
    auto known = m_pids.find(bus);
    // A known process settles the matter without a call, whether it matches or not.
    if (known != m_pids.end()) {
      if (known->second == static_cast<int>(m_query.pid)) AskFrames(app, bus, path);
      return;
    }
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                     "GetConnectionUnixProcessID");
    const char* name = bus.c_str();
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    // `bus` and `path` are captured by value: the strings they refer to belong to the loop over
    // the references and are gone when the answer comes.
    m_pipe.Queue(m_bus, call, [this, app, bus, path](DBusMessage* answer) {
      DBusMessageIter it;
      uint32_t pid = 0;
      if (!FirstArgument(answer, it) || !Uint32At(it, pid)) {
        DidNotAnswer(bus);
        return;
      }
      // Stored before the comparison, so that later searches also skip the applications of other
      // processes without asking.
      m_pids[bus] = static_cast<int>(pid);
      if (pid == m_query.pid) AskFrames(app, bus, path);
    });
  }

  void AskFrames(size_t app, const std::string& bus, const std::string& path) {
    m_pipe.Queue(m_bus, NewCall(bus, path, kAccessibleIface, "GetChildren"), [this, app, bus](DBusMessage* answer) {
      DBusMessageIter it;
      if (!FirstArgument(answer, it)) {
        DidNotAnswer(bus);
        return;
      }
      size_t frame = 0;
      ForEachRef(it, [&](const std::string& frameBus, const std::string& framePath) {
        if (dbus_validate_bus_name(frameBus.c_str(), nullptr)) AskName(Candidate{app, frame++, FrameRef{frameBus, framePath}, 0});
        return true;
      });
    });
  }

  void AskName(Candidate c) {
    m_pipe.Queue(m_bus, PropertyCall(c.ref.bus, c.ref.path, "Name"), [this, c](DBusMessage* answer) {
      DBusMessageIter it;
      std::string name;
      if (!FirstArgument(answer, it) || !StringAt(it, name) || name != m_query.title) return;
      m_candidates.push_back(c);
      // The position is passed rather than a reference, since names still to come may grow the
      // vector and move its elements.
      if (m_query.haveRect) AskExtents(m_candidates.size() - 1);
    });
  }

  // left + right is twice the centre, so the distance is twice the centre's offset plus the
  // differences in size. A window at 100,100,500,400 and a frame box of x 104, y 130, width 392,
  // height 266 give 0 + 26 + 8 + 34 = 68.
  void AskExtents(size_t candidate) {
    const FrameRef& ref = m_candidates[candidate].ref;
    DBusMessage* call = NewCall(ref.bus, ref.path, "org.a11y.atspi.Component", "GetExtents");
    dbus_uint32_t screen = 0;
    dbus_message_append_args(call, DBUS_TYPE_UINT32, &screen, DBUS_TYPE_INVALID);
    m_pipe.Queue(m_bus, call, [this, candidate](DBusMessage* answer) {
      DBusMessageIter it;
      int32_t b[4] = {0, 0, 0, 0};
      if (!FirstArgument(answer, it) || !BoxAt(it, b)) return;
      const Rect r{b[0], b[1], b[0] + b[2], b[1] + b[3]};
      const Rect& w = m_query.rect;
      // The window's rectangle includes the window manager's decorations; the frame's does
      // not, so the centres and the sizes are compared loosely.
      m_candidates[candidate].distance = std::labs(long{r.left} + r.right - w.left - w.right) +
                                         std::labs(long{r.top} + r.bottom - w.top - w.bottom) +
                                         std::labs(long{r.width()} - w.width()) + std::labs(long{r.height()} - w.height());
    });
  }

  // To be called from the failed call's own handler, because a later failure overwrites
  // LastError().
  void DidNotAnswer(const std::string& bus) {
    m_notes.push_back("Controls: the application at " + bus + " did not answer: " + m_pipe.LastError());
  }

  DBusConnection* m_bus;
  const FrameQuery& m_query;
  std::unordered_map<std::string, int>& m_pids;
  std::vector<std::string>& m_notes;
  CallPipeline m_pipe;
  size_t m_appCount = 0;  // applications listed so far, for the registry's order
  std::vector<Candidate> m_candidates;
};

}  // namespace

FrameRef FindFrame(DBusConnection* bus, const FrameQuery& query, std::unordered_map<std::string, int>& pids,
                   std::vector<std::string>& notes, int timeoutMs) {
  if (!bus) return {};
  return FrameFinder(bus, query, pids, notes, timeoutMs).Find();
}

}  // namespace tw::platform::x11
