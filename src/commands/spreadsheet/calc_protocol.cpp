// The line format between the engine and the Calc helper.
#include "commands/spreadsheet/calc_protocol.h"

namespace tw::spreadsheet {

// Turns a list of fields into one line of text and back. JoinLine escapes the fields, so a raw tab
// in a line is a separator and a raw line feed its end, and SplitLine can cut and unescape in one
// pass.
std::string EscapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<std::string> SplitLine(std::string_view line) {
  // Even an empty line yields one field, so a caller may read the first.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char n = line[++i];
      fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string JoinLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += EscapeField(fields[i]);
  }
  line += '\n';
  return line;
}

}  // namespace tw::spreadsheet
