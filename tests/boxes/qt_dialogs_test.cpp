// Script-defined dialogs as Qt windows on Qt's offscreen platform: the property table read and
// written as text, form trees with every class, events from synthetic input, showing modally
// and modeless, pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "platform/qt/dialog_widgets.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_ui.h"

namespace tw::platform::qt {
namespace {

// Builds small forms in memory, has QtUi turn them into live dialogs and checks these through
// their property texts, their Qt widgets and the events they report. V and Obj make the form tree
// from plain strings, Make creates the dialog and keeps it alive until TearDown, and Widget goes
// from an object's name to the Qt widget that synthetic input is sent to. A modal showing blocks
// its caller, so its input is queued with single-shot timers before ShowModal. The fixture's
// callbacks are handed over on creation, so a test that wants change notices sets them before
// Make.
FormValue V(std::string text) {
  FormValue v;
  // A leading bracket makes a set. The last character is cut off without being looked at, so the
  // text must end in its closing bracket. "[fsBold,fsItalic]" gives two identifiers and "[]" a set
  // with no items; spaces around a member stay in its text.
  if (!text.empty() && text.front() == '[') {
    v.kind = FormValue::Kind::Set;
    std::string inner = text.substr(1, text.size() - 2);
    size_t start = 0;
    while (start < inner.size()) {
      size_t comma = inner.find(',', start);
      // Without a further comma the member runs to the end. For "a,b" the first turn stores "a"
      // and sets start to 2; the second takes comma as 3, stores "b" and sets start to 4, which
      // ends the loop.
      if (comma == std::string::npos) comma = inner.size();
      FormValue member;
      member.kind = FormValue::Kind::Identifier;
      member.text = inner.substr(start, comma - start);
      v.items.push_back(member);
      start = comma + 1;
    }
  } else if (text.find("\r\n") != std::string::npos) {
    v.kind = FormValue::Kind::List;
    size_t start = 0;
    // The loop ends only after storing the piece behind the last break, so a trailing break yields
    // an empty last line: "a\r\nb\r\n" becomes "a", "b" and "". This is what lets a memo's final
    // line break survive the round trip.
    while (true) {
      const size_t end = text.find("\r\n", start);
      FormValue line;
      line.text = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      v.items.push_back(line);
      if (end == std::string::npos) break;
      start = end + 2;
    }
  } else {
    // Numbers, colours, booleans and single identifiers also arrive as strings, and so does a list
    // of one line, so the form loader has to convert them from text.
    v.kind = FormValue::Kind::String;
    v.text = std::move(text);
  }
  return v;
}

FormObject Obj(std::string name, std::string cls, std::vector<std::pair<std::string, std::string>> props = {},
               std::vector<FormObject> children = {}) {
  FormObject o;
  o.name = std::move(name);
  o.className = std::move(cls);
  // Properties keep the order they were given in and duplicates are not merged. The order matters
  // to tests that put ItemIndex before the items it refers to.
  for (auto& [n, v] : props) o.properties.push_back({n, V(v)});
  o.children = std::move(children);
  return o;
}

class QtDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The platform plugin is chosen when the application is created, so the variable must be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(EnsureApplication(""));
  }
  void TearDown() override {
    // The dialogs go first, through their owners; the loop after it then closes whatever other
    // windows a test left up.
    dialogs.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    ServeEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Returns a reference that stays valid while further dialogs are made: the vector may move its
  // unique_ptrs as it grows, but the dialogs they point to stay where they are. The form must be
  // one that CreateDialog accepts; for a refused one the reason is printed with the failure.
  QtDialog& Make(const FormObject& form) {
    std::string reason;
    std::unique_ptr<DialogWindow> d = ui.CreateDialog(form, callbacks, &reason);
    EXPECT_TRUE(d) << reason;
    dialogs.push_back(std::move(d));
    return static_cast<QtDialog&>(*dialogs.back());
  }
  // Gives nullptr both for an unknown name and for a widget of another class, so W has to be the
  // real Qt class or a base of it. QWidget fits wherever only general properties matter.
  template <class W>
  W* Widget(QtDialog& d, const std::string& name) {
    DialogObject* o = d.Find(name);
    return o ? dynamic_cast<W*>(o->widget.data()) : nullptr;
  }
  QtUi ui{""};
  DialogCallbacks callbacks;
  // Declared after ui and callbacks and so destroyed before them, should any dialog be left by
  // then.
  std::vector<std::unique_ptr<DialogWindow>> dialogs;
};

TEST_F(QtDialogs, AFreshDialogHasItsDesignedLook) {
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog"));
  EXPECT_EQ(d.Name(), "Dlg");
  EXPECT_EQ(d.GetProperty("", "ClientWidth"), "535");
  EXPECT_EQ(d.GetProperty("", "ClientHeight"), "255");
  EXPECT_EQ(d.GetProperty("", "Caption"), "CustomDialog");
  // Colours read back as signed decimal numbers. A system colour has FF in its top byte and so
  // comes out negative: 0xFF00000F is -16777201.
  EXPECT_EQ(d.GetProperty("", "Color"), std::to_string(static_cast<int32_t>(0xFF00000F)));  // clBtnFace
  EXPECT_EQ(d.GetProperty("", "Font.Name"), "Tahoma");
  EXPECT_EQ(d.GetProperty("", "Font.Size"), "8");
  EXPECT_EQ(d.GetProperty("", "Position"), "poDefaultPosOnly");
  EXPECT_EQ(d.GetProperty("", "BorderStyle"), "bsSizeable");
  EXPECT_FALSE(d.Visible());
  EXPECT_TRUE(d.Objects().empty());
  // The empty name stands for the dialog itself, which has a window handle even before it is first
  // shown.
  EXPECT_NE(d.Handle(""), 0u);
}

TEST_F(QtDialogs, UnknownClassesAreRefused) {
  struct Case {
    FormObject form;
    std::string reason;
  };
  // One bad object refuses the whole dialog, however deep it sits: the TMemo is found inside a
  // panel. Menu items are accepted only inside a menu, and a menu accepts no ordinary controls.
  const Case cases[] = {
      {Obj("D", "TCustomDialog", {}, {Obj("B", "TButton")}), "unknown class TButton"},
      {Obj("D", "TCustomDialog", {}, {Obj("P", "TPanel", {}, {Obj("X", "TMemo")})}), "unknown class TMemo"},
      {Obj("D", "TCustomDialog", {}, {Obj("M", "tVRMenuItem")}), "menu item M outside a menu"},
      {Obj("D", "TCustomDialog", {}, {Obj("M", "tVRMainMenu", {}, {Obj("E", "TEdit")})}), "TEdit E inside a menu"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(ui.CreateDialog(c.form, callbacks, &reason), nullptr);
    EXPECT_EQ(reason, c.reason);
  }
}

// Every property read back after it was written, through the text of SetProperty and through
// a form value, from the one table.
TEST_F(QtDialogs, PropertiesRoundTripAsText) {
  struct Case {
    std::string cls, property, value, expect;
  };
  // The last column is the normalised text and often differs from what was written. Red is the
  // lowest byte of a colour, so clRed gives 255 while clBlue and $00FF0000 both give 16711680.
  // Sets come back without spaces and in a fixed order, so "[ fsStrikeOut , fsUnderline ]" returns
  // as "[fsUnderline,fsStrikeOut]". Booleans are accepted in any case and read as True or False,
  // and mrCancel reads as its number 2.
  const Case cases[] = {
      {"TEdit", "Text", "hello, world", "hello, world"},
      {"TEdit", "Left", "12", "12"},
      {"TEdit", "Top", "-4", "-4"},
      {"TEdit", "Width", "200", "200"},
      {"TEdit", "Height", "30", "30"},
      {"TEdit", "Color", "clRed", "255"},
      {"TEdit", "Color", "$00FF0000", "16711680"},
      {"TEdit", "Color", "65280", "65280"},
      {"TEdit", "Color", "clWindow", std::to_string(static_cast<int32_t>(0xFF000005))},
      {"TEdit", "Font.Name", "DejaVu Sans", "DejaVu Sans"},
      {"TEdit", "Font.Size", "12", "12"},
      {"TEdit", "Font.Height", "-16", "-16"},
      {"TEdit", "Font.Style", "[fsBold,fsItalic]", "[fsBold,fsItalic]"},
      {"TEdit", "Font.Style", "[ fsStrikeOut , fsUnderline ]", "[fsUnderline,fsStrikeOut]"},
      {"TEdit", "Font.Style", "[]", "[]"},
      {"TEdit", "Font.Color", "clBlue", "16711680"},
      {"TEdit", "ReadOnly", "true", "True"},
      {"TEdit", "MaxLength", "5", "5"},
      {"TEdit", "PasswordChar", "*", "*"},
      {"TEdit", "Enabled", "False", "False"},
      {"TEdit", "Visible", "FALSE", "False"},
      {"TEdit", "Hint", "a tip", "a tip"},
      {"TEdit", "ShowHint", "True", "True"},
      {"TEdit", "Tag", "7", "7"},
      {"TEdit", "TabOrder", "3", "3"},
      {"TEdit", "Align", "alClient", "alClient"},
      {"TEdit", "Name", "Renamed", "Renamed"},
      {"TEdit", "Cursor", "crHandPoint", "crHandPoint"},
      {"TLabel", "Caption", "Name:", "Name:"},
      {"TLabel", "Transparent", "True", "True"},
      {"TLabel", "WordWrap", "True", "True"},
      {"TLabel", "Alignment", "taCenter", "taCenter"},
      {"TLabel", "AutoSize", "False", "False"},
      {"tVRMemo", "Lines", "one\r\ntwo", "one\r\ntwo"},
      {"tVRMemo", "Text", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"tVRMemo", "ScrollBars", "ssBoth", "ssBoth"},
      {"tVRMemo", "WordWrap", "False", "False"},
      {"tVRButton", "Caption", "&OK", "&OK"},
      {"tVRButton", "ModalResult", "6", "6"},
      {"tVRButton", "ModalResult", "mrCancel", "2"},
      {"tVRButton", "Default", "True", "True"},
      {"tVRButton", "Cancel", "True", "True"},
      {"tVRButton", "Filename", "/tmp/a.txt", "/tmp/a.txt"},
      {"tVRButton", "InitialDir", "/tmp", "/tmp"},
      {"tVRButton", "Filter", "Text|*.txt|All|*.*", "Text|*.txt|All|*.*"},
      {"tVRButton", "BrowseStyle", "fbFolder", "fbFolder"},
      {"tVRButton", "BrowseEdit", "Edit1", "Edit1"},
      {"tVRButton", "DoBrowse", "False", "False"},
      {"TCheckBox", "Checked", "True", "True"},
      {"TCheckBox", "State", "cbGrayed", "cbGrayed"},
      {"TCheckBox", "AllowGrayed", "True", "True"},
      {"TCheckBox", "Caption", "Agree", "Agree"},
      {"tVRListBox", "Items", "a\r\nb\r\nc", "a\r\nb\r\nc"},
      {"tVRListBox", "Text", "x\r\ny", "x\r\ny"},
      {"tVRListBox", "MultiSelect", "True", "True"},
      {"tVRListBox", "ItemIndex", "-1", "-1"},
      {"tVRComboBox", "ListText", "red\r\ngreen", "red\r\ngreen"},
      {"tVRComboBox", "Style", "csDropDownList", "csDropDownList"},
      {"tVRComboBox", "Text", "typed", "typed"},
      {"tVRComboBox", "Sorted", "True", "True"},
      {"tVRRadioGroup", "Items", "one\r\ntwo", "one\r\ntwo"},
      {"tVRRadioGroup", "Columns", "2", "2"},
      {"tVRRadioGroup", "Caption", "Pick", "Pick"},
      {"TProgressBar", "Max", "200", "200"},
      {"TProgressBar", "Position", "50", "50"},
      {"TProgressBar", "Step", "5", "5"},
      {"TPanel", "Caption", "Panel text", "Panel text"},
      {"TPanel", "BevelOuter", "bvLowered", "bvLowered"},
      {"TPanel", "Align", "alTop", "alTop"},
      {"TStatusBar", "SimpleText", "Ready", "Ready"},
      {"TStatusBar", "SimplePanel", "True", "True"},
      {"TStatusBar", "Align", "alBottom", "alBottom"},
      {"TSplitter", "Align", "alLeft", "alLeft"},
      {"tVRImage", "Stretch", "True", "True"},
      {"tVRImage", "Center", "True", "True"},
      {"tVRImage", "Proportional", "True", "True"},
      {"tVRImage", "Tag", "9", "9"},
      {"TPageControl", "TabPosition", "tpBottom", "tpBottom"},
      {"TPageControl", "ActivePageIndex", "-1", "-1"},
      {"tVRMenuItem", "Caption", "&File", "&File"},
      {"tVRMenuItem", "Checked", "True", "True"},
      {"tVRMenuItem", "Enabled", "False", "False"},
      {"tVRMenuItem", "Tag", "4", "4"},
      {"TCustomDialog", "Caption", "My dialog", "My dialog"},
      {"TCustomDialog", "ClientWidth", "300", "300"},
      {"TCustomDialog", "ClientHeight", "200", "200"},
      {"TCustomDialog", "Width", "320", "320"},
      {"TCustomDialog", "Left", "40", "40"},
      {"TCustomDialog", "Position", "poScreenCenter", "poScreenCenter"},
      {"TCustomDialog", "BorderStyle", "bsDialog", "bsDialog"},
      {"TCustomDialog", "BorderIcons", "[biSystemMenu,biMinimize]", "[biSystemMenu,biMinimize]"},
      {"TCustomDialog", "FormStyle", "fsStayOnTop", "fsStayOnTop"},
      {"TCustomDialog", "OnTaskBar", "True", "True"},
      {"TCustomDialog", "AutoScroll", "True", "True"},
      {"TCustomDialog", "Hint", "5", "5"},
      {"TCustomDialog", "Color", "clWhite", "16777215"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls + "." + c.property + " = " + c.value);
    const bool form = c.cls == "TCustomDialog";
    const bool menu = c.cls == "tVRMenuItem";
    FormObject tree = Obj("Dlg", "TCustomDialog");
    // A menu item outside a menu would be refused, so it gets a main menu as its parent and sits
    // one level deeper than the other objects.
    if (menu) tree.children.push_back(Obj("Menu1", "tVRMainMenu", {}, {Obj("X", c.cls)}));
    else if (!form) tree.children.push_back(Obj("X", c.cls));
    const std::string object = form ? "" : "X";
    // Once Name has been written, the object answers to its new name, so the reading back has to
    // ask for "Renamed" instead of "X".
    const std::string after = c.property == "Name" ? c.value : object;

    QtDialog& d = Make(tree);
    EXPECT_TRUE(d.SetProperty(object, c.property, c.value));
    EXPECT_EQ(d.GetProperty(after, c.property), c.expect);
    // Any case of the name.
    QString lower = QString::fromStdString(c.property).toLower();
    // Property names are matched without regard to case, so "font.name" has to find the same value
    // as "Font.Name".
    EXPECT_EQ(d.GetProperty(after, lower.toStdString()), c.expect);

    FormObject fromForm = tree;
    // A reference into the copy, so the property pushed next lands in fromForm itself. The depth
    // follows from the tree built above: the form, the item within the menu, or the form's first
    // child.
    FormObject& target = form ? fromForm : menu ? fromForm.children[0].children[0] : fromForm.children[0];
    // V decides the kind of value, so bracketed texts arrive as sets and texts with line breaks as
    // lists, instead of the plain string that SetProperty was given.
    target.properties.push_back({c.property, V(c.value)});
    QtDialog& f = Make(fromForm);
    EXPECT_EQ(f.GetProperty(after, c.property), c.expect) << "as a form value";
  }
}

TEST_F(QtDialogs, UnfittingTextsAndUnknownPropertiesChangeNothing) {
  struct Case {
    std::string cls, property, value, before;
  };
  // The last column is the value of a fresh object, expected unchanged after the refused write.
  // Nothing is taken in part: "1.5" does not become 1, and a set with an unknown member or no
  // closing bracket is refused as a whole. ItemIndex 5 fails because the list is empty.
  const Case cases[] = {
      {"TEdit", "Left", "abc", "0"},
      {"TEdit", "Left", "1.5", "0"},
      {"TEdit", "Color", "clNotAColour", std::to_string(static_cast<int32_t>(0xFF000005))},
      {"TEdit", "Font.Style", "[fsHeavy]", "[]"},
      {"TEdit", "Font.Style", "[fsBold", "[]"},
      {"TEdit", "Align", "alMiddle", "alNone"},
      {"TEdit", "ReadOnly", "yes", "False"},
      {"TCheckBox", "Checked", "1", "False"},
      {"tVRListBox", "ItemIndex", "5", "-1"},
      {"tVRRadioGroup", "Columns", "0", "1"},
      {"TCustomDialog", "BorderIcons", "[biWhatever]", "[biSystemMenu,biMinimize,biMaximize]"},
      {"TCustomDialog", "Position", "poNowhere", "poDefaultPosOnly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls + "." + c.property + " = " + c.value);
    const bool form = c.cls == "TCustomDialog";
    FormObject tree = Obj("Dlg", "TCustomDialog");
    if (!form) tree.children.push_back(Obj("X", c.cls));
    QtDialog& d = Make(tree);
    const std::string object = form ? "" : "X";
    EXPECT_FALSE(d.SetProperty(object, c.property, c.value));
    EXPECT_EQ(d.GetProperty(object, c.property), c.before);
  }
  // Properties a class does not have, and read-only ones.
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog", {}, {Obj("L", "TLabel"), Obj("B", "tVRListBox")}));
  EXPECT_FALSE(d.SetProperty("L", "Text", "x"));
  // A property the class lacks reads as no value at all, which differs from an existing property
  // whose text is empty.
  EXPECT_EQ(d.GetProperty("L", "Text"), std::nullopt);
  EXPECT_EQ(d.GetProperty("L", "Bogus"), std::nullopt);
  // SelectedItems can be read, as the list test does, but not written.
  EXPECT_FALSE(d.SetProperty("B", "SelectedItems", "a"));
  EXPECT_EQ(d.GetProperty("Nobody", "Caption"), std::nullopt);
  EXPECT_FALSE(d.SetProperty("Nobody", "Caption", "x"));
  // A form with unknown and unfitting properties loads with the rest.
  QtDialog& f = Make(Obj("Dlg", "TCustomDialog", {{"PixelsPerInch", "96"}, {"Caption", "kept"}},
                         {Obj("E", "TEdit", {{"OnChange", "Edit1Change"}, {"Left", "x"}, {"Text", "also kept"}})}));
  // Loading is lenient about properties where it is strict about classes: PixelsPerInch, OnChange
  // and the unfitting Left are passed over, and the properties after them still take effect.
  EXPECT_EQ(f.GetProperty("", "Caption"), "kept");
  EXPECT_EQ(f.GetProperty("E", "Text"), "also kept");
}

TEST_F(QtDialogs, ListsKeepTheirSelectionAndOrder) {
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog", {},
                         {Obj("L", "tVRListBox", {{"ItemIndex", "1"}, {"Items.Strings", "c\r\na\r\nb"}}),
                          Obj("C", "tVRComboBox", {{"Style", "csDropDownList"}, {"ItemIndex", "2"}, {"Items.Strings", "x\r\ny\r\nz"}}),
                          Obj("R", "tVRRadioGroup", {{"ItemIndex", "0"}, {"Items.Strings", "first\r\nsecond"}}),
                          Obj("S", "tVRListBox", {{"Sorted", "True"}, {"Items.Strings", "c\r\na\r\nb"}})}));
  // ItemIndex comes before the items in a form and still selects.
  EXPECT_EQ(d.GetProperty("L", "ItemIndex"), "1");
  // Indexes count from 0 in the order of the form: in "c, a, b" item 1 is "a". Only the list with
  // Sorted set reorders its items.
  EXPECT_EQ(d.GetProperty("L", "SelectedItems"), "a");
  EXPECT_EQ(d.GetProperty("C", "Text"), "z");
  EXPECT_EQ(d.GetProperty("R", "SelectedItem"), "first");
  EXPECT_EQ(d.GetProperty("S", "Items"), "a\r\nb\r\nc");

  EXPECT_TRUE(d.SetProperty("L", "MultiSelect", "True"));
  auto* list = Widget<QListWidget>(d, "L");
  list->item(0)->setSelected(true);
  list->item(2)->setSelected(true);
  // Row 1 is still selected from the form's ItemIndex, so it must be cleared by hand. Rows 0 and 2
  // remain, and their texts are expected in row order, "c" before "b", not in alphabetical order.
  list->item(1)->setSelected(false);
  EXPECT_EQ(d.GetProperty("L", "SelectedItems"), "c\r\nb");
  // An index of -1 clears the choice, after which the selected text is empty instead of missing.
  EXPECT_TRUE(d.SetProperty("R", "ItemIndex", "-1"));
  EXPECT_EQ(d.GetProperty("R", "SelectedItem"), "");
  EXPECT_EQ(d.GetProperty("R", "ItemIndex"), "-1");
  EXPECT_TRUE(d.SetProperty("C", "Text", "x"));  // a drop-down list picks the item
  EXPECT_EQ(d.GetProperty("C", "ItemIndex"), "0");
}

// The gallery of every class: nesting, names, alignment, handles and accessible names.
FormObject EveryClass() {
  // Two details are there to be tested: the first page holds two edits named Edit1, so that one
  // has to be renamed on loading, and the page control names Sheet2 as its active page before that
  // sheet exists. The status bar, the splitter and the menu are given no place and rely on the
  // layout.
  return Obj("Gallery", "TCustomDialog", {{"ActivePage", "x"}, {"Caption", "Every class"}},
             {Obj("MainMenu1", "tVRMainMenu", {},
                  {Obj("File1", "tVRMenuItem", {{"Caption", "&File"}},
                       {Obj("Open1", "tVRMenuItem", {{"Caption", "&Open"}, {"Tag", "4"}}),
                        Obj("N1", "tVRMenuItem", {{"Caption", "-"}}),
                        Obj("Exit1", "tVRMenuItem", {{"Caption", "E&xit"}})})}),
              Obj("StatusBar1", "TStatusBar", {{"SimpleText", "Ready"}, {"SimplePanel", "True"}}),
              Obj("Pages", "TPageControl", {{"Left", "8"}, {"Top", "8"}, {"Width", "300"}, {"Height", "200"}, {"ActivePage", "Sheet2"}},
                  {Obj("Sheet1", "TTabSheet", {{"Caption", "First"}},
                       {Obj("Label1", "TLabel", {{"Left", "8"}, {"Top", "8"}, {"Caption", "Name:"}}),
                        Obj("Edit1", "TEdit", {{"Left", "8"}, {"Top", "24"}}),
                        Obj("Edit1", "TEdit", {{"Left", "8"}, {"Top", "50"}})}),
                   Obj("Sheet2", "TTabSheet", {{"Caption", "Second"}},
                       {Obj("Memo1", "tVRMemo", {{"Left", "8"}, {"Top", "8"}}),
                        Obj("ListBox1", "tVRListBox", {{"Left", "200"}, {"Top", "8"}, {"Width", "60"}})})}),
              Obj("Panel1", "TPanel", {{"Left", "320"}, {"Top", "8"}, {"Width", "200"}, {"Height", "100"}},
                  {Obj("Button1", "tVRButton", {{"Left", "8"}, {"Top", "8"}, {"Caption", "OK"}, {"ModalResult", "1"}}),
                   Obj("CheckBox1", "TCheckBox", {{"Left", "8"}, {"Top", "40"}, {"Caption", "Check"}}),
                   Obj("ComboBox1", "tVRComboBox", {{"Left", "8"}, {"Top", "64"}, {"Width", "180"}})}),
              Obj("Image1", "tVRImage", {{"Left", "320"}, {"Top", "112"}, {"Width", "40"}, {"Height", "40"}}),
              Obj("RadioGroup1", "tVRRadioGroup", {{"Left", "370"}, {"Top", "112"}, {"Items.Strings", "a\r\nb"}}),
              Obj("ProgressBar1", "TProgressBar", {{"Left", "8"}, {"Top", "215"}, {"Position", "40"}}),
              Obj("Splitter1", "TSplitter")});
}

TEST_F(QtDialogs, FormTreesBuildEveryClass) {
  QtDialog& d = Make(EveryClass());
  // Parents come before their children and siblings keep the form's order; the dialog itself is
  // not listed. The second Edit1 appears as Edit2, because names must be unique within a dialog.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"MainMenu1", "tVRMainMenu"}, {"File1", "tVRMenuItem"},     {"Open1", "tVRMenuItem"},
      {"N1", "tVRMenuItem"},        {"Exit1", "tVRMenuItem"},     {"StatusBar1", "TStatusBar"},
      {"Pages", "TPageControl"},    {"Sheet1", "TTabSheet"},      {"Label1", "TLabel"},
      {"Edit1", "TEdit"},           {"Edit2", "TEdit"},           {"Sheet2", "TTabSheet"},
      {"Memo1", "tVRMemo"},         {"ListBox1", "tVRListBox"},   {"Panel1", "TPanel"},
      {"Button1", "tVRButton"},     {"CheckBox1", "TCheckBox"},   {"ComboBox1", "tVRComboBox"},
      {"Image1", "tVRImage"},       {"RadioGroup1", "tVRRadioGroup"}, {"ProgressBar1", "TProgressBar"},
      {"Splitter1", "TSplitter"},
  };
  EXPECT_EQ(d.Objects(), expected);
  // Deferred references resolve once the pages exist.
  EXPECT_EQ(d.GetProperty("Pages", "ActivePage"), "Sheet2");
  // Pages count from 0, so the second sheet has index 1.
  EXPECT_EQ(d.GetProperty("Sheet2", "PageIndex"), "1");
  EXPECT_EQ(d.GetProperty("Sheet1", "Caption"), "First");
  // The main menu sits above the client area, which keeps its size.
  EXPECT_EQ(d.GetProperty("", "Menu"), "MainMenu1");
  EXPECT_EQ(d.GetProperty("", "ClientHeight"), "255");
  ASSERT_NE(d.Form()->MenuBar(), nullptr);
  // File1 alone lies directly in the menu bar; Open1, N1 and Exit1 belong to its submenu.
  EXPECT_EQ(d.Form()->MenuBar()->actions().size(), 1);
  // Status bar at the bottom, splitter at the left, both across the client area.
  EXPECT_EQ(d.GetProperty("StatusBar1", "Top"), std::to_string(255 - 19));
  EXPECT_EQ(d.GetProperty("StatusBar1", "Width"), "535");
  EXPECT_EQ(d.GetProperty("Splitter1", "Left"), "0");
  EXPECT_EQ(d.GetProperty("Splitter1", "Height"), std::to_string(255 - 19));
  // Handles: windowed controls have one, labels, pictures and menus none.
  EXPECT_EQ(d.Handle("Label1"), 0u);
  EXPECT_EQ(d.Handle("Image1"), 0u);
  EXPECT_EQ(d.Handle("Open1"), 0u);
  EXPECT_NE(d.Handle("Edit2"), 0u);
  // The handles have to differ, since a handle shared by two controls could not tell them apart.
  EXPECT_NE(d.Handle("Edit2"), d.Handle("Edit1"));
  EXPECT_NE(d.Handle("Button1"), d.Handle(""));
  // Accessible names follow the object names, renamed ones too.
  EXPECT_EQ(Widget<QWidget>(d, "Edit2")->accessibleName(), "Edit2");
  EXPECT_EQ(Widget<QWidget>(d, "ComboBox1")->accessibleName(), "ComboBox1");
  EXPECT_EQ(d.Form()->accessibleName(), "Gallery");
  EXPECT_TRUE(d.SetProperty("Edit2", "Name", "Surname"));
  EXPECT_EQ(Widget<QWidget>(d, "Surname")->accessibleName(), "Surname");
  EXPECT_FALSE(d.SetProperty("Surname", "Name", "edit1"));  // taken, in any case
}

struct Recorded {
  std::vector<std::string> events;
  // The handler keeps a pointer to this object, so the object must stay in place and outlive the
  // last event. Each event becomes one line of the name followed by its arguments, such as
  // "Edit1.OnKeyDown Key=65 Shift=1".
  DialogEventHandler Record(const std::string& name) {
    return [this, name](const DialogEventArgs& args) {
      std::string line = name;
      for (auto& [k, v] : args) line += " " + k + "=" + std::to_string(v);
      events.push_back(line);
    };
  }
};

TEST_F(QtDialogs, EventsCarryTheirArguments) {
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog", {},
                         {Obj("Edit1", "TEdit", {{"Left", "8"}, {"Top", "8"}}),
                          Obj("Edit2", "TEdit", {{"Left", "8"}, {"Top", "40"}}),
                          Obj("Panel1", "TPanel", {{"Left", "200"}, {"Top", "8"}}),
                          Obj("Button1", "tVRButton", {{"Left", "8"}, {"Top", "80"}}),
                          Obj("Combo", "tVRComboBox", {{"Left", "8"}, {"Top", "120"}, {"Style", "csDropDownList"}, {"Items.Strings", "a\r\nb"}}),
                          Obj("Label1", "TLabel")}));
  Recorded r;
  std::string reason;
  // The object is Edit1 but is bound as "edit1", and the button's event further down as "onclick":
  // both names are matched without regard to case. The recorded line uses the spelling given to
  // Record.
  for (const char* e : {"OnKeyDown", "OnKeyPress", "OnKeyUp", "OnChange", "OnEnter", "OnExit"})
    ASSERT_TRUE(d.BindEvent("edit1", e, r.Record(std::string("Edit1.") + e), &reason)) << reason;
  for (const char* e : {"OnMouseDown", "OnMouseUp", "OnClick", "OnDblClick", "OnMouseMove"})
    ASSERT_TRUE(d.BindEvent("Panel1", e, r.Record(std::string("Panel1.") + e), &reason)) << reason;
  ASSERT_TRUE(d.BindEvent("Button1", "onclick", r.Record("Button1.OnClick"), &reason));
  ASSERT_TRUE(d.BindEvent("Combo", "OnSelect", r.Record("Combo.OnSelect"), &reason));
  ASSERT_TRUE(d.BindEvent("", "OnShow", r.Record("Dlg.OnShow"), &reason));
  ASSERT_TRUE(d.BindEvent("", "OnClose", r.Record("Dlg.OnClose"), &reason));
  // Binding is refused when the class has no such event, whether the event exists for other
  // classes or for none. The reason gives the class and not the object's name.
  EXPECT_FALSE(d.BindEvent("Label1", "OnKeyDown", r.Record("x"), &reason));
  EXPECT_EQ(reason, "TLabel has no event OnKeyDown");
  EXPECT_FALSE(d.BindEvent("Edit1", "OnWobble", r.Record("x"), &reason));
  EXPECT_EQ(reason, "TEdit has no event OnWobble");

  d.ShowModeless();
  EXPECT_EQ(r.events, std::vector<std::string>{"Dlg.OnShow"});
  // Key and focus events depend on an active window, and the offscreen platform has no person to
  // activate one.
  QApplication::setActiveWindow(d.Form());
  auto* edit1 = Widget<QLineEdit>(d, "Edit1");
  auto* edit2 = Widget<QLineEdit>(d, "Edit2");
  // The focus is parked on the other edit and the record then cleared, so that moving to Edit1
  // yields OnEnter as the first line.
  edit2->setFocus();
  r.events.clear();
  edit1->setFocus();
  // QTest also presses and releases the modifier keys themselves, which is why they show up in the
  // expected events around the A and the F5.
  QTest::keyClick(edit1, 'A', Qt::ShiftModifier);
  QTest::keyClick(edit1, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
  edit2->setFocus();
  QWidget* panel = Widget<QWidget>(d, "Panel1");
  QTest::mousePress(panel, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
  QTest::mouseRelease(panel, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  QTest::mouseDClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  // A move without a button, as the pointer passing over (mouse tracking is on once bound).
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 11), panel->mapToGlobal(QPointF(10, 11)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
  EXPECT_TRUE(panel->hasMouseTracking());
  QTest::mouseClick(Widget<QPushButton>(d, "Button1"), Qt::LeftButton);
  QTest::keyClick(Widget<QComboBox>(d, "Combo"), Qt::Key_Down);
  d.Close();

  // Shift is a sum of bits: 1 for Shift, 2 for Alt, 4 for Ctrl, 8 for the left button and 16 for
  // the right. Ctrl with Alt gives 6, and the right button with Shift gives 17; a button still
  // counts in its own release. F5 types no character and so has no OnKeyPress, and the right
  // button gives no OnClick.
  const std::vector<std::string> expected = {
      "Edit1.OnEnter",
      "Edit1.OnKeyDown Key=16 Shift=1",  // the Shift key itself
      "Edit1.OnKeyDown Key=65 Shift=1",
      "Edit1.OnKeyPress Key=65",
      "Edit1.OnChange",
      "Edit1.OnKeyUp Key=65 Shift=1",
      "Edit1.OnKeyUp Key=16 Shift=0",
      "Edit1.OnKeyDown Key=17 Shift=4",
      "Edit1.OnKeyDown Key=18 Shift=6",
      "Edit1.OnKeyDown Key=116 Shift=6",
      "Edit1.OnKeyUp Key=116 Shift=6",
      "Edit1.OnKeyUp Key=18 Shift=4",
      "Edit1.OnKeyUp Key=17 Shift=0",
      "Edit1.OnExit",
      "Panel1.OnMouseDown Button=1 Shift=17 X=5 Y=6",
      "Panel1.OnMouseUp Button=1 Shift=17 X=5 Y=6",
      "Panel1.OnMouseDown Button=0 Shift=8 X=7 Y=8",
      "Panel1.OnMouseUp Button=0 Shift=8 X=7 Y=8",
      "Panel1.OnClick",
  };
  // Fatal because the indexing and the iterator arithmetic that follow need at least this many
  // events.
  ASSERT_GE(r.events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.events[i], expected[i]) << i;
  // From the double click on, the events are only searched for, without fixing their order or
  // number. The closing event is the exception: it must come last.
  std::vector<std::string> rest(r.events.begin() + static_cast<long>(expected.size()), r.events.end());
  auto has = [&rest](const std::string& e) { return std::find(rest.begin(), rest.end(), e) != rest.end(); };
  EXPECT_TRUE(has("Panel1.OnDblClick"));
  EXPECT_TRUE(has("Panel1.OnMouseMove Shift=0 X=10 Y=11"));
  EXPECT_TRUE(has("Button1.OnClick"));
  EXPECT_TRUE(has("Combo.OnSelect"));
  EXPECT_EQ(rest.back(), "Dlg.OnClose Action=1");
  EXPECT_EQ(d.Action(), "2");
}

TEST_F(QtDialogs, ChangeNoticesNameTheObject) {
  std::vector<std::string> changed;
  // Set before Make, as the dialog receives the callbacks when it is created; this also lets the
  // test see that loading the edit's text sends no notice.
  callbacks.objectChanged = [&changed](const std::string& name) { changed.push_back(name); };
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog", {},
                         {Obj("E", "TEdit", {{"Text", "while loading: no notice"}}),
                          Obj("M", "tVRMemo", {{"Top", "30"}}),
                          Obj("C", "TCheckBox", {{"Top", "130"}}),
                          Obj("L", "tVRListBox", {{"Top", "150"}, {"Items.Strings", "a\r\nb"}}),
                          Obj("R", "tVRRadioGroup", {{"Left", "200"}, {"Items.Strings", "x\r\ny"}}),
                          Obj("K", "tVRComboBox", {{"Left", "200"}, {"Top", "120"}, {"Items.Strings", "p\r\nq"}})}));
  EXPECT_TRUE(changed.empty());
  d.ShowModeless();
  // One key makes one change, so exactly one notice is expected; two typed letters would be two
  // changes.
  QTest::keyClicks(Widget<QLineEdit>(d, "E"), "x");
  QTest::keyClicks(Widget<QWidget>(d, "M"), "y");
  // A check box reacts only on its box and caption, which may cover less than the widget, so the
  // click goes near the left edge.
  QTest::mouseClick(Widget<QCheckBox>(d, "C"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  auto* list = Widget<QListWidget>(d, "L");
  // An item view takes its mouse input through the viewport, and visualItemRect gives viewport
  // coordinates, so the click goes there and not to the list itself.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
  QRadioButton* second = Widget<RadioGroupBox>(d, "R")->Buttons()[1];
  QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(5, second->height() / 2));
  QTest::keyClick(Widget<QComboBox>(d, "K"), Qt::Key_Down);
  // The engine's own writes of click-type values are no clicks.
  d.SetProperty("L", "ItemIndex", "0");
  d.SetProperty("C", "Checked", "False");
  const std::vector<std::string> expected = {"E", "M", "C", "L", "R", "K"};
  EXPECT_EQ(changed, expected);
  // The write did take effect, moving the choice from the clicked row 1 to row 0, although it
  // added no notice.
  EXPECT_EQ(d.GetProperty("L", "ItemIndex"), "0");
  EXPECT_EQ(d.GetProperty("R", "SelectedItem"), "y");
}

TEST_F(QtDialogs, ButtonsEndModalShowingsAndSetTheActionOtherwise) {
  const FormObject form = Obj("Dlg", "TCustomDialog", {},
                              {Obj("Name", "TEdit"),
                               Obj("Yes", "tVRButton", {{"Top", "40"}, {"ModalResult", "6"}}),
                               Obj("OK", "tVRButton", {{"Top", "80"}, {"ModalResult", "1"}, {"Default", "True"}}),
                               Obj("Plain", "tVRButton", {{"Top", "120"}}),
                               Obj("Pic", "tVRImage", {{"Left", "200"}, {"Tag", "9"}}),
                               Obj("Menu", "tVRMainMenu", {},
                                   {Obj("Top1", "tVRMenuItem", {{"Caption", "Do"}, {"Tag", "4"}})})});
  QtDialog& d = Make(form);
  struct Case {
    std::function<void()> act;
    int result;
  };
  // The first two results come from the ModalResult of a button: 6 from Yes, and 1 from OK, which
  // Enter in the edit presses as the default. Esc and the close box both give 2.
  const Case cases[] = {
      {[&] { Widget<QPushButton>(d, "Yes")->click(); }, 6},
      {[&] { QTest::keyClick(Widget<QLineEdit>(d, "Name"), Qt::Key_Return); }, 1},  // the default button
      {[&] { QTest::keyClick(Widget<QLineEdit>(d, "Name"), Qt::Key_Escape); }, 2},
      {[&] { d.Form()->close(); }, 2},
  };
  for (const Case& c : cases) {
    bool pressedWhileModal = false;
    // Queued before ShowModal, which does not return until the dialog is closed, so the locals
    // captured by reference are still there when the timer fires. The flag proves that the action
    // ran during the showing.
    QTimer::singleShot(20, [&] {
      pressedWhileModal = d.Visible() && d.Form()->isModal();
      Widget<QPushButton>(d, "Plain")->click();  // no result: stays open
      c.act();
    });
    EXPECT_EQ(d.ShowModal(), c.result);
    EXPECT_TRUE(pressedWhileModal);
    EXPECT_FALSE(d.Visible());
    // A modal showing reports the button only through its return value: the action is "2" even
    // after Yes returned 6.
    EXPECT_EQ(d.Action(), "2");
  }

  // Modeless: a button's result, a picture's and a menu item's tag become the action.
  d.ShowModeless();
  EXPECT_FALSE(d.Form()->isModal());
  // The modal showings left the action at "2", so it is reset to a value that none of the
  // following steps produces.
  d.SetAction("0");
  Widget<QPushButton>(d, "Yes")->click();
  EXPECT_EQ(d.Action(), "6");
  EXPECT_TRUE(d.Visible());
  QTest::mouseClick(Widget<QWidget>(d, "Pic"), Qt::LeftButton);
  EXPECT_EQ(d.Action(), "9");
  EXPECT_EQ(Widget<QWidget>(d, "Pic")->cursor().shape(), Qt::PointingHandCursor);
  // A menu item is reached through its QAction and not through a widget, so it is triggered
  // directly.
  d.Find("Top1")->action->trigger();
  EXPECT_EQ(d.Action(), "4");
  d.Close();
  // Closing replaces the last action, here "4", with "2". Code that needs the pressed button must
  // read the action before the dialog closes.
  EXPECT_EQ(d.Action(), "2");
  EXPECT_FALSE(d.Visible());
}

TEST_F(QtDialogs, TheKeyboardGoesToTheFirstControlOfTheTabOrder) {
  struct Case {
    std::string activeControl;
    std::string focused;
  };
  // The form lists OK, First and Second with tab orders 2, 1 and 0. Without an ActiveControl the
  // lowest order wins, so neither the first object created nor the default button gets the focus.
  // A named ActiveControl overrides the order.
  const Case cases[] = {{"", "Second"}, {"First", "First"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activeControl);
    std::vector<std::pair<std::string, std::string>> props;
    // Added only when there is a name, so the first case covers a form without the property
    // instead of one with an empty value.
    if (!c.activeControl.empty()) props.push_back({"ActiveControl", c.activeControl});
    QtDialog& d = Make(Obj("Dlg", "TCustomDialog", props,
                           {Obj("OK", "tVRButton", {{"Default", "True"}, {"TabOrder", "2"}}),
                            Obj("First", "TEdit", {{"Top", "40"}, {"TabOrder", "1"}}),
                            Obj("Second", "tVRMemo", {{"Top", "80"}, {"TabOrder", "0"}})}));
    d.ShowModeless();
    // A window remembers its focus widget even while inactive, so this needs no active window. The
    // check is fatal because the pointer is used next.
    ASSERT_NE(d.Form()->focusWidget(), nullptr);
    EXPECT_EQ(d.Form()->focusWidget()->objectName().toStdString(), c.focused);
    d.Close();
  }
}

TEST_F(QtDialogs, AStoppedEngineEndsAModalShowing) {
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog"));
  int turns = 0;
  // Turns 1 and 2 return true and the third returns false, which stops the showing. The waiter has
  // to serve the events itself while it waits.
  ui.SetWaiter([&turns](int) {
    ServeEvents();
    return ++turns < 3;
  });
  // Being stopped gives the same result as Esc or the close box.
  EXPECT_EQ(d.ShowModal(), 2);
  EXPECT_EQ(turns, 3);
  EXPECT_FALSE(d.Visible());
  // The waiter refers to the local counter, which ends with this test body while ui lives on into
  // TearDown.
  ui.SetWaiter(nullptr);
}

TEST_F(QtDialogs, ABrowseButtonFillsItsEditAndKeepsTheDialogOpen) {
  QTemporaryDir folder;
  const QString chosen = folder.path() + "/chosen.txt";
  // Creates an empty file so that the path typed into the chooser exists.
  QFile(chosen).open(QIODevice::WriteOnly);
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog", {},
                         {Obj("Path", "TEdit"),
                          Obj("Browse", "tVRButton", {{"Top", "40"}, {"ModalResult", "1"}, {"BrowseEdit", "Path"},
                                                      {"Filter", "Text files|*.txt|All|*.*"}, {"InitialDir", folder.path().toStdString()}}),
                          Obj("OK", "tVRButton", {{"Top", "80"}, {"ModalResult", "1"}})}));
  bool stillOpen = false;
  // Each step is queued from within the one before it. The second timer is armed only after
  // click() returns, so the button must open its chooser without waiting for it; a blocking
  // chooser would never get the answer from the inner step.
  QTimer::singleShot(20, [&] {
    Widget<QPushButton>(d, "Browse")->click();
    QTimer::singleShot(20, [&] {
      auto* chooser = d.Form()->findChild<QFileDialog*>("dlgBrowse");
      ASSERT_NE(chooser, nullptr);
      // The filter text alternates names and patterns, and each pair becomes one Qt filter. "*.*"
      // turns into "*", since as a plain pattern it would miss names without a dot.
      EXPECT_EQ(chooser->nameFilters(), QStringList({"Text files (*.txt)", "All (*)"}));
      // The name typed into the chooser, as a person would (its list of files fills in later).
      auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(chosen);
      static_cast<QDialog*>(chooser)->accept();  // the chooser's own accept is protected
      QTimer::singleShot(20, [&] {
        // Browse has the ModalResult 1 as well, so the final result alone could not tell which
        // button ended the showing; this flag shows that browsing did not.
        stillOpen = d.Visible();
        Widget<QPushButton>(d, "OK")->click();
      });
    });
  });
  EXPECT_EQ(d.ShowModal(), 1);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(d.GetProperty("Path", "Text"), chosen.toStdString());
  // The chosen path is stored twice, in the linked edit and in the button's own Filename.
  EXPECT_EQ(d.GetProperty("Browse", "Filename"), chosen.toStdString());
}

// Two digits for each byte, in upper case: the byte 10 becomes "0A".
std::string Hex(const QByteArray& bytes) { return bytes.toHex().toUpper().toStdString(); }

// Encodes a plain red picture in memory. The buffer writes into the local array, which therefore
// has to be declared before it and outlive it.
QByteArray ImageBytes(const char* format, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Lowest byte first: 300 is 0x12C and becomes 2C 01 00 00.
QByteArray LittleEndian32(qsizetype n) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return b;
}

TEST_F(QtDialogs, PicturesComeFromTheirStoredForms) {
  const QByteArray bmp = ImageBytes("BMP", QSize(7, 5));
  const QByteArray png = ImageBytes("PNG", QSize(9, 4));
  struct Case {
    std::string property, hex;
    QSize size;  // empty: refused
  };
  std::string wrapped = Hex(bmp);
  // Ten digits are five whole bytes, so the break falls between two bytes, as in a dump wrapped
  // over several lines.
  wrapped.insert(10, "\r\n");
  // The picture may stand alone, follow its 32-bit length, or follow a class name led by a length
  // byte: 7 for "TBitmap", 12 for "TPortableImg". In these cases the named bitmap also carries its
  // 32-bit length while the PNG does not. The last case claims 2^30 bytes but supplies at most 20,
  // so it must be refused instead of believed.
  const Case cases[] = {
      {"Picture.Data", Hex(bmp), {7, 5}},
      {"Picture.Data", Hex(png), {9, 4}},
      {"Picture.Data", Hex(QByteArray("\x07TBitmap") + LittleEndian32(bmp.size()) + bmp), {7, 5}},
      {"Picture.Data", Hex(QByteArray("\x0cTPortableImg") + png), {9, 4}},
      {"Picture.Data", Hex(LittleEndian32(bmp.size()) + bmp), {7, 5}},
      {"BitmapData", wrapped, {7, 5}},
      {"BitmapData", Hex(bmp) + "ZZ" + "4142", {7, 5}},  // the dump ends at the first non-digit
      {"Picture.Data", Hex(QByteArray("not a picture at all")), {}},
      {"Picture.Data", Hex(QByteArray("\x07TBitmap") + LittleEndian32(1 << 30) + bmp.left(20)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property + " " + c.hex.substr(0, 40));
    QtDialog& d = Make(Obj("Dlg", "TCustomDialog", {}, {Obj("Img", "tVRImage", {{"AutoSize", "True"}})}));
    // The write succeeds exactly when a picture could be read; a refused one leaves the image
    // null.
    EXPECT_EQ(d.SetProperty("Img", c.property, c.hex), !c.size.isEmpty());
    const QImage& image = Widget<PictureBox>(d, "Img")->Image();
    EXPECT_EQ(image.isNull(), c.size.isEmpty());
    if (!image.isNull()) {
      EXPECT_EQ(image.size(), c.size);
    }
    if (!c.size.isEmpty()) {
      EXPECT_EQ(Widget<QWidget>(d, "Img")->size(), c.size);  // AutoSize
    }
  }
  // A button's glyph in its stored form: the length before the bitmap.
  QtDialog& d = Make(Obj("Dlg", "TCustomDialog", {},
                         {Obj("B", "tVRButton", {{"Glyph.Data", Hex(LittleEndian32(bmp.size()) + bmp)}})}));
  // The glyph was given in the form itself, so this also covers the reading of a stored picture
  // during loading.
  EXPECT_FALSE(Widget<QPushButton>(d, "B")->icon().isNull());
}

}  // namespace
}  // namespace tw::platform::qt
