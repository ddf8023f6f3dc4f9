// Reads import files with the engine's INI rules.
#include "commands/libraries/import_file.h"

#include <optional>
#include <set>

#include "commands/ini_registry/ini_file.h"
#include "interp/text.h"

namespace tw::libraries {

namespace {

// The section names of INI text in file order, each once (the first spelling of names that
// match without regard to case, as lookups find the first such section).
std::vector<std::string> SectionNames(std::string_view text) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const RawLine& line : SplitRawLines(text)) {
    std::string_view c = TrimLineBlanks(line.content);
    if (c.empty() || c.front() != '[') continue;
    size_t close = c.find(']');
    if (close == std::string_view::npos) continue;
    std::string name(TrimLineBlanks(c.substr(1, close - 1)));
    if (seen.insert(FoldNameCase(name)).second) names.push_back(BytesToUtf8(name));
  }
  return names;
}

// The integer reading of a value: optional blanks and sign, then the digits that follow; 0
// when there are none.
int LeadingInteger(std::string_view v) {
  v = TrimBlanks(v);
  bool negative = false;
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 1000000000) break;  // far past any argument count
  }
  return static_cast<int>(negative ? -n : n);
}

std::string ValueOr(const IniDocument& doc, std::string_view section, std::string_view key) {
  std::optional<std::string> v = doc.Get(section, key);
  return v ? *v : std::string();
}

}  // namespace

bool IsSpecialSection(std::string_view name) {
  return EqualsNoCase(name, "Initialization") || EqualsNoCase(name, "Finalization") || EqualsNoCase(name, "Terminate");
}

ImportFile ReadImportFile(std::string_view bytes) {
  ImportFile file;
  IniDocument doc = IniDocument::Parse(bytes);
  file.initialization = ValueOr(doc, "Initialization", "FunctionName");
  file.finalization = ValueOr(doc, "Finalization", "FunctionName");
  file.terminate = ValueOr(doc, "Terminate", "FunctionName");
  for (const std::string& section : SectionNames(DecodeEditableText(bytes).text)) {
    if (IsSpecialSection(section)) continue;
    ImportedCommand c;
    c.name = section;
    c.functionName = ValueOr(doc, section, "FunctionName");
    c.parms = LeadingInteger(ValueOr(doc, section, "Parms"));
    if (c.parms < 0 || c.parms > kMaxImportedArguments) c.parms = 0;
    for (int k = 1; k <= c.parms; ++k) {
      const std::string key = "Parm" + std::to_string(k);
      c.bufferResult.push_back(EqualsNoCase(TrimBlanks(ValueOr(doc, section, key)), "BUFFER") &&
                               EqualsNoCase(TrimBlanks(ValueOr(doc, section, key + "_EOL")), "RESULT"));
    }
    file.commands.push_back(std::move(c));
  }
  return file;
}

}  // namespace tw::libraries
