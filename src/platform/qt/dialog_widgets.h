// The widgets of script-defined dialogs that Qt has no direct match for: the dialog window
// with its client area and menu bar, pictures, panels, radio groups, splitters, status bars.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QMenuBar;
class QRadioButton;

namespace tw::platform::qt {

// What the dialog window asks of the dialog that owns it.
class FormHost {
 public:
  virtual ~FormHost() = default;
  // The window is closing (close box, Alt+F4, Esc, a button's result): the close event's
  // handlers run here.
  virtual void FormClosing() = 0;
  virtual void FormShown() = 0;
  // A key the window's controls left alone; true when the dialog used it.
  virtual bool FormKey(int key) = 0;
};

// The dialog window: a menu bar (when the dialog has a main menu) above the client area that
// holds the controls. Sizes of the client area are what the dialog's ClientWidth and
// ClientHeight say.
class DialogForm final : public QDialog {
 public:
  explicit DialogForm(FormHost* host);
  QWidget* Client() const { return m_client; }
  void SetMenuBar(QMenuBar* bar);
  QMenuBar* MenuBar() const { return m_menuBar; }
  int MenuHeight() const;
  void SetClientSize(int width, int height);
  void Detach() { m_host = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceClient();
  FormHost* m_host;
  QWidget* m_client;
  QMenuBar* m_menuBar = nullptr;
};

// A picture: drawn at its size from the top left, centred, stretched, or stretched keeping
// its proportions.
class PictureBox final : public QWidget {
 public:
  explicit PictureBox(QWidget* parent);
  void SetImage(QImage image);
  const QImage& Image() const { return m_image; }
  void SetPlacement(bool stretch, bool center, bool proportional);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
  bool m_stretch = false;
  bool m_center = false;
  bool m_proportional = false;
};

// A panel: a frame with its caption drawn in the middle.
class PanelBox final : public QFrame {
 public:
  explicit PanelBox(QWidget* parent);
  void SetCaption(const QString& caption);
  const QString& Caption() const { return m_caption; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_caption;
};

// A group of radio buttons in columns under a caption; one item or none is selected.
class RadioGroupBox final : public QGroupBox {
 public:
  explicit RadioGroupBox(QWidget* parent);
  void SetItems(const QStringList& items);
  const QStringList& Items() const { return m_items; }
  void SetIndex(int index);
  int Index() const;
  void SetColumns(int columns);
  int Columns() const { return m_columns; }
  // Called when a person picks an item.
  std::function<void()> onClick;
  std::vector<QRadioButton*> Buttons() const { return m_buttons; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();
  QStringList m_items;
  std::vector<QRadioButton*> m_buttons;
  QButtonGroup* m_group;
  int m_columns = 1;
};

// A bar that resizes the control it is aligned against: dragging it moves the edge of the
// sibling that touches it.
class SplitterBar final : public QWidget {
 public:
  explicit SplitterBar(QWidget* parent);
  // Set by the dialog: which edge the bar sits on (0 left, 1 right, 2 top, 3 bottom).
  void SetEdge(int edge);
  // Called after a drag changed a sibling's size.
  std::function<void()> onMoved;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QWidget* Neighbour() const;
  int m_edge = 0;
  QPoint m_last;
};

// A status bar: panels of given widths with a text each, or one simple text.
class StatusBarBox final : public QFrame {
 public:
  explicit StatusBarBox(QWidget* parent);
  void SetPanels(std::vector<std::pair<int, QString>> panels);
  const std::vector<std::pair<int, QString>>& Panels() const { return m_panels; }
  void SetSimple(bool simple);
  bool Simple() const { return m_simple; }
  void SetSimpleText(const QString& text);
  const QString& SimpleText() const { return m_simpleText; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::pair<int, QString>> m_panels;
  bool m_simple = false;
  QString m_simpleText;
};

}  // namespace tw::platform::qt
