// Text conversions of dialog property values: numbers, Booleans, enumeration names, sets,
// colours, font styles, hex dumps and pictures, file filters and key codes.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;

namespace tw::platform::qt {

QString ToQ(std::string_view text);
std::string FromQ(const QString& text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// `text` with the letters EqualsNoCase matches alike folded to one (a key for names).
std::string LowerAscii(std::string_view text);

// A whole number as written ("12", "-3", "+4"); nothing for anything else.
std::optional<long> ParseInteger(std::string_view text);
// "True"/"False" in any case; nothing for anything else.
std::optional<bool> ParseBoolean(std::string_view text);
const char* BooleanText(bool value);

// The position of a name in a list of enumeration names (any case), or nothing.
std::optional<int> ParseEnum(std::string_view text, const std::vector<const char*>& names);

// "[a, b]" or "a,b" into its members (trimmed, empty members dropped); nothing when the
// brackets do not pair.
std::optional<std::vector<std::string>> ParseSet(std::string_view text);
std::string SetText(const std::vector<std::string>& members);

// Colours are numbers with red in the lowest byte, system colours 0xFF0000nn, or clXxx names.
std::optional<long> ParseColour(std::string_view text);
// The screen colour of a colour number (system colours from the application's palette).
QColor ToQColor(long colour);

// Font.Style: the members fsBold, fsItalic, fsUnderline, fsStrikeOut as bits 1, 2, 4, 8.
std::optional<int> ParseFontStyle(std::string_view text);
std::string FontStyleText(int bits);

// Lines split at CR LF, LF or CR (a last line end adds no empty line), and joined with CR LF.
QStringList SplitLines(std::string_view text);
std::string JoinLines(const QStringList& lines);

// A hex dump: pairs of hexadecimal digits, one byte each; CR and LF are skipped and the dump
// ends at the first pair that is not hexadecimal.
std::string DecodeHex(std::string_view text);

// A picture from its bytes: an image file of any format Qt reads, or the toolkit's stored
// form of one (a class name before the bytes, a 4-byte length before the bytes, or both).
// A null image when nothing can be read.
QImage DecodePicture(const std::string& bytes);

// "Text files|*.txt|All Files|*.*" as Qt's name filters.
QStringList NameFilters(std::string_view filter);

// The engine's virtual-key code of a Qt key (0 when it has none), and the shift-state bits of
// a key or mouse event: ssShift 1, ssAlt 2, ssCtrl 4, ssLeft 8, ssRight 16, ssMiddle 32.
int VirtualKeyOf(const QKeyEvent& event);
int ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

}  // namespace tw::platform::qt
