// The published properties of dialog objects by name: one table of getters and setters as
// text, used alike by form values, reading a property and writing one.
#include "platform/qt/dialog_properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>

#include "platform/qt/dialog_values.h"
#include "platform/qt/dialog_window.h"

namespace tw::platform::qt {

namespace {

using K = ControlKind;
using Text = std::optional<std::string>;
using Getter = Text (*)(QtDialog&, DialogObject&);
using Setter = bool (*)(QtDialog&, DialogObject&, std::string_view);

// A row ties a published name and a set of classes to the functions that read and write it as
// text. Reading and writing by name both find the row through Lookup and call its function; a form
// value is first turned into text by FormValueText and then takes the same path, except for the
// panels of a status bar. Setters return false for text they do not accept. The functions capture
// nothing, so what they change lives in the QtDialog and the DialogObject they are given.
struct Property {
  const char* name;
  unsigned kinds;
  Getter get;  // nullptr: cannot be read
  Setter set;  // nullptr: cannot be written
};

constexpr unsigned B(K kind) { return KindBit(kind); }
constexpr unsigned kMenus = B(K::MainMenu) | B(K::MenuItem);
// Sets the MenuItem bit and all bits below it, so MenuItem must keep the highest bit. If it were
// bit 4, 16 shifted once is 32, and less one gives 31, which is bits 0 to 4.
constexpr unsigned kEvery = (B(K::MenuItem) << 1) - 1;
// Rows with this mask use o.widget without a test. The form is left out because its rows go
// through d.Form(), and menu items because they work through o.action.
constexpr unsigned kControls = kEvery & ~kMenus & ~B(K::Form);
constexpr unsigned kWidgets = kEvery & ~kMenus;
constexpr unsigned kLists = B(K::ListBox) | B(K::ComboBox) | B(K::RadioGroup);

// Gives nullptr when the object has no widget or one of another Qt class. Many rows use the result
// untested, so a row's class mask may only name kinds whose widget really is a W.
template <class W>
W* As(DialogObject& o) {
  return dynamic_cast<W*>(o.widget.data());
}

std::string Num(long value) { return std::to_string(value); }

// Both bounds are included, and *out is written only after the checks, so a refused text leaves
// the old value. With a range of -1 to 2, "2" is stored and "3" is refused.
bool SetInt(std::string_view text, long min, long max, long* out) {
  std::optional<long> v = ParseInteger(text);
  if (!v || *v < min || *v > max) return false;
  *out = *v;
  return true;
}

// The position in the list is the stored number. The Align row casts it to AlignKind and back, so
// this order must match that enum.
const std::vector<const char*> kAligns = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
const std::vector<const char*> kPositions = {"poDesigned",     "poDefault",       "poDefaultPosOnly",
                                             "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
                                             "poMainFormCenter",  "poOwnerFormCenter"};
const std::vector<const char*> kBorderStyles = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                                "bsSizeToolWin"};
// Position i stands for bit i of the dialog's borderIcons, so biMaximize at position 2 is the mask
// 4. Reordering the names would change the meaning of stored masks.
const std::vector<const char*> kBorderIcons = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
const std::vector<const char*> kFormStyles = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
const std::vector<const char*> kCheckStates = {"cbUnchecked", "cbChecked", "cbGrayed"};
// The Style row makes a combo box editable for positions 0 and 1 only, so the two styles with an
// edit field have to stay first.
const std::vector<const char*> kComboStyles = {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
                                               "csOwnerDrawVariable"};
const std::vector<const char*> kTabStyles = {"tsTabs", "tsButtons", "tsFlatButtons"};
const std::vector<const char*> kTabPositions = {"tpTop", "tpBottom", "tpLeft", "tpRight"};
const std::vector<const char*> kScrollBars = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
const std::vector<const char*> kBrowseStyles = {"fbOpen", "fbSave", "fbFolder"};
const std::vector<const char*> kAlignments = {"taLeftJustify", "taRightJustify", "taCenter"};
const std::vector<const char*> kBevels = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
// The position is the number stored as the modal result: mrOk is 1 and mrCancel is 2.
const std::vector<const char*> kModalResults = {"mrNone", "mrOk",  "mrCancel", "mrAbort",    "mrRetry",   "mrIgnore",
                                                "mrYes",  "mrNo",  "mrAll",    "mrNoToAll", "mrYesToAll"};
struct CursorName {
  const char* name;
  long number;
  Qt::CursorShape shape;
};
// A cursor can be set by name or by number. crDefault and crArrow share one Qt shape, so the shape
// alone cannot tell them apart when it is read back.
const CursorName kCursors[] = {
    {"crDefault", 0, Qt::ArrowCursor},    {"crArrow", -2, Qt::ArrowCursor},   {"crCross", -3, Qt::CrossCursor},
    {"crIBeam", -4, Qt::IBeamCursor},     {"crSizeNS", -7, Qt::SizeVerCursor}, {"crSizeWE", -9, Qt::SizeHorCursor},
    {"crHourGlass", -11, Qt::WaitCursor}, {"crNo", -18, Qt::ForbiddenCursor}, {"crHandPoint", -21, Qt::PointingHandCursor},
};

// The range is tested while the index is still signed; a negative one cast to size_t would become
// a huge position. An index outside the list means no value.
Text EnumText(const std::vector<const char*>& names, int index) {
  if (index < 0 || index >= static_cast<int>(names.size())) return std::nullopt;
  return std::string(names[static_cast<size_t>(index)]);
}

// *out is written only for a known name, so setters can pass a field of the object or dialog
// directly and it keeps its old value when the text is refused.
bool SetEnum(std::string_view text, const std::vector<const char*>& names, int* out) {
  std::optional<int> v = ParseEnum(text, names);
  if (!v) return false;
  *out = *v;
  return true;
}

// Like SetEnum, it leaves *out alone on bad text, which is why rows such as Sorted or AutoSize can
// hand in the stored field itself.
bool SetBool(std::string_view text, bool* out) {
  std::optional<bool> v = ParseBoolean(text);
  if (!v) return false;
  *out = *v;
  return true;
}

// While the dialog is loading no layout is run; otherwise each position, size or alignment read
// from the form would lay out the parent's children again.
void RealignParent(QtDialog& d, DialogObject& o) {
  if (o.widget && o.widget->parentWidget() && !d.loading) d.Realign(o.widget->parentWidget());
}

QFont FontOf(DialogObject& o) {
  if (o.widget) return o.widget->font();
  if (o.action) return o.action->font();
  return QFont();
}

// Widget and action are alternatives, and the widget wins when there is one. The size is adjusted
// afterwards because a new font changes the room a text needs.
void SetFontOf(QtDialog& d, DialogObject& o, const QFont& font) {
  if (o.widget) o.widget->setFont(font);
  else if (o.action) o.action->setFont(font);
  d.AdjustAutoSize(o);
}

// frameGeometry() includes the window manager's frame and width() does not. With 408 outside and
// 400 inside the result is 8; a window without a frame gives 0.
int FrameExtraWidth(QtDialog& d) { return d.Form()->frameGeometry().width() - d.Form()->width(); }
int FrameExtraHeight(QtDialog& d) { return d.Form()->frameGeometry().height() - d.Form()->height(); }

// A window's picture is kept in memory at four bytes a pixel: a form's client area is at most
// this wide and high (an 8K screen fits), so its picture stays below 256 MiB.
constexpr int kMaxFormSide = 8192;

// Qt holds a resize within the minimum and maximum size, so both limits are lifted first.
// ApplyWindowFlags comes last, when the new size is in place. Callers may pass a negative size
// after taking off the frame: an outer width of 5 with a frame of 8 gives -3, which the clamp
// turns into 0.
void ResizeForm(QtDialog& d, int clientWidth, int clientHeight) {
  d.Form()->setMinimumSize(0, 0);
  d.Form()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  d.Form()->SetClientSize(std::clamp(clientWidth, 0, kMaxFormSide), std::clamp(clientHeight, 0, kMaxFormSide));
  d.ApplyWindowFlags();
}

// Every caller passes the full outer size, with the unchanged side read from the widget, so one
// setter serves both width and height. A negative side becomes 0.
void Resize(QtDialog& d, DialogObject& o, int width, int height) {
  o.widget->resize(std::max(0, width), std::max(0, height));
  RealignParent(d, o);
}

// Items of list boxes, combo boxes and radio groups as lines.
QStringList ItemsOf(DialogObject& o) {
  QStringList items;
  if (auto* list = As<QListWidget>(o)) {
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  } else if (auto* combo = As<QComboBox>(o)) {
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  } else if (auto* group = As<RadioGroupBox>(o)) {
    items = group->Items();
  }
  return items;
}

// Replaces all items at once. Sorting happens on the lines before they go in, ignoring case, so
// widgets need no sorting of their own. An object that is no list box, combo box or radio group
// returns false.
bool SetItems(DialogObject& o, std::string_view text) {
  QStringList items = SplitLines(text);
  if (o.sorted) items.sort(Qt::CaseInsensitive);
  if (auto* list = As<QListWidget>(o)) {
    list->clear();
    list->addItems(items);
  } else if (auto* combo = As<QComboBox>(o)) {
    // Changing the items of a combo box also changes its text, so what the user typed is saved
    // here and put back at the end if the box is editable.
    const QString typed = combo->currentText();
    combo->clear();
    combo->addItems(items);
    // Qt selects the first item when items are added to an empty combo box; -1 restores "nothing
    // selected". This clears the edit text too, so it has to come before the typed text is put
    // back.
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(typed);
  } else if (auto* group = As<RadioGroupBox>(o)) {
    group->SetItems(items);
  } else {
    return false;
  }
  return true;
}

int ItemIndexOf(DialogObject& o) {
  if (auto* list = As<QListWidget>(o)) {
    // A list box can keep a current row although nothing is selected, so with single selection the
    // selection decides and -1 means none. With multiple selection the current row is returned
    // whether or not it is selected.
    if (list->selectionMode() == QAbstractItemView::SingleSelection)
      return list->selectedItems().isEmpty() ? -1 : list->currentRow();
    return list->currentRow();
  }
  if (auto* combo = As<QComboBox>(o)) return combo->currentIndex();
  if (auto* group = As<RadioGroupBox>(o)) return group->Index();
  return -1;
}

// The valid range follows the items present now: three items allow -1 to 2, an empty list allows
// only -1. The items therefore have to be set before the index.
bool SetItemIndex(DialogObject& o, std::string_view text) {
  long index = 0;
  const long count = ItemsOf(o).size();
  if (!SetInt(text, -1, count - 1, &index)) return false;
  if (auto* list = As<QListWidget>(o)) {
    if (index < 0) {
      list->clearSelection();
      list->setCurrentRow(-1);
    } else {
      // ClearAndSelect makes the row the only selected one, also in a list that allows several.
      list->setCurrentRow(static_cast<int>(index), QItemSelectionModel::ClearAndSelect);
    }
  } else if (auto* combo = As<QComboBox>(o)) {
    combo->setCurrentIndex(static_cast<int>(index));
    // No selection in an editable box also means an empty text, so nothing typed earlier stays
    // behind.
    if (index < 0 && combo->isEditable()) combo->setEditText(QString());
  } else if (auto* group = As<RadioGroupBox>(o)) {
    group->SetIndex(static_cast<int>(index));
  }
  return true;
}

// Pictures: a file, or a hex dump of the bytes of one.
QImage PictureFromFile(std::string_view path) {
  // A null image stands for every failure: a file that cannot be opened, one that is too large and
  // one that does not decode. Callers need only isNull().
  QFile file(ToQ(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  constexpr qint64 kLimit = 64 * 1024 * 1024;
  // The size is checked before readAll(), so an oversized file is never read into memory. A file
  // of exactly 64 MiB still passes.
  if (file.size() > kLimit) return {};
  return DecodePicture(file.readAll().toStdString());
}

// A null image removes the picture. Picture boxes, push buttons and menu actions are served; for
// any other object the call does nothing.
void ShowPicture(QtDialog& d, DialogObject& o, const QImage& image) {
  if (auto* box = As<PictureBox>(o)) {
    box->SetImage(image);
    d.AdjustAutoSize(o);
  } else if (auto* button = As<QPushButton>(o)) {
    button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    // The icon is shown at the picture's own size, with each side cut to 64 at most: 100 by 20
    // becomes 64 by 20, while 16 by 16 stays as it is.
    if (!image.isNull()) button->setIconSize(image.size().boundedTo(QSize(64, 64)));
  } else if (o.action) {
    o.action->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  }
}

bool LoadPictureFile(QtDialog& d, DialogObject& o, std::string_view path) {
  // A new file first drops the old picture, whether or not the file can be read.
  ShowPicture(d, o, QImage());
  // Stored before the file is read, so the property returns the path that was asked for even when
  // loading fails. An empty path only clears the picture and counts as success.
  o.pictureFile = std::string(path);
  if (path.empty()) return true;
  const QImage image = PictureFromFile(path);
  if (image.isNull()) return false;
  ShowPicture(d, o, image);
  return true;
}

// The dump is kept as given, even if it cannot be shown, so it reads back unchanged. One that
// yields no bytes clears the picture and succeeds. Bytes that are no picture return false and
// leave the picture shown before, unlike LoadPictureFile, which drops it first.
bool SetHexPicture(QtDialog& d, DialogObject& o, std::string_view hex, std::string* keep) {
  *keep = std::string(hex);
  const std::string bytes = DecodeHex(hex);
  if (bytes.empty()) {
    ShowPicture(d, o, QImage());
    return true;
  }
  const QImage image = DecodePicture(bytes);
  if (image.isNull()) return false;
  ShowPicture(d, o, image);
  return true;
}

// The tab's text is the caption as long as the page sits in a tab widget. Otherwise the widget's
// window title is used, which the Caption setter keeps up to date for this case.
std::string TabSheetCaption(DialogObject& o) {
  if (auto* tabs = o.parent ? As<QTabWidget>(*o.parent) : nullptr) {
    const int index = tabs->indexOf(o.widget);
    if (index >= 0) return FromQ(tabs->tabText(index));
  }
  return o.widget ? FromQ(o.widget->windowTitle()) : std::string();
}

// nullptr when the object has no parent or the parent is not a page control; callers must test for
// it.
QTabWidget* TabsOf(DialogObject& o) { return o.parent ? As<QTabWidget>(*o.parent) : nullptr; }

// The properties. An entry per name and set of classes; a name may have several entries for
// classes that read it differently.
const Property kProperties[] = {
    {"Name", kEvery, +[](QtDialog&, DialogObject& o) -> Text { return o.name; },
     +[](QtDialog& d, DialogObject& o, std::string_view v) { return d.Rename(o, std::string(v)); }},

    // Places and sizes: the dialog's are its window's (with the frame the window manager adds).
    {"Left", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return Num(d.Form()->isVisible() ? d.Form()->x() : d.left); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       long x = 0;
       if (!SetInt(v, -100000, 100000, &x)) return false;
       // The place is always remembered, but the window moves only while visible. The getter
       // follows the same split: d.left while hidden, the window's real position once shown.
       d.left = static_cast<int>(x);
       if (d.Form()->isVisible()) d.Form()->move(d.left, d.Form()->y());
       return true;
     }},
    {"Top", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return Num(d.Form()->isVisible() ? d.Form()->y() : d.top); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       long y = 0;
       if (!SetInt(v, -100000, 100000, &y)) return false;
       d.top = static_cast<int>(y);
       // Only the vertical place changes; x() is read from the window, since d.left may be out of
       // date after the user has moved it.
       if (d.Form()->isVisible()) d.Form()->move(d.Form()->x(), d.top);
       return true;
     }},
    {"Width", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return Num(d.Form()->width() + FrameExtraWidth(d)); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       long w = 0;
       if (!SetInt(v, 0, 100000, &w)) return false;
       // The value is the outer width, so the frame is taken off: 408 with a frame of 8 asks for a
       // client width of 400. The height is passed on from the client area to stay as it is.
       ResizeForm(d, static_cast<int>(w) - FrameExtraWidth(d), d.Form()->Client()->height());
       return true;
     }},
    {"Height", B(K::Form),
     +[](QtDialog& d, DialogObject&) -> Text { return Num(d.Form()->height() + FrameExtraHeight(d)); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       long h = 0;
       if (!SetInt(v, 0, 100000, &h)) return false;
       // The menu bar counts as part of the outer height: 300 with a frame of 30 and a menu of 20
       // leaves 250 for the client area.
       ResizeForm(d, d.Form()->Client()->width(), static_cast<int>(h) - FrameExtraHeight(d) - d.Form()->MenuHeight());
       return true;
     }},
    {"ClientWidth", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return Num(d.Form()->Client()->width()); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       long w = 0;
       if (!SetInt(v, 0, 100000, &w)) return false;
       // No frame is taken off here, because the value is already the size ResizeForm expects.
       ResizeForm(d, static_cast<int>(w), d.Form()->Client()->height());
       return true;
     }},
    {"ClientHeight", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return Num(d.Form()->Client()->height()); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       long h = 0;
       if (!SetInt(v, 0, 100000, &h)) return false;
       ResizeForm(d, d.Form()->Client()->width(), static_cast<int>(h));
       return true;
     }},
    {"Left", kControls, +[](QtDialog&, DialogObject& o) -> Text { return Num(o.widget->x()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long x = 0;
       if (!SetInt(v, -100000, 100000, &x)) return false;
       o.widget->move(static_cast<int>(x), o.widget->y());
       // The parent's aligned children share its area, so they are laid out again after one of
       // them has moved.
       RealignParent(d, o);
       return true;
     }},
    {"Top", kControls, +[](QtDialog&, DialogObject& o) -> Text { return Num(o.widget->y()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long y = 0;
       if (!SetInt(v, -100000, 100000, &y)) return false;
       o.widget->move(o.widget->x(), static_cast<int>(y));
       RealignParent(d, o);
       return true;
     }},
    {"Width", kControls, +[](QtDialog&, DialogObject& o) -> Text { return Num(o.widget->width()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long w = 0;
       if (!SetInt(v, 0, 100000, &w)) return false;
       Resize(d, o, static_cast<int>(w), o.widget->height());
       return true;
     }},
    {"Height", kControls, +[](QtDialog&, DialogObject& o) -> Text { return Num(o.widget->height()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long h = 0;
       if (!SetInt(v, 0, 100000, &h)) return false;
       Resize(d, o, o.widget->width(), static_cast<int>(h));
       return true;
     }},
    {"ClientWidth", kControls, +[](QtDialog&, DialogObject& o) -> Text { return Num(o.widget->contentsRect().width()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long w = 0;
       if (!SetInt(v, 0, 100000, &w)) return false;
       // The difference between the widget and its contents is added back. With a width of 100 and
       // contents of 96, asking for 50 gives a width of 54.
       Resize(d, o, static_cast<int>(w) + o.widget->width() - o.widget->contentsRect().width(), o.widget->height());
       return true;
     }},
    {"ClientHeight", kControls, +[](QtDialog&, DialogObject& o) -> Text { return Num(o.widget->contentsRect().height()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long h = 0;
       if (!SetInt(v, 0, 100000, &h)) return false;
       // The same sum for the height: the border above and below the contents is added to the
       // height asked for.
       Resize(d, o, o.widget->width(), static_cast<int>(h) + o.widget->height() - o.widget->contentsRect().height());
       return true;
     }},
    {"Align", kControls, +[](QtDialog&, DialogObject& o) -> Text { return EnumText(kAligns, static_cast<int>(o.align)); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       int a = 0;
       if (!SetEnum(v, kAligns, &a)) return false;
       o.align = static_cast<AlignKind>(a);
       RealignParent(d, o);
       return true;
     }},
    {"AutoSize", B(K::Form) | B(K::Label) | B(K::Image) | B(K::Edit) | B(K::Panel) | B(K::StatusBar),
     +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.autoSize); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.autoSize)) return false;
       // Runs for "False" as well; AdjustAutoSize is given the object with the new flag already
       // stored.
       d.AdjustAutoSize(o);
       return true;
     }},

    // Texts.
    {"Caption", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return FromQ(d.Form()->windowTitle()); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       d.Form()->setWindowTitle(ToQ(v));
       return true;
     }},
    {"Caption", B(K::Label), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(As<QLabel>(o)->text()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       As<QLabel>(o)->setText(ToQ(v));
       // An auto-sized label has to follow its text, so the size is adjusted after the text is in
       // place.
       d.AdjustAutoSize(o);
       return true;
     }},
    {"Caption", B(K::Button) | B(K::CheckBox),
     +[](QtDialog&, DialogObject& o) -> Text { return FromQ(As<QAbstractButton>(o)->text()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       As<QAbstractButton>(o)->setText(ToQ(v));
       return true;
     }},
    {"Caption", B(K::RadioGroup), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(As<QGroupBox>(o)->title()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       As<QGroupBox>(o)->setTitle(ToQ(v));
       return true;
     }},
    {"Caption", B(K::Panel), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(As<PanelBox>(o)->Caption()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       As<PanelBox>(o)->SetCaption(ToQ(v));
       return true;
     }},
    {"Caption", B(K::TabSheet), +[](QtDialog&, DialogObject& o) -> Text { return TabSheetCaption(o); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       // The title is stored on the page as well as on the tab, so that TabSheetCaption still has
       // a caption when the page is in no tab widget.
       o.widget->setWindowTitle(ToQ(v));
       if (QTabWidget* tabs = TabsOf(o)) tabs->setTabText(tabs->indexOf(o.widget), ToQ(v));
       return true;
     }},
    {"Caption", B(K::MenuItem), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(o.action->text()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       o.action->setText(ToQ(v));
       // A caption of exactly "-" turns the item into a separator line; any other caption turns it
       // back into a normal item.
       o.action->setSeparator(v == "-");
       return true;
     }},
    {"Text", B(K::Edit), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(As<QLineEdit>(o)->text()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       As<QLineEdit>(o)->setText(ToQ(v));
       return true;
     }},
    {"Text", B(K::Memo), +[](QtDialog&, DialogObject& o) -> Text { return JoinLines(As<QPlainTextEdit>(o)->toPlainText().split('\n')); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       // The pair \r\n is replaced before the lone \r. In the other order "a\r\nb" would become
       // "a\n\nb" and gain an empty line.
       As<QPlainTextEdit>(o)->setPlainText(ToQ(v).replace("\r\n", "\n").replace('\r', '\n'));
       return true;
     }},
    {"Lines", B(K::Memo), +[](QtDialog&, DialogObject& o) -> Text { return JoinLines(As<QPlainTextEdit>(o)->toPlainText().split('\n')); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       As<QPlainTextEdit>(o)->setPlainText(SplitLines(v).join('\n'));
       return true;
     }},
    {"Lines.Strings", B(K::Memo), nullptr,
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       // Has the same effect as writing Lines. The row has no getter, so this name can be written
       // but not read.
       As<QPlainTextEdit>(o)->setPlainText(SplitLines(v).join('\n'));
       return true;
     }},
    {"Text", B(K::ListBox) | B(K::RadioGroup), +[](QtDialog&, DialogObject& o) -> Text { return JoinLines(ItemsOf(o)); },
     +[](QtDialog&, DialogObject& o, std::string_view v) { return SetItems(o, v); }},
    {"Text", B(K::ComboBox), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(As<QComboBox>(o)->currentText()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       auto* combo = As<QComboBox>(o);
       if (combo->isEditable()) {
         combo->setEditText(ToQ(v));
       } else {
         // findText() compares exactly, including case, and gives -1 for a text that is not in the
         // list. An unknown text thus clears the selection, and the write still succeeds.
         combo->setCurrentIndex(combo->findText(ToQ(v)));
       }
       return true;
     }},
    {"Items", kLists, +[](QtDialog&, DialogObject& o) -> Text { return JoinLines(ItemsOf(o)); },
     +[](QtDialog&, DialogObject& o, std::string_view v) { return SetItems(o, v); }},
    {"Items.Strings", kLists, nullptr, +[](QtDialog&, DialogObject& o, std::string_view v) { return SetItems(o, v); }},
    {"ListText", B(K::ComboBox), +[](QtDialog&, DialogObject& o) -> Text { return JoinLines(ItemsOf(o)); },
     +[](QtDialog&, DialogObject& o, std::string_view v) { return SetItems(o, v); }},
    {"ItemIndex", kLists, +[](QtDialog&, DialogObject& o) -> Text { return Num(ItemIndexOf(o)); },
     +[](QtDialog&, DialogObject& o, std::string_view v) { return SetItemIndex(o, v); }},
    {"SelectedIndex", B(K::ListBox), +[](QtDialog&, DialogObject& o) -> Text { return Num(ItemIndexOf(o)); },
     +[](QtDialog&, DialogObject& o, std::string_view v) { return SetItemIndex(o, v); }},
    {"SelectedItems", B(K::ListBox),
     +[](QtDialog&, DialogObject& o) -> Text {
       auto* list = As<QListWidget>(o);
       QStringList selected;
       // Walks the rows from the top, so the lines come in list order and not in the order in
       // which they were selected.
       for (int i = 0; i < list->count(); ++i)
         if (list->item(i)->isSelected()) selected << list->item(i)->text();
       return JoinLines(selected);
     },
     nullptr},
    {"SelectedItem", B(K::RadioGroup),
     +[](QtDialog&, DialogObject& o) -> Text {
       auto* group = As<RadioGroupBox>(o);
       const int i = group->Index();
       // No choice reads as an empty text, not as a missing property. The upper bound keeps the
       // lookup inside the items.
       return i >= 0 && i < group->Items().size() ? FromQ(group->Items()[i]) : std::string();
     },
     nullptr},
    {"MultiSelect", B(K::ListBox),
     +[](QtDialog&, DialogObject& o) -> Text {
       return BooleanText(As<QListWidget>(o)->selectionMode() != QAbstractItemView::SingleSelection);
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool multi = false;
       if (!SetBool(v, &multi)) return false;
       // ExtendedSelection lets the user add rows with Ctrl and Shift, while a plain click still
       // selects a single row.
       As<QListWidget>(o)->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
       return true;
     }},
    {"Sorted", B(K::ListBox) | B(K::ComboBox), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.sorted); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.sorted)) return false;
       // Writing the present items back makes SetItems sort them, and since it replaces them all
       // the selection is not kept. Switching sorting off leaves the items in their present order.
       if (o.sorted) SetItems(o, JoinLines(ItemsOf(o)));
       return true;
     }},
    {"Style", B(K::ComboBox), +[](QtDialog&, DialogObject& o) -> Text { return EnumText(kComboStyles, o.style); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetEnum(v, kComboStyles, &o.style)) return false;
       auto* combo = As<QComboBox>(o);
       combo->setEditable(o.style < 2);
       // By default Qt adds a typed text to the items when Enter is pressed; NoInsert keeps the
       // list as the script set it.
       if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
       return true;
     }},
    {"Style", B(K::PageControl), +[](QtDialog&, DialogObject& o) -> Text { return EnumText(kTabStyles, o.style); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetEnum(v, kTabStyles, &o.style)) return false;
       // Both button styles get the same look, document mode; which of them was asked for is kept
       // only in o.style.
       As<QTabWidget>(o)->setDocumentMode(o.style != 0);
       return true;
     }},
    {"TabPosition", B(K::PageControl),
     +[](QtDialog&, DialogObject& o) -> Text {
       switch (As<QTabWidget>(o)->tabPosition()) {
         case QTabWidget::South: return std::string("tpBottom");
         case QTabWidget::West: return std::string("tpLeft");
         case QTabWidget::East: return std::string("tpRight");
         default: return std::string("tpTop");
       }
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       int p = 0;
       if (!SetEnum(v, kTabPositions, &p)) return false;
       // Indexed by the position in kTabPositions, so both lists must keep the order top, bottom,
       // left, right.
       const QTabWidget::TabPosition positions[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West,
                                                    QTabWidget::East};
       As<QTabWidget>(o)->setTabPosition(positions[p]);
       return true;
     }},
    // Whether the list of a combo box is open (the exchange of values leaves an open one alone).
    {"DroppedDown", B(K::ComboBox),
     +[](QtDialog&, DialogObject& o) -> Text {
       auto* combo = As<QComboBox>(o);
       // Whether the popup is open is asked of its view, because the combo box itself stays
       // visible either way.
       return BooleanText(combo->view() && combo->view()->isVisible());
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       if (on) As<QComboBox>(o)->showPopup();
       else As<QComboBox>(o)->hidePopup();
       return true;
     }},
    {"ReadOnly", B(K::Edit) | B(K::Memo),
     +[](QtDialog&, DialogObject& o) -> Text {
       // One row serves two widget classes: the cast fails for a memo, which the next line then
       // handles.
       if (auto* e = As<QLineEdit>(o)) return BooleanText(e->isReadOnly());
       return BooleanText(As<QPlainTextEdit>(o)->isReadOnly());
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       if (auto* e = As<QLineEdit>(o)) e->setReadOnly(on);
       else As<QPlainTextEdit>(o)->setReadOnly(on);
       return true;
     }},
    {"MaxLength", B(K::Edit) | B(K::Memo) | B(K::ComboBox), +[](QtDialog&, DialogObject& o) -> Text { return Num(o.maxLength); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       // The upper bound is the largest 32-bit int, so the casts to int lose nothing.
       if (!SetInt(v, 0, 0x7FFFFFFF, &n)) return false;
       o.maxLength = static_cast<int>(n);
       // 0 is no limit; the memo keeps the number only.
       const int limit = n > 0 ? static_cast<int>(n) : 0x7FFFFFFF;
       if (auto* e = As<QLineEdit>(o)) e->setMaxLength(limit);
       // Only an editable combo box has a line edit to limit; for the others the number is just
       // kept in the object.
       if (auto* c = As<QComboBox>(o); c && c->lineEdit()) c->lineEdit()->setMaxLength(limit);
       return true;
     }},
    {"PasswordChar", B(K::Edit), +[](QtDialog&, DialogObject& o) -> Text { return o.passwordChar; },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       // An empty text, a single zero character and "#0" all mean no masking. The length is given
       // for the middle one because a plain literal would end at the zero and compare as empty.
       const bool none = v.empty() || v == std::string_view("\0", 1) || v == "#0";
       o.passwordChar = none ? std::string() : FromQ(ToQ(v).left(1));
       // Qt draws a mask character of its own choice, so the character given only switches masking
       // on and is kept for reading back.
       As<QLineEdit>(o)->setEchoMode(none ? QLineEdit::Normal : QLineEdit::Password);
       return true;
     }},
    {"WordWrap", B(K::Memo) | B(K::Label), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.wordWrap); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.wordWrap)) return false;
       if (auto* memo = As<QPlainTextEdit>(o))
         memo->setLineWrapMode(o.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
       if (auto* label = As<QLabel>(o)) {
         label->setWordWrap(o.wordWrap);
         // Wrapping changes how wide and how high the label's text is, so the size is worked out
         // again.
         d.AdjustAutoSize(o);
       }
       return true;
     }},
    {"ScrollBars", B(K::Memo), +[](QtDialog&, DialogObject& o) -> Text { return EnumText(kScrollBars, o.scrollBars); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetEnum(v, kScrollBars, &o.scrollBars)) return false;
       auto* memo = As<QPlainTextEdit>(o);
       // The position in kScrollBars is used as two bits, 1 for horizontal and 2 for vertical.
       // ssBoth is 3 and switches both on, ssNone is 0 and hides both.
       memo->setHorizontalScrollBarPolicy(o.scrollBars & 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
       memo->setVerticalScrollBarPolicy(o.scrollBars & 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
       return true;
     }},
    {"Alignment", B(K::Label),
     +[](QtDialog&, DialogObject& o) -> Text {
       const Qt::Alignment a = As<QLabel>(o)->alignment();
       // Centring is tested first, then right; a label with neither flag counts as left-justified.
       return std::string(a & Qt::AlignHCenter ? "taCenter" : a & Qt::AlignRight ? "taRightJustify" : "taLeftJustify");
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       int a = 0;
       if (!SetEnum(v, kAlignments, &a)) return false;
       const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
       // setAlignment() replaces the vertical flag too, so AlignTop has to be given each time. The
       // array follows the order of kAlignments: left, right, centre.
       As<QLabel>(o)->setAlignment(h[a] | Qt::AlignTop);
       return true;
     }},

    // Check boxes and menu items.
    {"Checked", B(K::CheckBox), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(As<QCheckBox>(o)->isChecked()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       As<QCheckBox>(o)->setChecked(on);
       return true;
     }},
    {"Checked", B(K::MenuItem), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.action->isChecked()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       // An item becomes checkable the first time it is checked and stays so; writing "False" to
       // an ordinary item does not make it checkable. This comes before setChecked() because only
       // a checkable action reports and shows a check mark.
       o.action->setCheckable(on || o.action->isCheckable());
       o.action->setChecked(on);
       return true;
     }},
    {"State", B(K::CheckBox),
     +[](QtDialog&, DialogObject& o) -> Text { return EnumText(kCheckStates, static_cast<int>(As<QCheckBox>(o)->checkState()) == 2 ? 1 : static_cast<int>(As<QCheckBox>(o)->checkState()) == 1 ? 2 : 0); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       int s = 0;
       if (!SetEnum(v, kCheckStates, &s)) return false;
       auto* box = As<QCheckBox>(o);
       // A grayed box needs the third state, so it is switched on here and stays on; AllowGrayed
       // reads true from then on.
       if (s == 2) box->setTristate(true);
       // The names count grayed as 2 and checked as 1, while Qt has PartiallyChecked as 1 and
       // Checked as 2. Setter and getter therefore both swap the two numbers, and a plain cast
       // would mix them up.
       box->setCheckState(s == 1 ? Qt::Checked : s == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
       return true;
     }},
    {"AllowGrayed", B(K::CheckBox), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(As<QCheckBox>(o)->isTristate()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       As<QCheckBox>(o)->setTristate(on);
       return true;
     }},

    // Look and state of every control.
    {"Visible", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return BooleanText(d.Visible()); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       // A dialog is read hidden: the form's own Visible waits for the show command.
       if (d.loading) return true;
       if (on) d.ShowModeless();
       else d.Form()->hide();
       return true;
     }},
    {"Visible", B(K::TabSheet) | B(K::MenuItem),
     +[](QtDialog&, DialogObject& o) -> Text {
       if (o.action) return BooleanText(o.action->isVisible());
       QTabWidget* tabs = TabsOf(o);
       // Pages behind the current one are hidden widgets although their tabs show, so the tab is
       // asked and not the page. A page outside a tab widget falls back on its own flag.
       return BooleanText(tabs ? tabs->isTabVisible(tabs->indexOf(o.widget)) : !o.widget->isHidden());
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       if (o.action) o.action->setVisible(on);
       else if (QTabWidget* tabs = TabsOf(o)) tabs->setTabVisible(tabs->indexOf(o.widget), on);
       else o.widget->setVisible(on);
       return true;
     }},
    {"Visible", kControls & ~B(K::TabSheet), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(!o.widget->isHidden()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       // Sets the control's own flag. The getter asks isHidden() and not isVisible(), which would
       // be false for every control as long as the dialog itself is hidden.
       o.widget->setVisible(on);
       RealignParent(d, o);
       return true;
     }},
    {"Enabled", kWidgets | B(K::MenuItem),
     +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.action ? o.action->isEnabled() : o.widget->isEnabled()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       // Menu items have an action and the other classes a widget; the getter chooses between them
       // in the same way.
       if (o.action) o.action->setEnabled(on);
       else o.widget->setEnabled(on);
       return true;
     }},
    // The dialog's hint is its action.
    {"Hint", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return d.Action(); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       d.SetAction(std::string(v));
       return true;
     }},
    {"Hint", kControls | B(K::MenuItem), +[](QtDialog&, DialogObject& o) -> Text { return o.hint; },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       o.hint = std::string(v);
       // A menu item's hint goes to the status tip regardless of ShowHint. A control gets a tool
       // tip only while ShowHint is on, but o.hint keeps the text so that it can be shown later.
       if (o.action) o.action->setStatusTip(ToQ(v));
       else o.widget->setToolTip(o.showHint ? ToQ(v) : QString());
       return true;
     }},
    {"ShowHint", kWidgets, +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.showHint); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.showHint)) return false;
       // The form is left out because its Hint is the dialog's action and must not appear as a
       // tool tip. For the others the stored hint is shown or taken away at once.
       if (o.kind != K::Form) o.widget->setToolTip(o.showHint ? ToQ(o.hint) : QString());
       return true;
     }},
    {"Tag", kEvery, +[](QtDialog&, DialogObject& o) -> Text { return Num(o.tag); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       // The tag is held in a long, which may be 64 bits wide, so the limits keep it to what fits
       // in 32 bits.
       if (!SetInt(v, INT32_MIN, INT32_MAX, &o.tag)) return false;
       // A picture that sets the action when clicked shows the hand.
       if (o.kind == K::Image) o.widget->setCursor(o.tag > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
       return true;
     }},
    {"Cursor", kWidgets,
     +[](QtDialog&, DialogObject& o) -> Text {
       // crArrow is passed over, so an arrow reads as crDefault even after crArrow was set. A
       // shape outside the table reads as crDefault too.
       for (const CursorName& c : kCursors)
         if (c.shape == o.widget->cursor().shape() && c.number != -2) return std::string(c.name);
       return std::string("crDefault");
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       // Takes a name in any case or the number as text: "crNo" and "-18" choose the same cursor.
       // Text that is no number gives an empty optional, which equals none of the numbers.
       for (const CursorName& c : kCursors)
         if (EqualsNoCase(v, c.name) || ParseInteger(v) == c.number) {
           o.widget->setCursor(c.shape);
           return true;
         }
       return false;
     }},
    {"Color", kWidgets,
     +[](QtDialog&, DialogObject& o) -> Text {
       if (o.colour) return Num(*o.colour);
       // Without a colour of its own, an object reports the default of its class: the window
       // colour for fields and lists, the button face for the rest. Both names must be known to
       // ParseColour, since its result is used untested.
       const bool window = o.kind == K::Edit || o.kind == K::Memo || o.kind == K::ListBox || o.kind == K::ComboBox;
       return Num(*ParseColour(window ? "clWindow" : "clBtnFace"));
     },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       std::optional<long> c = ParseColour(v);
       if (!c) return false;
       // Stored before ApplyColour, which receives only the object and so has to find the new
       // colour there.
       o.colour = c;
       d.ApplyColour(o);
       return true;
     }},
    {"Transparent", B(K::Label) | B(K::Image), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.transparent); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.transparent)) return false;
       // The background is filled only when the object is opaque and has been given a colour;
       // switching transparency off alone does not fill it.
       o.widget->setAutoFillBackground(!o.transparent && o.colour.has_value());
       d.ApplyColour(o);
       return true;
     }},
    {"ParentFont", kWidgets, +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(!o.widget->testAttribute(Qt::WA_SetFont)); },
     +[](QtDialog&, DialogObject&, std::string_view v) { return ParseBoolean(v).has_value(); }},
    {"TabOrder", kControls,
     +[](QtDialog& d, DialogObject& o) -> Text {
       // An order set explicitly is returned as it is. Otherwise it is counted: each earlier
       // object with the same parent that takes focus by Tab adds one, so the third such control
       // reads 2.
       if (o.tabOrder >= 0) return Num(o.tabOrder);
       long index = 0;
       for (auto& other : d.AllObjects()) {
         if (other.get() == &o) break;
         if (other->parent == o.parent && other->widget && (other->widget->focusPolicy() & Qt::TabFocus)) ++index;
       }
       return Num(index);
     },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long n = 0;
       if (!SetInt(v, -1, 32767, &n)) return false;
       o.tabOrder = static_cast<int>(n);
       // While loading, the number is only stored; later changes are applied at once.
       if (!d.loading) d.ApplyTabOrder();
       return true;
     }},

    // Fonts.
    {"Font.Name", kWidgets | B(K::MenuItem), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(FontOf(o).family()); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       // A copy of the present font is changed and set back, so that size, style and the rest
       // survive. The other font setters work the same way.
       QFont f = FontOf(o);
       f.setFamily(ToQ(v));
       SetFontOf(d, o, f);
       return true;
     }},
    {"Font.Size", kWidgets | B(K::MenuItem),
     +[](QtDialog&, DialogObject& o) -> Text {
       const QFont f = FontOf(o);
       // A font set in pixels has no point size, so it is converted at 96 dots per inch: 16 pixels
       // give 16 * 72 / 96 = 12 points.
       return Num(f.pointSize() > 0 ? f.pointSize() : std::lround(f.pixelSize() * 72.0 / 96.0));
     },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long size = 0;
       if (!SetInt(v, 1, 1000, &size)) return false;
       QFont f = FontOf(o);
       f.setPointSize(static_cast<int>(size));
       SetFontOf(d, o, f);
       return true;
     }},
    // Font.Height: negative for the character height in pixels (at 96 dots per inch).
    {"Font.Height", kWidgets | B(K::MenuItem),
     +[](QtDialog&, DialogObject& o) -> Text {
       const QFont f = FontOf(o);
       // The reverse of the conversion in Font.Size: 12 points give 12 * 96 / 72 = 16 pixels,
       // reported as -16.
       return Num(f.pixelSize() > 0 ? -f.pixelSize() : -std::lround(f.pointSizeF() * 96.0 / 72.0));
     },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       long h = 0;
       // The sign is dropped further down, so -16 and 16 give the same font. 0 is refused because
       // it would make a font of size 0.
       if (!SetInt(v, -1000, 1000, &h) || h == 0) return false;
       QFont f = FontOf(o);
       // Rounding to whole points may still read back as the same height: -11 gives 8.25, stored
       // as 8 points, and 8 points read as 10.67, which rounds to -11.
       f.setPointSize(static_cast<int>(std::lround(std::labs(h) * 72.0 / 96.0)));
       SetFontOf(d, o, f);
       return true;
     }},
    {"Font.Style", kWidgets | B(K::MenuItem),
     +[](QtDialog&, DialogObject& o) -> Text {
       const QFont f = FontOf(o);
       // Bold is 1, italic 2, underline 4 and strikeout 8, the same bits the setter takes apart:
       // bold with underline is 5.
       return FontStyleText((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
     },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       std::optional<int> bits = ParseFontStyle(v);
       if (!bits) return false;
       QFont f = FontOf(o);
       // All four styles are set, not just those named, so a style missing from the text is
       // switched off.
       f.setBold(*bits & 1);
       f.setItalic(*bits & 2);
       f.setUnderline(*bits & 4);
       f.setStrikeOut(*bits & 8);
       SetFontOf(d, o, f);
       return true;
     }},
    {"Font.Color", kWidgets,
     +[](QtDialog&, DialogObject& o) -> Text { return Num(o.fontColour ? *o.fontColour : *ParseColour("clWindowText")); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       std::optional<long> c = ParseColour(v);
       if (!c) return false;
       o.fontColour = c;
       d.ApplyColour(o);
       return true;
     }},
    {"Font.Charset", kWidgets | B(K::MenuItem), +[](QtDialog&, DialogObject& o) -> Text { return o.fontCharset; },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       o.fontCharset = std::string(v);  // the text is Unicode whatever the character set says
       return true;
     }},

    // Progress bars.
    {"Position", B(K::ProgressBar), +[](QtDialog&, DialogObject& o) -> Text { return Num(As<QProgressBar>(o)->value()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       if (!SetInt(v, INT32_MIN, INT32_MAX, &n)) return false;
       auto* bar = As<QProgressBar>(o);
       // QProgressBar ignores a value outside its range, so without the clamp the bar would stay
       // where it was. With a maximum of 100, writing 150 moves it to 100.
       bar->setValue(std::clamp(static_cast<int>(n), bar->minimum(), bar->maximum()));
       return true;
     }},
    {"Min", B(K::ProgressBar), +[](QtDialog&, DialogObject& o) -> Text { return Num(As<QProgressBar>(o)->minimum()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       if (!SetInt(v, INT32_MIN, INT32_MAX, &n)) return false;
       // Qt resets the bar when its value falls outside the new range, so Min and Max belong
       // before Position.
       As<QProgressBar>(o)->setMinimum(static_cast<int>(n));
       return true;
     }},
    {"Max", B(K::ProgressBar), +[](QtDialog&, DialogObject& o) -> Text { return Num(As<QProgressBar>(o)->maximum()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       if (!SetInt(v, INT32_MIN, INT32_MAX, &n)) return false;
       As<QProgressBar>(o)->setMaximum(static_cast<int>(n));
       return true;
     }},
    {"Step", B(K::ProgressBar), +[](QtDialog&, DialogObject& o) -> Text { return Num(o.step); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       if (!SetInt(v, INT32_MIN, INT32_MAX, &n)) return false;
       // Only kept for reading back; the widget has no such setting.
       o.step = static_cast<int>(n);
       return true;
     }},

    // Page controls and their pages.
    {"ActivePage", B(K::PageControl),
     +[](QtDialog& d, DialogObject& o) -> Text {
       DialogObject* page = d.ObjectOf(As<QTabWidget>(o)->currentWidget());
       return page ? page->name : std::string();
     },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       DialogObject* page = d.Find(v);
       auto* tabs = As<QTabWidget>(o);
       // The page must be one of this control's own: indexOf() gives -1 for pages of another page
       // control and for objects that are not pages, and these are refused.
       if (!page || !page->widget || tabs->indexOf(page->widget) < 0) return false;
       tabs->setCurrentWidget(page->widget);
       return true;
     }},
    {"ActivePageIndex", B(K::PageControl), +[](QtDialog&, DialogObject& o) -> Text { return Num(As<QTabWidget>(o)->currentIndex()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       auto* tabs = As<QTabWidget>(o);
       // The range follows the pages present now, so without pages only -1 is accepted and the
       // pages have to be created first.
       if (!SetInt(v, -1, tabs->count() - 1, &n)) return false;
       tabs->setCurrentIndex(static_cast<int>(n));
       return true;
     }},
    {"TabIndex", B(K::PageControl), +[](QtDialog&, DialogObject& o) -> Text { return Num(As<QTabWidget>(o)->currentIndex()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       auto* tabs = As<QTabWidget>(o);
       // TabIndex is a second name for ActivePageIndex, with the same range and effect.
       if (!SetInt(v, -1, tabs->count() - 1, &n)) return false;
       tabs->setCurrentIndex(static_cast<int>(n));
       return true;
     }},
    {"PageIndex", B(K::TabSheet),
     +[](QtDialog&, DialogObject& o) -> Text {
       QTabWidget* tabs = TabsOf(o);
       return Num(tabs ? tabs->indexOf(o.widget) : -1);
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       QTabWidget* tabs = TabsOf(o);
       long n = 0;
       if (!tabs || !SetInt(v, 0, tabs->count() - 1, &n)) return false;
       // Moving the tab makes the tab widget move its page along, and the pages between shift by
       // one: with pages A, B and C, moving A to 2 gives B, C, A.
       tabs->tabBar()->moveTab(tabs->indexOf(o.widget), static_cast<int>(n));
       return true;
     }},
    {"TabVisible", B(K::TabSheet),
     +[](QtDialog&, DialogObject& o) -> Text {
       QTabWidget* tabs = TabsOf(o);
       return BooleanText(tabs && tabs->isTabVisible(tabs->indexOf(o.widget)));
     },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       QTabWidget* tabs = TabsOf(o);
       bool on = false;
       // Unlike Visible, this has no fallback on the page widget: a page outside a tab widget is
       // refused, and the getter answers false for it.
       if (!tabs || !SetBool(v, &on)) return false;
       tabs->setTabVisible(tabs->indexOf(o.widget), on);
       return true;
     }},

    // Buttons.
    {"ModalResult", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return Num(o.modalResult); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       int named = 0;
       long n = 0;
       // Names are tried first and numbers second, so "mrCancel" and "2" store the same result.
       // Numbers without a name are accepted as well.
       if (SetEnum(v, kModalResults, &named)) n = named;
       else if (!SetInt(v, INT32_MIN, INT32_MAX, &n)) return false;
       o.modalResult = static_cast<int>(n);
       return true;
     }},
    {"ModalResult", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return Num(d.result); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       long n = 0;
       if (!SetInt(v, INT32_MIN, INT32_MAX, &n)) return false;
       d.result = static_cast<int>(n);
       return true;
     }},
    {"Default", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.isDefault); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.isDefault)) return false;
       // The flag is also kept in the object, and the getter answers from there and not from Qt's
       // own state.
       As<QPushButton>(o)->setDefault(o.isDefault);
       return true;
     }},
    {"Cancel", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.isCancel); },
     +[](QtDialog&, DialogObject& o, std::string_view v) { return SetBool(v, &o.isCancel); }},
    {"Glyph.Data", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return o.pictureHex; },
     +[](QtDialog& d, DialogObject& o, std::string_view v) { return SetHexPicture(d, o, v, &o.pictureHex); }},
    {"LoadBitmap", B(K::Button) | B(K::MenuItem), +[](QtDialog&, DialogObject& o) -> Text { return o.pictureFile; },
     +[](QtDialog& d, DialogObject& o, std::string_view v) { return LoadPictureFile(d, o, v); }},
    {"BitmapData", B(K::Button) | B(K::MenuItem) | B(K::Image), +[](QtDialog&, DialogObject& o) -> Text { return o.bitmapData; },
     +[](QtDialog& d, DialogObject& o, std::string_view v) { return SetHexPicture(d, o, v, &o.bitmapData); }},
    {"DoBrowse", B(K::Button), +[](QtDialog&, DialogObject&) -> Text { return BooleanText(false); },
     +[](QtDialog& d, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       // Writing true is a command that starts Browse. Nothing is stored, so the property reads
       // false before and after.
       if (on) d.Browse(o, true);
       return true;
     }},
    {"Filename", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return o.filename; },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       o.filename = std::string(v);
       return true;
     }},
    {"InitialDir", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return o.initialDir; },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       o.initialDir = std::string(v);
       return true;
     }},
    {"Filter", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return o.filter; },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       o.filter = std::string(v);
       return true;
     }},
    {"BrowseStyle", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return EnumText(kBrowseStyles, o.browseStyle); },
     +[](QtDialog&, DialogObject& o, std::string_view v) { return SetEnum(v, kBrowseStyles, &o.browseStyle); }},
    {"BrowseEdit", B(K::Button), +[](QtDialog&, DialogObject& o) -> Text { return o.browseEdit; },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       // Only the name is stored, without looking it up, so the edit field may be created after
       // the button.
       o.browseEdit = std::string(v);
       return true;
     }},

    // Pictures.
    {"Picture.Data", B(K::Image), +[](QtDialog&, DialogObject& o) -> Text { return o.pictureHex; },
     +[](QtDialog& d, DialogObject& o, std::string_view v) { return SetHexPicture(d, o, v, &o.pictureHex); }},
    {"Bitmap.Data", B(K::MenuItem), +[](QtDialog&, DialogObject& o) -> Text { return o.pictureHex; },
     +[](QtDialog& d, DialogObject& o, std::string_view v) { return SetHexPicture(d, o, v, &o.pictureHex); }},
    {"LoadImage", B(K::Image), +[](QtDialog&, DialogObject& o) -> Text { return o.pictureFile; },
     +[](QtDialog& d, DialogObject& o, std::string_view v) { return LoadPictureFile(d, o, v); }},
    {"Stretch", B(K::Image), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.stretch); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.stretch)) return false;
       // SetPlacement takes all three flags together, so the other two are passed again from the
       // object; the Center and Proportional rows do the same.
       As<PictureBox>(o)->SetPlacement(o.stretch, o.center, o.proportional);
       return true;
     }},
    {"Center", B(K::Image), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.center); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.center)) return false;
       As<PictureBox>(o)->SetPlacement(o.stretch, o.center, o.proportional);
       return true;
     }},
    {"Proportional", B(K::Image), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(o.proportional); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetBool(v, &o.proportional)) return false;
       As<PictureBox>(o)->SetPlacement(o.stretch, o.center, o.proportional);
       return true;
     }},

    // Radio groups, panels, status bars.
    {"Columns", B(K::RadioGroup), +[](QtDialog&, DialogObject& o) -> Text { return Num(As<RadioGroupBox>(o)->Columns()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       long n = 0;
       if (!SetInt(v, 1, 16, &n)) return false;
       As<RadioGroupBox>(o)->SetColumns(static_cast<int>(n));
       return true;
     }},
    {"BevelOuter", B(K::Panel), +[](QtDialog&, DialogObject& o) -> Text { return EnumText(kBevels, o.bevelOuter); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       if (!SetEnum(v, kBevels, &o.bevelOuter)) return false;
       auto* panel = As<PanelBox>(o);
       // bvNone (0) and bvSpace (3) draw no frame. bvLowered (1) gets a sunken one and bvRaised
       // (2) a raised one.
       panel->setFrameShape(o.bevelOuter == 0 || o.bevelOuter == 3 ? QFrame::NoFrame : QFrame::Panel);
       panel->setFrameShadow(o.bevelOuter == 1 ? QFrame::Sunken : QFrame::Raised);
       return true;
     }},
    {"SimplePanel", B(K::StatusBar), +[](QtDialog&, DialogObject& o) -> Text { return BooleanText(As<StatusBarBox>(o)->Simple()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       bool on = false;
       if (!SetBool(v, &on)) return false;
       As<StatusBarBox>(o)->SetSimple(on);
       return true;
     }},
    {"SimpleText", B(K::StatusBar), +[](QtDialog&, DialogObject& o) -> Text { return FromQ(As<StatusBarBox>(o)->SimpleText()); },
     +[](QtDialog&, DialogObject& o, std::string_view v) {
       As<StatusBarBox>(o)->SetSimpleText(ToQ(v));
       return true;
     }},

    // The dialog window.
    {"Position", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return EnumText(kPositions, d.position); },
     +[](QtDialog& d, DialogObject&, std::string_view v) { return SetEnum(v, kPositions, &d.position); }},
    {"BorderStyle", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return EnumText(kBorderStyles, d.borderStyle); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       if (!SetEnum(v, kBorderStyles, &d.borderStyle)) return false;
       d.ApplyWindowFlags();
       return true;
     }},
    {"BorderIcons", B(K::Form),
     +[](QtDialog& d, DialogObject&) -> Text {
       std::vector<std::string> members;
       // Turns the mask back into names: 5 has bits 0 and 2 and reads as biSystemMenu and
       // biMaximize.
       for (size_t i = 0; i < kBorderIcons.size(); ++i)
         if (d.borderIcons & (1u << i)) members.emplace_back(kBorderIcons[i]);
       return SetText(members);
     },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       std::optional<std::vector<std::string>> members = ParseSet(v);
       if (!members) return false;
       // The mask is built aside and stored only when every name is known, so one wrong name
       // leaves the old icons untouched. biSystemMenu with biMinimize gives 1 | 2 = 3.
       unsigned bits = 0;
       for (const std::string& m : *members) {
         std::optional<int> i = ParseEnum(m, kBorderIcons);
         if (!i) return false;
         bits |= 1u << *i;
       }
       d.borderIcons = bits;
       d.ApplyWindowFlags();
       return true;
     }},
    {"FormStyle", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return EnumText(kFormStyles, d.formStyle); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       if (!SetEnum(v, kFormStyles, &d.formStyle)) return false;
       d.ApplyWindowFlags();
       return true;
     }},
    {"OnTaskBar", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return BooleanText(d.onTaskBar); },
     +[](QtDialog& d, DialogObject&, std::string_view v) { return SetBool(v, &d.onTaskBar); }},
    {"AutoScroll", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return BooleanText(d.autoScroll); },
     +[](QtDialog& d, DialogObject&, std::string_view v) { return SetBool(v, &d.autoScroll); }},
    {"KeyPreview", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return BooleanText(d.keyPreview); },
     +[](QtDialog& d, DialogObject&, std::string_view v) { return SetBool(v, &d.keyPreview); }},
    {"LoadIcon", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return std::string(d.iconLoaded ? "Loaded" : ""); },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       const QImage image = PictureFromFile(v);
       // A picture that cannot be read leaves the present icon and the loaded flag as they were.
       if (image.isNull()) return false;
       d.Form()->setWindowIcon(QIcon(QPixmap::fromImage(image)));
       d.iconLoaded = true;
       return true;
     }},
    {"ActiveControl", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return d.activeControl; },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       DialogObject* o = v.empty() ? nullptr : d.Find(v);
       // An empty name clears the property. A name that is not found, an object without a widget
       // and the main menu are refused.
       if (!v.empty() && (!o || !o->widget || o->kind == K::MainMenu)) return false;
       d.activeControl = o ? o->name : std::string();
       // Focus moves at once only in a visible dialog; before that, just the name is kept.
       if (o && d.Visible()) o->widget->setFocus(Qt::OtherFocusReason);
       return true;
     }},
    {"Menu", B(K::Form), +[](QtDialog& d, DialogObject&) -> Text { return d.menuName; },
     +[](QtDialog& d, DialogObject&, std::string_view v) {
       DialogObject* menu = v.empty() ? nullptr : d.Find(v);
       if (!v.empty() && (!menu || menu->kind != K::MainMenu)) return false;
       // The old bar is hidden and taken off before a new one is set, so two bars never show
       // together. An empty name stops there and leaves the form without a menu.
       if (d.Form()->MenuBar()) d.Form()->MenuBar()->hide();
       d.Form()->SetMenuBar(nullptr);
       d.menuName = menu ? menu->name : std::string();
       if (menu) {
         // The cast needs no test, since the object's kind was checked above to be MainMenu.
         auto* bar = static_cast<QMenuBar*>(menu->widget.data());
         // Taken before the new bar is attached, so that ResizeForm can give the client area its
         // former size again; the bar then adds to the window's height and does not take room from
         // the controls.
         const QSize client = d.Form()->Client()->size();
         bar->show();
         d.Form()->SetMenuBar(bar);
         ResizeForm(d, client.width(), client.height());
       }
       return true;
     }},
};

// Each of these refers to something that other properties or objects provide: items, pages, a menu
// or a control. The names are listed without a class, so a name counts as deferred wherever it
// occurs.
const char* const kDeferred[] = {"ItemIndex", "SelectedIndex", "ActivePage",    "ActivePageIndex",
                                 "TabIndex",  "Menu",          "ActiveControl", "PageIndex"};

// The first row that fits both class and name wins, so rows sharing a name need masks that do not
// overlap. "Position" has one row for progress bars and one for the form, and the kind decides
// between them.
const Property* Lookup(ControlKind kind, std::string_view name) {
  for (const Property& p : kProperties)
    if ((p.kinds & KindBit(kind)) && EqualsNoCase(name, p.name)) return &p;
  return nullptr;
}

}  // namespace

// Tells a loader which values have to wait until everything else is in place: an ItemIndex of 2
// written to a list that is still empty would be refused by SetItemIndex.
bool IsDeferredProperty(std::string_view name) {
  for (const char* d : kDeferred)
    if (EqualsNoCase(name, d)) return true;
  return false;
}

// Gives nullopt for an unknown name, for a write-only row and for an object with neither widget
// nor action. The last test matters because the getters use one of the two without checking.
std::optional<std::string> GetObjectProperty(QtDialog& dialog, DialogObject& object, std::string_view name) {
  const Property* p = Lookup(object.kind, name);
  if (!p || !p->get || !(object.widget || object.action)) return std::nullopt;
  return p->get(dialog, object);
}

// Returns false for an unknown name, a read-only row, an object with neither widget nor action, or
// a text the setter refuses; the caller cannot tell which it was.
bool SetObjectProperty(QtDialog& dialog, DialogObject& object, std::string_view name, std::string_view value) {
  const Property* p = Lookup(object.kind, name);
  if (!p || !p->set || !(object.widget || object.action)) return false;
  return p->set(dialog, object, value);
}

namespace {

// Brings a parsed value into the text form the setters read. A collection has no such form and
// gives nullopt.
std::optional<std::string> FormValueText(const FormValue& value) {
  switch (value.kind) {
    case FormValue::Kind::Set: {
      std::vector<std::string> members;
      for (const FormValue& item : value.items) members.push_back(item.text);
      return SetText(members);
    }
    case FormValue::Kind::List: {
      std::string lines;
      // The line break goes before every item but the first, so none follows the last: "a" and "b"
      // become "a\r\nb", and an empty list gives an empty text.
      for (size_t i = 0; i < value.items.size(); ++i) lines += (i ? "\r\n" : "") + value.items[i].text;
      return lines;
    }
    case FormValue::Kind::Collection: return std::nullopt;
    default: return value.text;
  }
}

}  // namespace

// Panels of a status bar are the one collection accepted, and they go straight to the widget since
// no text could carry them. All other values become text and pass through the same table as a
// write by name.
bool SetObjectFormValue(QtDialog& dialog, DialogObject& object, const FormProperty& property) {
  if (property.value.kind == FormValue::Kind::Collection) {
    if (object.kind != K::StatusBar || !EqualsNoCase(property.name, "Panels")) return false;
    std::vector<std::pair<int, QString>> panels;
    for (const std::vector<FormProperty>& item : property.value.collection) {
      // A panel starts 50 wide with no text, and the item's properties overwrite that. An item
      // with only a Text of "Ready" becomes (50, "Ready"), and a Width that is no number also
      // gives 50.
      std::pair<int, QString> panel{50, QString()};
      for (const FormProperty& p : item) {
        if (EqualsNoCase(p.name, "Width")) panel.first = static_cast<int>(ParseInteger(p.value.text).value_or(50));
        if (EqualsNoCase(p.name, "Text")) panel.second = ToQ(p.value.text);
      }
      panels.push_back(panel);
    }
    // The result of As is used untested, which relies on the check above that the object is a
    // status bar.
    As<StatusBarBox>(object)->SetPanels(std::move(panels));
    return true;
  }
  std::optional<std::string> text = FormValueText(property.value);
  if (!text) return false;
  return SetObjectProperty(dialog, object, property.name, *text);
}

// Lists the names a class has, in table order and each once. If a name came up twice for a class,
// the first row's readable and writable flags would count, the row that Lookup also finds.
std::vector<PropertyName> PropertiesOf(ControlKind kind) {
  std::vector<PropertyName> names;
  for (const Property& p : kProperties) {
    if (!(p.kinds & KindBit(kind))) continue;
    bool seen = false;
    for (const PropertyName& n : names) seen = seen || EqualsNoCase(n.name, p.name);
    if (!seen) names.push_back({p.name, p.get != nullptr, p.set != nullptr});
  }
  return names;
}

}  // namespace tw::platform::qt
