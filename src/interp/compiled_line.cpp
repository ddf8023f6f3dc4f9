// Compiling a script line into the form the run loop keeps.
#include "interp/compiled_line.h"

#include "interp/command_table.h"
#include "interp/param_split.h"
#include "interp/recognition.h"
#include "interp/script_lines.h"
#include "interp/text.h"

namespace tw {

// Drops the kept lookup by setting `changes` to all ones, then sorts the text into a kind.
// "%count%" becomes a reference named "count", while "%a%%b%" stays kOther, because its second
// percent sign is not its last character.
void ParamRef::Set(std::string_view raw) {
  text = std::string(raw);
  hasBlank = raw.find(' ') != std::string_view::npos;
  name.clear();
  changes = ~uint64_t{0};
  kind = Kind::kOther;
  // This word holds no percent sign or brace, so without this return it would be classed as plain.
  if (raw == "VAREXPLICIT") return;
  if (raw.find_first_of("%{}") == std::string_view::npos) {
    kind = Kind::kPlain;
    return;
  }
  if (raw.size() >= 3 && raw.front() == '%' && raw.find('%', 1) == raw.size() - 1) {
    std::string_view inner = raw.substr(1, raw.size() - 2);
    if (inner != "VAREXPLICIT" && inner.find_first_of("% {}") == std::string_view::npos) {
      name = std::string(inner);
      kind = Kind::kReference;
    }
  }
}

void CompileLine(std::string_view line, CompiledLine& out) {
  std::string_view t = LineT(line);
  out.blockCommentStart = IsBlockCommentStart(line);
  out.lineComment = t.substr(0, 2) == "//";
  out.include = StartsWithNoCase(t, "INC");
  out.endWhile = IsEndWhileLine(line);
  out.code = Recognise(line);
  out.packed = PackedCode(out.code);
  out.params = Split(line).params;
  out.hasBrace = out.params.find('{') != std::string::npos;
  out.commas = CountCommas(out.params);
  out.def = FindCommand(out.code);
  // A form holds pieces cut from the line's earlier text, so it must not outlive a recompile.
  out.form.reset();
  out.ready = true;
}

bool PlainWholeNumber(std::string_view s, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    i = 1;
  }
  size_t digits = s.size() - i;
  // The cap keeps the value below 10^15, so the loop cannot overflow. A lone sign has zero digits
  // and is refused.
  if (digits == 0 || digits > 15) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative && v == 0) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace tw
