// Date and time texts of the process locale and the day-number calendar.
#include "interp/locale_dates.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstring>
#include <vector>

#include "interp/text.h"

namespace tw {

namespace {

// ---------------------------------------------------------------------------------------------
// Locale fields

bool IsCLocaleName(const char* name) {
  // A null name, as from a failed locale query, counts as the C locale, so the ISO forms are used.
  if (!name) return true;
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

// Copies the text at once, because the storage behind nl_langinfo may be overwritten by a later
// call or a locale change.
std::string Info(nl_item item) {
  const char* s = nl_langinfo(item);
  return s ? std::string(s) : std::string();
}

std::string AmText() {
  std::string s = Info(AM_STR);
  return s.empty() ? std::string("AM") : s;
}

std::string PmText() {
  std::string s = Info(PM_STR);
  return s.empty() ? std::string("PM") : s;
}

// The result must not itself contain %r, since Expansion returns it for that letter; only the
// depth limit would end such a loop.
std::string TwelveHourFormat() {
  std::string f = IsCTimeLocale() ? std::string() : Info(T_FMT_AMPM);
  return f.empty() ? std::string("%I:%M:%S %p") : f;
}

// ---------------------------------------------------------------------------------------------
// Patterns

// One conversion of a pattern: '%', flags, width, E/O modifier, conversion letter.
struct Conversion {
  // When several flags are given the last one wins; 0 means none.
  char flag = 0;
  // -1 means no width was written, which AppendNumber must tell apart from an explicit one.
  int width = -1;
  char modifier = 0;
  char conv = 0;
  size_t length = 0;  // characters of the pattern it spans, '%' included
};

// Expects fmt[at] to be '%'. For "%-5Od" it yields flag '-', width 5, modifier 'O', letter 'd' and
// length 5. Returns false when the pattern ends before a conversion letter; length is then not
// set.
bool ReadConversion(std::string_view fmt, size_t at, Conversion& c) {
  size_t i = at + 1;
  while (i < fmt.size() && std::strchr("_-0^#+", fmt[i])) c.flag = fmt[i++];
  // A leading 0 has already been taken as a flag, so "%02d" gives flag '0' and width 2. The loop
  // stops once the width reaches 100, which keeps it at 999 or less.
  if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
    c.width = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && c.width < 100) c.width = c.width * 10 + (fmt[i++] - '0');
  }
  if (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O')) c.modifier = fmt[i++];
  if (i >= fmt.size()) return false;
  c.conv = fmt[i];
  c.length = i + 1 - at;
  return true;
}

// The pattern a composite conversion stands for; empty when the conversion is not composite.
std::string Expansion(char conv) {
  switch (conv) {
    case 'D': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'T': return "%H:%M:%S";
    case 'R': return "%H:%M";
    case 'r': return TwelveHourFormat();
    case 'x': return ShortDateFormat();
    case 'X': return LongTimeFormat();
    default: return std::string();
  }
}

// The limit ends the recursion when a locale's format contains its own conversion, such as a date
// format with %x inside. Beyond it Format hands the letter to strftime, and Match fails.
constexpr int kMaxDepth = 4;  // composite conversions nest at most this deep

// Blanks: ASCII space and tab, no-break space U+00A0, narrow no-break space U+202F.
size_t BlankLength(std::string_view s, size_t p) {
  // This check must come first: compare throws when p lies past the end. Close to the end it
  // compares only the bytes that remain, so a cut-off sequence does not match.
  if (p >= s.size()) return 0;
  if (s[p] == ' ' || s[p] == '\t') return 1;
  if (s.compare(p, 2, "\xC2\xA0") == 0) return 2;
  if (s.compare(p, 3, "\xE2\x80\xAF") == 0) return 3;
  return 0;
}

void SkipBlanks(std::string_view s, size_t& p) {
  while (size_t n = BlankLength(s, p)) p += n;
}

// The result is a view into the caller's text, which must outlive it.
std::string_view TrimAllBlanks(std::string_view s) {
  size_t b = 0;
  SkipBlanks(s, b);
  s.remove_prefix(b);
  // Trailing: ASCII blanks, U+00A0 and U+202F.
  for (;;) {
    // The no-break spaces are compared as whole UTF-8 sequences, because their last byte also ends
    // other characters: "à" is C3 A0 and must stay intact.
    if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    else if (s.size() >= 2 && s.substr(s.size() - 2) == "\xC2\xA0") s.remove_suffix(2);
    else if (s.size() >= 3 && s.substr(s.size() - 3) == "\xE2\x80\xAF") s.remove_suffix(3);
    else break;
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Writing

void AppendNumber(std::string& out, long v, int defWidth, char defPad, const Conversion& c) {
  char pad = defPad;
  int width = defWidth;
  // For the value 5 with default width 2 and pad '0', no flag gives "05", '-' gives "5" and '_'
  // gives " 5".
  if (c.flag == '-') width = 0;
  else if (c.flag == '_') pad = ' ';
  else if (c.flag == '0') pad = '0';
  // An explicit width is applied after the flags and so overrides even '-'.
  if (c.width >= 0) width = c.width;
  std::string digits = std::to_string(v < 0 ? -v : v);
  // The sign goes before the padding and does not count towards the width: -5 at width 2 becomes
  // "-05".
  if (v < 0) out += '-';
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += pad;
  out += digits;
}

// Only the '^' flag has an effect on names; a width is ignored.
void AppendName(std::string& out, const std::string& name, const Conversion& c) {
  out += c.flag == '^' ? UpperAscii(name) : name;
}

// Hours 0 and 12 both give 12, and 13 gives 1.
int Hour12(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// Appends to out and calls itself for composite conversions. Values come straight from t without a
// validity check; only the weekday and month used for names are brought into range.
void Format(std::string& out, std::string_view fmt, const std::tm& t, int depth) {
  for (size_t i = 0; i < fmt.size();) {
    if (fmt[i] != '%') {
      out += fmt[i++];
      continue;
    }
    Conversion c;
    if (!ReadConversion(fmt, i, c)) {
      // An unfinished conversion at the end is copied as it stands: "%d%" on the 9th gives "09%".
      out.append(fmt.substr(i));
      return;
    }
    i += c.length;
    // The remainder of a negative number is negative in C++, hence the + 7 and second % 7: -1
    // becomes 6. The index then stays within the seven day names, and the month below within
    // twelve.
    const int wday = (t.tm_wday % 7 + 7) % 7;
    const int mon = (t.tm_mon % 12 + 12) % 12;
    switch (c.conv) {
      case '%': out += '%'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      // The langinfo items for days are consecutive and start with Sunday, as tm_wday does, so the
      // weekday serves as an offset.
      case 'a': AppendName(out, Info(ABDAY_1 + wday), c); break;
      case 'A': AppendName(out, Info(DAY_1 + wday), c); break;
      case 'b':
      // %Ob and %OB take the alternative month forms, which some languages use when the month
      // stands without a day.
      case 'h': AppendName(out, Info((c.modifier == 'O' ? _NL_ABALTMON_1 : ABMON_1) + mon), c); break;
      case 'B': AppendName(out, Info((c.modifier == 'O' ? ALTMON_1 : MON_1) + mon), c); break;
      case 'C': AppendNumber(out, (t.tm_year + 1900) / 100, 2, '0', c); break;
      case 'd': AppendNumber(out, t.tm_mday, 2, '0', c); break;
      case 'e': AppendNumber(out, t.tm_mday, 2, ' ', c); break;
      case 'H': AppendNumber(out, t.tm_hour, 2, '0', c); break;
      case 'k': AppendNumber(out, t.tm_hour, 2, ' ', c); break;
      case 'I': AppendNumber(out, Hour12(t.tm_hour), 2, '0', c); break;
      case 'l': AppendNumber(out, Hour12(t.tm_hour), 2, ' ', c); break;
      case 'j': AppendNumber(out, t.tm_yday + 1, 3, '0', c); break;
      case 'm': AppendNumber(out, t.tm_mon + 1, 2, '0', c); break;
      case 'M': AppendNumber(out, t.tm_min, 2, '0', c); break;
      case 'S': AppendNumber(out, t.tm_sec, 2, '0', c); break;
      case 'u': AppendNumber(out, wday == 0 ? 7 : wday, 1, '0', c); break;
      case 'w': AppendNumber(out, wday, 1, '0', c); break;
      case 'y': AppendNumber(out, (t.tm_year + 1900) % 100, 2, '0', c); break;
      case 'Y': AppendNumber(out, t.tm_year + 1900, 4, '0', c); break;
      case 'p': AppendName(out, t.tm_hour < 12 ? AmText() : PmText(), c); break;
      case 'P': out += LowerAscii(t.tm_hour < 12 ? AmText() : PmText()); break;
      case 'Z':
      case 'z': break;  // a time of day carries no zone
      default: {
        // A composite conversion is replaced by its pattern and written by the same rules; its own
        // flag, width and modifier are dropped.
        std::string sub = Expansion(c.conv);
        if (!sub.empty() && depth < kMaxDepth) {
          Format(out, sub, t, depth + 1);
        } else {
          // Other letters go to strftime with neither flags, width nor modifier.
          char one[3] = {'%', c.conv, 0};
          char buf[128];
          size_t n = std::strftime(buf, sizeof buf, one, &t);
          // strftime returns 0 when the text does not fit, and the buffer is then unspecified;
          // appending by length adds nothing in that case.
          out.append(buf, n);
        }
        break;
      }
    }
  }
}

// Trimming removes the blank left by a field that writes nothing: "%H:%M %Z" gives "14:05". It
// also strips the padding of a leading %e. The copy is made before the local string behind the
// view goes away.
std::string FormatTrimmed(std::string_view fmt, const std::tm& t) {
  std::string out;
  Format(out, fmt, t, 0);
  return std::string(TrimAllBlanks(out));
}

// Fills tm_wday and tm_yday from the date fields when they form a valid date.
std::tm WithWeekday(const std::tm& t) {
  std::tm c = t;
  int y = t.tm_year + 1900, m = t.tm_mon + 1;
  // For an invalid date both fields keep the caller's values.
  if (IsValidDate(y, m, t.tm_mday)) {
    int64_t n = DayNumberOf(t);
    // Day 0 was a Saturday, weekday 6, hence the + 6; the + 7 keeps negative day numbers in range.
    // 9 March 2024 is 45360, a multiple of 7, so the result is 6. Day -1 gives 12 % 7 = 5, a
    // Friday.
    c.tm_wday = static_cast<int>(((n % 7) + 7 + 6) % 7);
    c.tm_yday = static_cast<int>(n - DayNumberOfDate(y, 1, 1));
  }
  return c;
}

// ---------------------------------------------------------------------------------------------
// Reading

struct Fields {
  // -1 marks a field that was not read. ComposeDate and ComposeTime reject it where the field is
  // required, so a pattern without a year cannot produce a date.
  int year = -1, month = -1, day = -1;
  // A 12-hour field is kept apart from hour because its meaning depends on an AM/PM that may come
  // later in the text.
  int hour = -1, hour12 = -1, minute = -1, second = -1, millisecond = 0;
  int ampm = -1;  // 0 AM, 1 PM
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to maxDigits digits after optional blanks.
bool ReadNumber(std::string_view s, size_t& p, int maxDigits, int& value, int* digits = nullptr) {
  // Works on a copy of the position, so p, value and digits are unchanged on failure. Reading
  // stops at maxDigits, which lets "%d%m%Y" split "09032024" into 9, 3 and 2024.
  size_t q = p;
  while (q < s.size() && s[q] == ' ') ++q;
  int n = 0, v = 0;
  while (q < s.size() && n < maxDigits && IsDigit(s[q])) {
    v = v * 10 + (s[q++] - '0');
    ++n;
  }
  if (n == 0) return false;
  p = q;
  value = v;
  if (digits) *digits = n;
  return true;
}

// The number of digits decides, not the value: "24" is 2024, while "0024" stays the year 24. Of
// the two-digit years 68 gives 2068 and 69 gives 1969.
int WindowYear(int year, int digits) {
  if (digits > 2) return year;
  return year < 69 ? 2000 + year : 1900 + year;
}

bool MatchesAt(std::string_view s, size_t p, std::string_view word) {
  // p must not exceed s.size(), or the unsigned subtraction wraps. An empty word never matches, so
  // names a locale leaves empty are passed over.
  if (word.empty() || s.size() - p < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(s[p + i]), b = static_cast<unsigned char>(word[i]);
    if (a == b) continue;
    // Setting bit 0x20 folds ASCII case. The letter test is needed because the bit also makes
    // pairs such as '@' and '`' equal. Bytes from 128 up must be identical.
    if (a < 128 && b < 128 && (a | 0x20) == (b | 0x20) && ((a | 0x20) >= 'a' && (a | 0x20) <= 'z')) continue;
    return false;
  }
  return true;
}

// The longest of the names found at p; its index, -1 when none.
int MatchName(std::string_view s, size_t& p, const std::vector<std::pair<std::string, int>>& names) {
  // Taking the longest name keeps "March" from being read as "Mar" with "ch" left over. Among
  // equally long matches the first wins, and without a match p does not move.
  int best = -1;
  size_t bestLen = 0;
  for (const auto& [name, index] : names) {
    if (name.size() > bestLen && MatchesAt(s, p, name)) {
      best = index;
      bestLen = name.size();
    }
  }
  p += bestLen;
  return best;
}

std::vector<std::pair<std::string, int>> MonthNames() {
  std::vector<std::pair<std::string, int>> v;
  for (int i = 0; i < 12; ++i) {
    // All four forms are offered, so a month is recognised whichever form the pattern would write.
    // The index is 1 to 12, as in Fields::month.
    for (nl_item base : {MON_1, ABMON_1, ALTMON_1, _NL_ABALTMON_1}) v.emplace_back(Info(base + i), i + 1);
  }
  return v;
}

std::vector<std::pair<std::string, int>> DayNames() {
  std::vector<std::pair<std::string, int>> v;
  for (int i = 0; i < 7; ++i) {
    v.emplace_back(Info(DAY_1 + i), i);
    v.emplace_back(Info(ABDAY_1 + i), i);
  }
  return v;
}

// Reads an optional AM/PM designator.
void ReadAmPm(std::string_view s, size_t& p, Fields& f) {
  // The English designators are accepted beside the locale's own. When none is found, ampm and p
  // stay as they are, and this is not an error.
  std::vector<std::pair<std::string, int>> names = {{AmText(), 0}, {PmText(), 1}, {"AM", 0}, {"PM", 1}};
  int v = MatchName(s, p, names);
  if (v >= 0) f.ampm = v;
}

// Matches the pattern against the text from p; p moves past what matched.
bool Match(std::string_view fmt, std::string_view s, size_t& p, Fields& f, int depth) {
  // On failure p and f may already be partly changed, so a caller must start again with fresh
  // ones. Success does not mean the text is used up; callers that need this compare p with its
  // size.
  for (size_t i = 0; i < fmt.size();) {
    if (size_t n = BlankLength(fmt, i)) {
      i += n;
      SkipBlanks(s, p);
      continue;
    }
    if (fmt[i] != '%') {
      // Literals are compared byte by byte, so a multi-byte character such as 年 matches over
      // several rounds.
      if (!MatchesAt(s, p, fmt.substr(i, 1))) return false;
      ++i;
      ++p;
      continue;
    }
    Conversion c;
    if (!ReadConversion(fmt, i, c)) return false;
    i += c.length;
    int v = 0, digits = 0;
    switch (c.conv) {
      case '%':
        if (p >= s.size() || s[p] != '%') return false;
        ++p;
        break;
      case 'n':
      case 't': SkipBlanks(s, p); break;
      case 'Y':
      case 'y':
        // Both letters take up to four digits, so a %y pattern also reads "2024".
        if (!ReadNumber(s, p, 4, v, &digits)) return false;
        f.year = WindowYear(v, digits);
        break;
      case 'm':
        if (!ReadNumber(s, p, 2, f.month)) return false;
        break;
      case 'd':
      case 'e':
        if (!ReadNumber(s, p, 2, f.day)) return false;
        break;
      case 'H':
      case 'k':
        if (!ReadNumber(s, p, 2, f.hour)) return false;
        break;
      case 'I':
      case 'l':
        if (!ReadNumber(s, p, 2, f.hour12)) return false;
        break;
      case 'M':
        if (!ReadNumber(s, p, 2, f.minute)) return false;
        break;
      case 'S':
        if (!ReadNumber(s, p, 2, f.second)) return false;
        break;
      case 'u':
      case 'w':
        // The weekday number is consumed and dropped; the date comes from the other fields.
        if (!ReadNumber(s, p, 1, v)) return false;
        break;
      case 'a':
      case 'A':
        // A day name must be present, but it is not compared with the date.
        if (MatchName(s, p, DayNames()) < 0) return false;
        break;
      case 'b':
      case 'B':
      case 'h':
        f.month = MatchName(s, p, MonthNames());
        if (f.month < 0) return false;
        break;
      case 'p':
      case 'P': ReadAmPm(s, p, f); break;
      case 'Z':
        while (p < s.size() && ((s[p] | 0x20) >= 'a' && (s[p] | 0x20) <= 'z')) ++p;
        break;
      case 'z':
        // An offset is optional and has no effect on the result; its sign, digits and colons are
        // only passed over.
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
          ++p;
          while (p < s.size() && (IsDigit(s[p]) || s[p] == ':')) ++p;
        }
        break;
      default: {
        std::string sub = Expansion(c.conv);
        // Unlike Format, which falls back to strftime, reading fails on an unknown conversion or
        // one nested too deeply.
        if (sub.empty() || depth >= kMaxDepth) return false;
        if (!Match(sub, s, p, f, depth + 1)) return false;
        break;
      }
    }
  }
  return true;
}

// ISO yyyy-mm-dd: four-digit year, one- or two-digit month and day.
bool MatchIsoDate(std::string_view s, size_t& p, Fields& f) {
  int digits = 0;
  size_t q = p;
  // Demanding four digits keeps short forms such as "24-5-1" from being taken as ISO dates.
  if (!ReadNumber(s, q, 4, f.year, &digits) || digits != 4) return false;
  if (q >= s.size() || s[q] != '-') return false;
  ++q;
  if (!ReadNumber(s, q, 2, f.month)) return false;
  if (q >= s.size() || s[q] != '-') return false;
  ++q;
  if (!ReadNumber(s, q, 2, f.day)) return false;
  p = q;
  return true;
}

// The locale's separator between hours and minutes when it is ASCII punctuation, else ':'.
char LocaleTimeSeparator() {
  std::string fmt = LongTimeFormat();
  // A format that is just %r holds no hour letter, so its expansion is searched instead.
  if (fmt == "%r") fmt = TwelveHourFormat();
  size_t h = fmt.find_first_of("HIkl");
  if (h != std::string::npos && h + 1 < fmt.size()) {
    char c = fmt[h + 1];
    // For "%H.%M.%S" the character after 'H' is '.', which is returned. In "%H%M" it is '%', which
    // is refused, so ':' is used.
    if (c > ' ' && c < 127 && c != '%' && !IsDigit(c) && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return c;
  }
  return ':';
}

// h:m[:s[.zzz]] [AM|PM], with ":" or the locale's separator.
bool MatchGenericTime(std::string_view s, size_t& p, Fields& f) {
  const char local = LocaleTimeSeparator();
  auto isSep = [&](size_t q) { return q < s.size() && (s[q] == ':' || s[q] == local); };
  size_t q = p;
  // The hour goes into hour12 even without AM/PM; ComposeTime then takes it as a 24-hour value.
  if (!ReadNumber(s, q, 2, f.hour12)) return false;
  if (!isSep(q)) return false;
  ++q;
  if (!ReadNumber(s, q, 2, f.minute)) return false;
  // A separator with no digit after it is left unread, so "14:05:" fails the caller's whole-text
  // check.
  if (isSep(q) && q + 1 < s.size() && IsDigit(s[q + 1])) {
    ++q;
    ReadNumber(s, q, 2, f.second);
    if (q + 1 < s.size() && (s[q] == '.' || s[q] == ',') && IsDigit(s[q + 1])) {
      ++q;
      int ms = 0, digits = 0;
      ReadNumber(s, q, 3, ms, &digits);
      // Scales the fraction to milliseconds: ".5" becomes 500 and ".25" becomes 250. A fourth
      // digit stays unread and makes the whole text fail.
      for (; digits < 3; ++digits) ms *= 10;
      f.millisecond = ms;
    }
  }
  SkipBlanks(s, q);
  ReadAmPm(s, q, f);
  p = q;
  return true;
}

bool ComposeDate(const Fields& f, std::tm& out) {
  // Also catches fields still at -1. out is written only after this check.
  if (!IsValidDate(f.year, f.month, f.day)) return false;
  std::tm t{};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  out = WithWeekday(t);
  return true;
}

bool ComposeTime(const Fields& f, std::tm& out, int* millisecond) {
  int hour = f.hour;
  if (f.hour12 >= 0) {
    if (f.ampm >= 0) {
      if (f.hour12 < 1 || f.hour12 > 12) return false;
      // The % 12 turns 12 into 0 before the afternoon offset: 12 AM is 0, 12 PM is 12 and 2 PM is
      // 14.
      hour = f.hour12 % 12 + (f.ampm == 1 ? 12 : 0);
    } else {
      hour = f.hour12;
    }
  } else if (f.ampm == 1 && hour >= 1 && hour < 12) {
    // A 24-hour field combined with PM is shifted only for 1 to 11; 12 and 14 stay as they are.
    hour += 12;
  }
  int second = f.second < 0 ? 0 : f.second;
  // Seconds may be missing and count as 0, but a missing hour or minute is still -1 and fails
  // here. A leap second of 60 is refused.
  if (hour < 0 || hour > 23 || f.minute < 0 || f.minute > 59 || second > 59) return false;
  out.tm_hour = hour;
  out.tm_min = f.minute;
  out.tm_sec = second;
  if (millisecond) *millisecond = f.millisecond;
  return true;
}

enum class DateSyntax { Locale, Iso };

bool MatchDate(DateSyntax syntax, std::string_view s, size_t& p, Fields& f) {
  if (syntax == DateSyntax::Iso) return MatchIsoDate(s, p, f);
  return Match(ShortDateFormat(), s, p, f, 0);
}

bool MatchWholeDate(std::string_view pattern, std::string_view t, std::tm& out) {
  Fields f;
  size_t p = 0;
  // ComposeDate comes last, so out is untouched unless the pattern matched the entire text.
  return Match(pattern, t, p, f, 0) && p == t.size() && ComposeDate(f, out);
}

bool MatchWholeTime(std::string_view pattern, std::string_view t, std::tm& out, int* millisecond) {
  Fields f;
  size_t p = 0;
  return !t.empty() && Match(pattern, t, p, f, 0) && p == t.size() && ComposeTime(f, out, millisecond);
}

// Expects trimmed text. A failed first attempt leaves out unchanged, because ComposeTime writes
// only on success.
bool ParseTimeTrimmed(std::string_view t, std::tm& out, int* millisecond) {
  if (MatchWholeTime(LongTimeFormat(), t, out, millisecond)) return true;
  Fields f;
  size_t p = 0;
  return MatchGenericTime(t, p, f) && p == t.size() && ComposeTime(f, out, millisecond);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void InitProcessLocale() {
  // This changes state of the whole process. When the environment names an unavailable locale,
  // setlocale changes nothing and the previous setting stays in force.
  std::setlocale(LC_TIME, "");
  std::setlocale(LC_CTYPE, "");
}

// A null second argument only queries the locale and does not change it.
bool IsCTimeLocale() { return IsCLocaleName(std::setlocale(LC_TIME, nullptr)); }

std::string ShortDateFormat() {
  // The C locale's own D_FMT puts the month first with a two-digit year, so it is replaced here
  // instead of being asked for.
  if (IsCTimeLocale()) return "%Y-%m-%d";
  std::string f = Info(D_FMT);
  return f.empty() ? std::string("%Y-%m-%d") : f;
}

std::string LongTimeFormat() {
  if (IsCTimeLocale()) return "%H:%M:%S";
  std::string f = Info(T_FMT);
  return f.empty() ? std::string("%H:%M:%S") : f;
}

std::string ShortDateText(const std::tm& local) { return FormatWithPattern(ShortDateFormat(), local); }

// Skips WithWeekday, so a time format that did use the weekday would see the caller's tm_wday.
std::string LongTimeText(const std::tm& local) { return FormatTrimmed(LongTimeFormat(), local); }

std::string DateTimeText(const std::tm& local, int millisecond) {
  std::string s = ShortDateText(local);
  // Milliseconds count in the midnight test but are not written: 00:00:00.005 still adds "
  // 00:00:00".
  if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0 || millisecond != 0) s += " " + LongTimeText(local);
  return s;
}

bool ParseShortDate(std::string_view text, std::tm& out) {
  std::string_view t = TrimAllBlanks(text);
  if (MatchWholeDate(ShortDateFormat(), t, out)) return true;
  Fields f;
  size_t p = 0;
  return MatchIsoDate(t, p, f) && p == t.size() && ComposeDate(f, out);
}

std::string FormatWithPattern(std::string_view pattern, const std::tm& local) {
  // The weekday is computed afresh from the date, so callers need not fill tm_wday or tm_yday for
  // a valid date.
  return FormatTrimmed(pattern, WithWeekday(local));
}

bool ParseDateWithPattern(std::string_view pattern, std::string_view text, std::tm& out) {
  return MatchWholeDate(pattern, TrimAllBlanks(text), out);
}

bool ParseTimeWithPattern(std::string_view pattern, std::string_view text, std::tm& out, int* millisecond) {
  // Parses into a copy and takes over three fields, so the caller's date survives and a failure
  // changes neither out nor the milliseconds.
  std::tm t = out;
  int ms = 0;
  if (!MatchWholeTime(pattern, TrimAllBlanks(text), t, &ms)) return false;
  out.tm_hour = t.tm_hour;
  out.tm_min = t.tm_min;
  out.tm_sec = t.tm_sec;
  if (millisecond) *millisecond = ms;
  return true;
}

bool ParseLongTime(std::string_view text, std::tm& out, int* millisecond) {
  std::tm t = out;
  int ms = 0;
  if (!ParseTimeTrimmed(TrimAllBlanks(text), t, &ms)) return false;
  out.tm_hour = t.tm_hour;
  out.tm_min = t.tm_min;
  out.tm_sec = t.tm_sec;
  if (millisecond) *millisecond = ms;
  return true;
}

bool ParseDateTime(std::string_view text, std::tm& out, int* millisecond) {
  std::string_view t = TrimAllBlanks(text);
  // Each syntax must fit the whole text, time included. If the locale's pattern reads a date but
  // the rest is no time, ISO is still tried from the start.
  for (DateSyntax syntax : {DateSyntax::Locale, DateSyntax::Iso}) {
    Fields f;
    size_t p = 0;
    // Starts zeroed, so a text without a time yields midnight.
    std::tm date{};
    if (!MatchDate(syntax, t, p, f) || !ComposeDate(f, date)) continue;
    std::string_view rest = TrimAllBlanks(t.substr(p));
    int ms = 0;
    // A time follows the date after at least one blank.
    bool separated = BlankLength(t, p) > 0 || (p > 0 && (t[p - 1] == ' ' || t[p - 1] == '\t'));
    // "2024-03-0914:05" is refused, since no blank divides day and hour. The look back at t[p - 1]
    // covers a date pattern that ends in a blank and has already consumed the separator.
    if (!rest.empty() && (!separated || !ParseTimeTrimmed(rest, date, &ms))) continue;
    out = date;
    if (millisecond) *millisecond = ms;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // The range check above must precede this, as month - 1 indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int64_t DayNumberOfDate(int year, int month, int day) {
  // Days from 1970-01-01 in the proleptic Gregorian calendar (eras of 400 years).
  int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too, where plain division would round towards zero: -1 gives
  // era -1 and year 399 within it.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Years are counted from March, which puts the leap day last. The term yields the days before
  // the month: 0 for March, 31 for April, 61 for May.
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, 719468 shifts to 1970-01-01 and 25569 to 30
  // December 1899. For 2024-03-09, era 5 and doe 8774 give 739259, then 19791, then 45360.
  return era * 146097 + doe - 719468 + 25569;
}

int64_t DayNumberOf(const std::tm& date) {
  // Months outside 0 to 11 carry into the year: tm_mon 12 becomes January of the next year, and -1
  // December of the one before.
  int month = (date.tm_mon % 12 + 12) % 12 + 1;
  int year = date.tm_year + 1900 + (date.tm_mon - (month - 1)) / 12;
  return DayNumberOfDate(year, month, date.tm_mday);
}

bool TmFromDayNumber(int64_t day, std::tm& out) {
  // Checked first, so the narrowing to int below cannot overflow; out is untouched on failure.
  if (day < kFirstDayNumber || day > kLastDayNumber) return false;
  int64_t z = day - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. For day 45360, doe is 8774, and (8774 - 6) /
  // 365 gives 24.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of DayNumberOfDate, with March as 0. For doy 8 it gives mp 0, then
  // day 9 and month 3.
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year and so belong to the next calendar year.
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  out = WithWeekday(t);
  return true;
}

std::tm LocalNow(int* millisecond) {
  // Seconds and milliseconds come from one clock reading, so they cannot straddle a second
  // boundary.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  if (millisecond) *millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return local;
}

}  // namespace tw
