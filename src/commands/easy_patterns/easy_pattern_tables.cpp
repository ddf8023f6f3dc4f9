// Data of the easy-pattern translator: the keyword table and the ASCII-to-EBCDIC table.
#include "commands/easy_patterns/easy_pattern_tables.h"

#include <iterator>

namespace tw {

namespace {

using namespace std::string_view_literals;

// Supplies the fixed data that turns easy-pattern words into regular-expression text and character
// codes into EBCDIC ones. A word goes to FindEasyPatternKeyword, which scans kKeywords from the
// top and hands back a pointer to the row; the translator then acts on the row's fragment,
// sub_type and count flag. kAnyChar is a marker recognised by its value, not regular-expression
// text. The data is constant and static, so it needs no set-up, and the rows and views handed out
// stay valid for the whole run.
constexpr std::string_view kAnyChar = "\0\1\2###\0\1\2"sv;

// Class fragments (sub_type 0) hold the text that goes between "[" and "]"; a fragment that
// begins with "^" is a negated class.
constexpr EasyPatternKeyword C(std::string_view k, std::string_view r) { return {k, r, 0, false}; }
// Complete sub-patterns and grammar words (sub_type 1).
constexpr EasyPatternKeyword P(std::string_view k, std::string_view r) { return {k, r, 1, false}; }
// Count words.
constexpr EasyPatternKeyword Q(std::string_view k) { return {k, "", 1, true}; }

// A sub_type 0 fragment must work alone between brackets and joined to another: "digit or letter"
// becomes [[:digit:][:alpha:]] by plain concatenation. Characters special in a class are therefore
// escaped here, and an unescaped "^" may stand only in front, where the translator strips it and
// records a negation. The spelling of a name matters too: the translator compares it exactly when
// it tests for words such as "mustBeginWith" or "oneormore", so changing only its case here would
// break those tests, although a pattern may use any case.
constexpr EasyPatternKeyword kKeywords[] = {
    C("char", kAnyChar), C("chars", kAnyChar), C("character", kAnyChar),
    C("characters", kAnyChar),
    C("alpha", "[:alpha:]"), C("letter", "[:alpha:]"), C("letters", "[:alpha:]"),
    C("digit", "[:digit:]"), C("digits", "[:digit:]"), C("number", "[:digit:]"),
    C("numbers", "[:digit:]"),
    C("hexdigit", "[:xdigit:]"),
    C("ebcdicdigit", R"~(\xF0-\xF9)~"),
    C("punct", "[:punct:]"), C("punctuation", "[:punct:]"),
    C("symbol", R"~(\~\@\#\$\%\^\&\*)~"), C("symbols", R"~(\~\@\#\$\%\^\&\*)~"),
    C("upper", "[:upper:]"), C("uppercase", "[:upper:]"), C("uppercaseletter", "[:upper:]"),
    C("lower", "[:lower:]"), C("lowercase", "[:lower:]"), C("lowercaseletter", "[:lower:]"),
    C("space", " "), C("spaces", " "),
    C("tab", R"~(\t)~"),
    C("return", R"~(\r)~"), C("cr", R"~(\r)~"),
    C("linefeed", R"~(\n)~"), C("lf", R"~(\n)~"),
    C("leftbracket", R"~(\[)~"),
    C("rightbracket", R"~(\])~"),
    C("leftangle", R"~(\<)~"),
    C("rightangle", R"~(\>)~"),
    C("lessthan", R"~(\<)~"),
    C("greaterthan", R"~(\>)~"),
    C("leftparen", R"~(\()~"), C("leftparenthesis", R"~(\()~"),
    C("rightparen", R"~(\))~"), C("rightparenthesis", R"~(\))~"),
    C("comma", R"~(\,)~"),
    C("singlequote", R"~(\')~"),
    C("doublequote", R"~(\")~"),
    C("backwardSingleQuote", R"~(\`)~"),
    C("quote", R"~(\")~"),
    C("backslash", R"~(\\)~"),
    C("slash", R"~(\/)~"),
    C("null", R"~(\x00)~"),
    // U+00A0 is the no-break space, here and in the two whitespace classes below.
    C("nonbreakingspace", R"~(\xA0)~"),
    C("verticaltab", R"~(\x0b)~"),
    C("formfeed", R"~(\f)~"),
    C("horizontalwhitespace", R"~( \t\xA0)~"), C("hspace", R"~( \t\xA0)~"),
    C("verticalwhitespace", R"~(\r\n\f\x0b)~"), C("vspace", R"~(\r\n\f\x0b)~"),
    C("worddelimiter", R"~( \t\n\x0b\f\r)~"),
    C("wordchar", R"~(^ \t\n\x0b\f\r)~"),
    P("word", R"~([^ \t\n\x0b\f\r]+)~"),
    C("columndelimiter", R"~(\t\n\f\r)~"),
    C("columnchar", R"~(^\t\n\f\r)~"),
    P("column", R"~([^\t\n\f\r]+)~"),
    C("linedelimiter", R"~(\n\x0b\f\r)~"),
    C("linechar", R"~(^\n\x0b\f\r)~"),
    P("line", R"~([^\n\x0b\f\r]+)~"),
    C("paragraphdelimiter", R"~(\f\r)~"),
    C("paragraphchar", R"~(^\f\r)~"),
    P("paragraph", R"~([^\f\r]+)~"),
    P("crlf", R"~(\r\n)~"),
    C("unixnewline", R"~(\n)~"),
    P("dosnewline", R"~(\r\n)~"),
    C("macnewline", R"~(\r)~"),
    P("newline", R"~((?:\r\n|\r|\n))~"),
    C("controlchar", "[:cntrl:]"),
    C("gremlin", R"~(\x00-\x1F)~"),
    C("printablechar", "[:print:]"),
    C("typewriterchar", R"~([:print:] \t\r)~"),
    C("sentencepunctuation", R"~(\.\,\;\:\!\?\xBF\xA1)~"),
    C("anybracket", R"~(\[\]\(\)\{\})~"), C("anybrackets", R"~(\[\]\(\)\{\})~"),
    C("anyquote", R"~(\'\"\`)~"),
    C("dash", R"~(\-)~"), C("hyphen", R"~(\-)~"),
    C("period", R"~(\.)~"),
    C("caret", R"~(\^)~"),
    C("colon", R"~(\:)~"),
    C("hash", R"~(\#)~"), C("pound", R"~(\#)~"),
    C("percent", R"~(\%)~"),
    C("star", R"~(\*)~"), C("asterisk", R"~(\*)~"),
    C("ampersand", R"~(\&)~"),
    C("pipe", R"~(\|)~"),
    C("anydash", R"~(\-)~"),
    C("whitespace", R"~([:space:]\x0b\xA0)~"),
    P("htmltag", R"~((?><[^>]+>))~"),
    P("htmlstarttag", R"~((?><[^//][^>]*>))~"),
    P("htmlendtag", R"~((?></[^>]+>))~"),
    P("quotedstring", R"~((?>[\"](?:(?:[\\][\"])|[^\"]){1,}[\"]))~"),
    P("socialsecuritynumber", R"~((?:[[:digit:]]{3}[\-][[:digit:]]{2}[\-][[:digit:]]{4}))~"),
    P("phonenumber",
      R"~((?:(?:\(|)([[:digit:]]{3})[. )\-]{1,2}([[:digit:]]{2,3})[. \-]([[:digit:]]{4})))~"),
    P("emailaddress",
      R"~((?:\b([a-z0-9][_a-z0-9\-\.,]*)\@((?:[a-z0-9][_a-z0-9\-]+?\.){1,4}?(?:[a-z]{2,4}?))\b))~"),
    P("ipaddress",
      R"~((?:\b([01]?\d\d?|2[0-4]\d|25[0-5])\.([01]?\d\d?|2[0-4]\d|25[0-5])\.([01]?\d\d?|2[0-4]\d|25[0-5])\.([01]?\d\d?|2[0-4]\d|25[0-5])\b))~"),
    P("creditcard", R"~((?:(\d{3,4})[- ]?(\d{4})[- ]?(\d{4})[- ]?(\d{4})))~"),
    P("hyperlink",
      R"~((?:(ftp|http|https|telnet|gopher|nntp)://([_a-z\d\-]+(?:\.[_a-z\d\-]+)+)((?:[_a-z\d\-\\\./]+[_a-z\d\-\\/])+)*?))~"),
    P("duplicateword", R"~((?:(\b\w+\b)\W+(\1)))~"),
    P("date", R"~((?:(?(?=[^a-z]+[a-z])\d{2}-[a-z]{3}-\d{2}|\d{2}-\d{2}-\d{2})))~"),
    P("pagenumber", R"~((?:\b(page|pg)\s*(?:(no|num|number)\.?\s*)?(\d+?)))~"),
    P("ampm", R"~((?:\s*[aApP]\.?\s*[mM]\.?))~"),
    P("month",
      R"~((?:(?:1[012]|0?[1-9])|(?:january|february|march|april|june|july|august|september|october|november|december|jan|feb|mar|apr|may|jun|jul|aug|sept?|oct|nov|dec)))~"),
    P("monthname",
      R"~((?:(?:january|february|march|april|june|july|august|september|october|november|december|jan|feb|mar|apr|may|jun|jul|aug|sept?|oct|nov|dec)))~"),
    P("monthnumber", R"~((?:1[012]|0?[1-9]))~"),
    P("day", R"~((?:[12]\d|3[01]|0?[1-9]))~"),
    P("dayname",
      R"~((?:(?:sunday|monday|tuesday|wednesday|thursday|friday|saturday|sun|mon|tue|wed|thu|fri|sat)))~"),
    P("daynumber", R"~((?:[12]\d|3[01]|0?[1-9]))~"),
    P("dayofyear", R"~((?:0(?:0[1-9]|[1-9]\d)|[12]\d\d|3(?:[0-5]\d|6[0-6])))~"),
    P("year", R"~((?:(?:1[89]|2[01])\d\d|\d\d))~"),
    P("hour", R"~((?:[01]\d|2[0-4]|[1-9]))~"),
    P("minute", R"~((?:[0-5]\d))~"), P("second", R"~((?:[0-5]\d))~"),
    P("CSVfield", R"~((?>(?>"(?>""|\\"|[^"])*")|(?>'(?>''|\\'|[^'])*')|(?>[^"',\r\n]*)))~"),
    P("TABfield", R"~((?>(?>"(?>""|\\"|[^"])*")|(?>'(?>''|\\'|[^'])*')|(?>[^"'\t\r\n]*)))~"),
    P("Pipefield", R"~((?>(?>"(?>""|\\"|[^"])*")|(?>'(?>''|\\'|[^'])*')|(?>[^"'\|\r\n]*)))~"),
    P("textstart", R"~(\A)~"),
    P("textend", R"~(\Z)~"),
    P("wordboundary", R"~(\b)~"),
    P("notwordboundary", R"~(\B)~"),
    P("linestart", "^"),
    P("lineend", "$"),
    P("or", "|"),
    P("not", ""), P("non", ""), P("anyexcept", ""),
    Q("optional"), Q("zeroorone"), Q("zeroormore"), Q("oneormore"), Q("twoormore"), Q("many"),
    Q("longest"), Q("shortest"), Q("more"), Q("to"),
    P("capture", ""), P("mustBeginWith", ""), P("mustStartWith", ""), P("mustEndWith", ""),
    P("mustNotBeginWith", ""), P("mustNotStartWith", ""), P("mustNotEndWith", ""),
    P("ascii", ""), P("asc", ""), P("ebcdic", ""), P("as", ""),
};

// Sixteen rows of sixteen, so the high hex digit of a code picks the row and the low one the
// column: code 0x41 is in the fifth row, second column. Inserting or removing an entry shifts the
// codes after it. Because the size is written out, a list that is too short still compiles and
// leaves zeros at the end.
constexpr unsigned char kAsciiToEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2d, 0x2e, 0x2f, 0x16, 0x05, 0x25, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x3c, 0x3d, 0x32, 0x26, 0x18, 0x19, 0x3f, 0x27, 0x1c, 0x1d, 0x1e, 0x1f,
    0x40, 0x5a, 0x7f, 0x7b, 0x5b, 0x6c, 0x50, 0x7d, 0x4d, 0x5d, 0x5c, 0x4e, 0x6b, 0x60, 0x4b, 0x61,
    0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0x7a, 0x5e, 0x4c, 0x7e, 0x6e, 0x6f,
    0x7c, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6,
    0xd7, 0xd8, 0xd9, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xad, 0xe0, 0xbd, 0x9a, 0x6d,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xc0, 0x4f, 0xd0, 0x5f, 0x07,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x15, 0x06, 0x17, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x09, 0x0a, 0x1b,
    0x30, 0x31, 0x1a, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3a, 0x3b, 0x04, 0x14, 0x3e, 0xe1,
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
    0x58, 0x59, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x80, 0x8a, 0x8b, 0x8c, 0x8d, 0x8e, 0x8f, 0x90, 0x6a, 0x9b, 0x9c, 0x9d, 0x9e,
    0x9f, 0xa0, 0xaa, 0xab, 0xac, 0x4a, 0xae, 0xaf, 0xb0, 0xb1, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7,
    0xb8, 0xb9, 0xba, 0xbb, 0xbc, 0xa1, 0xbe, 0xbf, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xda, 0xdb,
    0xdc, 0xdd, 0xde, 0xdf, 0xea, 0xeb, 0xec, 0xed, 0xee, 0xef, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff,
};

// Folds just the letters A to Z, without the C locale, so the result doesn't depend on the user's
// settings; bytes from 0x80 up must be identical.
bool SameWordNoCase(std::string_view a, std::string_view b) {
  // Equal sizes make it valid to index b with a's range, and keep "char" from matching "chars".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Both sides are folded because the table has capitals of its own: "csvfield" in a pattern
    // must find the row "CSVfield".
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// A view of the static table, not a copy. An empty reg_expr in a row marks a word that the
// translator handles in code, such as "capture" or "oneormore"; it isn't a pattern for empty text.
std::span<const EasyPatternKeyword> EasyPatternKeywords() { return kKeywords; }

// A linear search over whole words: there is no stemming, so a plural or synonym is found only if
// it has its own row. If two rows had the same name, the later one could never be reached.
const EasyPatternKeyword* FindEasyPatternKeyword(std::string_view word) {
  // The loop variable has to be a reference, since its address is returned; with a copy the caller
  // would get a pointer to a dead local.
  for (const EasyPatternKeyword& k : kKeywords)
    if (SameWordNoCase(k.keyword, word)) return &k;
  // Null isn't always an error for the caller: the translator still accepts an unknown word that
  // begins with "group" and reports the others.
  return nullptr;
}

// The marker is nine characters long and begins with a NUL. The "sv" suffix on the literal keeps
// that length; built from a plain char pointer, the view would end at the first NUL, be empty, and
// then equal the empty reg_expr of the count and grammar words.
std::string_view EasyPatternAnyCharMarker() { return kAnyChar; }

// An unsigned char can't exceed 255, so the index needs no range check. A wider code must be
// reduced to a byte by the caller beforehand, because the conversion would silently cut it: 0x141
// would be looked up as 0x41.
unsigned char AsciiToEbcdic(unsigned char c) { return kAsciiToEbcdic[c]; }

}  // namespace tw
