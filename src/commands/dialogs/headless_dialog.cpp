// The headless dialog: a table of each class's published properties with their defaults and
// text conversions, and the objects' values kept as text.
#include "commands/dialogs/headless_dialog.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "interp/text.h"

namespace tw::dialogs {

using platform::FormObject;
using platform::FormProperty;
using platform::FormValue;

namespace {

// Every value is stored as text whatever its type; the type only picks the branch of Convert that
// checks and normalises it. A new type needs a branch there, or its properties refuse every value.
enum class Type { Int, Bool, Text, Word, Set, Colour, Lines };

// The initial text is handed out as it stands while an object has no stored value, without passing
// through Convert, so it must already be in the form Convert would produce ("True", not "true").
// The name is also the key under which the value is stored.
struct PropDef {
  const char* name;
  Type type;
  const char* initial;
};

// Every object's own properties.
constexpr PropDef kCommon[] = {
    {"Name", Type::Text, ""},        {"Left", Type::Int, "0"},         {"Top", Type::Int, "0"},
    {"Width", Type::Int, "0"},       {"Height", Type::Int, "0"},       {"Visible", Type::Bool, "True"},
    {"Enabled", Type::Bool, "True"}, {"Hint", Type::Text, ""},         {"ShowHint", Type::Bool, "False"},
    {"Tag", Type::Int, "0"},         {"Color", Type::Colour, "clBtnFace"}, {"Font.Name", Type::Text, "Tahoma"},
    {"Font.Size", Type::Int, "8"},   {"Font.Style", Type::Set, "[]"},  {"Font.Color", Type::Colour, "clWindowText"},
    {"TabOrder", Type::Int, "0"},    {"Align", Type::Word, "alNone"},
};

// These belong to the root object alone. Names already in kCommon must not be repeated in a class
// table, because FindProp searches kCommon first and would never reach the second entry.
constexpr PropDef kDialog[] = {
    {"Caption", Type::Text, "CustomDialog"}, {"ClientWidth", Type::Int, "535"},
    {"ClientHeight", Type::Int, "255"},      {"Position", Type::Word, "poDefaultPosOnly"},
    {"BorderStyle", Type::Word, "bsSizeable"}, {"BorderIcons", Type::Set, "[biSystemMenu,biMinimize,biMaximize]"},
    {"OnTaskBar", Type::Bool, "False"},      {"LoadIcon", Type::Text, ""},
    {"FormStyle", Type::Word, "fsNormal"},   {"AutoScroll", Type::Bool, "False"},
};
constexpr PropDef kLabel[] = {{"Caption", Type::Text, ""}, {"AutoSize", Type::Bool, "True"},
                              {"Transparent", Type::Bool, "False"}, {"WordWrap", Type::Bool, "False"}};
constexpr PropDef kEdit[] = {{"Text", Type::Text, ""}, {"PasswordChar", Type::Text, ""},
                             {"ReadOnly", Type::Bool, "False"}, {"MaxLength", Type::Int, "0"}};
constexpr PropDef kMemo[] = {{"Lines", Type::Lines, ""}, {"ScrollBars", Type::Word, "ssNone"},
                             {"WordWrap", Type::Bool, "True"}, {"ReadOnly", Type::Bool, "False"},
                             {"MaxLength", Type::Int, "0"}};
constexpr PropDef kButton[] = {
    {"Caption", Type::Text, ""},         {"ModalResult", Type::Int, "0"},   {"Default", Type::Bool, "False"},
    {"Cancel", Type::Bool, "False"},     {"LoadBitmap", Type::Text, ""},    {"BitmapData", Type::Text, ""},
    {"DoBrowse", Type::Bool, "False"},   {"Filename", Type::Text, ""},      {"InitialDir", Type::Text, ""},
    {"Filter", Type::Text, ""},          {"BrowseStyle", Type::Word, "fbOpen"}, {"BrowseEdit", Type::Text, ""},
    {"Glyph.Data", Type::Text, ""},
};
// Writing Checked also rewrites State in Set, so the two defaults here have to agree, as False and
// cbUnchecked do.
constexpr PropDef kCheckBox[] = {{"Caption", Type::Text, ""}, {"Checked", Type::Bool, "False"},
                                 {"State", Type::Word, "cbUnchecked"}};
// An ItemIndex of -1 stands for no selection: GetProperty answers the selected item with an empty
// text for any index outside the list.
constexpr PropDef kListBox[] = {{"Items", Type::Lines, ""}, {"ItemIndex", Type::Int, "-1"},
                                {"MultiSelect", Type::Bool, "False"}, {"Sorted", Type::Bool, "False"}};
constexpr PropDef kComboBox[] = {{"Items", Type::Lines, ""}, {"ItemIndex", Type::Int, "-1"},
                                 {"Text", Type::Text, ""}, {"Style", Type::Word, "csDropDown"},
                                 {"Sorted", Type::Bool, "False"}, {"DroppedDown", Type::Bool, "False"}};
constexpr PropDef kImage[] = {{"LoadImage", Type::Text, ""}, {"BitmapData", Type::Text, ""},
                              {"Picture.Data", Type::Text, ""}, {"Stretch", Type::Bool, "False"},
                              {"Center", Type::Bool, "False"}, {"Proportional", Type::Bool, "False"},
                              {"Transparent", Type::Bool, "False"}};
constexpr PropDef kRadioGroup[] = {{"Caption", Type::Text, ""}, {"Items", Type::Lines, ""},
                                   {"ItemIndex", Type::Int, "-1"}, {"Columns", Type::Int, "1"}};
constexpr PropDef kProgressBar[] = {{"Position", Type::Int, "0"}, {"Min", Type::Int, "0"}, {"Max", Type::Int, "100"},
                                    {"Step", Type::Int, "10"}};
constexpr PropDef kPageControl[] = {{"ActivePage", Type::Text, ""}, {"ActivePageIndex", Type::Int, "0"}};
constexpr PropDef kTabSheet[] = {{"Caption", Type::Text, ""}, {"PageIndex", Type::Int, "0"},
                                 {"TabVisible", Type::Bool, "True"}};
constexpr PropDef kPanel[] = {{"Caption", Type::Text, ""}, {"SimpleText", Type::Text, ""},
                              {"SimplePanel", Type::Bool, "False"}};
constexpr PropDef kMenuItem[] = {{"Caption", Type::Text, ""}, {"Checked", Type::Bool, "False"},
                                 {"LoadBitmap", Type::Text, ""}, {"BitmapData", Type::Text, ""}};

struct ClassDef {
  const char* name;
  const PropDef* props;
  size_t count;
};

// N is deduced from the array, so the count follows the table when entries are added. Only a
// pointer is kept, so the table must outlive the ClassDef, as the namespace-level arrays do.
template <size_t N>
constexpr ClassDef Def(const char* name, const PropDef (&p)[N]) {
  return {name, p, N};
}

constexpr ClassDef kClasses[] = {
    Def("TLabel", kLabel),           Def("TEdit", kEdit),          Def("tVRMemo", kMemo),
    Def("tVRButton", kButton),       Def("TCheckBox", kCheckBox),  Def("tVRListBox", kListBox),
    Def("tVRComboBox", kComboBox),   Def("tVRImage", kImage),      Def("tVRRadioGroup", kRadioGroup),
    Def("TProgressBar", kProgressBar), Def("TPageControl", kPageControl), Def("TTabSheet", kTabSheet),
    Def("TPanel", kPanel),           Def("TSplitter", kPanel),     Def("TStatusBar", kPanel),
    Def("tVRMainMenu", kPanel),      Def("tVRMenuItem", kMenuItem),
};

// The root gets the dialog table whatever class name its form gives. An unknown class yields
// nullptr, which callers pass on to FindProp, so such an object still has the common properties.
const ClassDef* ClassOf(std::string_view className, bool root) {
  static constexpr ClassDef kDialogDef = Def("TCustomDialog", kDialog);
  if (root) return &kDialogDef;
  for (const ClassDef& c : kClasses)
    if (EqualsNoCase(c.name, className)) return &c;
  return nullptr;
}

// The property a name stands for in a class: aliases of the item and line lists and of the
// engine's own published names.
std::string Canonical(std::string_view className, std::string_view property) {
  auto is = [&](const char* c) { return EqualsNoCase(className, c); };
  auto p = [&](const char* n) { return EqualsNoCase(property, n); };
  if (p("Items.Strings")) return "Items";
  // Outside tVRMemo the name is passed through unchanged, so FindProp finds nothing and the
  // property counts as unknown for that class.
  if (p("Lines.Strings") || p("Lines")) return is("tVRMemo") ? "Lines" : std::string(property);
  if (is("tVRMemo") && p("Text")) return "Lines";
  if ((is("tVRListBox") || is("tVRRadioGroup")) && p("Text")) return "Items";
  if (is("tVRComboBox") && p("ListText")) return "Items";
  if (is("tVRListBox") && p("SelectedIndex")) return "ItemIndex";
  return std::string(property);
}

// The result points into the static tables, so it stays valid and its name has one fixed spelling
// however the caller wrote it. A null class limits the search to the common properties.
const PropDef* FindProp(const ClassDef* cls, std::string_view name) {
  for (const PropDef& d : kCommon)
    if (EqualsNoCase(d.name, name)) return &d;
  if (cls)
    for (size_t i = 0; i < cls->count; ++i)
      if (EqualsNoCase(cls->props[i].name, name)) return &cls->props[i];
  return nullptr;
}

// Dots are accepted after the first character, so dotted identifiers pass. The casts are needed
// because the character functions are undefined for negative char values, which bytes above 127
// can be.
bool IsWord(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return true;
}

// Blank lines in the middle are kept, but a terminator at the very end adds no empty line:
// "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      // A CR LF pair ends one line, not two; a lone CR or a lone LF also ends a line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The separator goes only between lines, so a single line comes back unchanged and an empty list
// gives an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

// The stored text for a value of a property's type; nothing when the text does not fit.
std::optional<std::string> Convert(Type type, std::string_view text) {
  std::string t(TrimBlanks(text));
  switch (type) {
    // Plain text keeps its outer blanks, so it is taken from the argument and not from the trimmed
    // copy that the other types use.
    case Type::Text: return std::string(text);
    // Splitting and joining turns every kind of line ending into CR LF.
    case Type::Lines: return JoinLines(SplitLines(text));
    case Type::Int:
    case Type::Colour: {
      // A colour name is kept as written and is not looked up in a list: any word longer than two
      // characters that begins with "cl" passes. Everything else has to be a number.
      if (type == Type::Colour && t.size() > 2 && EqualsNoCase(t.substr(0, 2), "cl") && IsWord(t)) return t;
      // Skips one sign; a text that is empty or only a sign then has no digits left and is refused
      // on the next line.
      size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
      if (i >= t.size()) return std::nullopt;
      long long v = 0;
      if (t[i] == '$') {
        // The limit of 9 counts the "$", so up to eight hex digits are read, which cannot overflow
        // the 64-bit v.
        if (i + 1 >= t.size() || t.size() - i > 9) return std::nullopt;
        for (size_t k = i + 1; k < t.size(); ++k) {
          if (!std::isxdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
          // Setting bit 0x20 lowers a letter, so both cases give 10 to 15. "$1F" becomes 1, then 1
          // * 16 + 15 = 31, and is stored as "31".
          v = v * 16 + (std::isdigit(static_cast<unsigned char>(t[k])) ? t[k] - '0' : (t[k] | 0x20) - 'a' + 10);
        }
      } else {
        // Ten digits reach at most 9999999999, which fits v, so the 32-bit range can be checked
        // once at the end. Leading zeros count towards the ten.
        if (t.size() - i > 10) return std::nullopt;
        for (size_t k = i; k < t.size(); ++k) {
          if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
          v = v * 10 + (t[k] - '0');
        }
      }
      // The sign is applied before the range check, so "-2147483648" is accepted while
      // "2147483648" is not.
      if (t[0] == '-') v = -v;
      if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
      // Writing the number afresh gives one spelling per value: "+5", "005" and "$5" are all
      // stored as "5".
      return std::to_string(v);
    }
    case Type::Bool:
      // The stored spelling is fixed here because Set later compares the result with "True"
      // exactly.
      if (EqualsNoCase(t, "True")) return std::string("True");
      if (EqualsNoCase(t, "False")) return std::string("False");
      return std::nullopt;
    // Only the shape of the word is checked, not whether the property knows it, and its case is
    // kept.
    case Type::Word:
      if (!IsWord(t)) return std::nullopt;
      return t;
    // Rebuilds the set without blanks: "[ fsBold , fsItalic ]" is stored as "[fsBold,fsItalic]".
    // One member that is not a word refuses the whole text.
    case Type::Set: {
      if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
      std::string inner = t.substr(1, t.size() - 2), out = "[";
      size_t from = 0;
      bool first = true;
      while (true) {
        size_t comma = inner.find(',', from);
        // When no comma is left, comma is npos and the length is huge; substr cuts it to the end
        // of the text, which yields the last member.
        std::string member(TrimBlanks(std::string_view(inner).substr(from, comma - from)));
        if (!member.empty()) {
          if (!IsWord(member)) return std::nullopt;
          out += (first ? "" : ",") + member;
          // An empty piece in front of a comma is refused, as in "[,fsBold]", while an empty last
          // piece just ends the loop, which lets "[]" through.
          first = false;
        } else if (comma != std::string::npos) {
          return std::nullopt;
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      return out + "]";
    }
  }
  return std::nullopt;
}

// A form value as the text SetProperty takes.
std::optional<std::string> FormValueText(const FormValue& v) {
  // The kind of the value is not compared with the property's type here; Convert decides later
  // whether the text fits, so a quoted '12' can still set an Int property.
  switch (v.kind) {
    case FormValue::Kind::Number:
    case FormValue::Kind::String:
    case FormValue::Kind::Identifier:
    case FormValue::Kind::Binary: return v.text;
    // The members are joined into the bracketed form that the Set branch of Convert takes apart
    // again.
    case FormValue::Kind::Set: {
      std::string out = "[";
      for (size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + v.items[i].text;
      return out + "]";
    }
    // Each item becomes one line, which is how a list such as Items.Strings reaches a Lines
    // property.
    case FormValue::Kind::List: {
      std::vector<std::string> lines;
      for (const FormValue& item : v.items) lines.push_back(item.text);
      return JoinLines(lines);
    }
    // A collection has no text form, so Add skips such a property and SetFormProperty returns
    // false for it.
    case FormValue::Kind::Collection: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The root must be added first: Find, GetProperty and Set all recognise it by index 0. Its name
// goes to m_name, because the root object itself is stored nameless.
HeadlessDialog::HeadlessDialog(const FormObject& form) {
  m_name = form.name;
  Add(form, true);
}

// Adds an object, then its properties, then its children, so parents come before their children in
// m_objects. A property that is unknown or does not convert is dropped without a report, and its
// default stays in force.
void HeadlessDialog::Add(const FormObject& form, bool root) {
  Object o;
  o.name = root ? std::string() : form.name;
  o.className = form.className;
  m_objects.push_back(std::move(o));
  // The object is addressed by index from here on, since adding children grows m_objects and may
  // move its elements.
  const size_t index = m_objects.size() - 1;
  // try_emplace leaves an existing entry alone, so when two objects share a name the first one
  // added answers to it.
  if (!m_objects[index].name.empty()) m_byName.try_emplace(LowerAscii(m_objects[index].name), index);
  for (const FormProperty& p : form.properties) {
    std::optional<std::string> text = FormValueText(p.value);
    if (text) Set(index, p.name, *text);
  }
  // Unnamed objects cannot be reached by name; their children still can.
  for (const FormObject& child : form.children) Add(child, false);
}

HeadlessDialog::Object* HeadlessDialog::Find(std::string_view object) {
  // The cast only removes the const that was added to reach the other overload; this object is not
  // const here, so writing through the result is allowed.
  return const_cast<Object*>(static_cast<const HeadlessDialog*>(this)->Find(object));
}

const HeadlessDialog::Object* HeadlessDialog::Find(std::string_view object) const {
  // An empty name means the dialog itself. This relies on the constructor having added the root.
  if (object.empty()) return &m_objects[0];
  // Keys are lower case throughout, which makes the lookup ignore case; each insert, erase and
  // find has to lower the name first.
  auto it = m_byName.find(LowerAscii(object));
  return it == m_byName.end() ? nullptr : &m_objects[it->second];
}

// Starts at 1 to leave out the root. Unnamed objects are listed too, with an empty name.
std::vector<std::pair<std::string, std::string>> HeadlessDialog::Objects() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 1; i < m_objects.size(); ++i) out.emplace_back(m_objects[i].name, m_objects[i].className);
  return out;
}

// Nothing is returned for an unknown object or property, whereas a known property that was never
// set returns its default.
std::optional<std::string> HeadlessDialog::GetProperty(std::string_view object, std::string_view property) const {
  const Object* o = Find(object);
  if (!o) return std::nullopt;
  const bool root = o == &m_objects[0];
  const ClassDef* cls = ClassOf(o->className, root);
  auto value = [&](const char* name) -> std::string {
    auto it = o->values.find(name);
    if (it != o->values.end()) return it->second;
    const PropDef* d = FindProp(cls, name);
    return d ? d->initial : "";
  };
  // The name is kept in its own field and never in the values map, so it is answered before the
  // general lookup, which would find only the empty default.
  if (EqualsNoCase(property, "Name")) return root ? m_name : o->name;
  // The read-only selections of lists, from the items and the selected index.
  bool selectedItems = EqualsNoCase(o->className, "tVRListBox") && EqualsNoCase(property, "SelectedItems");
  bool selectedItem = EqualsNoCase(o->className, "tVRRadioGroup") && EqualsNoCase(property, "SelectedItem");
  if (selectedItems || selectedItem) {
    std::vector<std::string> items = SplitLines(value("Items"));
    long index = std::strtol(value("ItemIndex").c_str(), nullptr, 10);
    // With the items "a" and "b", index 1 gives "b", while -1 or 2 gives an empty text. The sign
    // is tested first because a negative index would turn into a huge size_t.
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : "";
  }
  std::string canonical = Canonical(o->className, property);
  const PropDef* d = FindProp(cls, canonical);
  if (!d) return std::nullopt;
  // The lookup uses the table's spelling, not the caller's, because Set stores the value under
  // that key.
  return value(d->name);
}

bool HeadlessDialog::SetProperty(std::string_view object, std::string_view property, std::string_view text) {
  const Object* o = Find(object);
  // Find returns a pointer into m_objects, so the distance from its start is the object's index.
  return o && Set(static_cast<size_t>(o - m_objects.data()), property, text);
}

// Shared by loading and by later writes. On false nothing has changed: the property is unknown,
// the text does not convert, or a new name is empty or taken.
bool HeadlessDialog::Set(size_t index, std::string_view property, std::string_view text) {
  Object* o = &m_objects[index];
  const bool root = index == 0;
  const ClassDef* cls = ClassOf(o->className, root);
  const PropDef* d = FindProp(cls, Canonical(o->className, property));
  if (!d) return false;
  std::optional<std::string> v = Convert(d->type, text);
  if (!v) return false;
  if (std::string_view(d->name) == "Name") {
    // Renaming keeps names unique among the dialog's objects.
    if (root) {
      // The root's name is not entered in m_byName, so it takes no part in the uniqueness check
      // and the root is still reached by the empty name.
      m_name = *v;
      return true;
    }
    // Finding the object itself is no clash, so a rename that changes only the case goes through.
    // An empty name is refused because it already stands for the root.
    if (v->empty() || (Find(*v) && Find(*v) != o)) return false;
    auto old = m_byName.find(LowerAscii(o->name));
    // The old entry is removed only if it belongs to this object; with duplicate names it may lead
    // to another object, which would otherwise become unreachable.
    if (old != m_byName.end() && old->second == index) m_byName.erase(old);
    o->name = *v;
    m_byName[LowerAscii(o->name)] = index;
    return true;
  }
  o->values[d->name] = *v;
  // This runs for any class with a Checked property. A menu item has no State in its table, so
  // there the extra value cannot be read through GetProperty.
  if (std::string_view(d->name) == "Checked") o->values["State"] = *v == "True" ? "cbChecked" : "cbUnchecked";
  return true;
}

bool HeadlessDialog::SetFormProperty(std::string_view object, const FormProperty& property) {
  std::optional<std::string> text = FormValueText(property.value);
  return text && SetProperty(object, property.name, *text);
}

// There is no window to wait for, so the call returns at once, with the same number as result and
// as recorded action.
int HeadlessDialog::ShowModal() {
  m_action = "2";
  return 2;
}

// Writes the values directly, past FindProp and Convert, so the keys must match the spelling in
// kCommon and the texts must already be in stored form.
bool HeadlessDialog::SetFont(std::string_view object, std::string_view name, int size, int style, long colour) {
  Object* o = Find(object);
  if (!o) return false;
  o->values["Font.Name"] = std::string(name);
  o->values["Font.Size"] = std::to_string(size);
  o->values["Font.Color"] = std::to_string(colour);
  static const char* const kStyles[] = {"[]", "[fsBold]", "[fsItalic]", "[fsUnderline]", "[fsStrikeOut]"};
  // The style picks a single entry, so 1 stores "[fsBold]". A number outside 0 to 4 leaves the
  // earlier style in place, yet the other three values are written and the call succeeds.
  if (style >= 0 && style <= 4) o->values["Font.Style"] = kStyles[style];
  return true;
}

// The colour is stored as a decimal number, so a later read gives digits even where a colour name
// stood before.
bool HeadlessDialog::SetColor(std::string_view object, long colour) {
  Object* o = Find(object);
  if (!o) return false;
  o->values["Color"] = std::to_string(colour);
  return true;
}

bool HeadlessDialog::SetVisible(std::string_view object, bool visible) {
  Object* o = Find(object);
  if (!o) return false;
  o->values["Visible"] = visible ? "True" : "False";
  return true;
}

// The handler is not kept. Success means only that the object exists and the event name is in the
// list, which is the same for all classes; reason may be null and is left untouched on success.
bool HeadlessDialog::BindEvent(std::string_view object, std::string_view event, platform::DialogEventHandler,
                               std::string* reason) {
  // Events never fire without a window; the names are still checked so a script learns of a typo.
  static const char* const kEvents[] = {"OnClick", "OnDblClick", "OnChange", "OnEnter", "OnExit", "OnKeyDown",
                                        "OnKeyUp", "OnKeyPress", "OnMouseDown", "OnMouseUp", "OnMouseMove",
                                        "OnClose", "OnShow", "OnSelect"};
  if (!Find(object)) {
    if (reason) *reason = "no such object";
    return false;
  }
  for (const char* ev : kEvents)
    if (EqualsNoCase(ev, event)) return true;
  if (reason) *reason = "the object has no event of that name";
  return false;
}

}  // namespace tw::dialogs
