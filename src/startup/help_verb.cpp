// `tarnwick help`: the command reference in the terminal.
#include "startup/help_verb.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "interp/recognition.h"
#include "interp/text.h"
#include "startup/reference_data.h"

namespace tw::startup {

namespace {

// Counts the fewest single-character insertions, deletions and replacements that turn `a` into
// `b`, with one row of the usual table: after round i, row[j] is the distance from the first i
// characters of `a` to the first j of `b`. "SED" to "SEND" is 1.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  // From an empty `a`, reaching j characters takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Saved before row[0] is overwritten, as the first column still needs the previous round's
    // value.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // This old value is the diagonal of the next column, and the next line overwrites it.
      size_t above = row[j];
      // The choices are to delete from `a`, to insert from `b`, or to keep or replace the
      // character, which costs 0 when both are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

void ListFamilies(std::FILE* out) {
  std::fputs("Commands by family (* not built yet). `tarnwick help KEYWORD` prints one entry,\n"
             "`tarnwick help FAMILY` a family's commands with a line each; the whole reference is\n"
             "in docs/reference/ and tarnwick(1).\n",
             out);
  for (const ReferenceFamily& f : ReferenceFamilies()) {
    std::fprintf(out, "\n%s (%s):\n", f.title, f.name);
    std::string line = " ";
    for (const ReferenceEntry& e : ReferenceEntries()) {
      // The string_view makes this a comparison of text, not of pointers.
      if (std::string_view(e.family) != f.name) continue;
      std::string word = " " + KeywordsOf(e).front() + (e.built ? "" : "*");
      // Each word brings its own leading space, so the line is broken before it would pass 78
      // columns.
      if (line.size() + word.size() > 78) {
        std::fprintf(out, "%s\n", line.c_str());
        line = " ";
      }
      line += word;
    }
    // A length of 1 is the bare indent, left when the family has no entries.
    if (line.size() > 1) std::fprintf(out, "%s\n", line.c_str());
  }
}

// The entry a script line "word>..." runs, found by its code; nullptr when it runs nothing.
// Where entries share a code (EndIf, EndWhile and END), the one whose keyword begins the word.
const ReferenceEntry* RecognisedAs(const std::string& word) {
  const std::string code = Recognise(word + ">");
  const ReferenceEntry* found = nullptr;
  for (const ReferenceEntry& e : ReferenceEntries()) {
    if (code != e.code) continue;
    // The first entry with the code is only the fallback; the search goes on for one whose first
    // keyword begins the word.
    if (!found) found = &e;
    if (StartsWithNoCase(word, KeywordsOf(e).front())) return &e;
  }
  return found;
}

}  // namespace

std::vector<std::string> NearKeywords(const std::string& word, size_t most) {
  const std::string upper = UpperAscii(word);
  std::vector<std::pair<size_t, std::string>> scored;
  for (const ReferenceEntry& e : ReferenceEntries()) {
    for (const std::string& k : KeywordsOf(e)) {
      const std::string ku = UpperAscii(k);
      size_t d = EditDistance(upper, ku);
      // A third of the shorter word, but at least 1: lengths 9 and 6 allow 2 edits, a two-letter
      // word still allows 1.
      const size_t allowed = std::max<size_t>(1, std::min(upper.size(), ku.size()) / 3);
      // rfind at position 0 tests for a prefix, in either direction; under four typed letters too
      // many keywords would match. Typing 4 letters of an 8-letter keyword is 4 edits against 1
      // allowed, so it scores 1 + 1 + 4 = 6.
      const bool sharesStart = upper.size() >= 4 && (ku.rfind(upper, 0) == 0 || upper.rfind(ku, 0) == 0);
      // Close spellings first, then keywords that merely begin alike, shortest difference first.
      if (d <= allowed) scored.emplace_back(d, k);
      else if (sharesStart) scored.emplace_back(allowed + 1 + (ku.size() > upper.size() ? ku.size() - upper.size() : upper.size() - ku.size()), k);
    }
  }
  // A stable sort keeps keywords with equal scores in the reference's order.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& s : scored) {
    // The limit counts distinct keywords, as repeats never reach `out`; the copy kept is the one
    // with the best score.
    if (out.size() == most) break;
    if (std::find(out.begin(), out.end(), s.second) == out.end()) out.push_back(s.second);
  }
  return out;
}

int HelpVerb(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.empty()) {
    ListFamilies(out);
    return 0;
  }
  if (args.size() > 1) {
    std::fputs("usage: tarnwick help [KEYWORD | CODE]\n", err);
    return 2;
  }
  // A ">" at the very start is not cut at, which would leave an empty word.
  std::string word = args[0];
  // "Send>" and "Send>text" name the same command as "Send".
  if (size_t gt = word.find('>'); gt != std::string::npos && gt > 0) word.resize(gt);
  // Entries are tried before families, so a word that names both prints the entry.
  if (const ReferenceEntry* e = FindReference(word)) {
    std::fputs(e->text, out);
    return 0;
  }
  for (const ReferenceFamily& f : ReferenceFamilies()) {
    if (!EqualsNoCase(f.name, word)) continue;
    std::fprintf(out, "%s:\n", f.title);
    for (const ReferenceEntry& e : ReferenceEntries())
      if (std::string_view(e.family) == f.name)
        std::fprintf(out, "  %-24s %s%s\n", KeywordsOf(e).front().c_str(), e.built ? "" : "(not built yet) ", e.summary);
    return 0;
  }
  // The message quotes the argument as typed, while the lines after it use the word cut at ">".
  std::fprintf(err, "tarnwick: no command is called \"%s\".\n", args[0].c_str());
  // This only explains what a script would do with the word; the verb still returns 2.
  if (const ReferenceEntry* e = RecognisedAs(word)) {
    std::fprintf(err, "A script line \"%s>...\" runs %s (code %s), recognised by its first letters.\n", word.c_str(),
                 KeywordsOf(*e).front().c_str(), e->code);
  } else {
    std::fprintf(err, "A script line \"%s>...\" does nothing.\n", word.c_str());
  }
  std::vector<std::string> near = NearKeywords(word, 5);
  if (!near.empty()) {
    std::string list;
    for (const std::string& k : near) list += (list.empty() ? "" : ", ") + k;
    std::fprintf(err, "Did you mean: %s?\n", list.c_str());
  }
  std::fputs("`tarnwick help` lists every command.\n", err);
  return 2;
}

}  // namespace tw::startup
