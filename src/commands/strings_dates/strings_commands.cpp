// Text commands: case, trimming, replacing and separating into an array.
#include <string>
#include <vector>

#include "commands/strings_dates/strings_dates.h"
#include "commands/strings_dates/text_case.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

// Shared by the case and trim commands: text, result. The text is resolved, the result is
// named as written.
template <typename Transform>
void TransformText(Engine& e, const std::string& params, Transform transform) {
  std::vector<std::string> f = SplitPositional(params, 2);
  // With too few parameters the command ends without an error and the result variable is not
  // written.
  if (f.size() < 2) return;
  e.PutVariable(f[1], transform(e.GetVariable(f[0])));
}

// UpperCase>text,result
void vrUpperCase(Engine& e, const std::string& params) {
  // Letters beyond ASCII change too when a UTF-8 case table can be loaded, and bytes that are not
  // valid UTF-8 pass through unchanged.
  TransformText(e, params, [](const std::string& s) { return UpperText(s); });
}

// LowerCase>text,result
void vrLowerCase(Engine& e, const std::string& params) {
  TransformText(e, params, [](const std::string& s) { return LowerText(s); });
}

// Trim>text,result
void vrTrim(Engine& e, const std::string& params) {
  TransformText(e, params, [](const std::string& s) { return std::string(TrimBlanks(s)); });
}

// LTrim>text,result
void vrLTrim(Engine& e, const std::string& params) {
  TransformText(e, params, [](const std::string& s) { return std::string(TrimLeftBlanks(s)); });
}

// RTrim>text,result
void vrRTrim(Engine& e, const std::string& params) {
  TransformText(e, params, [](const std::string& s) { return std::string(TrimRightBlanks(s)); });
}

// Every occurrence of find replaced, left to right, without rescanning replaced text.
std::string ReplaceEvery(const std::string& text, const std::string& find, const std::string& replacement) {
  // An empty find would match at every position without moving from forward, so the loop below
  // would never end.
  if (find.empty()) return text;
  std::string out;
  size_t from = 0;
  // The search resumes after the matched text, never inside the replacement: "aaa" with "aa"
  // replaced by "a" gives "aa", from one match plus the remaining "a".
  for (size_t at; (at = text.find(find, from)) != std::string::npos; from = at + find.size()) {
    out.append(text, from, at - from);
    out += replacement;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// StringReplace>text,find,replacement,result (codes RPL and STR)
void vrReplaceString(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 4);
  if (f.size() < 4) return;
  e.PutVariable(f[3], ReplaceEvery(e.GetVariable(f[0]), e.GetVariable(f[1]), e.GetVariable(f[2])));
}

// Separate>text,delimiter,array
void vrSeperateFields(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 3);
  if (f.size() < 3) return;
  const std::string text = e.GetVariable(f[0]);
  const std::string delimiter = e.GetVariable(f[1]);
  const std::string& array = f[2];
  size_t count = 0;
  // Blank text produces no elements, not one blank element; an empty delimiter also gives none,
  // which keeps the loop from running forever.
  if (!TrimBlanks(text).empty() && !delimiter.empty()) {
    // The added delimiter closes the last field, so the loop needs no special case for the tail:
    // "a,b" gives 2 elements, and "a," gives "a" and an empty one.
    const std::string work = text + delimiter;
    size_t from = 0;
    for (size_t at; (at = work.find(delimiter, from)) != std::string::npos; from = at + delimiter.size()) {
      ++count;
      // Elements are numbered from 1 and keep their blanks. The view points into work, which must
      // outlive the loop.
      e.PutVariable(array + "_" + std::to_string(count), std::string_view(work).substr(from, at - from), true, "_n",
                    array);
    }
  }
  // The marker and the count are written even when nothing was split, so a script can read a count
  // of 0.
  e.PutVariable(array, "<array>", true, "_n", array);
  e.PutVariable(array + "_count", std::to_string(count), true, "_n", array);
}

}  // namespace

void RegisterStringHandlers(HandlerRegistry& r) {
  // Each entry ties a handler name to its function, which is visible only inside this source.
  static const HandlerDef kHandlers[] = {
      {"vrUpperCase", vrUpperCase},         {"vrLowerCase", vrLowerCase}, {"vrTrim", vrTrim},
      {"vrLTrim", vrLTrim},                 {"vrRTrim", vrRTrim},         {"vrReplaceString", vrReplaceString},
      {"vrSeperateFields", vrSeperateFields},
  };
  r.Add(kHandlers);
}

}  // namespace tw
