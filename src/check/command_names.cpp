// Keywords of the command codes: the names scripts write, read from the command reference (the
// one list of them, generated from reference/commands/), so a new command needs no second entry
// here. A code may have several accepted spellings; the first is the one reports use.
#include "check/command_names.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "interp/text.h"
#include "startup/reference_data.h"

namespace tw::check {

namespace {

struct Index {
  std::unordered_map<std::string, std::vector<std::string>> keywords;  // by code
  std::unordered_map<std::string, std::vector<const char*>> byCode;    // views of `keywords`
  std::unordered_map<std::string, std::string> byKeyword;              // upper-case keyword -> code
};

const Index& TheIndex() {
  static const Index index = [] {
    Index ix;
    for (const startup::ReferenceEntry& entry : startup::ReferenceEntries()) {
      for (std::string& k : startup::KeywordsOf(entry)) {
        ix.byKeyword.emplace(UpperAscii(k), entry.code);
        ix.keywords[entry.code].push_back(std::move(k));
      }
    }
    for (auto& [code, words] : ix.keywords)
      for (const std::string& w : words) ix.byCode[code].push_back(w.c_str());
    return ix;
  }();
  return index;
}

}  // namespace

std::span<const char* const> KeywordsOf(std::string_view code) {
  const Index& ix = TheIndex();
  auto it = ix.byCode.find(std::string(code));
  if (it == ix.byCode.end()) return {};
  return it->second;
}

std::string_view CodeOfKeyword(std::string_view word) {
  const Index& ix = TheIndex();
  auto it = ix.byKeyword.find(UpperAscii(word));
  return it == ix.byKeyword.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace tw::check
