// Reads old-style dialog lines: dialog settings and one object per line, placed on the current
// tab page or on the dialog.
#include "commands/dialogs/old_style_reader.h"

#include <set>

#include "interp/param_split.h"
#include "interp/script_lines.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw::dialogs {

using platform::FormObject;
using platform::FormProperty;
using platform::FormValue;

// Builds a form tree from the KEY=value lines of one dialog block. ReadOldStyleDialog passes the
// lines outside block comments to a single Builder, which sets dialog properties, adds objects or
// changes objects added earlier, and at the end gives up the finished tree. Order matters: the
// open tab book and page decide where a new object goes, while DEFAULT and FILEBROWSE find their
// targets among the objects read so far. Names are tracked without regard to case, so that each
// non-empty object name is given once.
ObjectKind KindOfFormClass(std::string_view className) {
  if (EqualsNoCase(className, "TLabel")) return ObjectKind::Label;
  if (EqualsNoCase(className, "TEdit")) return ObjectKind::Edit;
  if (EqualsNoCase(className, "TCheckBox")) return ObjectKind::CheckBox;
  if (EqualsNoCase(className, "TPageControl")) return ObjectKind::PageControl;
  if (EqualsNoCase(className, "TProgressBar")) return ObjectKind::ProgressBar;
  return ObjectKind::Other;
}

// The prefix matches in any case but the name does not: for dialog "Main", "enddialog>Main" ends
// the block and "ENDDIALOG>main" does not.
bool IsDialogEndLine(const std::string& line, const std::string& name) {
  std::string_view t = LineT(line);
  if (!StartsWithNoCase(t, "ENDDIA")) return false;
  size_t gt = t.find('>');
  return gt != std::string_view::npos && t.substr(gt + 1) == name;
}

std::string EmbeddedData(const std::vector<std::string>& script, const std::string& label) {
  const std::string header = label + ":";
  // Written as i + 1 < size() so that an empty script does not wrap around; a label on the last
  // line has no data after it anyway.
  for (size_t i = 0; i + 1 < script.size(); ++i) {
    // The whole line must equal the label and colon, case included. The first match decides, even
    // when an empty line follows it and the result is "".
    if (script[i] != header) continue;
    std::string hex;
    // Lines are joined with nothing between them: "FFD8" and "FFE0" give "FFD8FFE0".
    for (size_t k = i + 1; k < script.size() && !script[k].empty(); ++k) hex += script[k];
    return hex;
  }
  return std::string();
}

namespace {

FormValue Str(std::string text) {
  FormValue v;
  v.kind = FormValue::Kind::String;
  v.text = std::move(text);
  return v;
}
FormValue Num(long n) {
  FormValue v;
  v.kind = FormValue::Kind::Number;
  v.text = std::to_string(n);
  return v;
}
FormValue Ident(std::string text) {
  FormValue v;
  v.kind = FormValue::Kind::Identifier;
  v.text = std::move(text);
  return v;
}
FormValue Bool(bool b) { return Ident(b ? "True" : "False"); }

// Items separated by "%CRLF%" in any case.
FormValue ItemList(const std::string& text) {
  FormValue v;
  v.kind = FormValue::Kind::List;
  // Positions found in this upper-cased copy are used to cut `text`, so both must keep the same
  // length.
  std::string upper = UpperAscii(text);
  size_t from = 0;
  // Empty text gives no items rather than one empty item; COMBOBOX relies on this to decide
  // whether to preselect one.
  if (text.empty()) return v;
  while (true) {
    size_t at = upper.find("%CRLF%", from);
    v.items.push_back(Str(text.substr(from, at == std::string::npos ? std::string::npos : at - from)));
    if (at == std::string::npos) break;
    // 6 is the length of "%CRLF%". In "a%CRLF%b" the separator is at 1 and the next item starts at
    // 7; a separator at the very end adds an empty last item.
    from = at + 6;
  }
  return v;
}

// Sets a property, replacing an earlier line's value.
void Set(FormObject& o, const std::string& name, FormValue value) {
  for (FormProperty& p : o.properties)
    if (EqualsNoCase(p.name, name)) {
      p.value = std::move(value);
      return;
    }
  o.properties.push_back({name, std::move(value)});
}

// The pointer goes into the object's property vector, so a later Set that adds a property can
// invalidate it. Read it before setting anything on the same object.
const FormValue* Get(const FormObject& o, const std::string& name) {
  for (const FormProperty& p : o.properties)
    if (EqualsNoCase(p.name, name)) return &p.value;
  return nullptr;
}

// Keeps a reference to the input, which must outlive the builder. Places in the tree are
// remembered as index paths, not pointers.
class Builder {
 public:
  explicit Builder(const OldStyleInput& in) : m_in(in) {
    m_out.form.name = in.name;
    m_out.form.className = "TCustomDialog";
    Set(m_out.form, "Position", Ident("poDesigned"));
    Set(m_out.form, "AutoScroll", Bool(true));
  }

  // Moves the result out, so it must be the last call on the builder.
  OldStyleDialog Finish() { return std::move(m_out); }

  void Line(const std::string& line) {
    // This line has no "=", so it must be recognised before the test below drops such lines.
    if (EqualsNoCase(TrimBlanks(line), "ENDTABBOOK")) {
      // Each TABPAGE line made its own page the active one; closing the book returns to the first
      // page.
      if (!m_book.empty()) Set(At(m_book), "ActivePageIndex", Num(0));
      m_book.clear();
      m_page.clear();
      return;
    }
    std::string_view t = LineT(line);
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return;
    const std::string key = UpperAscii(t.substr(0, eq));
    const std::string value(t.substr(eq + 1));
    if (key == "WIDTH" || key == "HEIGHT") {
      Set(m_out.form, key == "WIDTH" ? "Width" : "Height", Num(Number(value)));
    } else if (key == "LEFT" || key == "TOP") {
      bool left = key == "LEFT";
      long n;
      if (value == "CENTER") {
        // Centred with the size set so far (a fresh dialog's size before any WIDTH/HEIGHT line).
        const FormValue* size = Get(m_out.form, left ? "Width" : "Height");
        // On a screen 1024 wide, WIDTH=400 before LEFT=CENTER gives 512 - 200 = 312; with no WIDTH
        // yet it is 512 - 267 = 245. A later WIDTH line does not move the dialog again.
        long own = size ? MyStrToIntSigned(size->text) : (left ? 535 : 255);
        n = (left ? m_in.screenWidth : m_in.screenHeight) / 2 - own / 2;
      } else {
        n = Number(value);
      }
      Set(m_out.form, left ? "Left" : "Top", Num(n));
    } else if (key == "CAPTION") {
      Set(m_out.form, "Caption", Str(m_in.resolve(value)));
    } else if (key == "MIN" || key == "MAX" || key == "CLOSE") {
      const char* icon = key == "MIN" ? "biMinimize" : key == "MAX" ? "biMaximize" : "biSystemMenu";
      bool on = MyStrToIntSigned(value) != 0;
      m_icons[icon] = on;
      FormValue set;
      set.kind = FormValue::Kind::Set;
      // The whole set is rebuilt on each of these lines, and an icon not mentioned so far counts
      // as on. MIN=0 gives system menu and maximize; a following MAX=0 leaves the system menu
      // alone. The count test comes first so that m_icons[i] never creates a false entry.
      for (const char* i : {"biSystemMenu", "biMinimize", "biMaximize"})
        if (m_icons.count(i) == 0 || m_icons[i]) set.items.push_back(Ident(i));
      Set(m_out.form, "BorderIcons", set);
    } else if (key == "RESIZE") {
      // Only zero has an effect; another value neither sets a border style nor undoes an earlier
      // RESIZE=0.
      if (MyStrToIntSigned(value) == 0) Set(m_out.form, "BorderStyle", Ident("bsSingle"));
    } else if (key == "FONT") {
      std::vector<std::string> f = SplitPositional(value, 2);
      f.resize(2);
      Set(m_out.form, "Font.Name", Str(f[0]));
      Set(m_out.form, "Font.Size", Num(MyStrToIntSigned(f[1])));
    } else if (key == "DEFAULT") {
      const std::string caption = m_in.resolve(value);
      // Marks every matching button read so far, on tab pages too; buttons on later lines are not
      // reached.
      ForEach(m_out.form, [&](FormObject& o) {
        const FormValue* c = Get(o, "Caption");
        if (EqualsNoCase(o.className, "tVRButton") && c && c->text == caption) Set(o, "Default", Bool(true));
      });
    } else if (key == "FILEBROWSE") {
      FileBrowse(value);
    } else {
      Object(key, value);
    }
  }

 private:
  // Resolves the field before converting it, so a number may come from a variable. Callers that
  // want the text as written convert it directly.
  long Number(const std::string& field) { return MyStrToIntSigned(m_in.resolve(field)); }

  std::vector<std::string> Fields(const std::string& value, size_t n) {
    std::vector<std::string> f = SplitPositional(value, n);
    // Pads missing trailing fields with empty strings, so callers can index all n of them on a
    // short line.
    f.resize(n);
    return f;
  }

  // Walks child indexes down from the dialog; the empty path is the dialog itself. Paths stay
  // valid because children are only appended, whereas a reference to a child may dangle once its
  // parent's vector grows.
  FormObject& At(const std::vector<size_t>& path) {
    FormObject* o = &m_out.form;
    for (size_t i : path) o = &o->children[i];
    return *o;
  }

  template <class Fn>
  static void ForEach(FormObject& o, const Fn& fn) {
    // Visits each parent before its children and leaves out `o` itself. `fn` may change properties
    // but must not add children to a list being walked.
    for (FormObject& c : o.children) {
      fn(c);
      ForEach(c, fn);
    }
  }

  // `prefix` and the smallest free number from 1 to 32768. Names are only ever added, so the
  // smallest free number never goes down: each prefix keeps where its search stopped.
  std::string FreeName(const std::string& prefix) {
    // The counter stays on the number returned, since the name is taken only when Add records it.
    // After vrLabel1 is added, the next call finds it used and moves on to vrLabel2.
    int& n = m_nextFree[prefix];
    if (n == 0) n = 1;
    for (; n <= 32768; ++n) {
      std::string name = prefix + std::to_string(n);
      if (!m_used.count(UpperAscii(name))) return name;
    }
    // With all numbers taken the object gets no name, and Add then records neither a name nor a
    // kind for it.
    return std::string();
  }

  // A new object on the current tab page, or on the dialog; its path is `m_lastPath`.
  FormObject& Add(const std::string& className, const std::string& name, ObjectKind kind) {
    std::vector<size_t> parent = m_page.empty() ? std::vector<size_t>() : m_page;
    FormObject& p = At(parent);
    // Growing this vector may move the siblings, so references to them from earlier calls must not
    // be kept. The same holds for the reference returned here once another child is added.
    p.children.emplace_back();
    m_lastPath = parent;
    m_lastPath.push_back(p.children.size() - 1);
    FormObject& o = p.children.back();
    o.className = className;
    o.name = name;
    // A name another object has already cannot be given: that object stays, nameless and hidden.
    if (!name.empty() && m_used.count(UpperAscii(name))) {
      // Returning here also keeps the kind recorded for the first holder of the name. The caller
      // still fills in the new object's other properties.
      o.name.clear();
      Set(o, "Visible", Bool(false));
      return o;
    }
    if (!name.empty()) m_used.insert(UpperAscii(name));
    if (!name.empty() && kind != ObjectKind::Other) m_out.kinds[UpperAscii(name)] = kind;
    return o;
  }

  void Bounds(FormObject& o, const std::string& l, const std::string& t, const std::string& w, const std::string& h,
              bool asWritten = false) {
    auto n = [&](const std::string& f) { return asWritten ? MyStrToIntSigned(f) : Number(f); };
    Set(o, "Left", Num(n(l)));
    Set(o, "Top", Num(n(t)));
    // An empty width is still converted and set unless the fields are taken as written, while an
    // empty height leaves Height unset. EDIT, CHECKBOX and COMBOBOX pass "" as height for that
    // reason.
    if (!w.empty() || !asWritten) Set(o, "Width", Num(n(w)));
    if (!h.empty()) Set(o, "Height", Num(n(h)));
  }

  // A picture field: a file when it exists, else data embedded in the script under that label.
  void Picture(FormObject& o, const std::string& field, const char* fileProperty) {
    std::string file = m_in.resolve(field);
    if (file.empty()) return;
    if (m_in.fileExists && m_in.fileExists(file)) {
      Set(o, fileProperty, Str(file));
      return;
    }
    // The resolved text serves as the label here, so one field can name either a file or embedded
    // data. When neither is found the object has no picture property.
    std::string hex = m_in.script ? EmbeddedData(*m_in.script, file) : std::string();
    if (!hex.empty()) Set(o, "BitmapData", Str(hex));
  }

  void Object(const std::string& key, const std::string& value) {
    if (key == "TABBOOK") {
      auto f = Fields(value, 6);
      FormObject& o = Add("TPageControl", m_in.resolve(f[0]), ObjectKind::PageControl);
      Bounds(o, f[1], f[2], f[3], f[4]);
      if (m_in.resolve(f[5]) == "1") Set(o, "Align", Ident("alClient"));
      // From here TABPAGE lines add to this book. With no page open yet, objects go to the dialog
      // until the first TABPAGE.
      m_book = m_lastPath;
      m_page.clear();
    } else if (key == "TABPAGE") {
      // A page outside a book is ignored, and objects after it stay on the dialog.
      if (m_book.empty()) return;
      FormObject& book = At(m_book);
      book.children.emplace_back();
      FormObject& page = book.children.back();
      page.className = "TTabSheet";
      Set(page, "Caption", Str(m_in.resolve(value)));
      Set(book, "ActivePageIndex", Num(static_cast<long>(book.children.size() - 1)));
      m_page = m_book;
      // For a book that is the dialog's child 2, its second page has the path {2, 1} and
      // ActivePageIndex is 1.
      m_page.push_back(book.children.size() - 1);
    } else if (key == "IMAGE") {
      auto f = Fields(value, 7);
      FormObject& o = Add("tVRImage", m_in.resolve(f[5]), ObjectKind::Image);
      Bounds(o, f[1], f[2], f[3], f[4]);
      long action = Number(f[6]);
      if (action > 0) Set(o, "Tag", Num(action));
      Picture(At(m_lastPath), f[0], "LoadImage");
    } else if (key == "RADIOGROUP") {
      auto f = Fields(value, 8);
      const std::string name = m_in.resolve(f[0]);
      FormObject& o = Add("tVRRadioGroup", name, ObjectKind::RadioGroup);
      Set(o, "Caption", Str(f[1]));
      Bounds(o, f[2], f[3], f[4], f[5]);
      Set(o, "Items.Strings", ItemList(f[6]));
      long index = Number(f[7]);
      Set(o, "ItemIndex", Num(index));
      // Collected for the caller to store: group "Size" in dialog "Main" with index 2 gives
      // "Main.Size.ItemIndex" = "2".
      m_out.vars.emplace_back(m_in.name + "." + name + ".ItemIndex", std::to_string(index));
    } else if (key == "PROGRESSBAR") {
      auto f = Fields(value, 6);
      FormObject& o = Add("TProgressBar", m_in.resolve(f[0]), ObjectKind::ProgressBar);
      Bounds(o, f[1], f[2], f[3], f[4]);
      Set(o, "Min", Num(0));
      Set(o, "Max", Num(100));
      Set(o, "Step", Num(1));
      Set(o, "Position", Num(Number(f[5])));
    } else if (key == "BUTTON") {
      auto f = Fields(value, 8);
      FormObject& o = Add("tVRButton", FreeName("vrButton"), ObjectKind::BitmapButton);
      Set(o, "Caption", Str(f[0]));
      Bounds(o, f[1], f[2], f[3], f[4]);
      Set(o, "ModalResult", Num(Number(f[5])));
      if (!f[7].empty()) {
        Set(o, "Hint", Str(f[7]));
        Set(o, "ShowHint", Bool(true));
      }
      Picture(At(m_lastPath), f[6], "LoadBitmap");
    } else if (key == "EDIT") {
      auto f = Fields(value, 6);
      FormObject& o = Add("TEdit", m_in.resolve(f[0]), ObjectKind::Edit);
      Bounds(o, f[1], f[2], f[3], "");
      Set(o, "Text", Str(m_in.resolve(f[4])));
      std::string mask = f[5].empty() ? std::string() : m_in.resolve(f[5]);
      if (!mask.empty()) {
        uint32_t cp = 0;
        size_t len = DecodeUtf8(mask, 0, cp);
        // Takes the first whole UTF-8 character, so a multi-byte mask is not cut apart; if
        // decoding gives length 0, the first byte is used.
        Set(o, "PasswordChar", Str(mask.substr(0, len ? len : 1)));
      }
    } else if (key == "MEMO") {
      auto f = Fields(value, 6);
      FormObject& o = Add("tVRMemo", m_in.resolve(f[0]), ObjectKind::Memo);
      Bounds(o, f[1], f[2], f[3], f[4]);
      Set(o, "ScrollBars", Ident("ssVertical"));
      Set(o, "WordWrap", Bool(true));
      Set(o, "Text", Str(m_in.resolve(f[5])));
    } else if (key == "LISTBOX") {
      auto f = Fields(value, 6);
      FormObject& o = Add("tVRListBox", f[0], ObjectKind::ListBox);
      Bounds(o, f[1], f[2], f[3], f[4]);
      std::string items = f[5];
      bool multi = false;
      std::string upper = UpperAscii(items);
      // The optional flag is still attached to the item text: "a%CRLF%b,TRUE" becomes the items a
      // and b with multi-select on. Without cutting it off, it would end up in the last item.
      if (upper.size() >= 5 && upper.compare(upper.size() - 5, 5, ",TRUE") == 0) {
        multi = true;
        items.resize(items.size() - 5);
      } else if (upper.size() >= 6 && upper.compare(upper.size() - 6, 6, ",FALSE") == 0) {
        items.resize(items.size() - 6);
      }
      Set(o, "Items.Strings", ItemList(items));
      Set(o, "MultiSelect", Bool(multi));
    } else if (key == "COMBOBOX") {
      auto f = Fields(value, 5);
      FormObject& o = Add("tVRComboBox", f[0], ObjectKind::ComboBox);
      // Position and width are converted as written here, without resolving variables.
      Bounds(o, f[1], f[2], f[3], "", true);
      Set(o, "Style", Ident("csDropDownList"));
      FormValue items = ItemList(f[4]);
      // Must be read before `items` is moved from on the next line.
      bool any = !items.items.empty();
      Set(o, "Items.Strings", std::move(items));
      if (any) Set(o, "ItemIndex", Num(0));
    } else if (key == "LABEL") {
      auto f = Fields(value, 4);
      FormObject& o = Add("TLabel", FreeName("vrLabel"), ObjectKind::Label);
      Set(o, "Caption", Str(m_in.resolve(f[0])));
      Set(o, "Left", Num(Number(f[1])));
      Set(o, "Top", Num(Number(f[2])));
      Set(o, "AutoSize", Bool(true));
      if (EqualsNoCase(m_in.resolve(f[3]), "TRUE")) Set(o, "Transparent", Bool(true));
    } else if (key == "CHECKBOX") {
      auto f = Fields(value, 6);
      FormObject& o = Add("TCheckBox", m_in.resolve(f[0]), ObjectKind::CheckBox);
      Set(o, "Caption", Str(f[1]));
      Bounds(o, f[2], f[3], f[4], "");
      std::string checked = m_in.resolve(f[5]);
      // The hint keeps the resolved text itself, while Checked is true only for "TRUE" in any
      // case: "1" leaves the box unchecked with the hint "1".
      Set(o, "Hint", Str(checked));
      Set(o, "Checked", Bool(EqualsNoCase(checked, "TRUE")));
    } else if (key == "MAINMENU") {
      MainMenu(value);
    }
  }

  // Each MAINMENU line adds one title with its entries to the dialog's single menu, created by the
  // first such line. "File,Open(3),Exit(2)" gives the title File with the entries Open, Tag 3, and
  // Exit, Tag 2.
  void MainMenu(const std::string& value) {
    std::vector<std::string> f = SplitDelimitedPlain(value);
    const std::string menuName = m_in.name + "MainMenu";
    FormObject* menu = nullptr;
    for (FormObject& c : m_out.form.children)
      if (c.name == menuName && c.className == "tVRMainMenu") menu = &c;
    if (!menu) {
      // The menu goes on the dialog even while a tab page is open, so it does not pass through Add
      // and has to reserve its name itself.
      m_out.form.children.emplace_back();
      menu = &m_out.form.children.back();
      menu->className = "tVRMainMenu";
      menu->name = menuName;
      m_used.insert(UpperAscii(menuName));
    }
    FormObject title;
    title.className = "tVRMenuItem";
    // The split returns at least one field, even for an empty value, so f[0] exists.
    Set(title, "Caption", Str(m_in.resolve(f[0])));
    for (size_t i = 1; i < f.size(); ++i) {
      const std::string& item = f[i];
      size_t open = item.find('(');
      FormObject entry;
      entry.className = "tVRMenuItem";
      Set(entry, "Caption", Str(m_in.resolve(item.substr(0, open))));
      if (open != std::string::npos) {
        std::string action = item.substr(open + 1);
        // Drops the last character, the closing bracket in "Open(3)", leaving "3" to convert.
        if (!action.empty()) action.pop_back();
        Set(entry, "Tag", Num(Number(action)));
      }
      title.children.push_back(std::move(entry));
    }
    menu->children.push_back(std::move(title));
  }

  // Every comma separates (no quoting).
  static std::vector<std::string> SplitDelimitedPlain(const std::string& value) {
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
      size_t comma = value.find(',', from);
      out.push_back(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) return out;
      from = comma + 1;
    }
  }

  // Ties buttons, found by caption, to an edit, found by its exact name. Both must come from
  // earlier lines; without the edit the buttons are left unchanged.
  void FileBrowse(const std::string& value) {
    auto f = Fields(value, 5);
    const std::string caption = m_in.resolve(f[0]);
    const std::string edit = m_in.resolve(f[1]);
    const std::string filter = f[2].empty() ? "All Files|*.*" : f[2];
    std::string mode = UpperAscii(TrimBlanks(f[3]));
    // A mode other than SAVE or DIR, an empty one included, means opening a file.
    const char* style = mode == "SAVE" ? "fbSave" : mode == "DIR" ? "fbFolder" : "fbOpen";
    const std::string& initial = f[4];
    size_t comma = initial.find(',');
    bool editFound = false;
    ForEach(m_out.form, [&](FormObject& o) {
      if (EqualsNoCase(o.className, "TEdit") && o.name == edit) {
        editFound = true;
        Set(o, "Hint", Str(initial));
      }
    });
    if (!editFound) return;
    ForEach(m_out.form, [&](FormObject& o) {
      const FormValue* c = Get(o, "Caption");
      if (!EqualsNoCase(o.className, "tVRButton") || !c || c->text != caption) return;
      Set(o, "BrowseEdit", Str(edit));
      Set(o, "Filter", Str(filter));
      Set(o, "BrowseStyle", Ident(style));
      // The text splits at its first comma: "docs,a.txt" gives the folder docs and the file name
      // a.txt. With no comma all of it is the folder and Filename stays unset.
      Set(o, "InitialDir", Str(initial.substr(0, comma)));
      if (comma != std::string::npos) Set(o, "Filename", Str(initial.substr(comma + 1)));
    });
  }

  const OldStyleInput& m_in;
  OldStyleDialog m_out;
  // Child-index paths from the dialog: the open book, the open page and the object added last. An
  // empty book or page path means none is open.
  std::vector<size_t> m_book, m_page, m_lastPath;
  // Holds only the icons that a MIN, MAX or CLOSE line has mentioned.
  std::map<std::string, bool> m_icons;
  std::set<std::string> m_used;  // object names, upper-cased
  // By prefix, the number to try next; 0, the map's default, means the search has not begun.
  std::map<std::string, int> m_nextFree;
};

}  // namespace

OldStyleDialog ReadOldStyleDialog(const OldStyleInput& in) {
  Builder b(in);
  // The script pointer must be set: it is dereferenced without a test.
  const std::vector<std::string>& lines = *in.script;
  size_t i = in.firstLine;
  bool found = false;
  for (; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (IsBlockCommentStart(l)) {
      while (i + 1 < lines.size() && !IsBlockCommentEnd(lines[i + 1])) ++i;
      ++i;
      continue;
    }
    if (IsDialogEndLine(l, in.name)) {
      found = true;
      break;
    }
    b.Line(l);
  }
  OldStyleDialog out = b.Finish();
  out.endFound = found;
  // An unclosed comment can leave i past the end of the script, so the size is used when no end
  // line was found.
  out.nextLine = found ? i + 1 : lines.size();
  return out;
}

}  // namespace tw::dialogs
