// Date and time arithmetic: DateAdd, DateDiff, DatePart, DateLocal and their time counterparts.
// Dates and times are read and written in the process locale's formats (interp/locale_dates.h).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/strings_dates/strings_dates.h"
#include "interp/engine.h"
#include "interp/locale_dates.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

// Adds to, compares, takes apart and builds dates and times given as script text. Each command
// splits its parameters into an exact count, resolves the inputs through the engine, turns them
// into std::tm fields, computes, and stores text under the result name. Spans and time sums are
// worked out in 64-bit milliseconds, while month and year steps work on calendar fields. After a
// wrong parameter count nothing is stored; after bad input an error is reported and a fallback
// value is written to the result.
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;

// The parameters of a date or time command: a delimited list of exactly `count` fields; any
// other number reports "Incorrect number of parameters in <command>".
bool SplitExactly(Engine& e, const std::string& params, size_t count, const char* command,
                  std::vector<std::string>& fields) {
  fields = SplitDelimited(params);
  // Callers index fields up to count - 1 without further checks, so they must return when this is
  // false.
  if (fields.size() == count) return true;
  e.PerformError(std::string("Incorrect number of parameters in ") + command);
  return false;
}

// The part parameter: resolved, upper-cased, only its first letter counts (0 when empty).
char PartLetter(Engine& e, const std::string& field) {
  std::string part = UpperAscii(e.GetVariable(field));
  // The 0 matches no case in the callers' switches, so an empty part is handled like an unknown
  // letter.
  return part.empty() ? 0 : part[0];
}

// A whole number of 32 bits, blanks around it allowed.
bool ReadAmount(std::string_view text, int32_t& out) {
  int64_t v = 0;
  // The limits are tested on the 64-bit value, so 2147483648 is refused rather than wrapping to a
  // negative amount; out is left alone on failure.
  if (!TryTextToInt64(TrimBlanks(text), v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// A date and time as milliseconds since 30 December 1899 00:00.
int64_t Instant(const std::tm& t, int ms) {
  // No time zone or daylight saving enters the sum, so the same clock time on consecutive days is
  // exactly 86400000 ms apart.
  return DayNumberOf(t) * kMsPerDay + t.tm_hour * kMsPerHour + t.tm_min * kMsPerMinute + t.tm_sec * kMsPerSecond + ms;
}

// A time of day as milliseconds since midnight.
int64_t TimeOfDay(const std::tm& t, int ms) {
  return t.tm_hour * kMsPerHour + t.tm_min * kMsPerMinute + t.tm_sec * kMsPerSecond + ms;
}

// C++ division truncates toward zero; one is taken off when there is a remainder and the signs
// differ, so -1 by 12 gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Calendar month arithmetic: the day is kept, clamped to the new month's length.
bool AddMonths(std::tm& t, int64_t months) {
  // Counting months from year 0 lets the carry into the year fall out of one division: 31 January
  // 2023 plus 1 month is 24277, which gives year 2023, month 2, and the day is clamped to 28.
  int64_t total = (t.tm_year + 1900) * int64_t{12} + t.tm_mon + months;
  int64_t year = FloorDiv(total, 12);
  int month = static_cast<int>(total - year * 12) + 1;
  // The check comes before the first write to t, so a refused step leaves the date unchanged.
  if (year < 1 || year > 9999) return false;
  int day = std::min(t.tm_mday, DaysInMonth(static_cast<int>(year), month));
  t.tm_year = static_cast<int>(year) - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  return true;
}

bool AddDays(std::tm& t, int64_t days) {
  std::tm moved{};
  if (!TmFromDayNumber(DayNumberOf(t) + days, moved)) return false;
  // A day number carries no time of day, so the clock fields are copied over before t is replaced.
  moved.tm_hour = t.tm_hour;
  moved.tm_min = t.tm_min;
  moved.tm_sec = t.tm_sec;
  t = moved;
  return true;
}

// DateAdd>date,part,amount,result
void vrDateAdd(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 4, "DateAdd", f)) return;
  const std::string date = e.GetVariable(f[0]);
  const char part = PartLetter(e, f[1]);
  std::tm t{};
  int ms = 0;
  int32_t amount = 0;
  // The amount is read whatever the part is, so an unreadable amount is an error even with an
  // unknown part letter.
  bool ok = ParseDateTime(date, t, &ms) && ReadAmount(e.GetVariable(f[2]), amount);
  if (ok) {
    switch (part) {
      case 'D': ok = AddDays(t, amount); break;
      // Widening to 64 bits before multiplying keeps a large 32-bit amount from overflowing; the
      // year case does the same.
      case 'W': ok = AddDays(t, int64_t{amount} * 7); break;
      case 'M': ok = AddMonths(t, amount); break;
      case 'Y': ok = AddMonths(t, int64_t{amount} * 12); break;
      // An unknown part is not an error: ok stays true and the date is written back unshifted in
      // the standard format.
      default: break;
    }
  }
  if (!ok) {
    e.PerformError("Bad Date Format in DateAdd");
    // On failure the result receives the input text exactly as it was resolved.
    e.PutVariable(f[3], date);
    return;
  }
  e.PutVariable(f[3], DateTimeText(t, ms));
}

// DateDiff>date1,date2,part,result
void vrDateDiff(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 4, "DateDiff", f)) return;
  std::tm a{}, b{};
  int msA = 0, msB = 0;
  if (!ParseDateTime(e.GetVariable(f[0]), a, &msA) || !ParseDateTime(e.GetVariable(f[1]), b, &msB)) {
    e.PerformError("Bad Date Format in DateDiff");
    e.PutVariable(f[3], "0");
    return;
  }
  int64_t span = Instant(a, msA) - Instant(b, msB);
  // The sign is dropped, so the order of the two dates does not matter.
  if (span < 0) span = -span;
  int64_t units = 0;
  switch (PartLetter(e, f[2])) {
    // Integer division counts completed units only: 47 hours is 1 day.
    case 'D': units = span / kMsPerDay; break;
    case 'W': units = span / (7 * kMsPerDay); break;
    // Multiplying before dividing keeps the average month exact at 2629800000 ms. Calendar months
    // play no part: 1 February to 1 March 2023 is 28 days and gives 0, and likewise 365 days give
    // 0 years below.
    case 'M': units = span / (kMsPerDay * 304375 / 10000); break;  // months of 30.4375 days
    case 'Y': units = span / (kMsPerDay * 36525 / 100); break;     // years of 365.25 days
    default: break;
  }
  e.PutVariable(f[3], std::to_string(units));
}

// DatePart>date,part,result
void vrDatePart(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 3, "DatePart", f)) return;
  std::tm t{};
  if (!ParseDateTime(e.GetVariable(f[0]), t)) {
    e.PerformError("Bad Date Format in DatePart");
    e.PutVariable(f[2], "0");
    return;
  }
  // Stays 0 when the part letter is unknown, and that 0 is stored without an error.
  int value = 0;
  switch (PartLetter(e, f[1])) {
    case 'D': value = t.tm_mday; break;
    case 'M': value = t.tm_mon + 1; break;
    case 'Y': value = t.tm_year + 1900; break;
    default: break;
  }
  e.PutVariable(f[2], std::to_string(value));
}

// DateLocal>year,month,day,result
void vrDateLocal(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 4, "DateLocal", f)) return;
  uint32_t year = MyStrToInt(e.GetVariable(f[0]));
  uint32_t month = MyStrToInt(e.GetVariable(f[1]));
  uint32_t day = MyStrToInt(e.GetVariable(f[2]));
  // The upper limits are tested while the values are still unsigned, so a negative input, seen
  // here as a huge number, is refused before the casts to int.
  if (year > 9999 || month > 12 || day > 31 ||
      !IsValidDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))) {
    e.PerformError("Bad Date Parms in DateLocal");
    e.PutVariable(f[3], "");
    return;
  }
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, but days from 1.
  t.tm_year = static_cast<int>(year) - 1900;
  t.tm_mon = static_cast<int>(month) - 1;
  t.tm_mday = static_cast<int>(day);
  e.PutVariable(f[3], ShortDateText(t));
}

// TimeAdd>time,part,amount,result
void vrTimeAdd(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 4, "TimeAdd", f)) return;
  const std::string time = e.GetVariable(f[0]);
  const char part = PartLetter(e, f[1]);
  std::tm t{};
  int ms = 0;
  int32_t amount = 0;
  if (!ParseLongTime(time, t, &ms) || !ReadAmount(e.GetVariable(f[2]), amount)) {
    e.PerformError("Bad Date Format in TimeAdd");
    e.PutVariable(f[3], time);
    return;
  }
  // With an unknown part the step stays 0, so the time is rewritten unshifted.
  int64_t step = 0;
  switch (part) {
    case 'H': step = kMsPerHour; break;
    case 'M': step = kMsPerMinute; break;
    case 'S': step = kMsPerSecond; break;
    default: break;
  }
  // The time of day wraps past midnight in both directions.
  int64_t of = TimeOfDay(t, ms) + step * amount;
  // The remainder of a negative number is negative in C++, hence the added day: 01:00 minus 2
  // hours is -3600000, which becomes 82800000, or 23:00. Whole days passed over are dropped.
  of = ((of % kMsPerDay) + kMsPerDay) % kMsPerDay;
  t.tm_hour = static_cast<int>(of / kMsPerHour);
  t.tm_min = static_cast<int>(of / kMsPerMinute % 60);
  // Milliseconds count toward the sum but are cut off here, as only hour, minute and second go
  // into the result.
  t.tm_sec = static_cast<int>(of / kMsPerSecond % 60);
  e.PutVariable(f[3], LongTimeText(t));
}

// TimeDiff>time1,time2,part,result
void vrTimeDiff(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 4, "TimeDiff", f)) return;
  std::tm a{}, b{};
  int msA = 0, msB = 0;
  if (!ParseLongTime(e.GetVariable(f[0]), a, &msA) || !ParseLongTime(e.GetVariable(f[1]), b, &msB)) {
    e.PerformError("Bad Date Format in TimeDiff");
    e.PutVariable(f[3], "0");
    return;
  }
  // Both times are taken as lying in the same day, so 23:00 and 01:00 are 22 hours apart, not 2.
  int64_t span = TimeOfDay(a, msA) - TimeOfDay(b, msB);
  if (span < 0) span = -span;
  int64_t units = 0;
  switch (PartLetter(e, f[2])) {
    // Each unit measures the whole span, not a clock field: 90 minutes gives 1 for H, 90 for M and
    // 5400 for S.
    case 'H': units = span / kMsPerHour; break;
    case 'M': units = span / kMsPerMinute; break;
    case 'S': units = span / kMsPerSecond; break;
    default: break;
  }
  e.PutVariable(f[3], std::to_string(units));
}

// TimePart>time,part,result
void vrTimePart(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 3, "TimePart", f)) return;
  std::tm t{};
  if (!ParseLongTime(e.GetVariable(f[0]), t)) {
    e.PerformError("Bad Date Format in TimePart");
    e.PutVariable(f[2], "0");
    return;
  }
  int value = 0;
  switch (PartLetter(e, f[1])) {
    case 'H': value = t.tm_hour; break;
    case 'M': value = t.tm_min; break;
    case 'S': value = t.tm_sec; break;
    default: break;
  }
  e.PutVariable(f[2], std::to_string(value));
}

// TimeLocal>hour,minute,second,result
void vrTimeLocal(Engine& e, const std::string& params) {
  std::vector<std::string> f;
  if (!SplitExactly(e, params, 4, "TimeLocal", f)) return;
  uint32_t hour = MyStrToInt(e.GetVariable(f[0]));
  uint32_t minute = MyStrToInt(e.GetVariable(f[1]));
  uint32_t second = MyStrToInt(e.GetVariable(f[2]));
  // The values are unsigned, so upper limits alone also refuse negative input.
  if (hour > 23 || minute > 59 || second > 59) {
    e.PerformError("Bad Date Parms in TimeLocal");
    e.PutVariable(f[3], "");
    return;
  }
  std::tm t{};
  t.tm_hour = static_cast<int>(hour);
  t.tm_min = static_cast<int>(minute);
  t.tm_sec = static_cast<int>(second);
  e.PutVariable(f[3], LongTimeText(t));
}

}  // namespace

void RegisterDateHandlers(HandlerRegistry& r) {
  // The handlers have internal linkage, so a new command must be listed here to be reachable from
  // outside.
  static const HandlerDef kHandlers[] = {
      {"vrDateAdd", vrDateAdd},   {"vrDateDiff", vrDateDiff}, {"vrDatePart", vrDatePart},
      {"vrDateLocal", vrDateLocal}, {"vrTimeAdd", vrTimeAdd}, {"vrTimeDiff", vrTimeDiff},
      {"vrTimePart", vrTimePart}, {"vrTimeLocal", vrTimeLocal},
  };
  r.Add(kHandlers);
}

}  // namespace tw
