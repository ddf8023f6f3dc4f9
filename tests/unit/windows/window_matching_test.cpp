// The window matching rules over a small fixed window tree (a stand-in for a backend's lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "commands/windows/title_list.h"
#include "commands/windows/window_matching.h"

namespace tw::windows {
namespace {

using platform::WindowHandle;
using platform::WindowInfo;

// Windows in section order: top-level ones (parent 0) front to back, children after their
// parent. Only the listing and lookup calls matching uses are answered.
class FixedWindows : public platform::Windows {
 public:
  explicit FixedWindows(std::vector<WindowInfo> all) : m_all(std::move(all)) {}

  // Filtering keeps the order of m_all, so the front-to-back order of the top-level rows carries
  // over to the caller.
  platform::Result<std::vector<WindowInfo>> TopLevel() override {
    std::vector<WindowInfo> top;
    for (const WindowInfo& w : m_all)
      if (w.parent == 0) top.push_back(w);
    return platform::Result<std::vector<WindowInfo>>::Of(top);
  }
  // Hidden windows are included: Descendants(2) yields 3 then 4, and Descendants(5) yields 6.
  // Leaving out invisible ones is up to the code under test.
  platform::Result<std::vector<WindowInfo>> Descendants(WindowHandle window) override {
    std::vector<WindowInfo> out;
    AddBelow(window, out);
    return platform::Result<std::vector<WindowInfo>>::Of(out);
  }
  // Compares the whole title and returns the first hit in list order, hidden windows included. 0
  // means no match, so no row may use 0 as its handle.
  WindowHandle FindByTitleIgnoringCase(const std::string& title) override {
    for (const WindowInfo& w : m_all)
      if (w.parent == 0 && Lower(w.title) == Lower(title)) return w.handle;
    return 0;
  }
  bool Exists(WindowHandle window) override { return Find(window) != nullptr; }
  // Reports the window's own flag and ignores its parents. Window 6 counts as visible here
  // although its parent 5 is hidden.
  bool Visible(WindowHandle window) override { return Find(window) && Find(window)->visible; }
  platform::Result<std::string> Title(WindowHandle window) override {
    // An unknown handle gives a successful result holding an empty title, so callers can't tell it
    // from an untitled window such as 2.
    return platform::Result<std::string>::Of(Find(window) ? Find(window)->title : "");
  }
  platform::Result<std::string> ClassName(WindowHandle window) override {
    return platform::Result<std::string>::Of(Find(window) ? Find(window)->className : "");
  }
  WindowHandle Foreground() override { return 0; }
  platform::Status Activate(WindowHandle) override { return {}; }
  platform::Status SetState(WindowHandle, platform::WindowState) override { return {}; }
  platform::Status Close(WindowHandle) override { return {}; }
  platform::Result<platform::Rect> Frame(WindowHandle) override { return {}; }
  platform::Status Move(WindowHandle, int, int) override { return {}; }
  platform::Status Resize(WindowHandle, int, int) override { return {}; }
  platform::Result<WindowHandle> Ancestor(WindowHandle, platform::AncestorKind) override { return {}; }
  platform::Result<platform::WindowProcess> Process(WindowHandle) override { return {}; }

 private:
  static std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and the bytes of "é" would be negative in a signed char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  }
  // The pointer leads into m_all and stays valid because nothing changes the list after
  // construction.
  const WindowInfo* Find(WindowHandle h) const {
    for (const WindowInfo& w : m_all)
      if (w.handle == h) return &w;
    return nullptr;
  }
  // Walks depth first, so a window is followed by its whole subtree before its next sibling. The
  // recursion has no guard against cycles: a row that is its own ancestor would never end.
  void AddBelow(WindowHandle parent, std::vector<WindowInfo>& out) const {
    for (const WindowInfo& w : m_all) {
      if (w.parent != parent) continue;
      out.push_back(w);
      AddBelow(w.handle, out);
    }
  }
  std::vector<WindowInfo> m_all;
};

// n counts units, not bytes: Repeat("é", 254) is 508 bytes long.
std::string Repeat(const std::string& unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

// 254 two-byte letters, then the tail "TAIL-PART".
const std::string kLongTitle = Repeat("é", 254) + "TAIL-PART";

// Each row gives handle, title, class name, visible flag and parent. Two chains matter: 2 > 3 > 4
// hangs below an untitled window, and 5 > 6 below a hidden one. Changing a row shifts the expected
// lists in both tests that use this tree.
FixedWindows Desktop() {
  return FixedWindows({
      {1, "Untitled - Notepad", "Editor", true, 0},
      {2, "", "Frame", true, 0},
      {3, "OK Button", "Button", true, 2},
      {4, "Inner Label", "Label", true, 3},
      {5, "Hidden Tool", "Tool", false, 0},
      {6, "Visible Child Of Hidden", "Label", true, 5},
      {7, "Calculator", "Calc", true, 0},
      {8, kLongTitle, "Long", true, 0},
      {10, "Task Bar", "Shell_TrayWnd", true, 0},
      {11, "Last One", "Editor", true, 0},
  });
}

// For an exact hit fullTitle is the text as typed, not the window's own spelling, so a row can be
// found and still expect handle 0.
struct MatchCase {
  const char* what;
  std::string parm;
  MatchSettings settings;
  bool found;
  std::string fullTitle;   // when found
  WindowHandle handle;     // HandleOfTitle(fullTitle) when found
};

TEST(WindowMatching, RulesOverTheTitleList) {
  // The first value picks the windows to search, the second turns on regular expressions.
  const MatchSettings all{1, false, false};
  const MatchSettings topOnly{0, false, false};
  const MatchSettings visible{2, false, false};
  const MatchSettings childrenOnly{3, false, false};
  const MatchSettings regex{1, true, false};
  // A trailing star asks for a substring in any case; without it the whole title must match.
  // "calculator*" with children only is still found, because the text without its star equals a
  // whole top-level title, while "Calc*" equals none.
  const MatchCase cases[] = {
      {"substring in any case", "notepad*", all, true, "Untitled - Notepad", 1},
      {"exact title", "Untitled - Notepad", all, true, "Untitled - Notepad", 1},
      {"part of a title without star", "Notepad", all, false, "", 0},
      {"exact in other case: found, but no handle", "untitled - NOTEPAD", all, true, "untitled - NOTEPAD", 0},
      {"child title, top-level windows only", "OK Button", topOnly, false, "", 0},
      {"child title, all windows", "OK Button", all, true, "OK Button", 3},
      {"grandchild title", "inner*", all, true, "Inner Label", 4},
      {"hidden window, exact, visible only", "Hidden Tool", visible, false, "", 0},
      {"hidden window, substring, visible only", "hidden tool*", visible, false, "", 0},
      {"hidden window, all", "Hidden Tool", all, true, "Hidden Tool", 5},
      {"child of a hidden window, visible only", "Visible Child*", visible, false, "", 0},
      {"child of a hidden window, all", "Visible Child*", all, true, "Visible Child Of Hidden", 6},
      {"part of a top-level title, children only", "Calc*", childrenOnly, false, "", 0},
      // The exact lookup looks at top-level windows whatever the window type.
      {"whole top-level title, children only", "calculator*", childrenOnly, true, "calculator", 0},
      {"child title, children only", "OK Button", childrenOnly, true, "OK Button", 3},
      {"regex ^Calc", "^Calc", regex, true, "Calculator", 7},
      {"regex is case-sensitive", "^calc", regex, false, "", 0},
      {"regex unanchored", "tor$", regex, true, "Calculator", 7},
      {"invalid regex", "(Calc", regex, false, "", 0},
      {"title's 254th character", Repeat("é", 3) + "*", all, true, Repeat("é", 254), 8},
      {"past the 254th character", "TAIL*", all, false, "", 0},
      {"the first 254 characters exactly", Repeat("é", 254), all, true, Repeat("é", 254), 8},
      {"last window", "Last One", all, true, "Last One", 11},
      {"last window, substring", "LAST*", all, true, "Last One", 11},
      {"lone star: the first titled window", "*", all, true, "Untitled - Notepad", 1},
      {"empty text: untitled windows are not found", "", all, false, "", 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixedWindows windows = Desktop();
    MatchOutcome r = MatchWindow(windows, c.parm, c.settings);
    EXPECT_EQ(r.found, c.found);
    // Rows that expect no match leave fullTitle and handle as fillers, so they are not compared.
    if (!c.found) continue;
    EXPECT_EQ(r.fullTitle, c.fullTitle);
    // Looks up the title the match returned, under the same window type, which covers both steps
    // in sequence.
    EXPECT_EQ(HandleOfTitle(windows, r.fullTitle, c.settings.children), c.handle);
  }
}

TEST(WindowMatching, TitleListOrderAndFilters) {
  FixedWindows windows = Desktop();
  // Reduces the list to handles; comparing vectors checks order as well as membership.
  auto handles = [&](int children) {
    std::vector<WindowHandle> out;
    for (const ListedWindow& w : TitleList(windows, children)) out.push_back(w.handle);
    return out;
  };
  // The untitled frame is not listed, its children are.
  EXPECT_EQ(handles(0), (std::vector<WindowHandle>{1, 5, 7, 8, 10, 11}));
  EXPECT_EQ(handles(1), (std::vector<WindowHandle>{1, 3, 4, 5, 6, 7, 8, 10, 11}));
  // Hiding 5 also removes 6, whose own flag is true.
  EXPECT_EQ(handles(2), (std::vector<WindowHandle>{1, 3, 4, 7, 8, 10, 11}));
  // Child 6 is missing here too, since its parent is hidden.
  EXPECT_EQ(handles(3), (std::vector<WindowHandle>{3, 4}));
  // 7 gives the same list as 3.
  EXPECT_EQ(handles(7), (std::vector<WindowHandle>{3, 4}));
}

TEST(WindowMatching, MatchedTitleCountsCharacters) {
  // The limit is 254 characters: all 508 bytes of "é" stay and the tail goes.
  EXPECT_EQ(MatchedTitle(kLongTitle), Repeat("é", 254));
  // Exactly at the limit nothing is cut; one more letter, as in the next check, is dropped.
  EXPECT_EQ(MatchedTitle(Repeat("a", 254)), Repeat("a", 254));
  EXPECT_EQ(MatchedTitle(Repeat("a", 255)), Repeat("a", 254));
  // Each emoji is four bytes and two UTF-16 units but counts once, so 1016 bytes remain.
  EXPECT_EQ(MatchedTitle(Repeat("😀", 300)), Repeat("😀", 254));
  // Stray bytes count one each instead of swallowing what follows.
  EXPECT_EQ(MatchedTitle(std::string(300, '\xC3')), std::string(254, '\xC3'));
}

}  // namespace
}  // namespace tw::windows
