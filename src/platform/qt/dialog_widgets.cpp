// The widgets of script-defined dialogs that Qt has no direct match for: the dialog window
// with its client area and menu bar, pictures, panels, radio groups, splitters, status bars.
#include "platform/qt/dialog_widgets.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace tw::platform::qt {

// Widgets that hold their own state, paint or place it, and report user actions outward:
// DialogForm to its FormHost, RadioGroupBox through onClick, SplitterBar through onMoved. The form
// stacks a menu bar over a client widget and runs PlaceClient again on each resize. Setters of the
// painted widgets store a value and ask for a repaint with update(), leaving the drawing to
// paintEvent.
DialogForm::DialogForm(FormHost* host) : m_host(host), m_client(new QWidget(this)) {
  m_client->setObjectName("client");
  // The toolkit's dialogs answer Enter and Esc themselves; here the dialog decides.
  setSizeGripEnabled(false);
}

void DialogForm::SetMenuBar(QMenuBar* bar) {
  m_menuBar = bar;
  if (bar) bar->setParent(this);
  PlaceClient();
}

// isHidden() asks about the bar itself; isVisible() would be false until the form is shown, and a
// size set before that would leave out the menu.
int DialogForm::MenuHeight() const {
  if (!m_menuBar || m_menuBar->isHidden()) return 0;
  return m_menuBar->sizeHint().height();
}

void DialogForm::SetClientSize(int width, int height) {
  // With a bar 22 high, a client height of 300 makes a form of 322. PlaceClient still has to
  // follow, since Qt sends no resize event for an unchanged size and delays it while the form is
  // hidden.
  resize(width, height + MenuHeight());
  PlaceClient();
}

void DialogForm::PlaceClient() {
  const int menu = MenuHeight();
  if (m_menuBar) m_menuBar->setGeometry(0, 0, width(), menu);
  m_client->setGeometry(0, menu, width(), height() - menu);
}

void DialogForm::closeEvent(QCloseEvent* event) {
  // The host hears of the closing but does not stop it here: nothing is read back, and QWidget's
  // handler accepts the event.
  if (m_host) m_host->FormClosing();
  // Straight to the widget's own handling: the dialog's reject() would hide it a second way.
  QWidget::closeEvent(event);  // NOLINT(bugprone-parent-virtual-call)
}

void DialogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_host) m_host->FormShown();
}

void DialogForm::keyPressEvent(QKeyEvent* event) {
  if (m_host && m_host->FormKey(event->key())) {
    event->accept();
    return;
  }
  // QDialog would reject on Escape and press the default button on Enter, so these keys stop here
  // even when the host does not take them.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void DialogForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceClient();
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::SetImage(QImage image) {
  m_image = std::move(image);
  update();
}

void PictureBox::SetPlacement(bool stretch, bool center, bool proportional) {
  m_stretch = stretch;
  m_center = center;
  m_proportional = proportional;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (m_image.isNull()) return;
  QPainter painter(this);
  QSize size = m_image.size();
  if (m_stretch) {
    // An image of 200 by 100 in a box of 100 by 100 is drawn 100 by 100 when only stretched, and
    // 100 by 50 when also proportional.
    size = m_proportional ? m_image.size().scaled(this->size(), Qt::KeepAspectRatio) : this->size();
  } else if (m_proportional && (size.width() > width() || size.height() > height())) {
    // Without stretch, proportional only shrinks: an image that fits keeps its own size.
    size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
  }
  QPoint at(0, 0);
  if (m_center) at = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(at, size), m_image);
}

PanelBox::PanelBox(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
}

void PanelBox::SetCaption(const QString& caption) {
  m_caption = caption;
  update();
}

void PanelBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (m_caption.isEmpty()) return;
  QPainter painter(this);
  painter.drawText(contentsRect(), Qt::AlignCenter, QString(m_caption).remove('&'));
}

RadioGroupBox::RadioGroupBox(QWidget* parent) : QGroupBox(parent), m_group(new QButtonGroup(this)) {
  // idClicked comes from a click, not from setChecked, so SetIndex does not run onClick.
  connect(m_group, &QButtonGroup::idClicked, this, [this](int) {
    if (onClick) onClick();
  });
}

void RadioGroupBox::SetItems(const QStringList& items) {
  const int index = Index();
  for (QRadioButton* b : m_buttons) {
    m_group->removeButton(b);
    delete b;
  }
  m_buttons.clear();
  m_items = items;
  for (qsizetype i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    b->setObjectName(QString("%1_%2").arg(objectName()).arg(i));
    // The id is the item's position, which lets Index() return checkedId() directly, -1 when none
    // is checked.
    m_group->addButton(b, static_cast<int>(i));
    b->show();
    m_buttons.push_back(b);
  }
  // The old choice survives by position: with item 4 checked and only three new items, none is
  // checked.
  SetIndex(index < static_cast<int>(items.size()) ? index : -1);
  Arrange();
}

void RadioGroupBox::SetIndex(int index) {
  if (index < 0 || index >= static_cast<int>(m_buttons.size())) {
    // An exclusive group keeps one button checked; unchecking all needs it open for a moment.
    m_group->setExclusive(false);
    for (QRadioButton* b : m_buttons) b->setChecked(false);
    m_group->setExclusive(true);
    return;
  }
  m_buttons[static_cast<size_t>(index)]->setChecked(true);
}

int RadioGroupBox::Index() const { return m_group->checkedId(); }

void RadioGroupBox::SetColumns(int columns) {
  // There is at least one column, as Arrange divides by this number.
  m_columns = columns < 1 ? 1 : columns > 16 ? 16 : columns;
  Arrange();
}

void RadioGroupBox::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

// The items fill the area under the caption in even rows, column by column.
void RadioGroupBox::Arrange() {
  if (m_buttons.empty()) return;
  const QRect area = contentsRect().adjusted(8, 0, -4, -2);
  const int count = static_cast<int>(m_buttons.size());
  // Rounded up: 5 items in 2 columns need 3 rows, so items 0 to 2 fill the first column and 3 and
  // 4 the second.
  const int rows = (count + m_columns - 1) / m_columns;
  const int columnWidth = area.width() / m_columns;
  const int rowHeight = rows > 0 ? area.height() / rows : area.height();
  for (int i = 0; i < count; ++i) {
    const int column = i / rows;
    const int row = i % rows;
    const int h = std::min(rowHeight, m_buttons[static_cast<size_t>(i)]->sizeHint().height());
    m_buttons[static_cast<size_t>(i)]->setGeometry(area.x() + column * columnWidth,
                                                   area.y() + row * rowHeight + (rowHeight - h) / 2, columnWidth, h);
  }
}

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent) { SetEdge(0); }

// Edges 0 and 1 mean that the resized sibling lies left or right of the bar, 2 and 3 above or
// below it.
void SplitterBar::SetEdge(int edge) {
  m_edge = edge;
  setCursor(edge <= 1 ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void SplitterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Mid));
}

// Global coordinates are kept because the bar may move during the drag, and local ones would shift
// with it.
void SplitterBar::mousePressEvent(QMouseEvent* event) { m_last = event->globalPosition().toPoint(); }

// The sibling whose edge touches the bar on its aligned side.
QWidget* SplitterBar::Neighbour() const {
  if (!parentWidget()) return nullptr;
  for (QWidget* w : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == this || w->isHidden()) continue;
    const QRect g = w->geometry();
    // QRect's right() is x + width - 1: a sibling at 0 with width 100 ends at 99 and touches a bar
    // at 100.
    if ((m_edge == 0 && g.right() + 1 == x()) || (m_edge == 1 && g.left() == geometry().right() + 1) ||
        (m_edge == 2 && g.bottom() + 1 == y()) || (m_edge == 3 && g.top() == geometry().bottom() + 1))
      return w;
  }
  return nullptr;
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint now = event->globalPosition().toPoint();
  const QPoint delta = now - m_last;
  m_last = now;
  QWidget* n = Neighbour();
  if (!n) return;
  switch (m_edge) {
    case 0: n->resize(std::max(1, n->width() + delta.x()), n->height()); break;
    // A sibling right of the bar grows when the drag goes left, hence the minus. Sizes stop at 1,
    // so a long drag cannot make them zero or negative.
    case 1: n->resize(std::max(1, n->width() - delta.x()), n->height()); break;
    case 2: n->resize(n->width(), std::max(1, n->height() + delta.y())); break;
    default: n->resize(n->width(), std::max(1, n->height() - delta.y())); break;
  }
  // Only the neighbour's size has been set; the bar and the other siblings were not moved here, so
  // a new layout is up to onMoved.
  if (onMoved) onMoved();
}

StatusBarBox::StatusBarBox(QWidget* parent) : QFrame(parent) {}

void StatusBarBox::SetPanels(std::vector<std::pair<int, QString>> panels) {
  m_panels = std::move(panels);
  update();
}

void StatusBarBox::SetSimple(bool simple) {
  m_simple = simple;
  update();
}

void StatusBarBox::SetSimpleText(const QString& text) {
  m_simpleText = text;
  update();
}

void StatusBarBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width(), 0);
  painter.setPen(palette().color(QPalette::WindowText));
  if (m_simple || m_panels.empty()) {
    painter.drawText(rect().adjusted(3, 1, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, m_simpleText);
    return;
  }
  int x = 0;
  for (size_t i = 0; i < m_panels.size(); ++i) {
    // The last panel takes what is left.
    const int w = i + 1 == m_panels.size() ? width() - x : m_panels[i].first;
    // The text keeps 3 pixels clear on both sides. With panels of 100 and 50 in a bar 300 wide, a
    // third and last one gets 150 whatever its own width.
    painter.drawText(QRect(x + 3, 1, w - 6, height() - 1), Qt::AlignVCenter | Qt::AlignLeft, m_panels[i].second);
    x += w;
    painter.setPen(palette().color(QPalette::Mid));
    if (i + 1 < m_panels.size()) painter.drawLine(x - 1, 2, x - 1, height() - 2);
    painter.setPen(palette().color(QPalette::WindowText));
  }
}

}  // namespace tw::platform::qt
