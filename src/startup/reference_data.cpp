// The command reference compiled into the engine (the data is generated into reference_data.inc).
#include "startup/reference_data.h"

#include "interp/text.h"

namespace tw::startup {

namespace {
#include "startup/reference_data.inc"
}  // namespace

// Gives out the generated tables and looks entries up in them. Both lookups walk the table from
// the front, so the first match in table order wins, and the pointers they return lead into static
// data that lasts as long as the process.
std::span<const ReferenceFamily> ReferenceFamilies() { return kFamilies; }
std::span<const ReferenceEntry> ReferenceEntries() { return kEntries; }

std::vector<std::string> KeywordsOf(const ReferenceEntry& entry) {
  std::vector<std::string> out;
  std::string_view rest = entry.keywords;
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    out.emplace_back(rest.substr(0, bar));
    // The last keyword has no bar after it and was taken whole above. A trailing bar adds nothing:
    // "A|" gives just "A".
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return out;
}

const ReferenceEntry* FindReference(std::string_view word) {
  for (const ReferenceEntry& e : kEntries)
    for (const std::string& k : KeywordsOf(e))
      if (EqualsNoCase(k, word)) return &e;
  // Codes get their turn only after the keywords of all entries, so a word that is both a keyword
  // and another entry's code finds the keyword.
  for (const ReferenceEntry& e : kEntries)
    if (e.inTable && EqualsNoCase(e.code, word)) return &e;
  return nullptr;
}

const ReferenceEntry* FindTableReference(std::string_view code) {
  for (const ReferenceEntry& e : kEntries)
    if (e.inTable && code == e.code) return &e;
  return nullptr;
}

}  // namespace tw::startup
