// The variable store's scopes: creating, removing and reserving variables.
#include "interp/variable_store.h"

#include <algorithm>
#include <limits>
#include <time.h>

#include "interp/text.h"

namespace tw {

namespace {

// Adds and removes variables while keeping several records in step: each scope's entries, the name
// index of scope and position pairs, the ascending list m_filled of scopes that hold something,
// and each scope's count of number-like names. Append extends them all; RemoveMany and PopScope
// clear the index before the entries go, because NameOfHolder reads a name through its entry.
// These changes also call NoteVariableChange, which makes cached settings stale. The remaining
// functions supply the assignment tick and turn text into whole numbers.
bool NumberLike(const std::string& name) {
  return !name.empty() && ((name[0] >= '0' && name[0] <= '9') || name[0] == '+' || name[0] == '-');
}

void InsertSorted(std::vector<uint32_t>& v, uint32_t x) {
  // Searching from the back means a number above all those present needs no steps. Adding 2 to {1,
  // 3} steps over 3, stops after 1 and gives {1, 2, 3}.
  auto it = v.end();
  while (it != v.begin() && *(it - 1) > x) --it;
  if (it != v.begin() && *(it - 1) == x) return;
  v.insert(it, x);
}

void EraseValue(std::vector<uint32_t>& v, uint32_t x) {
  for (auto it = v.end(); it != v.begin();) {
    --it;
    if (*it == x) {
      v.erase(it);
      return;
    }
  }
}

}  // namespace

int VariableStore::Append(size_t s, VariableEntry entry, uint32_t hash) {
  const uint32_t n = static_cast<uint32_t>(s);
  Scope& sc = m_scopes[s];
  // Has to be tested before push_back: afterwards the scope is no longer empty and would be
  // missing from m_filled.
  if (sc.empty()) InsertSorted(m_filled, n);
  if (NumberLike(entry.VarName)) ++sc.m_numberLikeNames;
  entry.hash = hash;
  const uint32_t pos = static_cast<uint32_t>(sc.m_vars.size());
  // The name is read from the stored entry from here on, since `entry` has been moved from.
  const VariableEntry& added = sc.m_vars.push_back(std::move(entry));
  m_names.Add(added.VarName, hash, Holder{n, pos});
  NoteVariableChange();
  return static_cast<int>(pos);
}

void VariableStore::RemoveAt(size_t s, int pos) { RemoveMany(s, {static_cast<uint32_t>(pos)}); }

void VariableStore::RemoveMany(size_t s, std::vector<uint32_t> positions) {
  const uint32_t n = static_cast<uint32_t>(s);
  Scope& sc = m_scopes[s];
  std::sort(positions.begin(), positions.end());
  // A repeated position would lower the number-like count twice. In a scope of 4 entries, {5, 2,
  // 2} sorts to {2, 2, 5}, shrinks to {2, 5} and then loses 5 as out of range.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  while (!positions.empty() && positions.back() >= sc.size()) positions.pop_back();
  if (positions.empty()) return;
  NoteVariableChange();
  for (uint32_t p : positions) {
    const VariableEntry& gone = sc.m_vars[p];
    m_names.Remove(gone.hash, Holder{n, p});
    if (NumberLike(gone.VarName)) --sc.m_numberLikeNames;
  }
  // The variables after the first one removed move down over the gaps: first their places in
  // the index (each found by its old place, which no other variable has), then the entries.
  size_t removedBefore = 0;
  for (size_t i = positions[0]; i < sc.size(); ++i) {
    if (removedBefore < positions.size() && positions[removedBefore] == i) {
      ++removedBefore;
      continue;
    }
    // Removing 1 and 3 from five entries renumbers 2 to 1 and 4 to 2. Going upwards, each new
    // place has already been vacated.
    m_names.Renumber(sc.m_vars[i].hash, Holder{n, static_cast<uint32_t>(i)}, static_cast<uint32_t>(i - removedBefore));
  }
  size_t next = 0;
  sc.m_vars.Compact([&](size_t i) {
    // `next` only moves forward, so this relies on being asked about the indices in ascending
    // order.
    if (next < positions.size() && positions[next] == i) {
      ++next;
      return false;
    }
    return true;
  });
  if (sc.empty()) EraseValue(m_filled, n);
}

void VariableStore::ReserveNewVariables(size_t count) {
  const std::string* lv = Fixed(kLocalVars);
  // Only the exact text "0" selects scope 0; another value, or no LOCALVARS entry yet, selects the
  // innermost scope.
  Scope& sc = lv && *lv == "0" ? m_scopes[0] : m_scopes.back();
  sc.m_vars.reserve(sc.m_vars.size() + count);
  m_names.Reserve(m_names.size() + count);
}

void VariableStore::PopScope() {
  if (m_scopes.size() > 1) {
    const uint32_t n = static_cast<uint32_t>(m_scopes.size() - 1);
    const Scope& sc = m_scopes.back();
    for (size_t i = 0; i < sc.size(); ++i) m_names.Remove(sc.at(i).hash, Holder{n, static_cast<uint32_t>(i)});
    // The innermost scope has the highest number, so if it is in the ascending list it is the last
    // element.
    if (!m_filled.empty() && m_filled.back() == n) m_filled.pop_back();
    m_scopes.pop_back();
  }
  NoteVariableChange();
}

uint32_t TickCount32() {
  // The coarse clock is read without a system call; its few milliseconds of resolution are
  // plenty for a time stamp of assignments.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Dropping the high bits makes the tick wrap after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(ms);
}

std::optional<WholeNumber> ParseWholeNumber(std::string_view s) {
  WholeNumber n;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    n.hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    n.hex = true;
    i += 2;
  }
  // Rejects empty text and a sign or prefix without digits, such as "-" or "0x".
  if (i >= s.size()) return std::nullopt;
  const unsigned base = n.hex ? 16 : 10;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (n.hex && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (n.hex && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    // Tests before multiplying, so the product cannot wrap. With magnitude 1844674407370955161 in
    // decimal, a next digit of 5 just reaches the 64-bit maximum, while 6 is refused.
    if (n.magnitude > (std::numeric_limits<uint64_t>::max() - d) / base) return std::nullopt;
    n.magnitude = n.magnitude * base + d;
  }
  return n;
}

uint32_t MyStrToInt(std::string_view s) {
  std::optional<WholeNumber> n = ParseWholeNumber(s);
  if (!n) return 0;
  // Decimal texts must fit a signed 64-bit value; hexadecimal ones may use all 64 bits.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (n->negative ? 1u : 0u);
  if (!n->hex && n->magnitude > limit) return 0;
  // Unsigned negation wraps, so "-1" becomes 2^64-1 and returns 4294967295, which MyStrToIntSigned
  // turns back into -1. Larger values lose their high half: "4294967297" returns 1.
  uint64_t v = n->negative ? 0 - n->magnitude : n->magnitude;
  return static_cast<uint32_t>(v);
}

}  // namespace tw
