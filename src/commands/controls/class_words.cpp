// The class words of scripts and the accessible roles they stand for.
#include "commands/controls/class_words.h"

#include <cctype>
#include <string>

namespace tw::controls {

// Decides whether an accessible role belongs to a class a script wrote. ClassMatches looks the
// class text up in this table, ignoring case, and tests the role against that entry's list of
// names. A text that is no table word falls back to a prefix test on the role. The two paths never
// mix: once a word is found, its list alone decides.
const ClassWord kClassWords[] = {
    {"Button", "push button|toggle button|check box|radio button|check menu item|radio menu item"},
    {"TButton", "push button"},
    {"TBitBtn", "push button"},
    {"TSpeedButton", "push button|toggle button"},
    {"check box", "check box|check menu item|toggle button"},
    {"TCheckBox", "check box"},
    {"radio button", "radio button|radio menu item"},
    {"TRadioButton", "radio button"},
    {"Edit", "text|password text|entry|spin button|editbar"},
    {"TEdit", "text|password text|entry"},
    {"TMemo", "text|document text"},
    {"RichEdit", "text|document text|paragraph"},
    {"RICHEDIT50W", "text|document text|paragraph"},
    {"Static", "label|static|caption"},
    {"TLabel", "label|static"},
    {"ListBox", "list|list box"},
    {"TListBox", "list|list box"},
    {"ComboBox", "combo box"},
    {"TComboBox", "combo box"},
    {"SysTreeView32", "tree|tree table"},
    {"TTreeView", "tree|tree table"},
    {"SysListView32", "table|tree table|list"},
    {"TListView", "table|tree table|list"},
    {"ToolbarWindow32", "tool bar"},
    {"TToolBar", "tool bar"},
    {"msctls_statusbar32", "status bar"},
    {"SysTabControl32", "page tab list"},
    {"msctls_progress32", "progress bar"},
    {"msctls_trackbar32", "slider"},
    {"msctls_updown32", "spin button"},
    {"ScrollBar", "scroll bar"},
    {"#32770", "dialog"},
};
const int kClassWordCount = static_cast<int>(sizeof(kClassWords) / sizeof(kClassWords[0]));

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool ClassMatches(std::string_view classText, std::string_view role) {
  for (const ClassWord& w : kClassWords) {
    if (!EqualIgnoringCase(classText, w.word)) continue;
    std::string_view roles = w.roles;
    while (!roles.empty()) {
      size_t bar = roles.find('|');
      // Whole names are compared, case included: for "Edit" the role "text" matches on the first
      // pass, while "document text" is tried against all five names and fails.
      if (roles.substr(0, bar) == role) return true;
      if (bar == std::string_view::npos) break;
      roles.remove_prefix(bar + 1);
    }
    return false;
  }
  // An empty class text arrives here because no table word is empty, and as a prefix of anything
  // it matches.
  return StartsIgnoringCase(role, classText);
}

}  // namespace tw::controls
