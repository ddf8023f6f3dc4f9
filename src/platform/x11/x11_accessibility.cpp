// The controls part of the X11 backend over AT-SPI. Walks read in bulk on the engine's own bus
// connection (x11_accessibility_frames.cpp, x11_accessibility_tree.cpp); every other call goes
// through libatspi. Handles are kept in an AccessibleRegistry keyed by the application's bus name
// and the object's path.
#include "platform/x11/x11_accessibility.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "platform/accessible_registry.h"
#include "platform/x11/x11_accessibility_bus.h"
#include "platform/x11/x11_accessibility_frames.h"
#include "platform/x11/x11_accessibility_names.h"
#include "platform/x11/x11_accessibility_tree.h"

namespace tw::platform::x11 {

namespace {

// How long one application may take to answer one call.
constexpr int kAnswerTimeoutMs = 1000;
// Bounds that keep a walk finite on objects that report huge child counts (a spreadsheet's
// cells): children read per object, and objects per walk.
constexpr int kMaxChildrenPerObject = 10000;
constexpr size_t kMaxWalkObjects = 100000;

// Owns the GError of a run of libatspi calls and frees it at scope end. The holder keeps the error
// of the last call only, so code that makes several calls must check `error` between them.
struct GErrorHolder {
  GError* error = nullptr;
  ~GErrorHolder() {
    if (error) g_error_free(error);
  }
  // GLib wants the error location to hold null when a call starts, so an error left by an earlier
  // call is freed and cleared first. Passing out() to a second call therefore loses the first
  // call's error.
  GError** out() {
    if (error) {
      g_error_free(error);
      error = nullptr;
    }
    return &error;
  }
  std::string Message() const { return error && error->message ? error->message : "unknown error"; }
};

// Takes ownership of a string that libatspi allocated: copies it, then frees it with g_free. Null,
// which failed calls return, becomes an empty string, so callers look at the GError to tell
// failure from empty text.
std::string TakeString(gchar* s) {
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

// Packs the state set into a 64-bit mask with bit n for AT-SPI state n (state 3 sets the value 8),
// then has StateBits turn that into the engine's own flags. An object that gives no state set
// yields 0, the same as one with no states.
uint32_t StatesOf(AtspiAccessible* o) {
  AtspiStateSet* set = atspi_accessible_get_state_set(o);
  if (!set) return 0;
  uint64_t states = 0;
  // The limit of 64 keeps the shift below defined should the library ever define more states than
  // the mask has bits.
  for (int type = 0; type < ATSPI_STATE_LAST_DEFINED && type < 64; ++type) {
    if (atspi_state_set_contains(set, static_cast<AtspiStateType>(type))) states |= uint64_t{1} << type;
  }
  g_object_unref(set);
  return StateBits(states);
}

uint32_t InterfacesOf(AtspiAccessible* o) {
  GArray* names = atspi_accessible_get_interfaces(o);
  if (!names) return 0;
  uint32_t bits = 0;
  for (guint i = 0; i < names->len; ++i) {
    const char* name = g_array_index(names, gchar*, i);
    if (name) bits |= InterfaceBit(name);
  }
  // g_array_free releases the array's storage but not the strings its elements point to, so each
  // string is freed first.
  for (guint i = 0; i < names->len; ++i) g_free(g_array_index(names, gchar*, i));
  g_array_free(names, TRUE);
  return bits;
}

// Turns position and size into edges and frees the AtspiRect: x 10, y 20, width 300, height 40
// becomes {10, 20, 310, 60}. Null gives a default Rect, so a caller that must tell failure apart
// checks the GError.
Rect FromAtspi(AtspiRect* r) {
  Rect out;
  if (!r) return out;
  out = Rect{r->x, r->y, r->x + r->width, r->y + r->height};
  g_free(r);
  return out;
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes of UTF-8 text can be where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What a handle names. Objects met through libatspi hold their live object; objects a walk read
// in bulk hold where they were found (their parent, or the frame, and their index), and their
// live object is asked for on first use.
struct ObjectRef {
  // There is no destructor that drops this reference, and copying the struct does not add one.
  // Whoever removes an entry from the registry must call Release first, or the object leaks.
  AtspiAccessible* live = nullptr;  // a reference, or nullptr until asked for
  std::string frame;                // the key of the frame the walk started from
  AccessibleHandle parent = 0;      // 0 for the objects directly below the frame
  // The place among the parent's children at the time of the walk. It is only a first guess:
  // LiveObject checks the key of what it finds there.
  int index = 0;
  // The same "bus|path" text the registry uses as its key, kept here so that LiveObject can tell
  // whether a candidate is really this object.
  std::string key;

  void Release() {
    if (live) g_object_unref(live);
    live = nullptr;
  }
};

// Uses two routes to the accessibility bus, each started on first need: m_bus for bulk walks and
// finding frames, libatspi for calls on single objects. Both meet in m_registry, so an object gets
// the same handle whichever route found it. Most calls on a handle begin with Resolve, which lends
// a live object that the registry keeps owning.
class X11Accessibility final : public Accessibility {
 public:
  explicit X11Accessibility(Windows& windows) : m_windows(windows) {}

  ~X11Accessibility() override {
    // The registry and the maps hold plain pointers, so their references have to be given back by
    // hand before the members are destroyed.
    m_registry.ForEach([](AccessibleHandle, ObjectRef& o) { o.Release(); });
    for (auto& [key, frame] : m_frames) g_object_unref(frame);
    if (m_desktop) g_object_unref(m_desktop);
    if (m_bus) {
      // The connection was opened as a private one, and libdbus requires its owner to close such a
      // connection before dropping the last reference.
      dbus_connection_close(m_bus);
      dbus_connection_unref(m_bus);
    }
    // atspi_exit is not called: libatspi keeps process-wide state that other parts of the
    // process (the engine's own Qt windows) may still share.
  }

  Result<std::vector<AccessibleInfo>> Walk(WindowHandle window, uint32_t fields, const StopCheck& stop) override {
    using R = Result<std::vector<AccessibleInfo>>;
    if (!m_windows.Exists(window)) return R::Fail(Failure::NoSuchWindow, "No window " + std::to_string(window));
    std::vector<AccessibleInfo> out;
    // A missing bus, or a window without an accessible frame, is a success with an empty list.
    // Only an unknown window is a failure; the reason for a missing bus goes to the notes.
    if (!StartBus()) return R::Of(std::move(out));
    FrameRef frame = FrameOf(window);
    if (frame.bus.empty()) return R::Of(std::move(out));
    ReadBelow(frame, fields, stop, out);
    return R::Of(std::move(out));
  }

  Result<AccessibleInfo> Describe(AccessibleHandle object, uint32_t fields) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return Result<AccessibleInfo>::Fail(s);
    AccessibleInfo info;
    if (!Read(o, fields, info)) return Result<AccessibleInfo>::Fail(Gone(object));
    AtspiAccessible* parent = atspi_accessible_get_parent(o, nullptr);
    if (parent) {
      // An application object is not reported as a parent, so an object directly below it, such as
      // a frame, keeps the default parent. Any other parent gets a handle of its own here, even if
      // no walk has met it.
      if (!IsApplication(parent)) info.parent = HandleOf(parent);
      g_object_unref(parent);
    }
    return Result<AccessibleInfo>::Of(std::move(info));
  }

  Result<std::vector<AccessibleInfo>> Children(AccessibleHandle object, uint32_t fields) override {
    using R = Result<std::vector<AccessibleInfo>>;
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return R::Fail(s);
    std::vector<AccessibleInfo> out;
    GErrorHolder err;
    // libatspi returns -1 when the count fails, so the loop then does not run and the result is an
    // empty list.
    int count = std::min(atspi_accessible_get_child_count(o, err.out()), kMaxChildrenPerObject);
    for (int i = 0; i < count; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(o, i, err.out());
      if (!child) continue;
      AccessibleInfo info;
      if (Read(child, fields, info)) {
        info.parent = object;
        info.depth = 1;
        // This is the application's index, not the position in `out`. If the second of three
        // children does not answer, the list holds two entries with the indexes 0 and 2, and these
        // stay valid for SelectChild.
        info.indexInParent = i;
        out.push_back(std::move(info));
      }
      g_object_unref(child);
    }
    return R::Of(std::move(out));
  }

  Result<WindowHandle> WindowOf(AccessibleHandle object) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return Result<WindowHandle>::Fail(s);
    // Climb to the frame below the application, then find the X window showing it.
    g_object_ref(o);
    // Resolve only lends `o`, so the extra reference above gives the loop one it may drop at each
    // step up. The limit of 1000 steps ends the climb if an application reports parents in a
    // circle.
    for (int guard = 0; guard < 1000; ++guard) {
      AtspiAccessible* parent = atspi_accessible_get_parent(o, nullptr);
      if (!parent) break;
      if (atspi_accessible_get_role(parent, nullptr) == ATSPI_ROLE_APPLICATION) {
        g_object_unref(parent);
        break;
      }
      g_object_unref(o);
      o = parent;
    }
    WindowHandle found = WindowForFrame(o);
    g_object_unref(o);
    // A frame that matches no X window gives 0 as a success, not a failure.
    return Result<WindowHandle>::Of(found);
  }

  Result<AccessibleHandle> Focused() override {
    if (!Start()) return Result<AccessibleHandle>::Of(0);
    WindowHandle active = m_windows.Foreground();
    if (active == 0) return Result<AccessibleHandle>::Of(0);
    FrameRef ref = FrameOf(active);
    AtspiAccessible* frame = ref.bus.empty() ? nullptr : LiveFrame(ref.bus, ref.path);
    if (!frame) return Result<AccessibleHandle>::Of(0);
    // `frame` belongs to m_frames and is not released here. The search covers what lies below the
    // frame; the frame itself is never tested for the focus. Every way of finding nothing gives
    // handle 0.
    return Result<AccessibleHandle>::Of(FindFocused(frame, 0));
  }

  Result<std::vector<std::string>> Actions(AccessibleHandle object) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return Result<std::vector<std::string>>::Fail(s);
    return Result<std::vector<std::string>>::Of(ActionNames(o));
  }

  Status DoAction(AccessibleHandle object, std::string_view actionName) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return s;
    std::vector<std::string> names = ActionNames(o);
    std::string wanted = Lower(std::string(actionName));
    // The position in `names` is also the action index AT-SPI expects, because ActionNames lists
    // the actions in index order and skips none. Names are compared without regard to case, and
    // the first match wins.
    for (size_t i = 0; i < names.size(); ++i) {
      if (Lower(names[i]) != wanted) continue;
      AtspiAction* action = atspi_accessible_get_action_iface(o);
      GErrorHolder err;
      gboolean done = atspi_action_do_action(action, static_cast<gint>(i), err.out());
      g_object_unref(action);
      if (err.error || !done) return Failed("the action \"" + names[i] + "\"", err);
      return Status::Ok();
    }
    return Status::Fail(Failure::Unsupported, "The object has no action \"" + std::string(actionName) + "\"");
  }

  Result<Rect> Extents(AccessibleHandle object) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return Result<Rect>::Fail(s);
    AtspiComponent* c = atspi_accessible_get_component_iface(o);
    if (!c) return Result<Rect>::Fail(Lacks("component"));
    GErrorHolder err;
    // Screen coordinates are asked for, so the rectangle does not depend on where the object's
    // window stands.
    Rect r = FromAtspi(atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, err.out()));
    g_object_unref(c);
    if (err.error) return Result<Rect>::Fail(Failed("its rectangle", err));
    return Result<Rect>::Of(r);
  }

  Status GrabFocus(AccessibleHandle object) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return s;
    AtspiComponent* c = atspi_accessible_get_component_iface(o);
    if (!c) return Lacks("component");
    GErrorHolder err;
    gboolean done = atspi_component_grab_focus(c, err.out());
    g_object_unref(c);
    // An error means the call itself failed and is reported as SystemError. An answer of false
    // without an error means the application refused, which is reported as Unsupported.
    if (err.error) return Failed("the focus", err);
    if (!done) return Status::Fail(Failure::Unsupported, "The object does not take the focus");
    return Status::Ok();
  }

  Result<std::string> Text(AccessibleHandle object) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return Result<std::string>::Fail(s);
    AtspiText* t = atspi_accessible_get_text_iface(o);
    if (!t) return Result<std::string>::Fail(Lacks("text"));
    GErrorHolder err;
    // The range from 0 to -1 asks for the whole text. The interface is released before the error
    // check, so the failing path does not leak it.
    std::string text = TakeString(atspi_text_get_text(t, 0, -1, err.out()));
    g_object_unref(t);
    if (err.error) return Result<std::string>::Fail(Failed("its text", err));
    return Result<std::string>::Of(std::move(text));
  }

  Result<int> CaretOffset(AccessibleHandle object) override {
    return TextNumber(object, [](AtspiText* t, GError** e) { return atspi_text_get_caret_offset(t, e); });
  }

  Result<int> CharacterCount(AccessibleHandle object) override {
    return TextNumber(object, [](AtspiText* t, GError** e) { return atspi_text_get_character_count(t, e); });
  }

  Result<Rect> CharacterExtents(AccessibleHandle object, int offset) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return Result<Rect>::Fail(s);
    AtspiText* t = atspi_accessible_get_text_iface(o);
    if (!t) return Result<Rect>::Fail(Lacks("text"));
    GErrorHolder err;
    Rect r = FromAtspi(atspi_text_get_character_extents(t, offset, ATSPI_COORD_TYPE_SCREEN, err.out()));
    g_object_unref(t);
    if (err.error) return Result<Rect>::Fail(Failed("a character's rectangle", err));
    return Result<Rect>::Of(r);
  }

  Status SetText(AccessibleHandle object, std::string_view text) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return s;
    AtspiEditableText* t = atspi_accessible_get_editable_text_iface(o);
    if (!t) return Lacks("editable text");
    GErrorHolder err;
    // A string_view need not end in a null byte, and libatspi takes a C string, so the text is
    // copied. The call replaces the whole content, and text with an embedded null byte would be
    // cut there.
    std::string copy(text);
    gboolean done = atspi_editable_text_set_text_contents(t, copy.c_str(), err.out());
    g_object_unref(t);
    if (err.error) return Failed("its text", err);
    if (!done) return Status::Fail(Failure::Unsupported, "The object refused the text");
    return Status::Ok();
  }

  Status SelectChild(AccessibleHandle container, int childIndex) override {
    return SelectionCall(container, [&](AtspiSelection* s, GError** e) { return atspi_selection_select_child(s, childIndex, e); });
  }

  Status DeselectChild(AccessibleHandle container, int childIndex) override {
    return SelectionCall(container, [&](AtspiSelection* s, GError** e) { return atspi_selection_deselect_child(s, childIndex, e); });
  }

  // Does not go through SelectionCall, because there a false answer counts as a refusal, while
  // here false is a valid result.
  Result<bool> IsChildSelected(AccessibleHandle container, int childIndex) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(container, o); !s.ok()) return Result<bool>::Fail(s);
    AtspiSelection* sel = atspi_accessible_get_selection_iface(o);
    if (!sel) return Result<bool>::Fail(Lacks("selection"));
    GErrorHolder err;
    gboolean selected = atspi_selection_is_child_selected(sel, childIndex, err.out());
    g_object_unref(sel);
    if (err.error) return Result<bool>::Fail(Failed("the selection", err));
    return Result<bool>::Of(selected != FALSE);
  }

  Status SetExpanded(AccessibleHandle object, bool expanded) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return s;
    uint32_t states = StatesOf(o);
    if (!(states & kStateExpandable)) return Status::Fail(Failure::Unsupported, "The object cannot be expanded");
    // Nothing is sent when the object is already as asked. This matters because some of the
    // accepted actions switch between the two states and would undo it.
    if (((states & kStateExpanded) != 0) == expanded) return Status::Ok();
    // Toolkits name the action differently: GTK "expand or contract", others "expand"/"collapse",
    // "toggle", or "activate" on an expander.
    std::vector<std::string> names = ActionNames(o);
    const char* preferred[] = {expanded ? "expand" : "collapse", "expand or contract", "toggle", "activate", "click"};
    // The outer loop runs over the wishes, so their order decides and not the application's. With
    // the actions "click" and "expand or contract", expanding picks "expand or contract", although
    // "click" is listed first.
    for (const char* want : preferred) {
      for (const std::string& n : names) {
        // The application's own spelling is passed on. DoAction resolves the object and lists its
        // actions once more before performing the action.
        if (Lower(n) == want) return DoAction(object, n);
      }
    }
    return Status::Fail(Failure::Unsupported, "The object has no action that expands or collapses it");
  }

  Result<TableShape> TableSize(AccessibleHandle table) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(table, o); !s.ok()) return Result<TableShape>::Fail(s);
    AtspiTable* t = atspi_accessible_get_table_iface(o);
    if (!t) return Result<TableShape>::Fail(Lacks("table"));
    GErrorHolder err;
    TableShape shape;
    shape.rows = atspi_table_get_n_rows(t, err.out());
    // The second call would clear an error left by the first, so it is made only when the row
    // count succeeded.
    if (!err.error) shape.columns = atspi_table_get_n_columns(t, err.out());
    g_object_unref(t);
    if (err.error) return Result<TableShape>::Fail(Failed("the table's size", err));
    return Result<TableShape>::Of(shape);
  }

  Result<AccessibleHandle> TableCellAt(AccessibleHandle table, int row, int column) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(table, o); !s.ok()) return Result<AccessibleHandle>::Fail(s);
    AtspiTable* t = atspi_accessible_get_table_iface(o);
    if (!t) return Result<AccessibleHandle>::Fail(Lacks("table"));
    GErrorHolder err;
    AtspiAccessible* cell = atspi_table_get_accessible_at(t, row, column, err.out());
    g_object_unref(t);
    if (err.error) return Result<AccessibleHandle>::Fail(Failed("a cell", err));
    // The table answered but has no object for this cell: a success with handle 0, unlike the
    // failure above.
    if (!cell) return Result<AccessibleHandle>::Of(0);
    // HandleOf takes a reference of its own when it stores the object, so the one returned by the
    // table can be dropped right after.
    AccessibleHandle h = HandleOf(cell);
    g_object_unref(cell);
    return Result<AccessibleHandle>::Of(h);
  }

  Result<CellPosition> CellPositionOf(AccessibleHandle cell) override {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(cell, o); !s.ok()) return Result<CellPosition>::Fail(s);
    GErrorHolder err;
    if (AtspiTableCell* tc = atspi_accessible_get_table_cell(o)) {
      gint row = -1, column = -1;
      atspi_table_cell_get_position(tc, &row, &column, err.out());
      g_object_unref(tc);
      // An error or a row still at -1 is not a failure yet; the way through the parent table is
      // tried next.
      if (!err.error && row >= 0) return Result<CellPosition>::Of(CellPosition{row, column});
    }
    // Older toolkits: the table answers for the cell's index in it.
    AtspiAccessible* parent = atspi_accessible_get_parent(o, nullptr);
    if (!parent) return Result<CellPosition>::Fail(Lacks("table cell"));
    AtspiTable* t = atspi_accessible_get_table_iface(parent);
    g_object_unref(parent);
    if (!t) return Result<CellPosition>::Fail(Lacks("table cell"));
    int index = atspi_accessible_get_index_in_parent(o, err.out());
    CellPosition pos;
    // Each step runs only if the one before it succeeded, since out() clears the earlier error.
    // The check after the release thus sees the first failure of the three calls.
    if (!err.error) pos.row = atspi_table_get_row_at_index(t, index, err.out());
    if (!err.error) pos.column = atspi_table_get_column_at_index(t, index, err.out());
    g_object_unref(t);
    if (err.error) return Result<CellPosition>::Fail(Failed("the cell's place", err));
    return Result<CellPosition>::Of(pos);
  }

  // Hands over the notes gathered so far and leaves the list empty, so each note is reported once.
  std::vector<std::string> TakeNotes() override { return std::exchange(m_notes, {}); }

 private:
  // Connects to the accessibility bus on first use, with a connection of the engine's own that
  // walks use (libatspi, which the other calls use, starts only when one of them needs it).
  // False when no accessibility bus can be reached (a note says why).
  bool StartBus() {
    // The first attempt decides for the life of this object: a failure is remembered and not tried
    // again, which also keeps its note from being repeated at each call.
    if (m_busStarted) return m_bus != nullptr;
    m_busStarted = true;
    AccessibilityBusState bus = EnableSessionAccessibility(kAnswerTimeoutMs);
    if (!bus.reachable) {
      m_notes.push_back("Controls: no accessibility bus (" + bus.reason + "); windows show no controls");
      return false;
    }
    if (bus.turnedOn) m_notes.push_back("Controls: accessibility turned on for this session");
    DBusError error;
    dbus_error_init(&error);
    m_bus = bus.address.empty() ? nullptr : dbus_connection_open_private(bus.address.c_str(), &error);
    // An opened connection is not usable yet; registering it with the bus gives it its unique
    // name. If that fails, the private connection must be closed and released, and m_bus goes back
    // to null, which the rest of the class reads as "no bus".
    if (m_bus && !dbus_bus_register(m_bus, &error)) {
      dbus_connection_close(m_bus);
      dbus_connection_unref(m_bus);
      m_bus = nullptr;
    }
    // With this setting on, libdbus ends the whole process when the connection drops. Losing the
    // accessibility bus must not take the engine down.
    if (m_bus) dbus_connection_set_exit_on_disconnect(m_bus, FALSE);
    if (!m_bus) {
      m_notes.push_back(std::string("Controls: the accessibility bus does not answer (") +
                        (error.message ? error.message : "no address") + "); windows show no controls");
    }
    dbus_error_free(&error);
    return m_bus != nullptr;
  }

  // Starts libatspi on first use. False when no accessibility bus can be reached.
  bool Start() {
    if (m_started) {
      // Later calls first take in pending announcements. As Resolve, Focused and LiveFrame come
      // through here, they start from an up-to-date cache.
      Drain();
      return m_desktop != nullptr;
    }
    m_started = true;
    // Comes before atspi_init because it also enables accessibility for the session.
    if (!StartBus()) return false;
    // atspi_init returns 0 on success and 1 when the library was already initialised, which is
    // fine when another part of the process uses it. Only higher values are failures.
    if (atspi_init() > 1) {
      m_notes.push_back("Controls: the accessibility library could not start");
      return false;
    }
    // The -1 switches off the grace period for newly started applications, so the time limit
    // applies to them as well.
    atspi_set_timeout(kAnswerTimeoutMs, -1);
    m_desktop = atspi_get_desktop(0);
    return m_desktop != nullptr;
  }

  // Lets libatspi take in what applications announced (objects added and removed), so its
  // cached answers stay current; the engine runs no GLib loop of its own.
  static void Drain() {
    // FALSE keeps the iteration from blocking: it returns false as soon as nothing is ready, which
    // ends the loop. The limit of 10000 stops an application that announces changes without pause
    // from holding the caller here.
    for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
  }

  // Builds "bus|path", for example ":1.42|/a/7", the same form ReadBelow composes from a bulk
  // read. The two must stay alike, or one object would get two handles. Neither a bus name nor an
  // object path can contain '|', so the first bar splits the key again.
  static std::string KeyOf(AtspiAccessible* o) {
    AtspiObject* obj = ATSPI_OBJECT(o);
    std::string key = obj->app && obj->app->bus_name ? obj->app->bus_name : "";
    key += '|';
    key += obj->path ? obj->path : "";
    return key;
  }

  // Gives the handle for a live object, creating an entry if its key is new. An entry from a walk
  // that has no live object yet gets this one, with a reference owned by the registry. The caller
  // keeps its own reference.
  AccessibleHandle HandleOf(AtspiAccessible* o) {
    std::string key = KeyOf(o);
    AccessibleHandle h = m_registry.HandleFor(key, ObjectRef{});
    ObjectRef* ref = m_registry.Find(h);
    if (!ref->live) {
      ref->live = static_cast<AtspiAccessible*>(g_object_ref(o));
      ref->key = std::move(key);
    }
    return h;
  }

  // The live object of a handle a walk gave out, asked for through its parent; nullptr when it
  // can no longer be found there.
  AtspiAccessible* LiveObject(AccessibleHandle handle, int depth = 0) {
    ObjectRef* ref = m_registry.Find(handle);
    if (!ref) return nullptr;
    // A live object is returned as it is, still owned by the registry. The depth limit ends the
    // recursion if the recorded parents are too deep or form a circle.
    if (ref->live || depth > 1000) return ref->live;
    AtspiAccessible* parent = nullptr;
    if (ref->parent) {
      // The parent may itself be known only by its place, so this climbs until it meets a live
      // object or the frame. On the way back each level stores its live object, which makes later
      // lookups of its siblings short.
      parent = LiveObject(ref->parent, depth + 1);
    } else {
      size_t bar = ref->frame.find('|');
      if (bar != std::string::npos) parent = LiveFrame(ref->frame.substr(0, bar), ref->frame.substr(bar + 1));
    }
    ref = m_registry.Find(handle);  // the parent's lookup may have changed the registry
    if (!parent || !ref) return nullptr;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, ref->index, nullptr);
    // The index alone proves nothing. If a row was inserted above the object, index 3 now holds a
    // different key; the loop below then searches all children and finds the object at index 4.
    if (!child || KeyOf(child) != ref->key) {
      // Siblings came or went since the walk: look for the object among all the children.
      if (child) g_object_unref(child);
      child = nullptr;
      int count = std::min(atspi_accessible_get_child_count(parent, nullptr), kMaxChildrenPerObject);
      for (int i = 0; i < count && !child; ++i) {
        AtspiAccessible* candidate = atspi_accessible_get_child_at_index(parent, i, nullptr);
        if (candidate && KeyOf(candidate) == ref->key) {
          child = candidate;
        } else if (candidate) {
          g_object_unref(candidate);
        }
      }
    }
    // The reference returned by libatspi passes to the registry here, so neither this method nor
    // its callers release it. When nothing was found, null is stored and the next call looks
    // again.
    ref->live = child;
    return child;
  }

  // The live frame of a frame a walk found, through libatspi; nullptr when it has gone.
  AtspiAccessible* LiveFrame(const std::string& bus, const std::string& path) {
    if (!Start()) return nullptr;
    const std::string key = bus + '|' + path;
    auto known = m_frames.find(key);
    // m_frames owns the reference, and callers only borrow it.
    if (known != m_frames.end()) return known->second;
    AtspiAccessible* found = nullptr;
    int apps = atspi_accessible_get_child_count(m_desktop, nullptr);
    for (int a = 0; a < apps && !found; ++a) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(m_desktop, a, nullptr);
      if (!app) continue;
      // The desktop's children are the applications. Only the one with the wanted bus name is
      // asked for its frames, so the others are spared a round of calls.
      if (ATSPI_OBJECT(app)->app && ATSPI_OBJECT(app)->app->bus_name && bus == ATSPI_OBJECT(app)->app->bus_name) {
        int frames = std::min(atspi_accessible_get_child_count(app, nullptr), kMaxChildrenPerObject);
        for (int f = 0; f < frames && !found; ++f) {
          AtspiAccessible* candidate = atspi_accessible_get_child_at_index(app, f, nullptr);
          if (candidate && KeyOf(candidate) == key) {
            found = candidate;
          } else if (candidate) {
            g_object_unref(candidate);
          }
        }
      }
      g_object_unref(app);
    }
    // Only a found frame is remembered. After a miss the next call searches again, so a frame that
    // appears later can still be found.
    if (found) m_frames.emplace(key, found);
    return found;
  }

  // Every object below the frame, read in bulk, each with its handle.
  void ReadBelow(const FrameRef& frame, uint32_t fields, const StopCheck& stop, std::vector<AccessibleInfo>& out) {
    TreeRequest request;
    request.appBus = m_bus;
    request.sharedBus = m_bus;
    request.appName = frame.bus;
    request.framePath = frame.path;
    request.fields = fields;
    request.timeoutMs = kAnswerTimeoutMs;
    request.maxObjects = kMaxWalkObjects;
    request.maxChildren = kMaxChildrenPerObject;
    std::vector<TreeObject> objects = ReadTree(request, stop);
    out.reserve(objects.size());
    for (TreeObject& o : objects) {
      // `parent` is a position in `objects`. Each object adds exactly one entry to `out`, so the
      // positions agree, and a parent must come before its children for its handle to be known
      // here. A negative value marks an object directly below the frame and becomes handle 0.
      AccessibleHandle parent = o.parent >= 0 ? out[static_cast<size_t>(o.parent)].handle : 0;
      std::string key = o.bus + '|' + o.path;
      AccessibleHandle h = m_registry.HandleFor(key, ObjectRef{});
      ObjectRef* ref = m_registry.Find(h);
      // An entry that already has its live object needs no place to be found by. Otherwise the
      // place is rewritten at each walk, so the latest walk's parent and index are the ones
      // LiveObject uses.
      if (!ref->live) {
        ref->frame = frame.bus + '|' + frame.path;
        ref->parent = parent;
        ref->index = o.info.indexInParent;
        ref->key = std::move(key);
      }
      o.info.handle = h;
      o.info.parent = parent;
      out.push_back(std::move(o.info));
    }
  }

  static Status Gone(AccessibleHandle object) {
    return Status::Fail(Failure::NoSuchObject, "No accessible object " + std::to_string(object));
  }
  static Status Lacks(const char* what) {
    return Status::Fail(Failure::Unsupported, std::string("The object has no ") + what + " interface");
  }
  Status Failed(const std::string& what, const GErrorHolder& err) {
    return Status::Fail(Failure::SystemError, "The application did not give " + what + ": " + err.Message());
  }

  // The live object of a handle. A handle whose object has gone is forgotten.
  Status Resolve(AccessibleHandle object, AtspiAccessible*& out) {
    if (!Start()) return Gone(object);
    if (!m_registry.Find(object)) return Gone(object);
    AtspiAccessible* o = LiveObject(object);
    if (!o) {
      m_registry.Find(object)->Release();
      m_registry.Forget(object);
      return Gone(object);
    }
    // Ask the application itself: a cached state set would not show that the object has gone.
    atspi_accessible_clear_cache(o);
    GErrorHolder err;
    // With the cache cleared, the role has to come from the application. The value is not used;
    // only the error matters, as it shows that the object no longer answers.
    atspi_accessible_get_role(o, err.out());
    uint32_t states = err.error ? 0 : StatesOf(o);
    if (err.error || (states & kStateDefunct)) {
      // Release must come before Forget, because dropping the entry does not give back its
      // reference.
      m_registry.Find(object)->Release();
      m_registry.Forget(object);
      return Gone(object);
    }
    out = o;
    return Status::Ok();
  }

  static bool IsApplication(AtspiAccessible* o) {
    AtspiRole role = atspi_accessible_get_role(o, nullptr);
    return role == ATSPI_ROLE_APPLICATION;
  }

  // Role, name, states, interfaces, child count and the fields asked for; false when the object
  // does not answer (it has gone).
  bool Read(AtspiAccessible* o, uint32_t fields, AccessibleInfo& info) {
    GErrorHolder err;
    // The role name is read first and serves as the test of whether the object answers. Errors in
    // the later reads do not fail the call and leave those fields empty or zero.
    info.role = TakeString(atspi_accessible_get_role_name(o, err.out()));
    if (err.error) return false;
    info.handle = HandleOf(o);
    info.name = TakeString(atspi_accessible_get_name(o, err.out()));
    info.states = StatesOf(o);
    info.interfaces = InterfacesOf(o);
    // A failed count is -1 and is reported as 0.
    info.childCount = std::max(0, atspi_accessible_get_child_count(o, err.out()));
    // Has to come last, because ReadFields decides by the name and interfaces filled in above.
    ReadFields(o, fields, info);
    return true;
  }

  // The fields a walk asks for beyond what every walk gives.
  void ReadFields(AtspiAccessible* o, uint32_t fields, AccessibleInfo& info) {
    GErrorHolder err;
    // kFieldText asks for the text of every object that has one. kFieldControlText asks only where
    // the text adds something: a label named "OK" is skipped, while an unnamed object or an
    // editable field named "Search" is read.
    const bool wantText = (fields & kFieldText) ||
                          ((fields & kFieldControlText) && (info.name.empty() || (info.interfaces & kIfaceEditableText)));
    if (wantText && (info.interfaces & kIfaceText)) {
      if (AtspiText* t = atspi_accessible_get_text_iface(o)) {
        info.text = TakeString(atspi_text_get_text(t, 0, -1, err.out()));
        g_object_unref(t);
      }
    }
    if ((fields & kFieldExtents) && (info.interfaces & kIfaceComponent)) {
      if (AtspiComponent* c = atspi_accessible_get_component_iface(o)) {
        info.extents = FromAtspi(atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, err.out()));
        g_object_unref(c);
      }
    }
    if ((fields & kFieldActions) && (info.interfaces & kIfaceAction)) info.actions = ActionNames(o);
  }

  // Searches depth first and returns the first focused object it meets, without looking below it.
  // Children that are neither focused nor showing are skipped with all they contain, which keeps
  // the number of calls down. 0 means nothing was found within 200 levels.
  AccessibleHandle FindFocused(AtspiAccessible* o, int depth) {
    if (depth > 200) return 0;
    GErrorHolder err;
    int count = std::min(atspi_accessible_get_child_count(o, err.out()), kMaxChildrenPerObject);
    for (int i = 0; i < count; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(o, i, err.out());
      if (!child) continue;
      uint32_t states = StatesOf(child);
      AccessibleHandle found = 0;
      if (states & kStateFocused) {
        found = HandleOf(child);
      } else if (states & kStateShowing) {
        found = FindFocused(child, depth + 1);
      }
      g_object_unref(child);
      if (found) return found;
    }
    return 0;
  }

  // Returns the names in action index order, which DoAction relies on. An object without the
  // action interface gives an empty list, and an error ends the list early.
  std::vector<std::string> ActionNames(AtspiAccessible* o) {
    std::vector<std::string> names;
    AtspiAction* action = atspi_accessible_get_action_iface(o);
    if (!action) return names;
    GErrorHolder err;
    int n = atspi_action_get_n_actions(action, err.out());
    for (int i = 0; i < n && !err.error; ++i) names.push_back(TakeString(atspi_action_get_action_name(action, i, err.out())));
    g_object_unref(action);
    return names;
  }

  // Shared by the calls that read one number from the text interface: `fn` makes the actual call,
  // while this resolves the object, releases the interface and turns an error into a failure.
  template <class Fn>
  Result<int> TextNumber(AccessibleHandle object, Fn fn) {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(object, o); !s.ok()) return Result<int>::Fail(s);
    AtspiText* t = atspi_accessible_get_text_iface(o);
    if (!t) return Result<int>::Fail(Lacks("text"));
    GErrorHolder err;
    int n = fn(t, err.out());
    g_object_unref(t);
    if (err.error) return Result<int>::Fail(Failed("its text", err));
    return Result<int>::Of(n);
  }

  // Shared by selecting and deselecting: `fn` returns whether the application accepted the change,
  // and false without an error becomes an Unsupported failure.
  template <class Fn>
  Status SelectionCall(AccessibleHandle container, Fn fn) {
    AtspiAccessible* o = nullptr;
    if (Status s = Resolve(container, o); !s.ok()) return s;
    AtspiSelection* sel = atspi_accessible_get_selection_iface(o);
    if (!sel) return Lacks("selection");
    GErrorHolder err;
    gboolean done = fn(sel, err.out());
    g_object_unref(sel);
    if (err.error) return Failed("the selection", err);
    if (!done) return Status::Fail(Failure::Unsupported, "The application refused the selection");
    return Status::Ok();
  }

  // The pid of an application (cached per bus name; -1 when it does not answer).
  int PidOf(AtspiAccessible* app) {
    AtspiApplication* owner = ATSPI_OBJECT(app)->app;
    std::string bus = owner && owner->bus_name ? owner->bus_name : "";
    auto found = m_pids.find(bus);
    if (found != m_pids.end()) return found->second;
    GErrorHolder err;
    int pid = atspi_accessible_get_process_id(app, err.out());
    // A failure is noted but not cached, so an application that was only busy is asked again next
    // time.
    if (err.error) {
      AppDidNotAnswer(app, err);
      return -1;
    }
    m_pids[bus] = pid;
    return pid;
  }

  void AppDidNotAnswer(AtspiAccessible* app, const GErrorHolder& err) {
    std::string name = TakeString(atspi_accessible_get_name(app, nullptr));
    m_notes.push_back("Controls: the application \"" + name + "\" (" + ATSPI_OBJECT(app)->app->bus_name +
                      ") did not answer: " + err.Message());
  }

  // The accessible frame showing the X window (see FindFrame); an empty bus name when none.
  FrameRef FrameOf(WindowHandle window) {
    Result<std::string> title = m_windows.Title(window);
    // FindFrame talks over m_bus, so the bus has to be up before the query is made.
    if (!title.ok() || !StartBus()) return {};
    FrameQuery query;
    Result<WindowProcess> proc = m_windows.Process(window);
    // The process and the rectangle are optional hints: pid 0 and haveRect false tell FindFrame
    // that they are unknown. Only a missing title ends the search early.
    query.pid = proc.ok() ? proc.value.pid : 0;
    query.title = title.value;
    Result<Rect> rect = m_windows.Frame(window);
    query.haveRect = rect.ok();
    if (rect.ok()) query.rect = rect.value;
    // m_pids is shared with PidOf, so a process id learned on either route spares the other a
    // call.
    return FindFrame(m_bus, query, m_pids, m_notes, kAnswerTimeoutMs);
  }

  // The top-level X window showing an accessible frame: a window of the frame's process with the
  // frame's name as its title.
  WindowHandle WindowForFrame(AtspiAccessible* frame) {
    std::string name = TakeString(atspi_accessible_get_name(frame, nullptr));
    AtspiAccessible* app = atspi_accessible_get_application(frame, nullptr);
    int pid = app ? PidOf(app) : -1;
    if (app) g_object_unref(app);
    Result<std::vector<WindowInfo>> top = m_windows.TopLevel();
    if (!top.ok()) return 0;
    for (const WindowInfo& w : top.value) {
      if (w.title != name) continue;
      Result<WindowProcess> proc = m_windows.Process(w.handle);
      // A window is ruled out only when both process ids are known and differ. With two windows
      // titled "Untitled" of processes 410 and 522 and a frame of process 522, the first is
      // skipped and the second returned. If an id is unknown, the title alone decides and the
      // first match wins.
      if (pid > 0 && proc.ok() && proc.value.pid != 0 && static_cast<int>(proc.value.pid) != pid) continue;
      return w.handle;
    }
    return 0;
  }

  // Borrowed, so it must outlive this object.
  Windows& m_windows;
  bool m_busStarted = false;
  DBusConnection* m_bus = nullptr;  // the engine's own connection to the accessibility bus
  bool m_started = false;
  // Null until Start succeeds; a null value after the first attempt means that libatspi cannot be
  // used.
  AtspiAccessible* m_desktop = nullptr;
  AccessibleRegistry<ObjectRef> m_registry;
  std::unordered_map<std::string, int> m_pids;              // processes by bus name
  std::unordered_map<std::string, AtspiAccessible*> m_frames;  // live frames by key, references
  std::vector<std::string> m_notes;
};

}  // namespace

// Building the object contacts no bus; that waits for the first call that needs it. The result
// keeps a reference to `windows`, which must outlive it.
std::unique_ptr<Accessibility> MakeAccessibility(Windows& windows) { return std::make_unique<X11Accessibility>(windows); }

}  // namespace tw::platform::x11
