// An icon of the engine in the notification area.
#include "platform/qt/tray_icon.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <set>

namespace tw::platform::qt {

namespace {

// Only ASCII letters change, whatever the locale, which is enough to match the spellings in
// kEvents: "OnClick" becomes "ONCLICK".
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// The events a tray icon publishes. Balloon clicks and animation steps are published but never
// fire here: the engine shows no balloons and animates only its own icon.
constexpr const char* kEvents[] = {"ONCLICK",     "ONDBLCLICK",     "ONMOUSEDOWN", "ONMOUSEUP",
                                   "ONMOUSEMOVE", "ONBALLOONCLICK", "ONANIMATE"};

// The constructor adds each icon and the destructor takes it out, so a search through this set
// meets only living objects.
std::set<QtTrayIcon*>& LiveIcons() {
  static std::set<QtTrayIcon*> icons;
  return icons;
}

// No public Qt header declares this window's class, so it is known by name, as either its object
// name or its class name. Null and objects that are not widgets give false.
bool IsTrayWindow(QObject* o) {
  auto* w = qobject_cast<QWidget*>(o);
  return w && (w->objectName() == QLatin1String("QSystemTrayIconSys") || w->inherits("QSystemTrayIconSys"));
}

// SetVisible compares a set taken before show() with one taken after it to find a new icon's
// window.
std::set<QWidget*> TrayWindows() {
  std::set<QWidget*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (IsTrayWindow(w)) found.insert(w);
  return found;
}

// Null when no icon has claimed the window; the mouse filter then leaves the event alone.
QtTrayIcon* OwnerOf(QObject* window) {
  for (QtTrayIcon* icon : LiveIcons())
    if (icon->TrayWindow() == window) return icon;
  return nullptr;
}

// The values add up as bits: Shift and Ctrl held together give 1 + 4 = 5.
long ShiftState(Qt::KeyboardModifiers m) {
  long s = 0;
  if (m & Qt::ShiftModifier) s |= 1;
  if (m & Qt::AltModifier) s |= 2;
  if (m & Qt::ControlModifier) s |= 4;
  return s;
}

// The left button is 0, and so is any button without a case of its own.
long ButtonNumber(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    default: return 0;
  }
}

// The mouse on an icon's window in an XEmbed tray: down, up, move, click and double click.
class TrayMouseFilter final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick &&
        t != QEvent::MouseMove)
      return false;
    QtTrayIcon* icon = OwnerOf(watched);
    if (!icon) return false;
    // The type check above is what allows this cast: Qt delivers those four types as QMouseEvent.
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint at = me->globalPosition().toPoint();
    const long shift = ShiftState(me->modifiers());
    if (t == QEvent::MouseMove) {
      icon->Fire("ONMOUSEMOVE", {{"Shift", shift}, {"X", at.x()}, {"Y", at.y()}});
      // Moves go on to the window itself, while the button events below end here.
      return false;
    }
    const DialogEventArgs args = {{"Button", ButtonNumber(me->button())}, {"Shift", shift}, {"X", at.x()}, {"Y", at.y()}};
    if (t == QEvent::MouseButtonPress) {
      icon->Fire("ONMOUSEDOWN", args);
    } else if (t == QEvent::MouseButtonDblClick) {
      // Qt sends the second press of a double click as this type in place of MouseButtonPress, so
      // the down event is published here too. A left double click gives down, click, up, down,
      // double click, click, up.
      icon->Fire("ONMOUSEDOWN", args);
      if (me->button() == Qt::LeftButton) icon->Fire("ONDBLCLICK", {});
    } else {
      if (me->button() == Qt::LeftButton) icon->Fire("ONCLICK", {});
      icon->Fire("ONMOUSEUP", args);
    }
    return true;  // the engine's icons have no menu of Qt's own
  }
};

// One filter on the application serves all icons, because it sees every window's events and asks
// OwnerOf whose they are. The static pointer keeps a second icon from installing another filter,
// which would publish each event twice. qApp must exist by now.
void EnsureMouseFilter() {
  static TrayMouseFilter* filter = nullptr;
  if (filter) return;
  filter = new TrayMouseFilter();
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

QIcon EnginePicture(int frame) {
  QIcon icon;
  // Other frame numbers give a blank icon that is still not null.
  if (frame != 0 && frame != 1) {
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    icon.addPixmap(empty);
    return icon;
  }
  // Measures are fractions of the size: at 16 pixels the corner radius is 3.2 and u is 2, so the
  // bar starts at (3, 3) and is 10 wide and 2.4 high.
  for (int size : {16, 22, 32, 48}) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = frame == 0 ? QColor(0x1f, 0x6f, 0x8b) : QColor(0xe0, 0x8a, 0x1e);
    p.setBrush(back);
    p.setPen(Qt::NoPen);
    const qreal r = size / 5.0;
    p.drawRoundedRect(QRectF(0, 0, size, size), r, r);
    // A "T": the bar and the stem.
    p.setBrush(Qt::white);
    const qreal u = size / 8.0;
    p.drawRect(QRectF(1.5 * u, 1.5 * u, 5 * u, 1.2 * u));
    p.drawRect(QRectF(3.4 * u, 1.5 * u, 1.2 * u, 5 * u));
    // Ends painting before the image is copied; the painter would otherwise stay active until the
    // end of the loop body.
    p.end();
    icon.addPixmap(QPixmap::fromImage(img));
  }
  return icon;
}

QIcon PictureFromBytes(const QByteArray& bytes) {
  // Declared before the reader, which uses the buffer without owning it, so that it is destroyed
  // after it.
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QIcon icon;
  int images = 0;
  // An icon file holds one picture in several sizes; each becomes one size of the icon.
  for (int i = 0; i < 64; ++i) {
    QImage img = reader.read();
    // A picture that cannot be read ends the loop, but those read before it are kept.
    if (img.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(img));
    ++images;
    if (!reader.jumpToNextImage()) break;
  }
  return images > 0 ? icon : QIcon();
}

QtTrayIcon::QtTrayIcon() : m_icon(std::make_unique<QSystemTrayIcon>()), m_picture(EnginePicture(0)) {
  EnsureMouseFilter();
  LiveIcons().insert(this);
  m_icon->setIcon(m_picture);
  // A StatusNotifier tray reports activations only; an XEmbed tray's window reports the mouse.
  QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     // With a tray window the mouse filter already publishes the clicks, so
                     // handlers would run twice.
                     if (HasTrayWindow()) return;
                     if (reason == QSystemTrayIcon::Trigger) Fire("ONCLICK", {});
                     if (reason == QSystemTrayIcon::DoubleClick) Fire("ONDBLCLICK", {});
                   });
}

// Deliveries that Fire has queued share m_alive and do nothing once it is false.
QtTrayIcon::~QtTrayIcon() {
  *m_alive = false;
  LiveIcons().erase(this);
  m_icon->hide();
}

// Events without a handler are dropped. The handler is copied now, so binding another before the
// event loop gets to this delivery does not change which one runs. The lambda holds the shared
// flag and not `this`, so it may run after the icon is gone.
void QtTrayIcon::Fire(const std::string& event, DialogEventArgs args) {
  auto it = m_handlers.find(event);
  if (it == m_handlers.end()) return;
  DialogEventHandler handler = it->second;
  std::shared_ptr<bool> alive = m_alive;
  QTimer::singleShot(0, qApp, [handler, alive, args = std::move(args)] {
    if (*alive) handler(args);
  });
}

void QtTrayIcon::SetPicture(const QIcon& picture) {
  m_picture = picture;
  m_icon->setIcon(m_picture);
}

// On failure the old picture stays, since SetPicture comes last. The size is checked before
// anything is read into memory.
bool QtTrayIcon::SetIconFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Icon pictures are small; a file past this is no icon.
  if (file.size() > (64 << 20)) return false;
  QIcon picture = PictureFromBytes(file.readAll());
  if (picture.isNull()) return false;
  SetPicture(picture);
  return true;
}

bool QtTrayIcon::SetIconImage(std::string_view bytes) {
  // QByteArray copies the bytes, so the caller's view need only last for the call.
  QIcon picture = PictureFromBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (picture.isNull()) return false;
  SetPicture(picture);
  return true;
}

void QtTrayIcon::SetEnginePicture(int frame) { SetPicture(EnginePicture(frame)); }

// Windows get the picture of this moment; a later SetPicture does not reach them until this is
// called again.
void QtTrayIcon::UseForWindows() { QApplication::setWindowIcon(m_picture); }

void QtTrayIcon::SetHint(std::string_view hint) {
  // Kept as given, so that Hint returns the same bytes even where the tooltip's conversion from
  // UTF-8 changes them.
  m_hint = std::string(hint);
  m_icon->setToolTip(QString::fromUtf8(hint.data(), static_cast<qsizetype>(hint.size())));
}

std::string QtTrayIcon::Hint() const { return m_hint; }

void QtTrayIcon::SetVisible(bool visible) {
  // An icon already shown must stop here: show() would bring no new window to find below.
  if (visible == m_icon->isVisible()) return;
  if (!visible) {
    m_icon->hide();
    m_trayWindow = nullptr;
    return;
  }
  // show() does not tell which window it made, so one that is there after it but not before, and
  // that no icon owns, is taken. If none appears, m_trayWindow stays null and clicks come from the
  // activated signal.
  const std::set<QWidget*> before = TrayWindows();
  m_icon->show();
  for (QWidget* w : TrayWindows())
    if (!before.count(w) && !OwnerOf(w)) m_trayWindow = w;
}

bool QtTrayIcon::Visible() const { return m_icon->isVisible(); }

bool QtTrayIcon::BindEvent(std::string_view event, DialogEventHandler handler, std::string* reason) {
  const std::string name = Upper(event);
  for (const char* e : kEvents)
    if (name == e) {
      // Binding an event again replaces its handler.
      m_handlers[name] = std::move(handler);
      return true;
    }
  if (reason) *reason = "The tray icon has no event " + std::string(event);
  return false;
}

}  // namespace tw::platform::qt
