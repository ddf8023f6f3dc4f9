// Date and time texts of the process locale, written and read by one set of rules, and the
// day-number calendar (day 0 = 30 December 1899) that date arithmetic works in.
//
// Which locale field gives which text (LC_TIME of the process, see InitProcessLocale):
//
//   text            locale field               C, C.UTF-8, POSIX     examples
//   short date      D_FMT (strftime %x)        %Y-%m-%d              de_DE 09.03.2024, en_US 03/09/2024,
//                                                                    en_GB 09/03/24, ja_JP 2024年03月09日
//   long time       T_FMT (strftime %X)        %H:%M:%S              de_DE 14:05:09, en_US 02:05:09 PM
//                   (%r inside it: T_FMT_AMPM, or %I:%M:%S %p when the locale has none)
//   date and time   short date, " ", long time (the time left out at midnight)
//   AM/PM           AM_STR, PM_STR ("AM"/"PM" when the locale leaves them empty)
//   day names       ABDAY_n, DAY_n; month names ABMON_n, MON_n, and the ALTMON forms for %OB/%Ob
//
// Writing follows the locale's pattern with three exceptions that keep every written text
// readable: %Y is always four digits (0024-05-01, not 24-05-01); the alternative eras and digits
// of %E and %O are written as plain Gregorian digits (th_TH writes 09/03/24, not the Buddhist
// year; fa_IR writes Western digits); zone names (%Z, %z) are left out of times of day.
//
// Reading accepts what writing produces and a little more:
//   - numbers of one or two digits where the pattern has two (9.3.2024 as well as 09.03.2024);
//     years of one to four digits, where one or two digits mean 1969-2068 (24 is 2024, 70 is 1970);
//   - blanks in the pattern match any number of blanks, also none; blanks around the text are
//     ignored; letters of literals, month and day names and AM/PM match ignoring ASCII case;
//   - AM/PM is optional: without it a 12-hour field is read as a 24-hour hour (14:05:09 in en_US);
//   - when the locale's pattern does not match, ISO yyyy-mm-dd is read as a date and
//     h:m[:s[.zzz]] [AM|PM] (":" or the locale's time separator) as a time, in every locale.
// Dates run from 1 January 0001 to 31 December 9999 in the proleptic Gregorian calendar.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tw {

// Takes LC_TIME and LC_CTYPE from the environment (LC_ALL, LC_TIME/LC_CTYPE, LANG), leaving the
// number format (LC_NUMERIC) at C. Called once at start-up.
void InitProcessLocale();

// True when LC_TIME is the C, C.UTF-8 or POSIX locale (the ISO forms are used).
bool IsCTimeLocale();

// The strftime-style patterns in use for the short date and the long time.
std::string ShortDateFormat();
std::string LongTimeFormat();

// The short date of the given local time, as the locale writes it.
std::string ShortDateText(const std::tm& local);
// The time of day of the given local time in the long time format.
std::string LongTimeText(const std::tm& local);
// The short date, followed by a blank and the long time unless the time is midnight
// (hour, minute, second and `millisecond` all 0).
std::string DateTimeText(const std::tm& local, int millisecond = 0);

// Reads a short date as the locale writes it (or ISO yyyy-mm-dd); false when the text is not
// one. Fills the date fields, tm_wday and tm_yday; the time fields are 0.
bool ParseShortDate(std::string_view text, std::tm& out);
// Reads a time of day (long time format, or h:m[:s[.zzz]] [AM|PM]); false when the text is not
// one. Fills tm_hour, tm_min and tm_sec only; `millisecond` receives the fraction (0 when none).
bool ParseLongTime(std::string_view text, std::tm& out, int* millisecond = nullptr);
// Reads a date optionally followed by blanks and a time of day; false when the text is not one.
bool ParseDateTime(std::string_view text, std::tm& out, int* millisecond = nullptr);

// The same writing and reading with an explicit strftime-style pattern instead of the locale's
// (names and AM/PM still come from LC_TIME). The readers take the whole text and do not fall
// back to the ISO forms.
std::string FormatWithPattern(std::string_view pattern, const std::tm& local);
bool ParseDateWithPattern(std::string_view pattern, std::string_view text, std::tm& out);
bool ParseTimeWithPattern(std::string_view pattern, std::string_view text, std::tm& out, int* millisecond = nullptr);

// ---- the day-number calendar ----
inline constexpr int64_t kFirstDayNumber = -693593;  // 1 January 0001
inline constexpr int64_t kLastDayNumber = 2958465;   // 31 December 9999

bool IsLeapYear(int year);
// 0 when the month is not 1-12.
int DaysInMonth(int year, int month);
// Year 1-9999, month 1-12, day within the month.
bool IsValidDate(int year, int month, int day);
// Days since 30 December 1899 (negative before it). The date need not be valid for the
// arithmetic (month 1-12 is required), the caller checks.
int64_t DayNumberOfDate(int year, int month, int day);
// The day number of tm_year, tm_mon, tm_mday (the time fields are ignored).
int64_t DayNumberOf(const std::tm& date);
// The calendar date of a day number in tm (tm_wday and tm_yday filled, the time fields 0);
// false when it lies outside 0001-01-01 .. 9999-12-31.
bool TmFromDayNumber(int64_t day, std::tm& out);

// The local time now, with its milliseconds.
std::tm LocalNow(int* millisecond = nullptr);

}  // namespace tw
