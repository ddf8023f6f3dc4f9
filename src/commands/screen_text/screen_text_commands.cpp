// The screen text commands: GetTextInit/GetTextReset, GetTextAtPoint, GetTextInRect, GetTextPos,
// GetWindowTextEx and WaitScreenText, over the capture component (text_capture.h).
//
// What the capture component answers:
// - text at a point: the line of text under the point (blanks between its words), and as the
//   position the index (0-based, in characters) in that line of the first character of the word
//   under the point; a point over no word gives nothing;
// - text in a rectangle: its lines joined by CR LF;
// - the items GetTextPos searches: every word, then every line, each with its rectangle; the
//   five numbers of an item are its index, left, top, right and bottom (right and bottom
//   exclusive).
#include <chrono>
#include <memory>
#include <thread>

#include "commands/desktop_ready.h"
#include "commands/families.h"
#include "commands/regex_encodings/regex_engine.h"
#include "commands/screen_text/text_capture.h"
#include "commands/windows/window_lookup.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw {

namespace {

using screen_text::CapturedText;
using screen_text::TextCapture;
using screen_text::TextItem;

constexpr const char* kNotLoaded = "Unable to load Text Capture Library, try calling GetTextInit.";
// The band read around a point for GetTextAtPoint: wide enough for a line of a dialog.
constexpr int kPointBandHalfWidth = 400;
constexpr int kPointBandHalfHeight = 30;

std::unique_ptr<TextCapture>& Library() {
  static std::unique_ptr<TextCapture> library;
  return library;
}

// The capture component, reporting the language's error when it is not loaded.
TextCapture* LoadedLibrary(Engine& e) {
  if (!Library()) {
    e.PerformError(kNotLoaded);
    return nullptr;
  }
  return Library().get();
}

// Reads the text of a screen rectangle (clipped to the screen); false when it cannot be read.
bool ReadRect(Engine& e, TextCapture& capture, platform::Rect area, CapturedText& out) {
  platform::Screen& screen = e.desktop().screen();
  platform::Result<platform::Rect> bounds = screen.Bounds();
  if (!bounds.ok()) return false;
  area.left = std::max(area.left, bounds.value.left);
  area.top = std::max(area.top, bounds.value.top);
  area.right = std::min(area.right, bounds.value.right);
  area.bottom = std::min(area.bottom, bounds.value.bottom);
  if (area.right <= area.left || area.bottom <= area.top) {
    out = CapturedText{};
    return true;
  }
  platform::Image image;
  if (!screen.Capture(area, image).ok()) return false;
  out = capture.Read(image, area.left, area.top);
  return true;
}

platform::Rect PrimaryScreen(Engine& e) {
  platform::Result<platform::Size> size = e.desktop().screen().PrimarySize();
  return size.ok() ? platform::Rect{0, 0, size.value.width, size.value.height} : platform::Rect{};
}

bool Contains(const platform::Rect& r, int x, int y, int slack) {
  return x >= r.left - slack && x < r.right + slack && y >= r.top - slack && y < r.bottom + slack;
}

// The text at a point: the line under it and the position of the word under it in that line.
bool TextAtPoint(Engine& e, TextCapture& capture, int x, int y, std::string& text, int32_t& position) {
  CapturedText read;
  if (!ReadRect(e, capture, {x - kPointBandHalfWidth, y - kPointBandHalfHeight, x + kPointBandHalfWidth, y + kPointBandHalfHeight}, read))
    return false;
  // A point between two letters of a word still names that word.
  for (int slack : {0, 2})
    for (const TextItem& word : read.words)
      if (Contains(word.box, x, y, slack) && word.line < read.lines.size()) {
        text = read.lines[word.line].text;
        position = static_cast<int32_t>(CodePointCount(std::string_view(text).substr(0, word.offset)));
        return true;
      }
  return false;
}

// GetTextInRect's work, shared by GetWindowTextEx and WaitScreenText.
void TextInRect(Engine& e, const platform::Rect& area, const std::string& variable) {
  TextCapture* capture = LoadedLibrary(e);
  if (!capture) return;
  // Windows redraw by themselves on X11 (the server keeps what they show), so the area is read
  // as it is.
  CapturedText read;
  if (!ReadRect(e, *capture, area, read)) read = CapturedText{};
  e.PutVariable(variable, read.Text());
}

int32_t Number(Engine& e, const std::string& text) { return MyStrToIntSigned(e.GetVariable(text)); }

}  // namespace

// GetTextInit / GetTextReset (through the dispatcher): unloads the component, then loads it.
void GetTextReset(Engine& e, const std::string&) {
  Library().reset();
  std::string error;
  Library() = TextCapture::Load(error);
  if (!Library()) e.LogStep("Text capture: " + error);
}

namespace {

// GetTextAtPoint>x,y,textVariable,positionVariable
void vrGetTextAtMain(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 4);
  if (!DesktopReady(e)) return;
  TextCapture* capture = LoadedLibrary(e);
  if (!capture) return;
  const int x = Number(e, f[0]), y = Number(e, f[1]);
  std::string text;
  int32_t position = 0;
  for (int attempt = 0; attempt < 3; ++attempt)
    if (TextAtPoint(e, *capture, x, y, text, position)) break;
  e.PutVariable(f[2], text);
  e.PutVariable(f[3], std::to_string(position));
}

// GetTextInRect>left,top,right,bottom,textVariable
void vrGetTextInRect(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 5);
  if (!DesktopReady(e)) return;
  TextInRect(e, {Number(e, f[0]), Number(e, f[1]), Number(e, f[2]), Number(e, f[3])}, f[4]);
}

// GetTextPos>pattern,leftVariable,topVariable,rightVariable,bottomVariable
void vrGetTextPos(Engine& e, const std::string& params) {
  std::vector<std::string> items = SplitDelimited(params);
  if (items.size() <= 4) return;
  const std::string pattern = e.GetVariable(items[0]);
  if (!DesktopReady(e)) return;
  TextCapture* capture = LoadedLibrary(e);
  if (!capture) return;
  CapturedText read;
  platform::Rect found{-1, -1, -1, -1};
  RegexCompileError error;
  std::unique_ptr<Regex> regex = Regex::Compile(pattern, RegexOptions{}, error);
  if (regex && ReadRect(e, *capture, PrimaryScreen(e), read)) {
    std::vector<const TextItem*> all;
    for (const TextItem& w : read.words) all.push_back(&w);
    for (const TextItem& l : read.lines) all.push_back(&l);
    for (const TextItem* item : all) {
      bool hit = false;
      (void)regex->ForEachMatch(item->text, [&hit](const RegexMatch&) {
        hit = true;
        return false;
      });
      if (hit) {
        found = item->box;
        break;
      }
    }
  }
  e.PutVariable(items[1], std::to_string(found.left));
  e.PutVariable(items[2], std::to_string(found.top));
  e.PutVariable(items[3], std::to_string(found.right));
  e.PutVariable(items[4], std::to_string(found.bottom));
}

// GetWindowTextEx>window,textVariable
void vrGWTEx(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  if (!DesktopReady(e)) return;
  const std::string window = e.GetVariable(f[0]);
  windows::WindowLookup found = windows::LookUpWindow(e, window);
  if (!found.present || found.handle == 0) return;
  platform::Windows& desktopWindows = e.desktop().windows();
  const platform::WindowHandle before = desktopWindows.Foreground();
  windows::MakeWindowActive(e, found.handle);
  platform::Result<platform::Rect> frame = desktopWindows.Frame(found.handle);
  if (frame.ok()) {
    e.VRWait(100);  // the window manager raises the window and the window draws itself
    TextInRect(e, frame.value, f[1]);
  }
  windows::MakeWindowActive(e, before);
}

// WST_TIMEOUT in milliseconds; 0 (none) when unset or not a number above 0.
int64_t WaitScreenTextLimitMs(Engine& e) {
  const std::string text = e.Setting("WST_TIMEOUT");
  double seconds = 0;
  if (!TryTextToFloat(text, NumberFormat::decimal(), seconds) && !TryTextToFloat(text, '.', seconds)) return 0;
  if (!(seconds > 0)) return 0;
  return std::max<int64_t>(static_cast<int64_t>(std::min(seconds, 1e8) * 1000), 1);
}

// WaitScreenText>text
void vrWaitScreenText(Engine& e, const std::string& params) {
  const std::string wanted = e.GetVariable(params);
  if (!DesktopReady(e)) return;
  e.PutVariable("WST_RESULT", "TRUE");
  const int64_t limitMs = WaitScreenTextLimitMs(e);
  const auto start = std::chrono::steady_clock::now();
  while (!e.StopRequested() && !e.run0().Terminated) {
    if (!Library()) {
      e.PerformError(kNotLoaded);
      return;
    }
    TextInRect(e, PrimaryScreen(e), "res");
    if (e.GetVariable("%res%").find(wanted) != std::string::npos) return;
    e.ProcessMessages();
    if (limitMs > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limitMs)) {
      e.PutVariable("WST_RESULT", "FALSE");
      return;
    }
    e.WaitForWake(1);
  }
}

// The component is loaded for the run that loaded it and those inside it.
void UnloadAtEndOfRun(Engine& e) {
  if (e.RunNesting() <= 1) Library().reset();
}

}  // namespace

void RegisterScreenTextHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {kTextCaptureReset, GetTextReset},
      {"vrGetTextAtMain", vrGetTextAtMain},
      {"vrGetTextInRect", vrGetTextInRect},
      {"vrGetTextPos", vrGetTextPos},
      {"vrGWTEx", vrGWTEx},
      {"vrWaitScreenText", vrWaitScreenText},
  };
  r.Add(defs);
  r.AddRunEndHook(UnloadAtEndOfRun);
}

}  // namespace tw
