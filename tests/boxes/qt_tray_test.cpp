// The tray icons' pictures and the pop-up menu on Qt's offscreen platform: every size of an
// icon file is kept, files without a picture are refused, and the menu's keys give the item's
// number (separators keep theirs) or -1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/tray_icon.h"

namespace tw::platform::qt {
namespace {

class QtTray : public ::testing::Test {
 protected:
  // The platform variable has to be set before EnsureApplication, because Qt picks its platform
  // plugin when the application object is built.
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(EnsureApplication(""));
  }
  QtUi ui{""};
};

// Appends the low byte first, so 0x1234 becomes 34 12; Put32 keeps the same order by writing its
// low half first.
void Put16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xff);
  b += static_cast<char>(v >> 8 & 0xff);
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

// An icon file with one 32-bit image per size, each filled with one colour.
QByteArray IconFile(std::initializer_list<int> sizes) {
  std::vector<std::string> images;
  for (int s : sizes) {
    std::string img;
    Put32(img, 40);
    Put32(img, s);
    // An icon's bitmap header counts the colour rows and the mask rows together, hence twice the
    // height.
    Put32(img, 2 * s);
    Put16(img, 1);
    Put16(img, 32);
    // Six zero fields bring the header to the 40 bytes it declares: 16 written above plus 24 here.
    for (int i = 0; i < 6; ++i) Put32(img, 0);
    // Pixels are stored blue, green, red, alpha, so these bytes read back as QColor(0xc0, 0x40,
    // 0x20).
    for (int i = 0; i < s * s; ++i) img += std::string("\x20\x40\xc0\xff", 4);
    // One 4-byte row per line holds at most 32 pixels, so sizes above 32 would need longer mask
    // rows.
    img += std::string(static_cast<size_t>(4 * s), '\0');  // the mask, rows of 32 bits
    images.push_back(img);
  }
  std::string file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<uint32_t>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image. For {16, 32} the
  // first offset is 38, and the second is 38 + 1128 = 1166.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  size_t i = 0;
  for (int s : sizes) {
    file += static_cast<char>(s);
    file += static_cast<char>(s);
    file += std::string(2, '\0');
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
    ++i;
  }
  for (const std::string& img : images) file += img;
  return QByteArray(file.data(), static_cast<qsizetype>(file.size()));
}

TEST_F(QtTray, PicturesKeepEverySizeOfAnIconFile) {
  const QIcon icon = PictureFromBytes(IconFile({16, 32}));
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16))) << sizes.size();
  EXPECT_TRUE(sizes.contains(QSize(32, 32))) << sizes.size();
  const QImage img = icon.pixmap(QSize(32, 32)).toImage();
  EXPECT_EQ(img.pixelColor(5, 5), QColor(0xc0, 0x40, 0x20));
}

TEST_F(QtTray, BytesWithoutAPictureAreRefused) {
  // The last case keeps the 22 bytes of header and entry but only 8 bytes of the image they point
  // to.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("not a picture at all"), IconFile({16}).left(30)})
    EXPECT_TRUE(PictureFromBytes(bytes).isNull()) << bytes.size();
}

TEST_F(QtTray, TheEnginesPicturesDiffer) {
  const QImage first = EnginePicture(0).pixmap(QSize(32, 32)).toImage();
  const QImage second = EnginePicture(1).pixmap(QSize(32, 32)).toImage();
  const QImage empty = EnginePicture(-1).pixmap(QSize(16, 16)).toImage();
  EXPECT_NE(first.pixelColor(1, 16), second.pixelColor(1, 16));
  EXPECT_EQ(empty.pixelColor(8, 8).alpha(), 0);
}

// Presses the keys on the open menu once it is up.
void PressOnMenu(std::vector<int> keys) {
  // The timer repeats until a popup is visible, so this must be called before PopupMenu, which
  // returns only once the menu is done. The keys are captured by copy because this function has
  // returned by then.
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [timer, keys] {
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu || !menu->isVisible()) return;
    // Stopped before any key is sent, so the keys go out once; deleteLater is used because the
    // timer is still emitting its signal.
    timer->stop();
    timer->deleteLater();
    for (int key : keys) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(menu, &press);
    }
  });
  timer->start(10);
}

TEST_F(QtTray, MenuKeysGiveTheItemsNumber) {
  struct Case {
    std::vector<std::string> items;
    std::vector<int> keys;
    int want;
  };
  // In the second case Down skips the separator, so two presses reach "Exit", whose number is
  // still 2.
  const Case cases[] = {
      {{"Open", "Save", "Exit"}, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 1},
      {{"Open", "-", "Exit"}, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 2},
      {{"Open", "Save"}, {Qt::Key_Down, Qt::Key_Escape}, -1},
  };
  for (const Case& c : cases) {
    PressOnMenu(c.keys);
    EXPECT_EQ(ui.PopupMenu(10, 10, c.items), c.want) << c.items.size();
  }
}

TEST_F(QtTray, AMenuGivesWayWhenTheEngineStops) {
  int turns = 0;
  // The waiter returns true four times and false on the fifth call, which ends the menu without a
  // choice.
  ui.SetWaiter([&turns](int) { return ++turns < 5; });
  EXPECT_EQ(ui.PopupMenu(10, 10, {"Open", "Save"}), -1);
  EXPECT_GE(turns, 5);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The waiter refers to the local turns, while ui outlives this test body, so it is cleared here.
  ui.SetWaiter(nullptr);
}

TEST_F(QtTray, NoTrayOffscreenMeansNoIcon) {
  std::string reason;
  EXPECT_EQ(ui.CreateTrayIcon(&reason), nullptr);
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace tw::platform::qt
