// Structural line kinds found by the scans of the control constructs.
#pragma once

#include <string>
#include <string_view>

#include "interp/text.h"

namespace tw {

// The line without leading blanks.
inline std::string_view LineT(std::string_view line) { return TrimLeftBlanks(line); }

inline bool IsBlockCommentStart(std::string_view line) {
  std::string_view t = LineT(line);
  return t.substr(0, 2) == "/*" && !(TrimRightBlanks(line).size() >= 2 && TrimRightBlanks(line).substr(TrimRightBlanks(line).size() - 2) == "*/");
}
inline bool IsBlockCommentEnd(std::string_view line) {
  std::string_view r = TrimRightBlanks(line);
  return r.size() >= 2 && r.substr(r.size() - 2) == "*/";
}
inline bool BeginsWord(std::string_view line, std::string_view word) { return StartsWithNoCase(LineT(line), word); }
inline bool IsLabelLine(std::string_view line) { return BeginsWord(line, "LABEL"); }
inline bool IsSubHeaderLine(std::string_view line) { return BeginsWord(line, "SRT"); }
inline bool IsSubEndLine(std::string_view line) { return BeginsWord(line, "END"); }
inline bool IsRepeatLine(std::string_view line) { return BeginsWord(line, "REPEAT"); }
inline bool IsWhileLine(std::string_view line) { return BeginsWord(line, "WHILE"); }
inline bool IsEndWhileLine(std::string_view line) { return BeginsWord(line, "ENDWHILE"); }
inline bool IsElseLine(std::string_view line) { return BeginsWord(line, "ELSE"); }
inline bool IsEndIfLine(std::string_view line) { return BeginsWord(line, "ENDIF"); }

// The name a structural line carries: T from a fixed 0-based offset to its end.
inline std::string LineName(std::string_view line, size_t offset) {
  std::string_view t = LineT(line);
  return offset < t.size() ? std::string(t.substr(offset)) : std::string();
}

}  // namespace tw
