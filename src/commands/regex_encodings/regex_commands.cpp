// The RegEx command: find every match of a regular expression (or easy pattern) in a text,
// store the matches as an array and optionally replace them.
#include <string>

#include "commands/easy_patterns/easy_patterns.h"
#include "commands/regex_encodings/regex_encodings.h"
#include "commands/regex_encodings/regex_engine.h"
#include "commands/regex_encodings/regex_replacement.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kDepthLimit = 10000000;
// Subjects from this size on are matched by machine code; for short ones compiling it costs
// more than it saves.
constexpr size_t kJitFromSize = 1024;

std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// The patterns are matched caseless; these two classes keep their case. The option change sits
// in a non-capturing group so that the numbers of the pattern's own groups stay as written.
std::string KeepCaseOfCaseClasses(std::string pattern) {
  ReplaceAll(pattern, "[[:upper:]]", "(?-i:[[:upper:]])");
  ReplaceAll(pattern, "[[:lower:]]", "(?-i:[[:lower:]])");
  return pattern;
}

// RegEx>pattern,text,easy,matches,count[,replace,replacement,result]
void vrRegEx(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 8);
  std::string pattern = e.GetVariable(Field(f, 0));
  std::string text = e.GetVariable(Field(f, 1));
  std::string easy = e.GetVariable(Field(f, 2));
  const std::string arrayName = Field(f, 3);
  const std::string countName = Field(f, 4);
  bool replace = e.GetVariable(Field(f, 5)) == "1";
  std::string replacement = e.GetVariable(Field(f, 6));
  const std::string resultName = Field(f, 7);

  if (easy == "1") {
    std::string regex, error;
    if (TranslateEasyPattern(pattern, regex, error))
      pattern = regex;
    else
      e.PerformError(error);
  }
  pattern = KeepCaseOfCaseClasses(std::move(pattern));

  RegexOptions options;
  options.caseless = true;
  options.dotAll = true;
  options.matchLimit = kMatchLimit;
  options.depthLimit = kDepthLimit;
  RegexCompileError compileError;
  std::unique_ptr<Regex> re = Regex::Compile(pattern, options, compileError);
  if (!re) {
    e.PerformError("RegEx: the regular expression \"" + pattern + "\" is not valid: " + compileError.message +
                   " (at character " + std::to_string(compileError.offset) + ")");
    return;
  }
  if (text.size() >= kJitFromSize) re->EnableJit();

  std::unique_ptr<RegexReplacement> expansion;
  if (replace) expansion = std::make_unique<RegexReplacement>(replacement, *re);
  std::string result;
  size_t copied = 0;
  size_t count = 0;
  RegexScanStatus status = re->ForEachMatch(text, [&](const RegexMatch& m) {
    ++count;
    e.PutVariable(arrayName + "_" + std::to_string(count), m.Group(text, 0), true, "_n", arrayName);
    if (expansion && !m.empty() && m.start() >= copied) {
      result.append(text, copied, m.start() - copied);
      expansion->AppendExpansion(text, m, result);
      copied = m.end();
    }
    return true;
  });
  e.PutVariable(arrayName, "<array>", true, "_n", arrayName);
  e.PutVariable(countName, std::to_string(count));
  if (!status.ok) {
    // The text is not replaced: a partly replaced text would pass for a whole one.
    e.PerformError("RegEx: matching \"" + pattern + "\" stopped after " + std::to_string(count) +
                   " matches: " + status.message);
    return;
  }
  if (expansion) {
    result.append(text, copied, std::string::npos);
    e.PutVariable(resultName, result);
  }
}

}  // namespace

void RegisterRegexCommands(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrRegEx", vrRegEx},
  };
  r.Add(kHandlers);
}

}  // namespace tw
