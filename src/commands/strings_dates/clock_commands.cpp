// Clock commands: the current date and time and their parts, and the time-stamped file lines.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/strings_dates/strings_dates.h"
#include "interp/engine.h"
#include "interp/locale_dates.h"
#include "interp/param_split.h"

namespace tw {

namespace {

std::string Pad(int value, int width) {
  std::string digits = std::to_string(value);
  return digits.size() < static_cast<size_t>(width) ? std::string(width - digits.size(), '0') + digits : digits;
}

// The clock commands take the whole parameter text as the result variable's name.

// GetDate>result
void vrGetDate(Engine& e, const std::string& params) { e.PutVariable(params, ShortDateText(LocalNow())); }

// GetTime>result
void vrGetTime(Engine& e, const std::string& params) { e.PutVariable(params, LongTimeText(LocalNow())); }

// Year>result
void vrYear(Engine& e, const std::string& params) { e.PutVariable(params, Pad(LocalNow().tm_year + 1900, 4)); }

// Month>result
void vrMon(Engine& e, const std::string& params) { e.PutVariable(params, Pad(LocalNow().tm_mon + 1, 2)); }

// Day>result
void vrDay(Engine& e, const std::string& params) { e.PutVariable(params, Pad(LocalNow().tm_mday, 2)); }

// Hour>result
void vrHour(Engine& e, const std::string& params) { e.PutVariable(params, Pad(LocalNow().tm_hour, 2)); }

// Min>result
void vrMin(Engine& e, const std::string& params) { e.PutVariable(params, Pad(LocalNow().tm_min, 2)); }

// Sec>result
void vrSec(Engine& e, const std::string& params) { e.PutVariable(params, Pad(LocalNow().tm_sec, 2)); }

// DayOfWeek>result: 1 for Sunday to 7 for Saturday
void vrDOW(Engine& e, const std::string& params) { e.PutVariable(params, std::to_string(LocalNow().tm_wday + 1)); }

// Shared by TimeStamp and DateStamp: appends "[yyyy-mm-dd:]hh:mm:ss:zzz - text" and a line end
// to the file, creating it when it does not exist. A file that cannot be opened or written is
// reported as a script error naming the file and the system's reason.
void AppendStampedLine(Engine& e, const std::string& params, bool withDate) {
  std::vector<std::string> f = SplitPositional(params, 2);
  if (f.size() < 2) return;
  const std::string file = e.GetVariable(f[0]);
  const std::string text = e.GetVariable(f[1]);
  int ms = 0;
  const std::tm now = LocalNow(&ms);
  std::string line;
  if (withDate) line = Pad(now.tm_year + 1900, 4) + "-" + Pad(now.tm_mon + 1, 2) + "-" + Pad(now.tm_mday, 2) + ":";
  line += Pad(now.tm_hour, 2) + ":" + Pad(now.tm_min, 2) + ":" + Pad(now.tm_sec, 2) + ":" + Pad(ms, 3) + " - " + text +
          "\n";
  std::FILE* out = std::fopen(file.c_str(), "ab");
  bool ok = out != nullptr;
  int error = errno;
  if (out) {
    ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    if (std::fclose(out) != 0) ok = false;
    error = errno;
  }
  if (!ok) e.PerformError("Cannot write to file " + file + ": " + std::strerror(error));
}

// TimeStamp>file,text
void vrTimeStamp(Engine& e, const std::string& params) { AppendStampedLine(e, params, false); }

// DateStamp>file,text
void vrDateStamp(Engine& e, const std::string& params) { AppendStampedLine(e, params, true); }

}  // namespace

void RegisterClockHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrGetDate", vrGetDate}, {"vrGetTime", vrGetTime}, {"vrYear", vrYear},
      {"vrMon", vrMon},         {"vrDay", vrDay},         {"vrHour", vrHour},
      {"vrMin", vrMin},         {"vrSec", vrSec},         {"vrDOW", vrDOW},
      {"vrTimeStamp", vrTimeStamp}, {"vrDateStamp", vrDateStamp},
  };
  r.Add(kHandlers);
}

}  // namespace tw
