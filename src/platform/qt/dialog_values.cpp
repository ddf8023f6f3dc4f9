// Text conversions of dialog property values: numbers, Booleans, enumeration names, sets,
// colours, font styles, hex dumps and pictures, file filters and key codes.
#include "platform/qt/dialog_values.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "platform/virtual_keys.h"

namespace tw::platform::qt {

// Turns the text of dialog properties into values and back; the only data kept between calls is
// constant tables. The parsers answer nothing for text that does not fit as a whole, so a caller
// can refuse it. ParseFontStyle is built from ParseSet and ParseEnum, and ParseColour falls back
// on ParseInteger after names and hexadecimal; ToQColor then maps its number to the screen. The
// rest decodes hex dumps and pictures, builds file filters and maps Qt's input events to key codes
// and shift bits.
QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string FromQ(const QString& text) { return text.toStdString(); }

// The bytes pass through unsigned char because tolower is undefined for negative values, and UTF-8
// text has bytes above 127.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Folds with the same tolower as EqualsNoCase, so two names equal there give the same key here;
// change one and the other must follow.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<long> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must reach the end of the text: "12px" stops at the p and gives nothing, as does a
  // value too large for long.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> ParseBoolean(std::string_view text) {
  text = Trim(text);
  if (EqualsNoCase(text, "true")) return true;
  if (EqualsNoCase(text, "false")) return false;
  return std::nullopt;
}

const char* BooleanText(bool value) { return value ? "True" : "False"; }

// The position found is the value itself, so the order of the names must match the caller's
// numbering; a name listed twice gives its first position.
std::optional<int> ParseEnum(std::string_view text, const std::vector<const char*>& names) {
  text = Trim(text);
  for (size_t i = 0; i < names.size(); ++i)
    if (EqualsNoCase(text, names[i])) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<std::vector<std::string>> ParseSet(std::string_view text) {
  text = Trim(text);
  const bool open = !text.empty() && text.front() == '[';
  const bool close = !text.empty() && text.back() == ']';
  // A single bracket is refused; "[]" passes and ends as an empty list, which is not the same as
  // nothing.
  if (open != close || (open && text.size() < 2)) return std::nullopt;
  if (open) text = text.substr(1, text.size() - 2);
  std::vector<std::string> members;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view member = Trim(text.substr(0, comma));
    if (!member.empty()) members.emplace_back(member);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return members;
}

std::string SetText(const std::vector<std::string>& members) {
  std::string text = "[";
  for (size_t i = 0; i < members.size(); ++i) text += (i ? "," : "") + members[i];
  return text + "]";
}

namespace {

constexpr long kSystemColour = 0xFF000000L;
constexpr long kColourNone = 0x1FFFFFFFL;
constexpr long kColourDefault = 0x20000000L;

struct NamedColour {
  const char* name;
  long value;
};
// System colours are stored as the toolkit stores them: a negative 32-bit number.
constexpr long Sys(long index) { return static_cast<long>(static_cast<int32_t>(kSystemColour | index)); }
// Names are compared whole, so their order here is free. Some share a value, such as clGray and
// clDkGray, so a number does not lead back to one name.
const NamedColour kColours[] = {
    {"clBlack", 0x000000},        {"clMaroon", 0x000080},    {"clGreen", 0x008000},
    {"clOlive", 0x008080},        {"clNavy", 0x800000},      {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},      {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},          {"clLime", 0x00FF00},      {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},   {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},        {"clLtGray", 0xC0C0C0},    {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0},   {"clSkyBlue", 0xF0CAA6},   {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},      {"clNone", kColourNone},   {"clDefault", kColourDefault},
    {"clScrollBar", Sys(0)},      {"clBackground", Sys(1)},  {"clActiveCaption", Sys(2)},
    {"clInactiveCaption", Sys(3)}, {"clMenu", Sys(4)},       {"clWindow", Sys(5)},
    {"clWindowFrame", Sys(6)},    {"clMenuText", Sys(7)},    {"clWindowText", Sys(8)},
    {"clCaptionText", Sys(9)},    {"clActiveBorder", Sys(10)}, {"clInactiveBorder", Sys(11)},
    {"clAppWorkSpace", Sys(12)},  {"clHighlight", Sys(13)},  {"clHighlightText", Sys(14)},
    {"clBtnFace", Sys(15)},       {"clBtnShadow", Sys(16)},  {"clGrayText", Sys(17)},
    {"clBtnText", Sys(18)},       {"clInactiveCaptionText", Sys(19)}, {"clBtnHighlight", Sys(20)},
    {"cl3DDkShadow", Sys(21)},    {"cl3DLight", Sys(22)},    {"clInfoText", Sys(23)},
    {"clInfoBk", Sys(24)},        {"clHotLight", Sys(26)},   {"clGradientActiveCaption", Sys(27)},
    {"clGradientInactiveCaption", Sys(28)}, {"clMenuHighlight", Sys(29)}, {"clMenuBar", Sys(30)},
};

}  // namespace

std::optional<long> ParseColour(std::string_view text) {
  text = Trim(text);
  for (const NamedColour& c : kColours)
    if (EqualsNoCase(text, c.name)) return c.value;
  if (!text.empty() && text.front() == '$') {
    unsigned long value = 0;
    text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFUL)
      return std::nullopt;
    // Narrowing to a signed 32-bit number gives the same form as the table: "$FF000005" becomes
    // -16777211, which is Sys(5), the value of clWindow.
    return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
  std::optional<long> number = ParseInteger(text);
  if (!number || *number < INT32_MIN || *number > 0xFFFFFFFFL) return std::nullopt;
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(*number)));
}

// An invalid QColor means that the number has no screen colour, as with clNone and clDefault, so a
// caller has to check isValid().
QColor ToQColor(long colour) {
  const uint32_t bits = static_cast<uint32_t>(colour);
  if (colour == kColourNone || colour == kColourDefault) return QColor();
  // The top byte marks a system colour and the low byte is its index. The palette is read on each
  // call, so the answer follows a palette change; an index without a case of its own, such as 4,
  // gets the window colour.
  if ((bits & 0xFF000000u) == 0xFF000000u) {
    const QPalette palette = QApplication::palette();
    switch (bits & 0xFFu) {
      case 5: return palette.color(QPalette::Base);
      case 8: case 7: case 18: case 19: return palette.color(QPalette::WindowText);
      case 13: case 2: case 29: case 27: return palette.color(QPalette::Highlight);
      case 14: case 9: return palette.color(QPalette::HighlightedText);
      case 16: case 12: return palette.color(QPalette::Dark);
      case 17: return QColor(128, 128, 128);
      case 20: return palette.color(QPalette::Light);
      case 21: case 6: return palette.color(QPalette::Shadow);
      case 22: return palette.color(QPalette::Midlight);
      case 23: return palette.color(QPalette::ToolTipText);
      case 24: return palette.color(QPalette::ToolTipBase);
      case 26: return palette.color(QPalette::Link);
      case 15: case 0: return palette.color(QPalette::Button);
      default: return palette.color(QPalette::Window);
    }
  }
  if (bits > 0xFFFFFFu) return QColor();
  // Red is the low byte: clSkyBlue, 0xF0CAA6, becomes red 166, green 202, blue 240.
  return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

namespace {
// A name's position is its bit number, for reading and writing alike, so the order must stay.
const std::vector<const char*> kFontStyles = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
}

std::optional<int> ParseFontStyle(std::string_view text) {
  std::optional<std::vector<std::string>> members = ParseSet(text);
  if (!members) return std::nullopt;
  int bits = 0;
  for (const std::string& m : *members) {
    std::optional<int> index = ParseEnum(m, kFontStyles);
    if (!index) return std::nullopt;
    // Bits are ORed in, so a repeated name does no harm: "[fsBold,fsUnderline]" gives 1 | 4 = 5.
    bits |= 1 << *index;
  }
  return bits;
}

std::string FontStyleText(int bits) {
  std::vector<std::string> members;
  for (size_t i = 0; i < kFontStyles.size(); ++i)
    if (bits & (1 << i)) members.emplace_back(kFontStyles[i]);
  return SetText(members);
}

QStringList SplitLines(std::string_view text) {
  QString all = ToQ(text);
  // CR LF goes first; otherwise its CR would become a line end of its own and an empty line would
  // follow each real one.
  all.replace("\r\n", "\n").replace('\r', '\n');
  if (all.isEmpty()) return {};
  // Only one final line end is cut: "a" with two line ends after it still gives "a" and an empty
  // line, and a line end alone gives one empty line.
  if (all.endsWith('\n')) all.chop(1);
  return all.split('\n');
}

std::string JoinLines(const QStringList& lines) { return FromQ(lines.join("\r\n")); }

std::string DecodeHex(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  // The first digit of a pair waits here, -1 when none does. It outlives a skipped line end, so a
  // pair may be split across two lines.
  int high = -1;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    if (high < 0) {
      high = digit;
    } else {
      // 4 and then D give 4 * 16 + 13 = 77. A digit left without a partner adds no byte.
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

namespace {

QImage LoadImageBytes(const char* data, size_t size) {
  QImage image;
  if (size > 0) image.loadFromData(reinterpret_cast<const uchar*>(data), static_cast<int>(size));
  return image;
}

// The stored form puts a length-prefixed class name ("TBitmap") before the picture.
size_t ClassNameLength(const std::string& bytes) {
  // The result counts the length byte too: a 7 followed by "TBitmap" gives 8, and 0 means that no
  // name was found. It never exceeds the size of the data, which the subtractions in DecodePicture
  // rely on.
  if (bytes.size() < 2) return 0;
  const size_t n = static_cast<unsigned char>(bytes[0]);
  if (n == 0 || n > 63 || n + 1 > bytes.size() || bytes[1] != 'T') return 0;
  for (size_t i = 1; i <= n; ++i)
    if (!std::isalnum(static_cast<unsigned char>(bytes[i])) && bytes[i] != '_') return 0;
  return n + 1;
}

}  // namespace

QImage DecodePicture(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > INT32_MAX) return {};
  QImage image = LoadImageBytes(bytes.data(), bytes.size());
  if (!image.isNull()) return image;
  const size_t start = ClassNameLength(bytes);
  if (start > 0) {
    image = LoadImageBytes(bytes.data() + start, bytes.size() - start);
    if (!image.isNull()) return image;
  }
  // A 4-byte little-endian length before the picture's bytes.
  if (bytes.size() - start >= 4) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data() + start);
    // The bytes 36 01 00 00 give 0x36 + 0x100 = 310. The top byte is widened before its shift, as
    // 24 places could run into an int's sign bit.
    const size_t length = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<size_t>(p[3]) << 24);
    const size_t rest = bytes.size() - start - 4;
    // A length beyond the data is cut to what is left; bytes after the stated length are ignored.
    image = LoadImageBytes(bytes.data() + start + 4, length <= rest ? length : rest);
  }
  return image;
}

QStringList NameFilters(std::string_view filter) {
  const QStringList parts = ToQ(filter).split('|');
  QStringList filters;
  // Parts come in pairs of description and patterns; a last description without patterns is
  // dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      // As a wildcard "*.*" asks for a dot, so names without one would not be listed.
      if (p == "*.*") p = "*";
    }
    filters << parts[i].trimmed() + " (" + patterns.join(' ') + ")";
  }
  if (filters.isEmpty()) filters << "All Files (*)";
  return filters;
}

int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  // Keypad digits have codes of their own: 5 gives VK_NUMPAD0 + 5 there and the character '5'
  // elsewhere.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  struct Pair {
    int qt;
    int vk;
  };
  // Qt reports the character that Shift produces, so both characters of a key lead to one code, as
  // semicolon and colon do. The signs * + - . / are left to the switches below, since their codes
  // depend on the keypad.
  static constexpr Pair kKeys[] = {
      {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB},
      {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
      {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME},
      {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN},
      {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE},
      {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
      {Qt::Key_Pause, VK_PAUSE}, {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Meta, VK_LWIN},
      {Qt::Key_Super_L, VK_LWIN}, {Qt::Key_Super_R, VK_RWIN}, {Qt::Key_Menu, VK_APPS},
      {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
      {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1}, {Qt::Key_Equal, VK_OEM_PLUS},
      {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA}, {Qt::Key_Underscore, VK_OEM_MINUS},
      {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Question, VK_OEM_2}, {Qt::Key_QuoteLeft, VK_OEM_3},
      {Qt::Key_AsciiTilde, VK_OEM_3}, {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BraceLeft, VK_OEM_4},
      {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5}, {Qt::Key_BracketRight, VK_OEM_6},
      {Qt::Key_BraceRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
      // The shifted digits of the usual layouts.
      {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
      {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_ParenLeft, '9'},
      {Qt::Key_ParenRight, '0'},
  };
  // This must come before the general switch, which would give the keypad's plus the code of the
  // main one. Other keypad keys go on to the table, so its Enter gives VK_RETURN.
  if (keypad) {
    switch (key) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  switch (key) {
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Slash: return VK_OEM_2;
    default: break;
  }
  for (const Pair& p : kKeys)
    if (p.qt == key) return p.vk;
  return 0;
}

// The bits add up: Shift and Ctrl with the left button held give 1 + 4 + 8 = 13.
int ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  int bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= 1;
  if (modifiers & Qt::AltModifier) bits |= 2;
  if (modifiers & Qt::ControlModifier) bits |= 4;
  if (buttons & Qt::LeftButton) bits |= 8;
  if (buttons & Qt::RightButton) bits |= 16;
  if (buttons & Qt::MiddleButton) bits |= 32;
  return bits;
}

}  // namespace tw::platform::qt
