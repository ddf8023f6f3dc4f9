// Handlers of the image commands: finding a picture on the screen, in a window or in a file
// (FIP, FI2, WSI), comparing two pictures (CPB), saving part of the screen (SCP) and the
// screen's size (GSR).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "commands/desktop_ready.h"
#include "commands/screen/image_files.h"
#include "commands/screen/image_search.h"
#include "commands/screen/screen_family.h"
#include "commands/windows/window_matching.h"
#include "commands/windows/desktop_wait.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/variable_store.h"

namespace tw::screen {

namespace {

using platform::Rect;

constexpr int kDefaultSamples = 100;

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool LogOn(Engine& e) { return e.HasRun() && (!e.run0().LogF.empty() || !e.run().logFile.empty()); }

// FIP_SCANPIXELS: unset 100 samples, "ALL" every pixel, otherwise a number of samples.
int SampleCount(Engine& e) {
  if (!e.IsSet("FIP_SCANPIXELS")) return kDefaultSamples;
  std::string value = e.Setting("FIP_SCANPIXELS");
  if (Upper(value) == "ALL") return kCompareAllPixels;
  return std::max<int>(MyStrToIntSigned(value), 0);
}

// Where a search looks: the screen, one window's part of it, or a picture file.
struct Haystack {
  Image image;
  int originX = 0, originY = 0;  // added to places found, giving screen coordinates
  std::string what;              // for the log
};

enum class HaystackRead { Ok, Missing, Reported };

// Reads the haystack named by `name`: "SCREEN", "WINDOW:title" or a file. Reported: a desktop
// failure already reported as a script error.
HaystackRead ReadHaystack(Engine& e, const std::string& name, Haystack& out) {
  if (name == "SCREEN" || name.rfind("WINDOW:", 0) == 0) {
    if (!DesktopReady(e)) return HaystackRead::Reported;
    platform::Screen& screen = e.desktop().screen();
    platform::Result<Rect> bounds = screen.Bounds();
    if (!ReportIfFailed(e, bounds.status)) return HaystackRead::Reported;
    Rect area = bounds.value;
    out.what = "the screen";
    if (name != "SCREEN") {
      std::string title = name.substr(7);
      platform::WindowHandle window = windows::HandleFromTitle(e, title, 0);
      platform::Result<Rect> frame = window ? e.desktop().windows().Frame(window) : platform::Result<Rect>{};
      // A title no window has searches the whole screen.
      if (window && frame.ok() && frame.value.width() > 0 && frame.value.height() > 0) {
        area = frame.value;
        out.what = "window \"" + title + "\"";
      }
    }
    if (!ReportIfFailed(e, screen.Capture(area, out.image))) return HaystackRead::Reported;
    out.originX = area.left;
    out.originY = area.top;
    return HaystackRead::Ok;
  }
  if (!IsFile(name)) return HaystackRead::Missing;
  std::string error;
  if (!LoadImageFile(name, out.image, error)) {
    e.LogStep("Image search: " + name + ": " + error);
    return HaystackRead::Missing;
  }
  out.what = name;
  return HaystackRead::Ok;
}

// The log's account of a miss: where the needle came closest and how far it was off.
void ExplainMiss(Engine& e, const std::string& needleName, const Image& needle, const Haystack& hay, int tolerance) {
  if (needle.width > hay.image.width || needle.height > hay.image.height) {
    e.LogStep("Image search: " + needleName + " (" + std::to_string(needle.width) + "x" +
              std::to_string(needle.height) + ") is larger than " + hay.what + " (" + std::to_string(hay.image.width) +
              "x" + std::to_string(hay.image.height) + ")");
    return;
  }
  ClosestPlace c = FindClosest(hay.image, needle, tolerance);
  if (!c.found) {
    e.LogStep("Image search: " + needleName + " not found in " + hay.what + " with tolerance " +
              std::to_string(tolerance) + "; not even its top-left or centre pixel comes within 48 per channel "
              "anywhere: another picture, or other colours");
    return;
  }
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.1f", c.meanDifference);
  e.LogStep("Image search: " + needleName + " not found in " + hay.what + " with tolerance " +
            std::to_string(tolerance) + "; closest at " + std::to_string(c.at.x + hay.originX) + "," +
            std::to_string(c.at.y + hay.originY) + ": " + std::to_string(c.differing) + " of " +
            std::to_string(c.pixels) + " pixels differ, by up to " + std::to_string(c.largestDifference) +
            " per channel (" + mean + " on average)");
}

struct SearchOutcome {
  int count = -1;  // -1: a file was missing (or no image), no search happened
  std::vector<platform::Point> places;  // top-left corners, haystack coordinates plus origin
  int needleWidth = 0, needleHeight = 0;
  bool reported = false;  // a desktop failure was reported as a script error
};

// The search shared by FIP, FI2 and WSI.
SearchOutcome Search(Engine& e, const std::string& needleName, const std::string& haystackName, int tolerance,
                     int samples, bool explain) {
  SearchOutcome out;
  bool haystackNamed = haystackName == "SCREEN" || haystackName.find("WINDOW:") != std::string::npos ||
                       IsFile(haystackName);
  if (!IsFile(needleName) || !haystackNamed) return out;
  Image needle;
  std::string error;
  if (!LoadImageFile(needleName, needle, error)) {
    e.LogStep("Image search: " + needleName + ": " + error);
    return out;
  }
  Haystack hay;
  switch (ReadHaystack(e, haystackName, hay)) {
    case HaystackRead::Ok:
      break;
    case HaystackRead::Missing:
      return out;
    case HaystackRead::Reported:
      out.reported = true;
      return out;
  }
  out.needleWidth = needle.width;
  out.needleHeight = needle.height;
  out.places = FindImage(hay.image, needle, tolerance, samples);
  for (platform::Point& p : out.places) {
    p.x += hay.originX;
    p.y += hay.originY;
  }
  out.count = int(out.places.size());
  if (out.count == 0 && explain && LogOn(e)) ExplainMiss(e, needleName, needle, hay, tolerance);
  return out;
}

// FIP>needle file,haystack,tolerance,point mode,x array,y array,count variable
void vrFindImgPos(Engine& e, const std::string& params) {
  std::vector<std::string> p = SplitPositional(params, 7);
  p.resize(7);
  std::string needle = e.GetVariable(p[0]), haystack = e.GetVariable(p[1]);
  int tolerance = MyStrToIntSigned(e.GetVariable(p[2]));
  int mode = MyStrToIntSigned(e.GetVariable(p[3]));
  SearchOutcome found = Search(e, needle, haystack, tolerance, SampleCount(e), true);
  if (found.reported) return;
  const std::string& xs = p[4];
  const std::string& ys = p[5];
  e.PutVariable(p[6], std::to_string(found.count));
  if (xs.empty() || ys.empty()) return;
  for (size_t i = 0; i < found.places.size(); ++i) {
    platform::Point at = ResultPoint(found.places[i], found.needleWidth, found.needleHeight, mode);
    e.PutVariable(xs + "_" + std::to_string(i), std::to_string(at.x), true, "_n", xs);
    e.PutVariable(ys + "_" + std::to_string(i), std::to_string(at.y), true, "_n", ys);
  }
  e.PutVariable(xs, "<array>", true, "_n", xs);
  e.PutVariable(ys, "<array>", true, "_n", ys);
}

// FI2>needle file,tolerance,point mode,samples,result variable,reserved
// The screen's occurrences in one variable: "x,y" of each in point mode, joined by ";"
// (empty when there is none, -1 when the needle file is missing). `samples` as FIP_SCANPIXELS
// ("ALL", a number, or empty for 100).
void vrFindImgPos2(Engine& e, const std::string& params) {
  std::vector<std::string> p = SplitPositional(params, 6);
  p.resize(6);
  std::string needle = e.GetVariable(p[0]);
  int tolerance = MyStrToIntSigned(e.GetVariable(p[1]));
  int mode = MyStrToIntSigned(e.GetVariable(p[2]));
  std::string samplesText = e.GetVariable(p[3]);
  int samples = samplesText.empty() ? kDefaultSamples
                : Upper(samplesText) == "ALL" ? kCompareAllPixels
                                              : std::max<int>(MyStrToIntSigned(samplesText), 0);
  SearchOutcome found = Search(e, needle, "SCREEN", tolerance, samples, true);
  if (found.reported) return;
  if (found.count < 0) {
    e.PutVariable(p[4], "-1");
    return;
  }
  std::string text;
  for (const platform::Point& place : found.places) {
    platform::Point at = ResultPoint(place, found.needleWidth, found.needleHeight, mode);
    if (!text.empty()) text += ";";
    text += std::to_string(at.x) + "," + std::to_string(at.y);
  }
  e.PutVariable(p[4], text);
}

// WSI_TIMEOUT in milliseconds (seconds with a fraction); 0: no time-out.
int64_t ImageWaitLimitMs(Engine& e) {
  const std::string text = e.Setting("WSI_TIMEOUT");
  double seconds = 0;
  if (!TryTextToFloat(text, NumberFormat::decimal(), seconds) && !TryTextToFloat(text, '.', seconds)) return 0;
  if (!(seconds > 0)) return 0;
  return std::max<int64_t>(static_cast<int64_t>(std::min(seconds, 1e8) * 1000), 1);
}

// WSI>needle file[,tolerance]
// Searches the screen again whenever something drew on it, until the needle is there.
void vrWaitScreenImage(Engine& e, const std::string& params) {
  size_t comma = params.find(',');
  std::string needle = e.GetVariable(params.substr(0, comma));
  std::string tolerance = comma == std::string::npos ? "0" : e.GetVariable(params.substr(comma + 1));
  int t = MyStrToIntSigned(tolerance);
  e.PutVariable("WSI_TIMEDOUT", "FALSE");
  const int64_t limitMs = ImageWaitLimitMs(e);
  if (!IsFile(needle)) {
    e.PutVariable("WSI_RESULT", "-1");
    return;
  }
  if (!DesktopReady(e)) return;
  platform::Result<Rect> bounds = e.desktop().screen().Bounds();
  if (!ReportIfFailed(e, bounds.status)) return;
  int count = 0;
  bool reported = false;
  ScreenWaitEnd end = WaitOnScreen(e, bounds.value, limitMs, [&](bool changed) {
    if (!changed) return false;
    SearchOutcome found = Search(e, needle, "SCREEN", t, SampleCount(e), false);
    reported = found.reported;
    count = found.count;
    e.PutVariable("WSI_RESULT", std::to_string(count));
    return count != 0 || reported;
  });
  if (end == ScreenWaitEnd::TimedOut) {
    e.PutVariable("WSI_TIMEDOUT", "TRUE");
    if (LogOn(e)) (void)Search(e, needle, "SCREEN", t, SampleCount(e), true);  // explains the miss
  }
}

// CPB>first file,second file,result variable
void vrCompareBitmaps(Engine& e, const std::string& params) {
  std::vector<std::string> p = SplitPositional(params, 3);
  p.resize(3);
  std::string first = e.GetVariable(p[0]), second = e.GetVariable(p[1]);
  Image a, b;
  std::string error;
  int result = -1;
  if (IsFile(first) && IsFile(second) && LoadImageFile(first, a, error) && LoadImageFile(second, b, error) &&
      a.width == b.width && a.height == b.height) {
    int64_t equal = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) equal += a.pixels[i] == b.pixels[i];
    result = int(equal * 100 / int64_t(a.pixels.size()));
  } else if (!error.empty()) {
    e.LogStep("CompareBitmaps: " + error);
  }
  e.PutVariable(p[2], std::to_string(result));
}

// The largest capture: about twelve 4K screens, 400 MB in memory.
constexpr int64_t kMaxCapturePixels = 100'000'000;

// SCP>left,top,right,bottom,file
// SCREENCAP_RESULT: 0 saved, 1 a file name of no known kind, 2 capture or save failed, 3 no name.
void vrScreenCapture(Engine& e, const std::string& params) {
  std::vector<std::string> p = SplitPositional(params, 5);
  p.resize(5);
  int left = MyStrToIntSigned(e.GetVariable(p[0])), top = MyStrToIntSigned(e.GetVariable(p[1]));
  int right = MyStrToIntSigned(e.GetVariable(p[2])), bottom = MyStrToIntSigned(e.GetVariable(p[3]));
  std::string file = e.GetVariable(p[4]);
  if (!DesktopReady(e)) return;
  Image image;
  // An area far beyond any screen would take gigabytes (outside the screen is black).
  const int64_t pixels = std::max<int64_t>(0, int64_t(right) - left) * std::max<int64_t>(0, int64_t(bottom) - top);
  platform::Status captured =
      pixels > kMaxCapturePixels
          ? platform::Status::Fail(platform::Failure::Unsupported,
                                   "the area has " + std::to_string(pixels) + " pixels; at most " +
                                       std::to_string(kMaxCapturePixels) + " are captured")
          : e.desktop().screen().Capture({left, top, right, bottom}, image);
  std::string upper = Upper(file);
  int result;
  if (file.empty()) {
    result = 3;
  } else if (!captured.ok()) {
    e.LogStep("ScreenCapture: " + captured.message);
    result = 2;
  } else {
    std::optional<ImageFormat> format;
    if (upper.find(".BMP") != std::string::npos) format = ImageFormat::Bmp;
    else if (upper.find(".JPG") != std::string::npos) format = ImageFormat::Jpeg;
    else if (upper.find(".PNG") != std::string::npos) format = ImageFormat::Png;
    std::string error;
    if (!format) {
      result = 1;
    } else if (SaveImageFile(file, *format, image, error)) {
      result = 0;
    } else {
      e.LogStep("ScreenCapture: " + error);
      result = 2;
    }
  }
  e.PutVariable("SCREENCAP_RESULT", std::to_string(result));
}

// GSR>width variable,height variable
void vrGetScreenRes(Engine& e, const std::string& params) {
  std::vector<std::string> p = SplitPositional(params, 2);
  p.resize(2);
  if (!DesktopReady(e)) return;
  platform::Result<platform::Size> size = e.desktop().screen().PrimarySize();
  if (!ReportIfFailed(e, size.status)) return;
  e.PutVariable(p[0], std::to_string(size.value.width));
  e.PutVariable(p[1], std::to_string(size.value.height));
}

}  // namespace

void RegisterImageHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrFindImgPos", vrFindImgPos},         {"vrFindImgPos2", vrFindImgPos2}, {"vrWaitScreenImage", vrWaitScreenImage},
      {"vrCompareBitmaps", vrCompareBitmaps}, {"vrScreenCapture", vrScreenCapture}, {"vrGetScreenRes", vrGetScreenRes},
  };
  r.Add(kHandlers);
}

}  // namespace tw::screen
