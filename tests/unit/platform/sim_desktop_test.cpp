// The simulated desktop: its description file, the action log, keys and typed text, windows and
// timed changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/sim/sim_desktop.h"

namespace tw::platform::sim {
namespace {

using Lines = std::vector<std::string>;

constexpr uint8_t kF11 = VK_F1 + 10, kF12 = VK_F1 + 11, kNumpad5 = VK_NUMPAD0 + 5, kNumpad9 = VK_NUMPAD0 + 9;

std::unique_ptr<SimDesktop> Make(const std::string& text) {
  std::string error;
  auto d = SimDesktop::FromText(text, error);
  EXPECT_TRUE(d) << error;
  return d;
}

// Three top-level windows; 1 has children 11 (with child 111) and 12.
const char kThreeWindows[] =
    "[desktop]\n"
    "screen=1024x768\n"
    "foreground=1\n"
    "[window 1]\n"
    "title=Untitled - Editor\n"
    "class=Editor\n"
    "rect=10,20,800,600\n"
    "pid=4242\n"
    "image=/usr/bin/editor\n"
    "[window 11]\n"
    "parent=1\n"
    "title=Toolbar\n"
    "[window 111]\n"
    "parent=11\n"
    "title=Bold\n"
    "[window 12]\n"
    "parent=1\n"
    "title=Text\n"
    "[window 2]\n"
    "title=Calculator\n"
    "rect=0,0,300,400\n"
    "refuse_close=1\n"
    "[window 3]\n"
    "title=Hidden tool\n"
    "visible=0\n";

std::vector<WindowHandle> Handles(const Result<std::vector<WindowInfo>>& list) {
  EXPECT_TRUE(list.ok()) << list.status.message;
  std::vector<WindowHandle> out;
  for (const WindowInfo& w : list.value) out.push_back(w.handle);
  return out;
}

TEST(SimDesktopDescription, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[desktop]\nscreen=1920x1080\n[screen]\n", "line 3: unknown section [screen]"},
      {"[desktop]\nwallpaper=blue\n", "line 2: unknown key \"wallpaper\" in [desktop]"},
      {"[window 1]\ncolour=red\n", "line 2: unknown key \"colour\" in [window 1]"},
      {"[window 1]\npid=12x\n", "line 2: bad number \"12x\" for pid"},
      {"[window 1]\nappear_after_ms=-5\n", "line 2: bad number \"-5\" for appear_after_ms"},
      {"[window 1]\nrect=1,2,3\n", "line 2: bad value \"1,2,3\" for rect"},
      {"[window 1]\nstate=iconic\n", "line 2: bad value \"iconic\" for state"},
      {"[window 1]\nvisible=yes\n", "line 2: bad value \"yes\" for visible"},
      {"[desktop]\nscreen=0x100\n", "line 2: bad value \"0x100\" for screen"},
      {"[window 1]\n\n[window 1]\n", "line 3: window 1 is described twice"},
      {"[window 0]\n", "line 1: a window's handle must be a whole number above 0"},
      {"[window x]\n", "line 1: a window's handle must be a whole number above 0"},
      {"[window 1]\nparent=2\n[window 2]\n", "line 2: parent 2 is not a window described above"},
      {"[window 1]\nparent=1\n", "line 2: parent 1 is not a window described above"},
      {"title=x\n", "line 1: key \"title\" before any [desktop] or [window N] section"},
      {"[desktop]\njust words\n", "line 2: expected [section] or key=value"},
      {"[desktop\n", "line 1: a section name lacks its closing ']'"},
      {"[desktop]\nforeground=9\n[window 1]\n", "line 2: foreground 9 is not a described window"},
      {"; a comment\r\n[window 1]\r\ntitle=\"open\r\n", "line 3: a quoted value lacks its closing quote"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(SimDesktop::FromText(c.text, error), nullptr) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "for:\n" << c.text << "got: " << error;
  }
}

TEST(SimDesktopDescription, CommentsCaseAndQuotedValues) {
  auto d = Make(
      "\xEF\xBB\xBF# a description\n"
      "[Desktop]\n"
      "Screen = 800X600   ; comment after a value\n"
      "[window 5]  ; the fifth\n"
      "TITLE=C# Notes ; kept up to the blank before ';'\n"
      "class=\"Semi ; colon\"   # comment\n");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->windows().Title(5).value, "C# Notes");
  EXPECT_EQ(d->windows().ClassName(5).value, "Semi ; colon");
  EXPECT_EQ(d->pointer().ScreenSize().value.width, 800);
  EXPECT_EQ(d->pointer().ScreenSize().value.height, 600);
}

TEST(SimDesktopDescription, LoadReadsAFileAndSaysWhenItCannot) {
  std::string error;
  EXPECT_EQ(SimDesktop::Load("/nonexistent/desktop.ini", error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;

  std::string path = ::testing::TempDir() + "sim_desktop_load.ini";
  std::ofstream(path) << "[desktop]\npointer=7,8\ncursor=crIBEAM\nswap_buttons=1\n";
  auto d = SimDesktop::Load(path, error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->pointer().Position().value.x, 7);
  EXPECT_EQ(d->pointer().Position().value.y, 8);
  EXPECT_EQ(d->pointer().CursorName().value, "crIBEAM");
  EXPECT_TRUE(d->pointer().ButtonsSwapped());
  EXPECT_TRUE(d->Available());
  std::remove(path.c_str());
}

TEST(SimDesktopLog, EveryActionKindHasItsLine) {
  auto d = Make("[desktop]\nscreen_saver=1\n[window 1]\ntitle=A\n[window 2]\ntitle=B\n");
  Keyboard& k = d->keyboard();
  Pointer& p = d->pointer();
  Windows& w = d->windows();
  Session& s = d->session();
  EXPECT_TRUE(k.SendKeyEvent(VK_SHIFT, 42, 0).ok());
  EXPECT_TRUE(k.SendKeyEvent('A', 30, kKeyUp).ok());
  EXPECT_TRUE(k.SendKeyEvent(VK_NUMLOCK, 69, kKeyExtended).ok());
  EXPECT_TRUE(k.SendKeyEvent(0, 0, 0).ok());
  EXPECT_TRUE(k.SendKeyEvent(kF12, 88, 0).ok());
  EXPECT_TRUE(k.SendKeyEvent(VK_OEM_PLUS, 13, kKeyUp).ok());
  EXPECT_TRUE(k.SendKeyEvent(VK_SEPARATOR, 0, kKeyUp).ok());
  EXPECT_TRUE(p.MoveTo(100, 200).ok());
  EXPECT_TRUE(p.Button(MouseButton::Left, true).ok());
  EXPECT_TRUE(p.Button(MouseButton::Right, false).ok());
  EXPECT_TRUE(p.Button(MouseButton::Middle, true).ok());
  EXPECT_TRUE(k.BlockInput(true).ok());
  EXPECT_TRUE(k.BlockInput(false).ok());
  EXPECT_TRUE(w.Activate(2).ok());
  EXPECT_TRUE(w.SetState(1, WindowState::Maximize).ok());
  EXPECT_TRUE(w.SetState(1, WindowState::Minimize).ok());
  EXPECT_TRUE(w.SetState(1, WindowState::Restore).ok());
  EXPECT_TRUE(w.Move(1, -10, 20).ok());
  EXPECT_TRUE(w.Resize(1, 300, 200).ok());
  EXPECT_TRUE(w.Close(1).ok());
  s.WakeScreen();
  EXPECT_TRUE(s.DisableScreenSaver());
  EXPECT_FALSE(s.DisableScreenSaver());  // already off: nothing to do, nothing logged
  s.EnableScreenSaver();
  k.ReleaseHeldKeys();
  EXPECT_EQ(d->Actions(), (Lines{
                              "key down SHIFT scan=42",
                              "key up A scan=30",
                              "key down NUMLOCK scan=69 ext",
                              "key down 0x00 scan=0",
                              "key down F12 scan=88",
                              "key up OEM_PLUS scan=13",
                              "key up 0x6C scan=0",
                              "mouse move 100,200",
                              "mouse down left",
                              "mouse up right",
                              "mouse down middle",
                              "block input on",
                              "block input off",
                              "window activate 2",
                              "window maximize 1",
                              "window minimize 1",
                              "window restore 1",
                              "window move 1 -10,20",
                              "window resize 1 300,200",
                              "window close 1",
                              "screen wake",
                              "screen saver off",
                              "screen saver on",
                              "release held keys",
                              "key up F12 scan=88",
                              "key up NUMLOCK scan=69 ext",
                              "key up SHIFT scan=42",
                          }));
}

TEST(SimDesktopLog, PrintedWithPrefixAndNothingForFailedOrReadingCalls) {
  auto d = Make("[window 1]\ntitle=A\n");
  std::FILE* log = std::tmpfile();
  ASSERT_TRUE(log);
  d->SetActionLog(log);
  EXPECT_TRUE(d->pointer().MoveTo(1, 2).ok());
  EXPECT_EQ(d->windows().Close(9).failure, Failure::NoSuchWindow);
  (void)d->windows().TopLevel();
  (void)d->keyboard().KeyState(VK_SHIFT);
  (void)d->pointer().Position();
  d->keyboard().ReleaseHeldKeys();  // nothing held: nothing to say
  d->SetActionLog(nullptr);
  EXPECT_TRUE(d->pointer().MoveTo(3, 4).ok());
  std::rewind(log);
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, log);
  std::fclose(log);
  EXPECT_EQ(std::string(buf, n), "sim: mouse move 1,2\n");
  EXPECT_EQ(d->Actions(), (Lines{"mouse move 1,2", "mouse move 3,4"}));
}

TEST(SimDesktopKeys, AltCodeAndUnicodeRecordTheirEvents) {
  auto d = Make("[desktop]\nforeground=1\n[window 1]\n");
  EXPECT_TRUE(d->keyboard().TypeAltCode(233).ok());
  EXPECT_TRUE(d->keyboard().TypeUnicodeChar(U'\u4E2D').ok());
  EXPECT_TRUE(d->keyboard().TypeUnicodeChar(U'\U0001F600').ok());
  EXPECT_EQ(d->keyboard().TypeUnicodeChar(0xD800).failure, Failure::Unsupported);
  EXPECT_EQ(d->Actions(), (Lines{
                              "alt-code 0233",
                              "key down MENU scan=56",
                              "key down NUMPAD0 scan=82",
                              "key up NUMPAD0 scan=82",
                              "key down NUMPAD2 scan=80",
                              "key up NUMPAD2 scan=80",
                              "key down NUMPAD3 scan=81",
                              "key up NUMPAD3 scan=81",
                              "key down NUMPAD3 scan=81",
                              "key up NUMPAD3 scan=81",
                              "key up MENU scan=56",
                              "unicode U+4E2D",
                              "unicode U+D83D",
                              "unicode U+DE00",
                          }));
  EXPECT_EQ(d->TypedText(1), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");  // é中😀
  EXPECT_EQ(d->keyboard().KeyState(VK_MENU), 0);  // nothing stays down
}

TEST(SimDesktopKeys, AltCodesTypeWindows1252BelowTwoHundredFiftySixAndUnicodeAbove) {
  struct Case {
    uint32_t code;
    const char* typed;
  } cases[] = {
      {65, "A"},
      {128, "\xE2\x82\xAC"},    // € from Windows-1252
      {150, "\xE2\x80\x93"},    // en dash
      {255, "\xC3\xBF"},        // ÿ
      {8364, "\xE2\x82\xAC"},   // € as a code point
      {20013, "\xE4\xB8\xAD"},  // 中, five digits
      {0, ""},
  };
  for (const Case& c : cases) {
    auto d = Make("[desktop]\nforeground=1\n[window 1]\n");
    EXPECT_TRUE(d->keyboard().TypeAltCode(c.code).ok());
    EXPECT_EQ(d->TypedText(1), c.typed) << c.code;
  }
}

TEST(SimDesktopKeys, LockKeysToggleOnKeyDownAndHeldKeysShowInKeyState) {
  auto d = Make("[desktop]\ncaps_lock=1\n");
  Keyboard& k = d->keyboard();
  EXPECT_EQ(k.KeyState(VK_CAPITAL), 1);
  EXPECT_EQ(k.KeyState(VK_NUMLOCK), 0);
  EXPECT_TRUE(k.SendKeyEvent(VK_CAPITAL, 58, 0).ok());
  EXPECT_EQ(k.KeyState(VK_CAPITAL), 0x8000);
  EXPECT_TRUE(k.SendKeyEvent(VK_CAPITAL, 58, kKeyUp).ok());
  EXPECT_EQ(k.KeyState(VK_CAPITAL), 0);
  EXPECT_TRUE(k.SendKeyEvent(VK_NUMLOCK, 69, kKeyExtended).ok());
  EXPECT_TRUE(k.SendKeyEvent(VK_NUMLOCK, 69, kKeyExtended | kKeyUp).ok());
  EXPECT_EQ(k.KeyState(VK_NUMLOCK), 1);
  EXPECT_TRUE(k.SendKeyEvent(VK_SCROLL, 70, 0).ok());
  EXPECT_EQ(k.KeyState(VK_SCROLL), 0x8001);

  // Either side of a modifier shows in the generic key; the left side follows the generic one.
  EXPECT_TRUE(k.SendKeyEvent(VK_RSHIFT, 54, 0).ok());
  EXPECT_EQ(k.KeyState(VK_SHIFT), 0x8000);
  EXPECT_EQ(k.KeyState(VK_LSHIFT), 0);
  EXPECT_TRUE(k.SendKeyEvent(VK_CONTROL, 29, 0).ok());
  EXPECT_EQ(k.KeyState(VK_LCONTROL), 0x8000);
  EXPECT_EQ(k.KeyState(VK_RCONTROL), 0);

  k.ReleaseHeldKeys();
  for (uint8_t vk : {VK_SHIFT, VK_RSHIFT, VK_CONTROL, VK_SCROLL}) EXPECT_EQ(k.KeyState(vk) & 0x8000, 0) << int(vk);
  EXPECT_EQ(k.KeyState(VK_SCROLL), 1);  // releasing does not toggle
}

TEST(SimDesktopKeys, ReleaseHeldKeysGoesInReversePressOrderOnce) {
  auto d = Make("");
  Keyboard& k = d->keyboard();
  EXPECT_TRUE(k.SendKeyEvent(VK_CONTROL, 29, 0).ok());
  EXPECT_TRUE(k.SendKeyEvent(VK_RMENU, 56, kKeyExtended).ok());
  EXPECT_TRUE(k.SendKeyEvent('X', 45, 0).ok());
  EXPECT_TRUE(k.SendKeyEvent('X', 45, 0).ok());  // a repeat holds it once
  EXPECT_TRUE(k.SendKeyEvent(VK_SHIFT, 42, 0).ok());
  EXPECT_TRUE(k.SendKeyEvent('X', 45, kKeyUp).ok());
  size_t before = d->Actions().size();
  k.ReleaseHeldKeys();
  k.ReleaseHeldKeys();
  Lines tail(d->Actions().begin() + static_cast<long>(before), d->Actions().end());
  EXPECT_EQ(tail, (Lines{"release held keys", "key up SHIFT scan=42", "key up RMENU scan=56 ext",
                         "key up CONTROL scan=29"}));
}

TEST(SimDesktopKeys, KeyScanAndScanCodesOfTheUsLayout) {
  auto d = Make("");
  Keyboard& k = d->keyboard();
  struct Case {
    char32_t ch;
    uint16_t scan;
  } cases[] = {
      {U'a', 'A'},
      {U'A', 'A' | kScanShift << 8},
      {U'7', '7'},
      {U'!', '1' | kScanShift << 8},
      {U'@', '2' | kScanShift << 8},
      {U')', '0' | kScanShift << 8},
      {U'"', VK_OEM_7 | kScanShift << 8},
      {U'\'', VK_OEM_7},
      {U'?', VK_OEM_2 | kScanShift << 8},
      {U'~', VK_OEM_3 | kScanShift << 8},
      {U' ', VK_SPACE},
      {U'\r', VK_RETURN},
      {U'\t', VK_TAB},
      {8, VK_BACK},
      {27, VK_ESCAPE},
      {U'\n', kNoKey},
      {U'\u00E9', kNoKey},
      {U'\u4E2D', kNoKey},
  };
  for (const Case& c : cases) EXPECT_EQ(k.KeyScan(c.ch), c.scan) << uint32_t(c.ch);
  struct Scan {
    uint8_t vk, code;
  } scans[] = {{'A', 30}, {'Q', 16}, {'M', 50}, {'1', 2}, {'0', 11}, {VK_SHIFT, 42}, {VK_CONTROL, 29},
               {VK_MENU, 56}, {VK_RETURN, 28}, {VK_NUMPAD0, 82}, {kNumpad9, 73}, {VK_HOME, 71},
               {VK_CAPITAL, 58}, {VK_NUMLOCK, 69}, {VK_SCROLL, 70}, {VK_F1, 59}, {kF11, 87},
               {VK_ESCAPE, 1}, {0x07, 0}, {VK_LBUTTON, 0}};
  for (const Scan& s : scans) EXPECT_EQ(k.ScanCode(s.vk), s.code) << int(s.vk);
}

// Sends a press and release of each key of `text`, as the language types plain characters.
void TypeWithKeys(Keyboard& k, const std::string& text) {
  for (char c : text) {
    uint16_t scan = k.KeyScan(static_cast<unsigned char>(c));
    ASSERT_NE(scan, kNoKey) << c;
    uint8_t vk = scan & 0xFF;
    bool shift = (scan >> 8) & kScanShift;
    if (shift) (void)k.SendKeyEvent(VK_SHIFT, 42, 0);
    (void)k.SendKeyEvent(vk, k.ScanCode(vk), 0);
    (void)k.SendKeyEvent(vk, k.ScanCode(vk), kKeyUp);
    if (shift) (void)k.SendKeyEvent(VK_SHIFT, 42, kKeyUp);
  }
}

TEST(SimDesktopKeys, TypedTextFollowsShiftCapsAndTheFocus) {
  auto d = Make("[desktop]\nforeground=1\nnum_lock=1\n[window 1]\n[window 2]\n");
  Keyboard& k = d->keyboard();
  TypeWithKeys(k, "Hello, World! ~\"x\"?\t1+1=2\r");
  EXPECT_EQ(d->TypedText(1), "Hello, World! ~\"x\"?\t1+1=2\r");

  // A held Shift applies to what follows; Caps Lock inverts letters only.
  (void)k.SendKeyEvent(VK_SHIFT, 42, 0);
  TypeWithKeys(k, "ab1");
  (void)k.SendKeyEvent(VK_SHIFT, 42, kKeyUp);
  (void)k.SendKeyEvent(VK_CAPITAL, 58, 0);
  (void)k.SendKeyEvent(VK_CAPITAL, 58, kKeyUp);
  TypeWithKeys(k, "ab1A");
  // Control makes a shortcut; the keypad types digits with Num Lock on.
  (void)k.SendKeyEvent(VK_CONTROL, 29, 0);
  TypeWithKeys(k, "c");
  (void)k.SendKeyEvent(VK_CONTROL, 29, kKeyUp);
  (void)k.SendKeyEvent(kNumpad5, 76, 0);
  (void)k.SendKeyEvent(kNumpad5, 76, kKeyUp);
  EXPECT_EQ(d->TypedText(1), "Hello, World! ~\"x\"?\t1+1=2\rAB!AB1a5");

  ASSERT_TRUE(d->windows().Activate(2).ok());
  TypeWithKeys(k, "z");
  (void)k.TypeUnicodeChar(U'\u00C5');
  EXPECT_EQ(d->TypedText(2), "Z\xC3\x85");  // Caps Lock still on
  EXPECT_EQ(d->TypedText(1), "Hello, World! ~\"x\"?\t1+1=2\rAB!AB1a5");
}

TEST(SimDesktopKeys, NoFocusedWindowTypesNowhere) {
  auto d = Make("[window 1]\n");
  TypeWithKeys(d->keyboard(), "abc");
  EXPECT_EQ(d->TypedText(1), "");
  EXPECT_EQ(d->Actions().size(), 6u);  // still recorded
}

TEST(SimDesktopWindows, ListsStacksAndWalks) {
  auto d = Make(kThreeWindows);
  Windows& w = d->windows();
  EXPECT_EQ(Handles(w.TopLevel()), (std::vector<WindowHandle>{1, 2, 3}));
  EXPECT_EQ(Handles(w.Descendants(1)), (std::vector<WindowHandle>{11, 111, 12}));
  EXPECT_EQ(Handles(w.Descendants(11)), (std::vector<WindowHandle>{111}));
  EXPECT_EQ(Handles(w.Descendants(2)), (std::vector<WindowHandle>{}));
  EXPECT_EQ(Handles(w.Descendants(0)), (std::vector<WindowHandle>{1, 11, 111, 12, 2, 3}));
  EXPECT_EQ(w.Descendants(99).status.failure, Failure::NoSuchWindow);
  auto top = w.TopLevel();
  EXPECT_EQ(top.value[0].title, "Untitled - Editor");
  EXPECT_EQ(top.value[0].className, "Editor");
  EXPECT_TRUE(top.value[0].visible);
  EXPECT_FALSE(top.value[2].visible);
  EXPECT_EQ(w.Descendants(1).value[1].parent, 11u);

  EXPECT_EQ(w.Foreground(), 1u);
  ASSERT_TRUE(w.Activate(3).ok());
  ASSERT_TRUE(w.Activate(2).ok());
  EXPECT_EQ(w.Foreground(), 2u);
  EXPECT_EQ(Handles(w.TopLevel()), (std::vector<WindowHandle>{2, 3, 1}));
  // Activating a child raises its top-level window.
  ASSERT_TRUE(w.Activate(111).ok());
  EXPECT_EQ(w.Foreground(), 111u);
  EXPECT_EQ(Handles(w.TopLevel()), (std::vector<WindowHandle>{1, 2, 3}));
}

TEST(SimDesktopWindows, FindByTitleIgnoresAsciiCaseOnly) {
  auto d = Make(
      "[window 1]\ntitle=Untitled - Editor\n[window 2]\ntitle=\xC3\x89t\xC3\xA9 notes\n"
      "[window 3]\nparent=1\ntitle=Child\n[window 4]\ntitle=untitled - editor\n");
  Windows& w = d->windows();
  EXPECT_EQ(w.FindByTitleIgnoringCase("UNTITLED - editor"), 1u);  // the frontmost of two
  EXPECT_EQ(w.FindByTitleIgnoringCase("\xC3\x89T\xC3\xA9 NOTES"), 2u);
  EXPECT_EQ(w.FindByTitleIgnoringCase("\xC3\xA9t\xC3\xA9 notes"), 0u);  // é is not folded
  EXPECT_EQ(w.FindByTitleIgnoringCase("Untitled"), 0u);
  EXPECT_EQ(w.FindByTitleIgnoringCase("child"), 0u);  // top-level windows only
  ASSERT_TRUE(w.Activate(4).ok());
  EXPECT_EQ(w.FindByTitleIgnoringCase("UNTITLED - editor"), 4u);
}

TEST(SimDesktopWindows, StateGeometryAndProcess) {
  auto d = Make(kThreeWindows);
  Windows& w = d->windows();
  auto frame = [&](WindowHandle h) {
    Rect r = w.Frame(h).value;
    return std::vector<int>{r.left, r.top, r.right, r.bottom};
  };
  EXPECT_EQ(frame(1), (std::vector<int>{10, 20, 810, 620}));
  ASSERT_TRUE(w.SetState(1, WindowState::Maximize).ok());
  EXPECT_EQ(frame(1), (std::vector<int>{0, 0, 1024, 768}));
  ASSERT_TRUE(w.SetState(1, WindowState::Minimize).ok());
  EXPECT_FALSE(w.Visible(1));
  EXPECT_FALSE(w.Visible(11));  // children of a minimised window are not seen
  EXPECT_EQ(w.Foreground(), 2u);  // the focus goes to the frontmost visible window
  ASSERT_TRUE(w.Activate(1).ok());  // back to maximised, as it was
  EXPECT_TRUE(w.Visible(1));
  EXPECT_EQ(frame(1), (std::vector<int>{0, 0, 1024, 768}));
  ASSERT_TRUE(w.SetState(1, WindowState::Restore).ok());
  EXPECT_EQ(frame(1), (std::vector<int>{10, 20, 810, 620}));
  ASSERT_TRUE(w.Move(1, 5, 6).ok());
  ASSERT_TRUE(w.Resize(1, 100, 50).ok());
  EXPECT_EQ(frame(1), (std::vector<int>{5, 6, 105, 56}));
  EXPECT_FALSE(w.Resize(1, -1, 5).ok());

  EXPECT_EQ(w.Process(1).value.pid, 4242u);
  EXPECT_EQ(w.Process(1).value.imagePath, "/usr/bin/editor");
  EXPECT_EQ(w.Process(111).value.pid, 4242u);  // a child belongs to its parent's process
  EXPECT_EQ(w.Process(2).value.pid, 0u);
  EXPECT_EQ(w.Ancestor(111, AncestorKind::Parent).value, 11u);
  EXPECT_EQ(w.Ancestor(111, AncestorKind::Root).value, 1u);
  EXPECT_EQ(w.Ancestor(111, AncestorKind::RootOwner).value, 1u);
  EXPECT_EQ(w.Ancestor(1, AncestorKind::Parent).value, 0u);
  EXPECT_EQ(w.Ancestor(1, AncestorKind::Root).value, 1u);
  EXPECT_EQ(w.Ancestor(77, AncestorKind::Root).status.failure, Failure::NoSuchWindow);
}

TEST(SimDesktopWindows, CloseRemovesTheWindowAndItsChildrenUnlessRefused) {
  auto d = Make(kThreeWindows);
  Windows& w = d->windows();
  Session& s = d->session();
  uint64_t count = s.ChangeCount();
  ASSERT_TRUE(w.Close(2).ok());
  EXPECT_TRUE(w.Exists(2));  // it refused
  ASSERT_TRUE(w.Activate(11).ok());
  EXPECT_NE(s.ChangeCount(), count);
  ASSERT_TRUE(w.Close(1).ok());
  for (WindowHandle h : {1, 11, 111, 12}) {
    EXPECT_FALSE(w.Exists(h)) << h;
    EXPECT_EQ(w.Title(h).status.failure, Failure::NoSuchWindow) << h;
  }
  EXPECT_EQ(Handles(w.TopLevel()), (std::vector<WindowHandle>{2, 3}));
  EXPECT_EQ(w.Foreground(), 2u);  // the hidden 3 cannot take the focus
  EXPECT_EQ(w.Activate(1).failure, Failure::NoSuchWindow);
}

TEST(SimDesktopTimed, WindowsAppearTakeTheFocusAndClose) {
  auto d = Make(
      "[desktop]\nforeground=1\n"
      "[window 1]\ntitle=Main\n"
      "[window 2]\ntitle=Later\nappear_after_ms=100\nfocus_after_ms=150\nclose_after_ms=200\n"
      "[window 3]\ntitle=Much later\nappear_after_ms=600000\n");
  Windows& w = d->windows();
  Session& s = d->session();
  EXPECT_FALSE(w.Exists(2));
  EXPECT_FALSE(w.Exists(3));
  EXPECT_EQ(Handles(w.TopLevel()), (std::vector<WindowHandle>{1}));
  uint64_t count = s.ChangeCount();

  auto start = std::chrono::steady_clock::now();
  auto waitFor = [&](auto done) {
    while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) s.WaitForEvents(30000);
    return done();
  };
  EXPECT_TRUE(waitFor([&] { return w.Exists(2); }));
  EXPECT_NE(s.ChangeCount(), count);
  EXPECT_TRUE(waitFor([&] { return w.Foreground() == 2; }));
  EXPECT_EQ(Handles(w.TopLevel()), (std::vector<WindowHandle>{2, 1}));
  EXPECT_TRUE(waitFor([&] { return !w.Exists(2); }));
  EXPECT_EQ(w.Foreground(), 1u);
  // Woken by each change, not by the 30 s timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(w.Exists(3));
}

TEST(SimDesktopTimed, WaitForEventsKeepsToItsTimeoutWhenNothingIsDue) {
  auto d = Make("[window 1]\nappear_after_ms=600000\n");
  auto start = std::chrono::steady_clock::now();
  d->session().WaitForEvents(30);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(30));
  EXPECT_LT(waited, std::chrono::seconds(20));
  d->session().WaitForEvents(0);
}

TEST(SimDesktopTimed, StopAndPauseKeysFireFromPumpOnce) {
  auto d = Make("[desktop]\nstop_after_ms=40\npause_after_ms=10,20\n");
  Session& s = d->session();
  int stops = 0, pauses = 0;
  s.Pump();  // nothing grabbed: nothing to call
  ASSERT_TRUE(s.GrabStopAndPauseKeys([&] { ++stops; }, [&] { ++pauses; }).ok());
  auto start = std::chrono::steady_clock::now();
  while (stops == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    s.WaitForEvents(30000);
    s.Pump();
  }
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(pauses, 2);
  s.Pump();
  s.WaitForEvents(0);
  EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace tw::platform::sim
