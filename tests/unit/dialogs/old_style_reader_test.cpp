// The old-style dialog reader: each kind of line into the form tree, names, centring, pictures
// embedded in the script and the end of the block.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "commands/dialogs/old_style_reader.h"

namespace tw::dialogs {
namespace {

using platform::FormObject;
using platform::FormValue;

std::vector<std::string> Script(std::vector<std::string> body, const std::string& end = "EndDialog>Dlg") {
  std::vector<std::string> lines{"Dialog>Dlg"};
  lines.insert(lines.end(), body.begin(), body.end());
  if (!end.empty()) lines.push_back(end);
  return lines;
}

// The input holds a pointer to the script, so the script must live until the reader returns; a
// temporary passed as the argument does. Only the screen width can be chosen here, and the screen
// height stays at the input's default.
OldStyleDialog Read(const std::vector<std::string>& script, int screenWidth = 1024) {
  OldStyleInput in;
  in.script = &script;
  in.firstLine = 1;
  in.name = "Dlg";
  // %x% resolves to "X"; "v_n" to "7"; everything else stays as written.
  in.resolve = [](const std::string& s) {
    // Only a whole text is replaced, so a reader that resolves a line before splitting it gets
    // nothing back. The "v_n" rows also show which numbers are resolved: Left becomes 7 for the
    // radio group but 0 for the combo box.
    if (s == "%x%") return std::string("X");
    if (s == "v_n") return std::string("7");
    return s;
  };
  // One path counts as an existing file. Any other picture name, such as "logo", has to be found
  // as a label in the script.
  in.fileExists = [](const std::string& f) { return f == "/pictures/real.bmp"; };
  in.screenWidth = screenWidth;
  return ReadOldStyleDialog(in);
}

// Searches depth first below the given object, matching case exactly; the object itself is not
// compared. The pointer leads into the tree passed in, so it is good only while that dialog is
// kept unchanged.
const FormObject* FindObject(const FormObject& o, const std::string& name) {
  for (const FormObject& c : o.children) {
    if (c.name == name) return &c;
    if (const FormObject* f = FindObject(c, name)) return f;
  }
  return nullptr;
}

// A property's text; list items joined by "|", set members by ",". "<none>" when not set.
std::string Prop(const FormObject& o, const std::string& name) {
  // The first property of that name wins, so a script that sets a value twice passes only if the
  // reader replaces the old value instead of adding a second property.
  for (const auto& p : o.properties) {
    if (p.name != name) continue;
    if (p.value.kind == FormValue::Kind::List || p.value.kind == FormValue::Kind::Set) {
      std::string out;
      for (size_t i = 0; i < p.value.items.size(); ++i)
        out += (i ? (p.value.kind == FormValue::Kind::List ? "|" : ",") : "") + p.value.items[i].text;
      return out;
    }
    return p.value.text;
  }
  return "<none>";
}

struct ObjectCase {
  const char* line;
  const char* object;  // "" for the dialog
  const char* className;
  std::vector<std::pair<const char*, const char*>> props;
  // Compared for named objects only; rows about the dialog itself carry Other as a filler.
  ObjectKind kind;
};

TEST(OldStyleReader, EachLineKind) {
  const ObjectCase cases[] = {
      {"EDIT=e1,10,20,100,%x%", "e1", "TEdit", {{"Left", "10"}, {"Top", "20"}, {"Width", "100"}, {"Text", "X"},
                                                  {"PasswordChar", "<none>"}}, ObjectKind::Edit},
      {"  edit=pw,1,2,3,,*secret", "pw", "TEdit", {{"Text", ""}, {"PasswordChar", "*"}}, ObjectKind::Edit},
      {"MEMO=m,1,2,3,4,%x%", "m", "tVRMemo", {{"Height", "4"}, {"Text", "X"}, {"ScrollBars", "ssVertical"},
                                             {"WordWrap", "True"}}, ObjectKind::Memo},
      {"LISTBOX=lb,10,10,100,80,a%CRLF%b%crlf%c,TRUE", "lb", "tVRListBox",
       {{"Items.Strings", "a|b|c"}, {"MultiSelect", "True"}}, ObjectKind::ListBox},
      {"LISTBOX=lb,10,10,100,80,a%CRLF%b%CRLF%c,false", "lb", "tVRListBox",
       {{"Items.Strings", "a|b|c"}, {"MultiSelect", "False"}}, ObjectKind::ListBox},
      {"LISTBOX=lb,10,10,100,80,a,b", "lb", "tVRListBox", {{"Items.Strings", "a,b"}}, ObjectKind::ListBox},
      {"COMBOBOX=cb,v_n,2,3,p%CRLF%q", "cb", "tVRComboBox",
       {{"Left", "0"}, {"Items.Strings", "p|q"}, {"ItemIndex", "0"}, {"Style", "csDropDownList"}},
       ObjectKind::ComboBox},
      {"COMBOBOX=cb,1,2,3,", "cb", "tVRComboBox", {{"Items.Strings", ""}, {"ItemIndex", "<none>"}},
       ObjectKind::ComboBox},
      {"CHECKBOX=chk,Tick,1,2,3,true", "chk", "TCheckBox", {{"Caption", "Tick"}, {"Hint", "true"}, {"Checked", "True"}},
       ObjectKind::CheckBox},
      {"CHECKBOX=chk,Tick,1,2,3,no", "chk", "TCheckBox", {{"Checked", "False"}}, ObjectKind::CheckBox},
      {"RADIOGROUP=rg,Pick,v_n,2,3,4,a%CRLF%b,1", "rg", "tVRRadioGroup",
       {{"Caption", "Pick"}, {"Left", "7"}, {"Items.Strings", "a|b"}, {"ItemIndex", "1"}}, ObjectKind::RadioGroup},
      {"PROGRESSBAR=pb,1,2,3,4,40", "pb", "TProgressBar", {{"Position", "40"}, {"Max", "100"}, {"Step", "1"}},
       ObjectKind::ProgressBar},
      {"BUTTON=OK,1,2,3,4,5", "vrButton1", "tVRButton",
       {{"Caption", "OK"}, {"ModalResult", "5"}, {"Hint", "<none>"}, {"LoadBitmap", "<none>"}},
       ObjectKind::BitmapButton},
      {"BUTTON=Go,1,2,3,4,1,,Press, then wait", "vrButton1", "tVRButton",
       {{"Hint", "Press, then wait"}, {"ShowHint", "True"}}, ObjectKind::BitmapButton},
      {"BUTTON=Pic,1,2,3,4,1,/pictures/real.bmp", "vrButton1", "tVRButton", {{"LoadBitmap", "/pictures/real.bmp"}},
       ObjectKind::BitmapButton},
      {"LABEL=%x%,5,6", "vrLabel1", "TLabel", {{"Caption", "X"}, {"AutoSize", "True"}, {"Transparent", "<none>"}},
       ObjectKind::Label},
      {"LABEL=Hi,5,6,true", "vrLabel1", "TLabel", {{"Transparent", "True"}}, ObjectKind::Label},
      {"IMAGE=/pictures/real.bmp,1,2,3,4,img,3", "img", "tVRImage", {{"LoadImage", "/pictures/real.bmp"}, {"Tag", "3"}},
       ObjectKind::Image},
      {"IMAGE=/pictures/real.bmp,1,2,3,4,img", "img", "tVRImage", {{"Tag", "<none>"}}, ObjectKind::Image},
      {"TABBOOK=tb,1,2,3,4,1", "tb", "TPageControl", {{"Align", "alClient"}}, ObjectKind::PageControl},
      {"WIDTH=300", "", "TCustomDialog", {{"Width", "300"}, {"Position", "poDesigned"}}, ObjectKind::Other},
      {"CAPTION=%x%", "", "TCustomDialog", {{"Caption", "X"}}, ObjectKind::Other},
      {"MIN=0", "", "TCustomDialog", {{"BorderIcons", "biSystemMenu,biMaximize"}}, ObjectKind::Other},
      {"CLOSE=0", "", "TCustomDialog", {{"BorderIcons", "biMinimize,biMaximize"}}, ObjectKind::Other},
      {"RESIZE=0", "", "TCustomDialog", {{"BorderStyle", "bsSingle"}}, ObjectKind::Other},
      {"RESIZE=1", "", "TCustomDialog", {{"BorderStyle", "<none>"}}, ObjectKind::Other},
      {"FONT=Arial,12", "", "TCustomDialog", {{"Font.Name", "Arial"}, {"Font.Size", "12"}}, ObjectKind::Other},
      {"no equals sign here", "", "TCustomDialog", {{"Caption", "<none>"}}, ObjectKind::Other},
      {"SPARKLE=1", "", "TCustomDialog", {{"Caption", "<none>"}}, ObjectKind::Other},
  };
  for (const ObjectCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Every line gets a dialog of its own, so automatic names start again at vrButton1 and
    // vrLabel1.
    OldStyleDialog d = Read(Script({c.line}));
    EXPECT_TRUE(d.endFound);
    const FormObject* o = *c.object ? FindObject(d.form, c.object) : &d.form;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->className, c.className);
    for (const auto& [name, value] : c.props) EXPECT_EQ(Prop(*o, name), value) << name;
    if (*c.object) {
      // The kinds are keyed by the name in capitals, while the tree keeps the name as written.
      std::string upper = c.object;
      // The cast to unsigned char is needed because toupper is undefined for negative char values.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      auto it = d.kinds.find(upper);
      // Must stop the test when the name is missing, since the next line dereferences the
      // iterator.
      ASSERT_NE(it, d.kinds.end());
      EXPECT_EQ(it->second, c.kind);
    }
  }
}

TEST(OldStyleReader, NamesCentringAndDefaults) {
  OldStyleDialog d = Read(Script({"LEFT=CENTER", "WIDTH=300", "LEFT=CENTER", "TOP=CENTER", "BUTTON=OK,1,2,3,4,1",
                                  "LABEL=a,1,1", "BUTTON=Cancel,1,2,3,4,2", "LABEL=b,1,1", "DEFAULT=%x%",
                                  "BUTTON=X,1,1,1,1,3", "DEFAULT=%x%"}),
                          1920);
  // Centred on the width set so far: first the fresh dialog's, then 300.
  EXPECT_EQ(Prop(d.form, "Left"), std::to_string(960 - 150));
  // The halves are cut to whole numbers separately: 384 - 127 gives 257, where halving the
  // difference, 513 / 2, would give 256.
  EXPECT_EQ(Prop(d.form, "Top"), std::to_string(768 / 2 - 255 / 2));
  ASSERT_NE(FindObject(d.form, "vrButton2"), nullptr);
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton2"), "Caption"), "Cancel");
  // Labels and buttons are numbered apart, so the second label is vrLabel2 despite the two buttons
  // before it.
  EXPECT_EQ(Prop(*FindObject(d.form, "vrLabel2"), "Caption"), "b");
  // DEFAULT goes by caption and looks only at buttons already read. The first "DEFAULT=%x%" comes
  // before any button captioned X and changes nothing; the second finds vrButton3.
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton3"), "Default"), "True");
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton1"), "Default"), "<none>");

  // The first free number: a named object already called vrButton1 pushes the button to 2.
  d = Read(Script({"EDIT=vrButton1,1,1,1,x", "BUTTON=OK,1,2,3,4,1", "EDIT=vrButton3,1,1,1,x", "BUTTON=A,1,2,3,4,1",
                   "BUTTON=B,1,2,3,4,1"}));
  // The numbers 1 and 3 belong to edits, so the three buttons become 2, 4 and 5.
  EXPECT_EQ(FindObject(d.form, "vrButton2")->className, "tVRButton");
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton4"), "Caption"), "A");
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton5"), "Caption"), "B");

  // A name given twice (without regard to case): the later object stays, nameless and hidden.
  d = Read(Script({"EDIT=box,1,1,1,first", "MEMO=BOX,1,1,1,1,second"}));
  ASSERT_EQ(d.form.children.size(), 2u);
  EXPECT_EQ(d.form.children[1].name, "");
  EXPECT_EQ(Prop(d.form.children[1], "Visible"), "False");
  // The first object keeps the name's entry; the memo that repeats it does not overwrite the kind.
  EXPECT_EQ(d.kinds.at("BOX"), ObjectKind::Edit);
}

TEST(OldStyleReader, TabPagesHoldTheirObjects) {
  OldStyleDialog d = Read(Script({"TABBOOK=tb,0,0,100,100,0", "TABPAGE=%x%", "EDIT=e1,1,1,1,a", "TABPAGE=Two",
                                  "EDIT=e2,1,1,1,b", "ENDTABBOOK", "EDIT=e3,1,1,1,c", "TABPAGE=ignored"}));
  const FormObject* tb = FindObject(d.form, "tb");
  ASSERT_NE(tb, nullptr);
  // Two pages, not three: the TABPAGE after ENDTABBOOK has no open book and adds nothing.
  ASSERT_EQ(tb->children.size(), 2u);
  EXPECT_EQ(tb->children[0].className, "TTabSheet");
  EXPECT_EQ(Prop(tb->children[0], "Caption"), "X");
  EXPECT_EQ(tb->children[0].children.at(0).name, "e1");
  EXPECT_EQ(tb->children[1].children.at(0).name, "e2");
  EXPECT_EQ(Prop(*tb, "ActivePageIndex"), "0");
  // Once the book is closed, new objects go to the form again, and e3 being last shows that the
  // stray page was not put there either.
  EXPECT_EQ(d.form.children.back().name, "e3");
}

TEST(OldStyleReader, MainMenuAndFileBrowse) {
  OldStyleDialog d = Read(Script({"MAINMENU=&File,Open(1),%x%(12)", "MAINMENU=Help,About(3)", "EDIT=path,1,1,1,",
                                  "BUTTON=Browse,1,1,1,1,0", "FILEBROWSE=Browse,path,Text|*.txt,save,/tmp,a.txt"}));
  // The menu is named after the dialog, and both MAINMENU lines add their top entry to this one
  // object.
  const FormObject* menu = FindObject(d.form, "DlgMainMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->className, "tVRMainMenu");
  ASSERT_EQ(menu->children.size(), 2u);
  const FormObject& file = menu->children[0];
  EXPECT_EQ(Prop(file, "Caption"), "&File");
  ASSERT_EQ(file.children.size(), 2u);
  // The entry "%x%(12)" is split into caption and number before the caption is resolved; the whole
  // text would not match the resolver.
  EXPECT_EQ(Prop(file.children[1], "Caption"), "X");
  EXPECT_EQ(Prop(file.children[1], "Tag"), "12");
  // FILEBROWSE names the button by its caption, "Browse", while the edit is named by its object
  // name, "path".
  const FormObject* button = FindObject(d.form, "vrButton1");
  EXPECT_EQ(Prop(*button, "BrowseEdit"), "path");
  EXPECT_EQ(Prop(*button, "BrowseStyle"), "fbSave");
  EXPECT_EQ(Prop(*button, "Filter"), "Text|*.txt");
  EXPECT_EQ(Prop(*button, "InitialDir"), "/tmp");
  EXPECT_EQ(Prop(*button, "Filename"), "a.txt");
  EXPECT_EQ(Prop(*FindObject(d.form, "path"), "Hint"), "/tmp,a.txt");

  // With only the button and the edit given, the filter and the style fall back to defaults.
  d = Read(Script({"EDIT=path,1,1,1,", "BUTTON=Browse,1,1,1,1,0", "FILEBROWSE=Browse,path"}));
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton1"), "Filter"), "All Files|*.*");
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton1"), "BrowseStyle"), "fbOpen");
}

TEST(OldStyleReader, EmbeddedPicturesAndBlockEnds) {
  std::vector<std::string> script = Script({"IMAGE=logo,1,2,3,4,pic", "BUTTON=OK,1,2,3,4,1,logo"});
  // The picture data stands after the end line, outside the block, so the reader must search the
  // whole script for the label.
  script.insert(script.end(), {"logo:", "424D0A", "0B0C", "", "logo2:", "FF"});
  OldStyleDialog d = Read(script);
  // The two data lines are joined without a break. The FF under "logo2:" must stay out, so a label
  // that merely starts with the same letters does not count.
  EXPECT_EQ(Prop(*FindObject(d.form, "pic"), "BitmapData"), "424D0A0B0C");
  EXPECT_EQ(Prop(*FindObject(d.form, "vrButton1"), "BitmapData"), "424D0A0B0C");
  // Elements 0 to 3 are the opening line, the image, the button and the end line, so reading goes
  // on at 4, the "logo:" line.
  EXPECT_EQ(d.nextLine, 4u);
  // A label on the script's last line has no data after it.
  EXPECT_EQ(EmbeddedData({"x", "last:"}, "last"), "");

  // The end line must carry the exact name; comments are passed over.
  d = Read(Script({"/* WIDTH=1", "EndDialog>Dlg", "*/", "WIDTH=5", "enddialog> Dlg"}, "  ENDDIALOG>Dlg"));
  EXPECT_TRUE(d.endFound);
  EXPECT_EQ(Prop(d.form, "Width"), "5");
  // The end line is element 6. Stopping at the commented one would give 3, and accepting
  // "enddialog> Dlg", with a blank before the name, would give 6. Leading blanks and the case of
  // the keyword do not matter.
  EXPECT_EQ(d.nextLine, 7u);
  d = Read(Script({"WIDTH=5"}, "EndDialog>Other"));
  EXPECT_FALSE(d.endFound);
  EXPECT_EQ(d.nextLine, 3u);  // the end of the script
}

}  // namespace
}  // namespace tw::dialogs
