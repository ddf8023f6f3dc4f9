// Handlers of the pixel and region monitors: one pixel's colour (GPC), waiting for a colour
// (WPC), a rectangle's checksum (GRC) and waiting for it to change (WRC), waiting for the
// cursor to change (WCC).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "commands/desktop_ready.h"
#include "commands/screen/screen_family.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/variable_store.h"

namespace tw::screen {

namespace {

using platform::Rect;

// Pixels between two turns of the pump while a checksum is computed.
constexpr int64_t kPixelsPerPump = 4096;

std::vector<std::string> Fields(Engine& e, const std::string& params, size_t count) {
  std::vector<std::string> p = SplitPositional(params, count);
  p.resize(count);
  return p;
}

int Int(Engine& e, const std::string& field) { return MyStrToIntSigned(e.GetVariable(field)); }

// A time-out of whole seconds in milliseconds; 0 (none) unless above 0.
int64_t WholeSecondsMs(int seconds) { return seconds > 0 ? int64_t(seconds) * 1000 : 0; }

// The rectangle's checksum: pixels visited column by column (right and bottom inclusive), each
// colour number times its running number as a wrapping 32-bit product, summed, divided by 1000.
// Pixels outside the screen count as colour -1. Empty when the script stopped meanwhile.
std::optional<long double> CheckSum(Engine& e, int left, int top, int right, int bottom) {
  if (right < left || bottom < top) return 0.0L;
  platform::Screen& screen = e.desktop().screen();
  platform::Result<Rect> bounds = screen.Bounds();
  platform::Image image;
  if (!ReportIfFailed(e, bounds.status)) return std::nullopt;
  if (!ReportIfFailed(e, screen.Capture({left, top, right + 1, bottom + 1}, image))) return std::nullopt;
  const bool yield = e.Setting("GRC_YIELD") == "1";
  const Rect& b = bounds.value;
  long double sum = 0;
  uint32_t k = 1;
  for (int x = left; x <= right; ++x)
    for (int y = top; y <= bottom; ++y, ++k) {
      if (yield) usleep(1000);
      if (yield || k % kPixelsPerPump == 0) {
        e.ProcessMessages();
        if (e.StopRequested()) return std::nullopt;
      }
      bool inside = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
      uint32_t colour = inside ? image.ColourAt(x - left, y - top) : 0xFFFFFFFFu;
      sum += static_cast<int32_t>(colour * k);
    }
  return sum / 1000;
}

// GPC>x,y,variable
void vrGetPixelColor(Engine& e, const std::string& params) {
  std::vector<std::string> p = Fields(e, params, 3);
  int x = Int(e, p[0]), y = Int(e, p[1]);
  if (!DesktopReady(e)) return;
  platform::Result<int64_t> colour = e.desktop().screen().PixelColour(x, y);
  if (!ReportIfFailed(e, colour.status)) return;
  e.PutVariable(p[2], std::to_string(colour.value));
}

// WPC>colour,x,y,time-out in seconds
// Looks at the pixel again whenever something drew on it.
void vrWaitColorChange(Engine& e, const std::string& params) {
  std::vector<std::string> p = Fields(e, params, 4);
  int64_t colour = MyStrToInt(e.GetVariable(p[0]));
  int x = Int(e, p[1]), y = Int(e, p[2]);
  int64_t limitMs = WholeSecondsMs(Int(e, p[3]));
  if (!DesktopReady(e)) return;
  e.PutVariable("WPC_RESULT", "TRUE");
  platform::Screen& screen = e.desktop().screen();
  bool failed = false;
  ScreenWaitEnd end = WaitOnScreen(e, {x, y, x + 1, y + 1}, limitMs, [&](bool changed) {
    if (!changed) return false;
    platform::Result<int64_t> now = screen.PixelColour(x, y);
    if (!now.ok()) failed = !ReportIfFailed(e, now.status);
    return failed || (now.value >= 0 && now.value == colour);
  });
  if (end == ScreenWaitEnd::TimedOut) e.PutVariable("WPC_RESULT", "FALSE");
}

// GRC>left,top,right,bottom,variable
void vrGetRectCheckSum(Engine& e, const std::string& params) {
  std::vector<std::string> p = Fields(e, params, 5);
  int left = Int(e, p[0]), top = Int(e, p[1]), right = Int(e, p[2]), bottom = Int(e, p[3]);
  if (!DesktopReady(e)) return;
  std::optional<long double> sum = CheckSum(e, left, top, right, bottom);
  if (!sum) return;
  e.PutVariable(p[4], FormatGeneral(std::nearbyint(double(*sum))));  // halves to even
}

// WRC>left,top,right,bottom,time-out in seconds
// Recomputes the checksum whenever something drew inside the rectangle.
void vrWaitRectChange(Engine& e, const std::string& params) {
  std::vector<std::string> p = Fields(e, params, 5);
  int left = Int(e, p[0]), top = Int(e, p[1]), right = Int(e, p[2]), bottom = Int(e, p[3]);
  int64_t limitMs = WholeSecondsMs(Int(e, p[4]));
  if (!DesktopReady(e)) return;
  std::optional<long double> first = CheckSum(e, left, top, right, bottom);
  if (!first) return;
  e.PutVariable("WRC_RESULT", "TRUE");
  ScreenWaitEnd end = WaitOnScreen(e, {left, top, right + 1, bottom + 1}, limitMs, [&](bool changed) {
    if (!changed) return false;
    std::optional<long double> now = CheckSum(e, left, top, right, bottom);
    return !now || *now != *first;
  });
  if (end == ScreenWaitEnd::TimedOut) e.PutVariable("WRC_RESULT", "FALSE");
}

// WCC>time-out in seconds (a fraction allowed)
// The cursor is read by name every 10 ms; a cursor that cannot be read counts as no change.
void vrWaitCursorChange(Engine& e, const std::string& params) {
  double seconds = 0;
  std::string text = e.GetVariable(params);
  if (!TryTextToFloat(text, NumberFormat::decimal(), seconds) || !(seconds > 0)) seconds = 0;
  if (!DesktopReady(e)) return;
  using Clock = std::chrono::steady_clock;
  const int64_t limitMs = seconds > 0 ? static_cast<int64_t>(std::min(seconds, 1e8) * 1000) : 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  e.PutVariable("WCC_RESULT", "TRUE");
  platform::Pointer& pointer = e.desktop().pointer();
  platform::Result<std::string> start = pointer.CursorName();
  while (!e.StopRequested() && !e.run0().Terminated) {
    platform::Result<std::string> now = pointer.CursorName();
    if (now.ok() && (!start.ok() || now.value != start.value)) break;
    e.ProcessMessages();
    if (limitMs > 0 && Clock::now() >= deadline) {
      e.PutVariable("WCC_RESULT", "FALSE");
      break;
    }
    e.WaitForWake(10);
  }
}

}  // namespace

void RegisterPixelHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrGetPixelColor", vrGetPixelColor},     {"vrWaitColorChange", vrWaitColorChange},
      {"vrGetRectCheckSum", vrGetRectCheckSum}, {"vrWaitRectChange", vrWaitRectChange},
      {"vrWaitCursorChange", vrWaitCursorChange},
  };
  r.Add(kHandlers);
}

}  // namespace tw::screen
