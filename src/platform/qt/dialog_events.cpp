// The events of dialog objects that scripts bind handlers to: which class has which event,
// and the filter that turns Qt's mouse, key and focus events into them.
#include "platform/qt/dialog_events.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "platform/qt/dialog_values.h"
#include "platform/qt/dialog_window.h"

namespace tw::platform::qt {

namespace {

using K = ControlKind;
// Taking one from the MenuItem bit sets all the bits below it, and MainMenu is then removed, so
// this holds only while the menu kinds come last. These masks decide at binding time which class
// accepts which event name. BindObjectEvent checks the name against kEvents and stores the handler
// in the object; later EventFilter turns Qt events on the object's widgets into Fire calls with
// the same names.
constexpr unsigned kAllWidgets = (KindBit(K::MenuItem) - 1) & ~KindBit(K::MainMenu);  // every kind before menus
constexpr unsigned kWindowed = KindBit(K::Edit) | KindBit(K::Memo) | KindBit(K::Button) | KindBit(K::CheckBox) |
                               KindBit(K::ListBox) | KindBit(K::ComboBox) | KindBit(K::RadioGroup) |
                               KindBit(K::PageControl) | KindBit(K::TabSheet) | KindBit(K::Panel);
constexpr unsigned kKeyed = KindBit(K::Form) | KindBit(K::Edit) | KindBit(K::Memo) | KindBit(K::Button) |
                            KindBit(K::CheckBox) | KindBit(K::ListBox) | KindBit(K::ComboBox) | KindBit(K::PageControl);

struct EventKind {
  const char* name;
  unsigned kinds;
};
// The filter below fires the mouse, key and focus names and some of the clicks. OnChange, OnClose,
// OnShow and OnSelect are only made bindable here and need another caller of Fire.
const EventKind kEvents[] = {
    {"OnClick", kAllWidgets | KindBit(K::MenuItem)},
    {"OnDblClick", kAllWidgets & ~KindBit(K::Button)},
    {"OnChange", KindBit(K::Edit) | KindBit(K::Memo) | KindBit(K::ComboBox) | KindBit(K::PageControl)},
    {"OnEnter", kWindowed},
    {"OnExit", kWindowed},
    {"OnKeyDown", kKeyed},
    {"OnKeyUp", kKeyed},
    {"OnKeyPress", kKeyed},
    {"OnMouseDown", kAllWidgets},
    {"OnMouseUp", kAllWidgets},
    {"OnMouseMove", kAllWidgets},
    {"OnClose", KindBit(K::Form)},
    {"OnShow", KindBit(K::Form)},
    {"OnSelect", KindBit(K::ComboBox)},
};

// Widgets that report clicks through signals of their own; the others through mouse events.
bool ClicksBySignal(ControlKind kind) {
  // For these kinds the filter fires no OnClick on a mouse release; with a signal doing it as
  // well, one click would run the handler twice.
  switch (kind) {
    case K::Button: case K::CheckBox: case K::ListBox: case K::ComboBox: case K::RadioGroup: case K::MenuItem:
    case K::PageControl: case K::Edit: case K::Memo:
      return true;
    default: return false;
  }
}

// Left is 0, right 1 and middle 2; extra buttons fall into the default and also count as 0.
long ButtonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    default: return 0;
  }
}

// Only observes: every path of eventFilter returns false, so Qt still delivers the event to the
// widget after the handlers have run.
class EventFilter final : public QObject {
 public:
  EventFilter(QtDialog& dialog, QObject* parent) : QObject(parent), m_dialog(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    DialogObject* o = m_dialog.ObjectOf(watched);
    if (!o || !o->widget) return false;
    switch (event->type()) {
      case QEvent::Resize:
        // An object may have more than one watched widget; only a resize of the one that holds its
        // children calls for a new layout.
        if (m_dialog.ContainerOf(*o) == watched) m_dialog.Realign(static_cast<QWidget*>(watched));
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: Mouse(*o, static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)); break;
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const long shift = ShiftState(key->modifiers(), Qt::NoButton);
        m_dialog.Fire(*o, "OnKeyDown", {{"Key", VirtualKeyOf(*key)}, {"Shift", shift}});
        // Keys without text, such as the arrows, give OnKeyDown only. When there is text, just its
        // first UTF-16 unit is passed on.
        if (!key->text().isEmpty() && key->text().front().unicode() != 0)
          m_dialog.Fire(*o, "OnKeyPress", {{"Key", key->text().front().unicode()}});
        break;
      }
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        m_dialog.Fire(*o, "OnKeyUp", {{"Key", VirtualKeyOf(*key)}, {"Shift", ShiftState(key->modifiers(), Qt::NoButton)}});
        break;
      }
      case QEvent::FocusIn:
        // Focus events of an inner widget that belongs to the same object are passed over, so only
        // the object's own widget reports entering and leaving.
        if (watched == o->widget) m_dialog.Fire(*o, "OnEnter");
        break;
      case QEvent::FocusOut:
        if (watched == o->widget) m_dialog.Fire(*o, "OnExit");
        break;
      default: break;
    }
    return false;
  }

 private:
  void Mouse(DialogObject& o, QWidget* watched, QMouseEvent* event) {
    // Positions are in the object's own coordinates (the client area for the dialog).
    QWidget* origin = o.kind == K::Form ? m_dialog.Form()->Client() : o.widget.data();
    QPoint at = event->position().toPoint();
    // The event's position is relative to the watched widget. If that is an inner widget placed at
    // (2, 2) in the object, a position of (10, 5) becomes (12, 7).
    if (watched != origin && origin->isAncestorOf(watched)) at = watched->mapTo(origin, at);
    // On a release, buttons() no longer holds the button that was let go, so button() is added to
    // keep it in the shift state. On a move button() is empty and adds nothing.
    const long shift = ShiftState(event->modifiers(), event->buttons() | event->button());
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        m_dialog.Fire(o, "OnMouseDown", {{"Button", ButtonNumber(event->button())}, {"Shift", shift}, {"X", at.x()}, {"Y", at.y()}});
        break;
      // Qt sends this in place of the second press, so a double click gives OnMouseDown once but
      // OnMouseUp twice.
      case QEvent::MouseButtonDblClick:
        m_dialog.Fire(o, "OnDblClick");
        break;
      case QEvent::MouseButtonRelease: {
        m_dialog.Fire(o, "OnMouseUp", {{"Button", ButtonNumber(event->button())}, {"Shift", shift}, {"X", at.x()}, {"Y", at.y()}});
        if (event->button() != Qt::LeftButton || ClicksBySignal(o.kind)) break;
        // Letting go outside the object cancels the click, though OnMouseUp has already been
        // fired.
        if (!origin->rect().contains(at)) break;
        // The action is set before OnClick runs, so a handler already finds it: a picture with tag
        // 5 sets the action "5".
        if (o.kind == K::Image && o.tag > 0) m_dialog.SetAction(std::to_string(o.tag));
        m_dialog.Fire(o, "OnClick");
        break;
      }
      default:
        m_dialog.Fire(o, "OnMouseMove", {{"Shift", shift}, {"X", at.x()}, {"Y", at.y()}});
        break;
    }
  }

  QtDialog& m_dialog;
};

}  // namespace

// The parent deletes the filter, but the dialog is held by reference and must outlive it.
QObject* MakeEventFilter(QtDialog& dialog, QObject* parent) { return new EventFilter(dialog, parent); }

bool BindObjectEvent(QtDialog& dialog, DialogObject& object, std::string_view event, DialogEventHandler handler,
                     std::string* reason) {
  const EventKind* found = nullptr;
  for (const EventKind& e : kEvents)
    if (EqualsNoCase(event, e.name)) found = &e;
  if (!found || !(found->kinds & KindBit(object.kind))) {
    if (reason) *reason = object.className + " has no event " + std::string(event);
    return false;
  }
  // Handlers are keyed by the upper-case name, so "OnClick" and "onclick" share one slot and the
  // later binding replaces the earlier.
  std::string key(event);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
  object.handlers[key] = std::move(handler);
  // Without mouse tracking Qt sends moves only while a button is held. A scroll area gets its
  // mouse events on the viewport, so that needs tracking too.
  if (key == "ONMOUSEMOVE" && object.widget) {
    QWidget* w = object.kind == K::Form ? dialog.Form()->Client() : object.widget.data();
    w->setMouseTracking(true);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->setMouseTracking(true);
  }
  return true;
}

}  // namespace tw::platform::qt
