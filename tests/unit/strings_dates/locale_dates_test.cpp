// Locale date and time texts: the day-number calendar, writing and reading in the C locale, the
// patterns of real locales, and the installed locales themselves.
#include "interp/locale_dates.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "unit/strings_dates/scoped_locale.h"

namespace tw {
namespace {

using test::ScopedLocale;

// Checks the conversions between calendar dates, day numbers and locale texts in both directions.
// Date builds the inputs, while Ymd and Hms turn results into fixed texts, so comparisons ignore
// the other tm fields. The tests go from the bare calendar to the C locale, then to explicit
// patterns, and last to the installed locales and the script commands. Tests that depend on a
// locale hold a ScopedLocale while they format and parse, because the category it switches is
// process-wide state.
std::tm Date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = hh;
  t.tm_min = mm;
  t.tm_sec = ss;
  return t;
}

// Reads only the date fields and pads the year to four digits, so year 24 gives "0024" and cannot
// be mistaken for 2024.
std::string Ymd(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

std::string Hms(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

// Dates and times that exercise padding, month ends, leap days, noon and midnight.
const std::vector<std::tm>& Samples() {
  // The first entry must stay 2024-03-09 14:05:09, since the pattern and locale tables hold its
  // written forms. Years must stay within 1969 to 2068: patterns with a two-digit year read 69 as
  // 1969 and 68 as 2068, so a sample outside that span would not read back.
  static const std::vector<std::tm> kSamples = {
      Date(2024, 3, 9, 14, 5, 9),   Date(1999, 12, 31, 23, 59, 59), Date(2000, 2, 29, 0, 0, 0),
      Date(1970, 1, 1, 12, 0, 0),   Date(2068, 11, 30, 0, 30, 1),   Date(2024, 10, 1, 1, 0, 0),
      Date(1969, 7, 20, 20, 17, 40), Date(2024, 12, 25, 11, 59, 59),
  };
  return kSamples;
}

// ---- the day-number calendar ----

TEST(DayNumbers, KnownDates) {
  struct Case {
    int y, m, d;
    int64_t day;
    int wday;
  };
  // Day 0 is Saturday, 1899-12-30, and earlier dates are negative. 1900-03-01 is day 61: January 1
  // is day 2, February 1 is day 33, and February 1900 has 28 days.
  const Case cases[] = {
      {1899, 12, 30, 0, 6},         {1899, 12, 31, 1, 0},        {1899, 12, 29, -1, 5},
      {1900, 3, 1, 61, 4},          {1970, 1, 1, 25569, 4},      {2000, 1, 1, 36526, 6},
      {2024, 3, 9, 45360, 6},       {1, 1, 1, kFirstDayNumber, 1}, {9999, 12, 31, kLastDayNumber, 5},
      {1600, 2, 29, -109512, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    EXPECT_EQ(DayNumberOfDate(c.y, c.m, c.d), c.day);
    // Date leaves tm_wday at 0, so the day number has to come from year, month and day alone.
    EXPECT_EQ(DayNumberOf(Date(c.y, c.m, c.d)), c.day);
    std::tm t{};
    ASSERT_TRUE(TmFromDayNumber(c.day, t));
    EXPECT_EQ(Ymd(t), Ymd(Date(c.y, c.m, c.d)));
    EXPECT_EQ(t.tm_wday, c.wday);
    EXPECT_EQ(Hms(t), "00:00:00");
  }
}

TEST(DayNumbers, EveryDayRoundTripsAndDatesAreContiguous) {
  // The walk compares each day with the one before, so it is seeded with the first day and starts
  // at the second. KnownDates covers the first day's own round trip.
  std::tm prev{};
  ASSERT_TRUE(TmFromDayNumber(kFirstDayNumber, prev));
  int64_t firstBad = 0;
  for (int64_t n = kFirstDayNumber + 1; n <= kLastDayNumber && firstBad == 0; ++n) {
    std::tm t{};
    // Weekdays run from 0 for Sunday to 6 for Saturday, so the modulo lets Sunday follow Saturday.
    bool ok = TmFromDayNumber(n, t) && DayNumberOf(t) == n && t.tm_wday == (prev.tm_wday + 1) % 7 &&
              IsValidDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    // The next day is the next day of the month, or the first of the next month or year.
    bool next = (t.tm_mday == prev.tm_mday + 1 && t.tm_mon == prev.tm_mon && t.tm_year == prev.tm_year) ||
                (t.tm_mday == 1 && ((t.tm_mon == prev.tm_mon + 1 && t.tm_year == prev.tm_year) ||
                                    (t.tm_mon == 0 && prev.tm_mon == 11 && t.tm_year == prev.tm_year + 1)));
    // Failures are gathered in one variable instead of an expectation per day, as the range holds
    // more than three million days.
    if (!ok || !next) firstBad = n;
    prev = t;
  }
  EXPECT_EQ(firstBad, 0);
}

TEST(DayNumbers, OutsideTheCalendar) {
  std::tm t{};
  // One day beyond either end must be refused, not wrapped or clamped.
  EXPECT_FALSE(TmFromDayNumber(kFirstDayNumber - 1, t));
  EXPECT_FALSE(TmFromDayNumber(kLastDayNumber + 1, t));
  EXPECT_FALSE(IsValidDate(0, 1, 1));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  // Century years are leap years only when divisible by 400, so February 29 is refused for 1900,
  // while the sample list uses it for 2000.
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_FALSE(IsValidDate(2024, 13, 1));
  EXPECT_FALSE(IsValidDate(2024, 4, 31));
}

// ---- the C locale: ISO forms ----

TEST(CLocaleDates, WritesIsoForms) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    ScopedLocale loc(LC_TIME, name);
    if (!loc.ok()) continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsCTimeLocale());
    EXPECT_EQ(ShortDateText(Date(2024, 3, 9, 14, 5, 9)), "2024-03-09");
    EXPECT_EQ(LongTimeText(Date(2024, 3, 9, 14, 5, 9)), "14:05:09");
    EXPECT_EQ(DateTimeText(Date(2024, 3, 9, 14, 5, 9)), "2024-03-09 14:05:09");
    // A midnight value is written as the date alone. The next line shows that a second argument of
    // 5 brings the time back, even though hour, minute and second are all zero.
    EXPECT_EQ(DateTimeText(Date(2024, 3, 9)), "2024-03-09");
    EXPECT_EQ(DateTimeText(Date(2024, 3, 9), 5), "2024-03-09 00:00:00");
    // Without the padding to four digits, the text would read back as 2024.
    EXPECT_EQ(ShortDateText(Date(24, 5, 1)), "0024-05-01");
  }
}

TEST(CLocaleDates, ReadsShortDates) {
  ScopedLocale loc(LC_TIME, "C");
  struct Case {
    const char* text;
    const char* date;  // nullptr: not a date
  };
  // The number of year digits decides the century: "24" becomes 2024, while "0024" stays year 24.
  // Blanks around the date and missing zero padding are accepted, but a time, other trailing text
  // or another separator makes the whole text fail.
  const Case cases[] = {
      {"2024-03-09", "2024-03-09"},  {" 2024-3-9 ", "2024-03-09"}, {"24-03-09", "2024-03-09"},
      {"69-01-01", "1969-01-01"},    {"68-01-01", "2068-01-01"},   {"0024-05-01", "0024-05-01"},
      {"2024-02-29", "2024-02-29"},  {"2023-02-29", nullptr},       {"2024-13-01", nullptr},
      {"2024-03-09 10:00", nullptr}, {"2024/03/09", nullptr},      {"", nullptr},
      {"abc", nullptr},              {"2024-03", nullptr},         {"0000-01-01", nullptr},
      {"2024-03-09x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::tm t{};
    bool ok = ParseShortDate(c.text, t);
    EXPECT_EQ(ok, c.date != nullptr);
    // The check on c.date keeps a null pointer out of the string comparison when a text is wrongly
    // accepted.
    if (ok && c.date) EXPECT_EQ(Ymd(t), c.date);
  }
}

TEST(CLocaleDates, ReadsTimes) {
  ScopedLocale loc(LC_TIME, "C");
  struct Case {
    const char* text;
    const char* time;  // nullptr: not a time
    int ms;
  };
  // Seconds may be left out, but an hour alone is not a time. With AM or PM the hour must be 1 to
  // 12, so 12 AM is hour 0, 12 PM is hour 12, and "13:00:00 PM" fails. A fraction follows a dot or
  // a comma and is scaled to milliseconds: ".5" gives 500 and ",25" gives 250.
  const Case cases[] = {
      {"14:05:09", "14:05:09", 0},     {"14:05", "14:05:00", 0},       {"9:5:1", "09:05:01", 0},
      {"2:05:09 PM", "14:05:09", 0},   {"2:05 pm", "14:05:00", 0},     {"12:00:00 AM", "00:00:00", 0},
      {"12:00:00 PM", "12:00:00", 0},  {"10:00:00.5", "10:00:00", 500}, {"10:00:00,25", "10:00:00", 250},
      {"23:59:59.999", "23:59:59", 999}, {"13:00:00 PM", nullptr, 0},  {"0:10 AM", nullptr, 0},
      {"24:00:00", nullptr, 0},        {"14:60:00", nullptr, 0},       {"14:05:60", nullptr, 0},
      {"10", nullptr, 0},              {"", nullptr, 0},               {"10:00:00 XM", nullptr, 0},
      {"2024-03-09", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::tm t{};
    // Starts at a value no row expects, so a result of 0 proves that the parser stored it.
    int ms = -1;
    bool ok = ParseLongTime(c.text, t, &ms);
    EXPECT_EQ(ok, c.time != nullptr);
    if (ok && c.time) {
      EXPECT_EQ(Hms(t), c.time);
      EXPECT_EQ(ms, c.ms);
    }
  }
}

TEST(CLocaleDates, ReadsDatesWithTimes) {
  ScopedLocale loc(LC_TIME, "C");
  struct Case {
    const char* text;
    const char* result;  // "yyyy-mm-dd hh:mm:ss", nullptr when not a date
  };
  // The time is optional, but a blank must separate it from the date. An invalid time such as
  // "25:00" fails the whole text instead of leaving just the date, and a time without a date fails
  // too.
  const Case cases[] = {
      {"2024-03-09", "2024-03-09 00:00:00"},         {"2024-03-09 14:05:09", "2024-03-09 14:05:09"},
      {"2024-03-09   2:05 PM", "2024-03-09 14:05:00"}, {" 2024-03-09 00:00:01 ", "2024-03-09 00:00:01"},
      {"2024-03-0914:05", nullptr},                  {"2024-03-09 x", nullptr},
      {"2024-03-09 25:00", nullptr},                 {"14:05:09", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::tm t{};
    bool ok = ParseDateTime(c.text, t);
    EXPECT_EQ(ok, c.result != nullptr);
    if (ok && c.result) EXPECT_EQ(Ymd(t) + " " + Hms(t), c.result);
  }
}

// ---- the patterns of real locales (names and AM/PM from the C locale) ----

TEST(LocalePatterns, WriteAndReadBack) {
  ScopedLocale loc(LC_TIME, "C");
  struct Case {
    const char* pattern;
    bool isDate;
    const char* written;  // the first sample, 2024-03-09 14:05:09
  };
  // Some results differ from plain strftime: %e and %l write a single digit without a padding
  // blank, and %Z writes nothing and takes its neighbouring blank with it, so "%Z %I:%M:%S %p"
  // gives "02:05:09 PM". %x gives the ISO date here, and the %O and %E forms write the same digits
  // as the plain ones.
  const Case cases[] = {
      {"%Y-%m-%d", true, "2024-03-09"},        {"%d.%m.%Y", true, "09.03.2024"},
      {"%m/%d/%Y", true, "03/09/2024"},        {"%d/%m/%y", true, "09/03/24"},
      {"%d-%m-%y", true, "09-03-24"},          {"%-d.%-m.%Y", true, "9.3.2024"},
      {"%e.%m.%Y", true, "9.03.2024"},         {"%Y年%m月%d日", true, "2024年03月09日"},
      {"%Y년 %m월 %d일", true, "2024년 03월 09일"}, {"%d %b, %Y", true, "09 Mar, 2024"},
      {"%Oy/%Om/%Od", true, "24/03/09"},       {"%d/%m/%Ey", true, "09/03/24"},
      {"%a %d %B %Y", true, "Sat 09 March 2024"}, {"%D", true, "03/09/24"},
      {"%F", true, "2024-03-09"},              {"%x", true, "2024-03-09"},
      {"%T", false, "14:05:09"},               {"%r", false, "02:05:09 PM"},
      {"%H:%M:%S", false, "14:05:09"},         {"%H.%M.%S", false, "14.05.09"},
      {"%k:%M:%S", false, "14:05:09"},         {"%Z %I:%M:%S %p", false, "02:05:09 PM"},
      {"%l:%M:%S %P %Z", false, "2:05:09 pm"}, {"%H時%M分%S秒", false, "14時05分09秒"},
      {"%p %I시 %M분 %S초", false, "PM 02시 05분 09초"}, {"%p%I時%M分%S秒", false, "PM02時05分09秒"},
      {"%OH:%OM:%OS", false, "14:05:09"},      {"%R", false, "14:05"},
      {"%X", false, "14:05:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatWithPattern(c.pattern, Samples()[0]), c.written);
    // The exact text is checked for the first sample only; the others have to survive writing and
    // reading with the same pattern.
    for (const std::tm& sample : Samples()) {
      std::string text = FormatWithPattern(c.pattern, sample);
      SCOPED_TRACE(text);
      std::tm back{};
      if (c.isDate) {
        ASSERT_TRUE(ParseDateWithPattern(c.pattern, text, back));
        EXPECT_EQ(Ymd(back), Ymd(sample));
      } else {
        ASSERT_TRUE(ParseTimeWithPattern(c.pattern, text, back));
        std::tm expected = sample;
        // %R carries no seconds, so 14:05:09 is written as "14:05" and reads back as 14:05:00.
        if (std::string(c.pattern) == "%R") expected.tm_sec = 0;
        EXPECT_EQ(Hms(back), Hms(expected));
      }
    }
  }
}

TEST(LocalePatterns, ReadingIsLenientWhereItIsSafe) {
  ScopedLocale loc(LC_TIME, "C");
  struct Case {
    const char* pattern;
    const char* text;
    const char* date;  // nullptr: not read
  };
  // Digit counts, letter case, full or short month names and blanks beside literal text may differ
  // from the pattern. Separators and field order may not: "13/09/2024" under %m/%d/%Y is refused,
  // not reread as day first, because swapping would silently change the meaning of ambiguous
  // dates.
  const Case cases[] = {
      {"%d.%m.%Y", "9.3.2024", "2024-03-09"},     {"%d/%m/%y", "09/03/2024", "2024-03-09"},
      {"%d.%m.%Y", "09.03.24", "2024-03-09"},     {"%d %b, %Y", "9 march, 2024", "2024-03-09"},
      {"%d %b, %Y", "9 MAR, 2024", "2024-03-09"},  {"%Y년 %m월 %d일", "2024년3월9일", "2024-03-09"},
      {"%d.%m.%Y", "09/03/2024", nullptr},        {"%d.%m.%Y", "31.04.2024", nullptr},
      {"%m/%d/%Y", "13/09/2024", nullptr},        {"%d %b, %Y", "09 Mrz, 2024", nullptr},
      {"%d.%m.%Y", "09.03.2024.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.text);
    std::tm t{};
    bool ok = ParseDateWithPattern(c.pattern, c.text, t);
    EXPECT_EQ(ok, c.date != nullptr);
    if (ok && c.date) EXPECT_EQ(Ymd(t), c.date);
  }
}

// ---- installed locales ----

struct LocaleCase {
  const char* name;
  // A nullptr here or in longTime skips the comparison with a fixed text; the locale still goes
  // through the round trips.
  const char* shortDate;  // 2024-03-09
  const char* longTime;   // 14:05:09
};

const LocaleCase kLocales[] = {
    {"C.UTF-8", "2024-03-09", "14:05:09"},
    {"de_DE.UTF-8", "09.03.2024", "14:05:09"},
    {"en_US.UTF-8", "03/09/2024", "02:05:09 PM"},
    {"en_GB.UTF-8", "09/03/24", "14:05:09"},
    {"fr_FR.UTF-8", "09/03/2024", "14:05:09"},
    {"fi_FI.UTF-8", "09.03.2024", "14.05.09"},
    {"ja_JP.UTF-8", "2024年03月09日", "14時05分09秒"},
    {"ko_KR.UTF-8", "2024년 03월 09일", "14시 05분 09초"},
    {"ar_EG.UTF-8", nullptr, nullptr},  // month names and a comma in the date, AM/PM in the time
    {"th_TH.UTF-8", "09/03/24", "14:05:09"},
};

TEST(InstalledLocales, WriteTheLocaleFormsAndReadThemBack) {
  int tested = 0;
  for (const LocaleCase& c : kLocales) {
    ScopedLocale loc(LC_TIME, c.name);
    // A locale that is not installed is passed over, since the category would still be the
    // previous one and the row's texts would not apply.
    if (!loc.ok()) continue;
    ++tested;
    SCOPED_TRACE(c.name);
    const std::tm first = Samples()[0];
    if (c.shortDate) EXPECT_EQ(ShortDateText(first), c.shortDate);
    if (c.longTime) EXPECT_EQ(LongTimeText(first), c.longTime);
    for (const std::tm& sample : Samples()) {
      SCOPED_TRACE(DateTimeText(sample));
      std::tm date{};
      ASSERT_TRUE(ParseShortDate(ShortDateText(sample), date));
      EXPECT_EQ(Ymd(date), Ymd(sample));
      std::tm time{};
      ASSERT_TRUE(ParseLongTime(LongTimeText(sample), time));
      EXPECT_EQ(Hms(time), Hms(sample));
      std::tm both{};
      // The sample at midnight, 2000-02-29, is written without a time, so this also checks that a
      // missing time reads as 00:00:00.
      ASSERT_TRUE(ParseDateTime(DateTimeText(sample), both));
      EXPECT_EQ(Ymd(both) + " " + Hms(both), Ymd(sample) + " " + Hms(sample));
      // The ISO forms read in every locale.
      ASSERT_TRUE(ParseDateTime(Ymd(sample) + " " + Hms(sample), both));
      EXPECT_EQ(Ymd(both) + " " + Hms(both), Ymd(sample) + " " + Hms(sample));
    }
  }
  // The table includes C.UTF-8, so a count of one can mean that no national locale was tried.
  if (tested <= 1) GTEST_SKIP() << "only the C locales are installed";
}

TEST(InstalledLocales, GetDateAndGetTimeReadBackThroughTheDateCommands) {
  int tested = 0;
  for (const LocaleCase& c : kLocales) {
    ScopedLocale loc(LC_TIME, c.name);
    if (!loc.ok()) continue;
    ++tested;
    SCOPED_TRACE(c.name);
    // A date with a comma (ar_EG) must be quoted in the delimited list of the date commands.
    // Variables are not named D, M, S ...: a part letter that names a variable resolves to it.
    test::ScriptOutcome r = test::RunScriptText(
        "GetDate>today\r\n"
        "DateAdd>\"%today%\",D,1,tomorrow\r\n"
        "DateDiff>\"%today%\",\"%tomorrow%\",D,apart\r\n"
        "Add>today,1\r\n"
        "DateDiff>\"%today%\",\"%tomorrow%\",D,same\r\n"
        "DatePart>\"%today%\",Y,yy\r\n"
        "DatePart>\"%today%\",M,mo\r\n"
        "DatePart>\"%today%\",D,dd\r\n"
        "DateLocal>%yy%,%mo%,%dd%,rebuilt\r\n"
        "GetTime>now\r\n"
        "TimePart>%now%,H,hh\r\n"
        "TimePart>%now%,M,mi\r\n"
        "TimePart>%now%,S,ss\r\n"
        "TimeLocal>%hh%,%mi%,%ss%,again\r\n"
        "TimeAdd>%again%,S,-1,before\r\n"
        "TimeDiff>%again%,%before%,S,gap\r\n"
        "SOWriteLn>%apart% %same% %gap%\r\n"
        "SOWriteLn>%today%\r\nSOWriteLn>%rebuilt%\r\nSOWriteLn>%now%\r\nSOWriteLn>%again%\r\n");
    EXPECT_EQ(r.boxes, "");
    std::vector<std::string> lines;
    // Collects only text that ends in a newline; anything after the last one is dropped.
    for (size_t from = 0, at; (at = r.out.find('\n', from)) != std::string::npos; from = at + 1)
      lines.push_back(r.out.substr(from, at - from));
    // Has to stop the test on a mismatch, because the lines below index all five entries.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    // One day between today and tomorrow, none after Add has moved today on by one, and one second
    // between the rebuilt time and the time before it.
    EXPECT_EQ(lines[0], "1 0 1");
    EXPECT_EQ(lines[1], lines[2]);  // the date, taken apart and built again
    EXPECT_EQ(lines[3], lines[4]);  // the time, taken apart and built again
  }
  // One locale is enough here, because the script's results are compared with each other and not
  // with a locale's fixed text.
  if (tested == 0) GTEST_SKIP() << "no C locale installed";
}

TEST(ClockCommands, HaveTheirShapes) {
  ScopedLocale loc(LC_TIME, "C");
  test::ScriptOutcome r = test::RunScriptText(
      "GetDate>d\r\nGetTime>t\r\nYear>y\r\nMonth>m\r\nDay>dd\r\nHour>h\r\nMin>mi\r\nSec>s\r\nDayOfWeek>w\r\n"
      "SOWriteLn>%d%|%t%|%y%|%m%|%dd%|%h%|%mi%|%s%|%w%\r\n");
  // The clock values are unknown, so only their form is checked: two-digit parts with leading
  // zeros, a four-digit year and a weekday from 1 to 7. regex_match must cover the whole output,
  // so extra text fails.
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex(R"(\d{4}-\d{2}-\d{2}\|\d{2}:\d{2}:\d{2}\|\d{4}\|\d{2}\|\d{2}\|\d{2}\|\d{2}\|\d{2}\|[1-7]\n)")))
      << r.out;
  EXPECT_EQ(r.boxes, "");
}

}  // namespace
}  // namespace tw
