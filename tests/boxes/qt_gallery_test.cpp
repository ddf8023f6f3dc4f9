// The gallery example's dialog, read by the form-text reader and built as a Qt window on the
// offscreen platform: rendered to a PNG, every object inside its container at its size, no
// object of zero size, no siblings on top of each other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPixmap>
#include <fstream>
#include <map>
#include <set>

#include "commands/dialogs/form_text.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_ui.h"

namespace tw::platform::qt {
namespace {

// The block's lines between its Dialog and EndDialog lines, joined with CR LF.
std::string GalleryBlock() {
  std::ifstream in(TARNWICK_SOURCE_DIR "/examples/dialog_gallery.scp");
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Dialog>Gallery") {
      inside = true;
      continue;
    }
    if (line == "EndDialog>Gallery") break;
    if (inside) block += line + "\r\n";
  }
  return block;
}

// Width and Height as the form text gives them, by object name, for objects not aligned.
void DesignedSizes(const FormObject& o, std::map<std::string, QSize>& sizes) {
  int w = -1, h = -1;
  bool aligned = false;
  for (const FormProperty& p : o.properties) {
    if (p.name == "Width") w = std::stoi(p.value.text);
    if (p.name == "Height") h = std::stoi(p.value.text);
    if (p.name == "Align") aligned = true;
  }
  if (w >= 0 && h >= 0 && !aligned) sizes[o.name] = QSize(w, h);
  for (const FormObject& c : o.children) DesignedSizes(c, sizes);
}

TEST(QtGallery, EveryObjectIsLaidOutInsideTheDialog) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ASSERT_TRUE(EnsureApplication(""));
  const dialogs::FormTextResult read = dialogs::ReadFormText(GalleryBlock());
  ASSERT_TRUE(read.ok) << read.error.Describe();

  QtUi ui("");
  std::string reason;
  std::unique_ptr<DialogWindow> window = ui.CreateDialog(read.root, {}, &reason);
  ASSERT_TRUE(window) << reason;
  auto& d = static_cast<QtDialog&>(*window);

  // Every class of the gallery's promise is there.
  std::set<std::string> classes;
  for (auto& [name, cls] : d.Objects()) classes.insert(cls);
  for (const char* cls : {"TLabel", "TEdit", "tVRMemo", "tVRButton", "TCheckBox", "tVRListBox", "tVRComboBox",
                          "tVRImage", "tVRRadioGroup", "TProgressBar", "TPageControl", "TTabSheet", "TPanel",
                          "TSplitter", "TStatusBar", "tVRMainMenu", "tVRMenuItem"})
    EXPECT_TRUE(classes.count(cls)) << cls;

  d.ShowModeless();
  ServeEvents();
  EXPECT_EQ(d.GetProperty("", "ClientWidth"), "560");
  EXPECT_EQ(d.GetProperty("", "ClientHeight"), "380");
  ASSERT_NE(d.Form()->MenuBar(), nullptr);
  EXPECT_TRUE(d.Form()->MenuBar()->isVisible());

  const QPixmap picture = d.Form()->grab();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), d.Form()->size());
  EXPECT_TRUE(picture.save(TARNWICK_BINARY_DIR "/dialog_gallery.png"));

  // The picture is drawn where the image object is: the blue of its background.
  QWidget* image = d.Find("Image1")->widget;
  const QPoint inImage = image->mapTo(d.Form(), QPoint(40, 12));
  const QColor blue = picture.toImage().pixelColor(inImage);
  EXPECT_LT(std::abs(blue.red() - 0x20) + std::abs(blue.green() - 0x60) + std::abs(blue.blue() - 0xB0), 24)
      << blue.name().toStdString();

  std::map<std::string, QSize> designed;
  DesignedSizes(read.root, designed);
  const QRect client = d.Form()->Client()->rect();
  for (const auto& o : d.AllObjects()) {
    if (o->kind == ControlKind::Form || o->kind == ControlKind::MainMenu || o->kind == ControlKind::MenuItem) continue;
    SCOPED_TRACE(o->name);
    QWidget* w = o->widget;
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->width(), 0);
    EXPECT_GT(w->height(), 0);
    if (designed.count(o->name)) {
      EXPECT_EQ(w->size(), designed[o->name]);
    }
    // Inside its container and inside the dialog's client area.
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
    const QRect inClient(w->mapTo(d.Form()->Client(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(client.contains(inClient));
    // Siblings do not lie on each other (the pages of a page control take turns).
    if (o->kind == ControlKind::TabSheet) continue;
    for (const auto& other : d.AllObjects()) {
      if (other.get() == o.get() || other->parent != o->parent || !other->widget || other->kind == ControlKind::TabSheet ||
          other->kind == ControlKind::MainMenu || other->kind == ControlKind::MenuItem)
        continue;
      EXPECT_FALSE(w->geometry().intersects(other->widget->geometry())) << "overlaps " << other->name;
    }
  }
  window.reset();
  ServeEvents();
}

}  // namespace
}  // namespace tw::platform::qt
