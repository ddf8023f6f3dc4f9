// The simulated desktop's windows: listing, stacking, focus, state, geometry and closing.
#include <algorithm>

#include "platform/sim/simulated_desktop.h"

namespace tw::platform::sim {

// Answers window queries and carries out window commands on the records in m_windows. Public
// methods first apply due timed changes and then look the handle up with Find, which hides windows
// that have not appeared or are gone; commands then log, alter the record and raise m_changes.
// Three things must stay in step: the record's shape and rectangles, m_stack with the top-level
// order, and m_foreground. Closed windows keep their record and their place in m_stack, so loops
// over handles filter through Find or IsVisible.
SimulatedDesktop::Window* SimulatedDesktop::Find(WindowHandle handle) {
  auto it = m_windows.find(handle);
  if (it == m_windows.end()) return nullptr;
  Window& w = it->second;
  if (!w.present) return nullptr;
  // A child counts as present only while its whole parent chain is, so closing a parent takes its
  // descendants away without touching their records.
  if (w.spec.parent != 0 && !Find(w.spec.parent)) return nullptr;
  return &w;
}

Status SimulatedDesktop::NoSuchWindow(WindowHandle handle) {
  return Status::Fail(Failure::NoSuchWindow, "no window has the handle " + std::to_string(handle));
}

WindowInfo SimulatedDesktop::InfoOf(const Window& w) {
  return {w.spec.handle, w.spec.title, w.spec.className, IsVisible(w.spec.handle), w.spec.parent};
}

Result<std::vector<WindowInfo>> SimulatedDesktop::TopLevel() {
  ApplyDueChanges();
  std::vector<WindowInfo> list;
  // The list comes out front to back, as m_stack is ordered.
  for (WindowHandle h : m_stack)
    if (Window* w = Find(h)) list.push_back(InfoOf(*w));
  return Result<std::vector<WindowInfo>>::Of(std::move(list));
}

// Each child is followed at once by its own subtree: if 1 has children 2 and 3, and 2 has child 4,
// the order is 2, 4, 3.
void SimulatedDesktop::WalkDescendants(const Window& w, std::vector<WindowInfo>& out) {
  for (WindowHandle h : w.children) {
    if (Window* child = Find(h)) {
      out.push_back(InfoOf(*child));
      WalkDescendants(*child, out);
    }
  }
}

Result<std::vector<WindowInfo>> SimulatedDesktop::Descendants(WindowHandle window) {
  ApplyDueChanges();
  std::vector<WindowInfo> list;
  if (window == 0) {  // the desktop's root: every window
    for (WindowHandle h : m_stack) {
      if (Window* w = Find(h)) {
        list.push_back(InfoOf(*w));
        WalkDescendants(*w, list);
      }
    }
    return Result<std::vector<WindowInfo>>::Of(std::move(list));
  }
  Window* w = Find(window);
  if (!w) return Result<std::vector<WindowInfo>>::Fail(NoSuchWindow(window));
  // The window itself is not in its list, unlike the top-level windows in the listing for 0.
  WalkDescendants(*w, list);
  return Result<std::vector<WindowInfo>>::Of(std::move(list));
}

// Looks at top-level windows only and returns the frontmost match, or 0 when there is none.
WindowHandle SimulatedDesktop::FindByTitleIgnoringCase(const std::string& title) {
  ApplyDueChanges();
  // ASCII letters fold; other bytes (UTF-8 included) compare as they are.
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (WindowHandle h : m_stack) {
    Window* w = Find(h);
    // The equal length is also a precondition of the comparison below, which reads as many bytes
    // from the window's title as `title` has.
    if (!w || w->spec.title.size() != title.size()) continue;
    if (std::equal(title.begin(), title.end(), w->spec.title.begin(),
                   [&](char a, char b) { return fold(a) == fold(b); }))
      return h;
  }
  return 0;
}

bool SimulatedDesktop::Exists(WindowHandle window) {
  ApplyDueChanges();
  return Find(window) != nullptr;
}

bool SimulatedDesktop::Visible(WindowHandle window) {
  ApplyDueChanges();
  // IsVisible itself applies no timed changes, because ApplyDueChanges reaches it through Remove
  // and would otherwise re-enter itself.
  return IsVisible(window);
}

// Shown, not minimised, and so are its ancestors.
bool SimulatedDesktop::IsVisible(WindowHandle window) {
  Window* w = Find(window);
  if (!w || !w->spec.visible || w->shape == SimWindowShape::Minimized) return false;
  return w->spec.parent == 0 || IsVisible(w->spec.parent);
}

Result<std::string> SimulatedDesktop::Title(WindowHandle window) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return Result<std::string>::Fail(NoSuchWindow(window));
  return Result<std::string>::Of(w->spec.title);
}

Result<std::string> SimulatedDesktop::ClassName(WindowHandle window) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return Result<std::string>::Fail(NoSuchWindow(window));
  return Result<std::string>::Of(w->spec.className);
}

WindowHandle SimulatedDesktop::Foreground() {
  ApplyDueChanges();
  // m_foreground may name a window that has not appeared yet or is gone. It is reported as 0 but
  // kept, so a window described as foreground gets the focus once it appears.
  return Find(m_foreground) ? m_foreground : 0;
}

WindowHandle SimulatedDesktop::RootOf(WindowHandle handle) {
  while (true) {
    // at() throws for an unknown handle, so callers check with Find first. A top-level window is
    // its own root.
    const Window& w = m_windows.at(handle);
    if (w.spec.parent == 0) return handle;
    handle = w.spec.parent;
  }
}

void SimulatedDesktop::BringToFront(WindowHandle handle) {
  WindowHandle root = RootOf(handle);
  auto it = std::find(m_stack.begin(), m_stack.end(), root);
  // Moves one entry and keeps the order of the rest: with 5, 6, 7 on the stack, bringing 7 forward
  // gives 7, 5, 6.
  if (it != m_stack.end()) std::rotate(m_stack.begin(), it, it + 1);
}

void SimulatedDesktop::MakeActive(Window& w) {
  // Minimizing leaves rect alone, so giving back the shape is enough here; a window minimized
  // while maximized comes back maximized.
  if (w.shape == SimWindowShape::Minimized) w.shape = w.shapeBeforeMinimize;
  m_foreground = w.spec.handle;
  // A child can hold the focus itself, but it is its top-level window that moves in the stack.
  BringToFront(w.spec.handle);
}

// True when the active window is `handle` or one of its descendants.
bool SimulatedDesktop::WithinActive(WindowHandle handle) {
  // Climbs from the active window towards its root, so closing or minimizing a parent is noticed
  // even when the focus sits in a grandchild.
  for (WindowHandle h = m_foreground; h != 0;) {
    if (h == handle) return true;
    auto it = m_windows.find(h);
    if (it == m_windows.end()) return false;
    h = it->second.spec.parent;
  }
  return false;
}

// As a window manager does, the focus goes to the frontmost visible window left.
void SimulatedDesktop::FocusNextIfLost() {
  // A focus that is still visible stays where it is. Otherwise a top-level window takes over, or
  // none does and m_foreground remains 0.
  if (IsVisible(m_foreground)) return;
  m_foreground = 0;
  for (WindowHandle h : m_stack) {
    if (IsVisible(h)) {
      m_foreground = h;
      return;
    }
  }
}

void SimulatedDesktop::Remove(Window& w) {
  bool hadFocus = WithinActive(w.spec.handle);
  // Must be cleared before the focus is passed on, or the window would still count as visible and
  // keep it.
  w.present = false;
  w.closed = true;
  if (hadFocus) FocusNextIfLost();
}

Status SimulatedDesktop::Activate(WindowHandle window) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return NoSuchWindow(window);
  // Logged only after the lookup, so a command on a missing window fails without leaving an action
  // behind.
  Record("window activate " + std::to_string(window));
  MakeActive(*w);
  ++m_changes;
  return Status::Ok();
}

Status SimulatedDesktop::SetState(WindowHandle window, WindowState state) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return NoSuchWindow(window);
  std::string id = std::to_string(window);
  switch (state) {
    case WindowState::Restore:
      Record("window restore " + id);
      w->shape = SimWindowShape::Normal;
      // Undoes the full-screen rectangle that Maximize sets.
      w->rect = w->normalRect;
      break;
    case WindowState::Maximize:
      Record("window maximize " + id);
      w->shape = SimWindowShape::Maximized;
      w->rect = {0, 0, m_screen.width, m_screen.height};
      break;
    case WindowState::Minimize:
      Record("window minimize " + id);
      // A second minimize must not store Minimized as the earlier shape, or MakeActive could not
      // bring the window back.
      if (w->shape != SimWindowShape::Minimized) w->shapeBeforeMinimize = w->shape;
      w->shape = SimWindowShape::Minimized;
      // Comes after the shape change, since the search for a new focus skips minimized windows.
      if (WithinActive(window)) FocusNextIfLost();
      break;
  }
  ++m_changes;
  return Status::Ok();
}

// A refused close is logged and returns Ok but leaves m_changes as it was, so whether the window
// went has to be asked through Exists.
Status SimulatedDesktop::Close(WindowHandle window) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return NoSuchWindow(window);
  Record("window close " + std::to_string(window));
  if (w->spec.refuseClose) return Status::Ok();  // asked; the application said no
  Remove(*w);
  ++m_changes;
  return Status::Ok();
}

Result<Rect> SimulatedDesktop::Frame(WindowHandle window) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return Result<Rect>::Fail(NoSuchWindow(window));
  return Result<Rect>::Of(w->rect);
}

Status SimulatedDesktop::Move(WindowHandle window, int x, int y) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return NoSuchWindow(window);
  Record("window move " + std::to_string(window) + " " + std::to_string(x) + "," + std::to_string(y));
  w->rect = {x, y, x + w->rect.width(), y + w->rect.height()};
  // Moving a maximized window leaves normalRect alone, so Restore returns to the place held
  // before. A 640 by 480 window moved to 10,20 gets the rectangle 10,20,650,500.
  if (w->shape != SimWindowShape::Maximized) w->normalRect = w->rect;
  ++m_changes;
  return Status::Ok();
}

Status SimulatedDesktop::Resize(WindowHandle window, int width, int height) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return NoSuchWindow(window);
  // Zero is accepted; a negative size fails before anything is logged or changed.
  if (width < 0 || height < 0)
    return Status::Fail(Failure::SystemError,
                        "a window cannot have the size " + std::to_string(width) + "," + std::to_string(height));
  Record("window resize " + std::to_string(window) + " " + std::to_string(width) + "," + std::to_string(height));
  // The top left corner stays fixed and only the right and bottom edges follow the size.
  w->rect.right = w->rect.left + width;
  w->rect.bottom = w->rect.top + height;
  if (w->shape != SimWindowShape::Maximized) w->normalRect = w->rect;
  ++m_changes;
  return Status::Ok();
}

Result<WindowHandle> SimulatedDesktop::Ancestor(WindowHandle window, AncestorKind kind) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return Result<WindowHandle>::Fail(NoSuchWindow(window));
  // For a top-level window the parent is 0, returned as a success.
  if (kind == AncestorKind::Parent) return Result<WindowHandle>::Of(w->spec.parent);
  // No window of the simulated desktop has an owner apart from its parent chain.
  return Result<WindowHandle>::Of(RootOf(window));
}

Result<WindowProcess> SimulatedDesktop::Process(WindowHandle window) {
  ApplyDueChanges();
  Window* w = Find(window);
  if (!w) return Result<WindowProcess>::Fail(NoSuchWindow(window));
  // These are the values settled at construction, so a child described without its own reports its
  // parent's.
  return Result<WindowProcess>::Of({w->spec.pid, w->spec.image});
}

}  // namespace tw::platform::sim
