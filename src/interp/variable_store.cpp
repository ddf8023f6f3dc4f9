// The variable store's scopes and name index.
#include "interp/variable_store.h"

#include <algorithm>
#include <limits>
#include <time.h>

#include "interp/text.h"

namespace tw {

size_t NoCaseHash::operator()(std::string_view s) const noexcept {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the upper-cased bytes
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 'a' + 'A');
    h = (h ^ u) * 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept { return EqualsNoCase(a, b); }

int Scope::Find(std::string_view upperName) const {
  auto it = m_index.find(upperName);
  return it == m_index.end() ? -1 : it->second;
}

namespace {
bool NumberLike(const std::string& name) {
  return !name.empty() && ((name[0] >= '0' && name[0] <= '9') || name[0] == '+' || name[0] == '-');
}
}  // namespace

int Scope::Append(VariableEntry entry) {
  int pos = static_cast<int>(m_vars.size());
  if (NumberLike(entry.VarName)) ++m_numberLikeNames;
  m_index.emplace(entry.VarName, pos);
  m_vars.push_back(std::move(entry));
  NoteVariableChange();
  return pos;
}

void Scope::RemoveAt(int pos) {
  m_vars.erase(m_vars.begin() + pos);
  Reindex();
}

void Scope::Reindex() {
  NoteVariableChange();
  m_index.clear();
  m_numberLikeNames = 0;
  for (size_t i = 0; i < m_vars.size(); ++i) {
    m_index.emplace(m_vars[i].VarName, static_cast<int>(i));
    if (NumberLike(m_vars[i].VarName)) ++m_numberLikeNames;
  }
}

void HolderList::Insert(uint32_t scope) {
  // Scopes are nearly always added at the top, so the search starts from the back.
  uint32_t* d = data();
  uint32_t at = m_size;
  while (at > 0 && d[at - 1] > scope) --at;
  if (at > 0 && d[at - 1] == scope) return;
  if (m_size == m_capacity) {
    const uint32_t capacity = m_capacity * 2;
    uint32_t* grown = new uint32_t[capacity];
    std::copy(d, d + m_size, grown);
    if (OnHeap()) delete[] m_heap;
    m_heap = grown;
    m_capacity = capacity;
    d = grown;
  }
  std::copy_backward(d + at, d + m_size, d + m_size + 1);
  d[at] = scope;
  ++m_size;
}

void HolderList::Erase(uint32_t scope) {
  uint32_t* d = data();
  for (uint32_t i = m_size; i-- > 0;) {
    if (d[i] == scope) {
      std::copy(d + i + 1, d + m_size, d + i);
      --m_size;
      return;
    }
  }
}

namespace {

void InsertSorted(std::vector<uint32_t>& v, uint32_t x) {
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

int VariableStore::Append(size_t s, VariableEntry entry) {
  const uint32_t n = static_cast<uint32_t>(s);
  Scope& sc = m_scopes[s];
  if (sc.empty()) InsertSorted(m_filled, n);
  // One hash for the name, and its key copied only when the name is new to every scope.
  m_holders.try_emplace(entry.VarName).first->second.Insert(n);
  return sc.Append(std::move(entry));
}

void VariableStore::RemoveAt(size_t s, int pos) {
  const uint32_t n = static_cast<uint32_t>(s);
  Scope& sc = m_scopes[s];
  const std::string name = sc.at(static_cast<size_t>(pos)).VarName;
  sc.RemoveAt(pos);
  auto it = m_holders.find(std::string_view(name));
  if (it != m_holders.end() && sc.Find(name) < 0) {
    it->second.Erase(n);
    if (it->second.empty()) m_holders.erase(it);
  }
  if (sc.empty()) EraseValue(m_filled, n);
}

namespace {

// Room for `count` more, growing at least geometrically so that many small reservations in a
// row stay linear; never shrinks.
size_t Grown(size_t capacity, size_t size, size_t count) { return std::max(size + count, capacity * 2); }

template <class Map>
void ReserveMore(Map& map, size_t count) {
  const double room = static_cast<double>(map.bucket_count()) * map.max_load_factor();
  if (room < static_cast<double>(map.size() + count)) map.reserve(Grown(static_cast<size_t>(room), map.size(), count));
}

}  // namespace

void VariableStore::ReserveNewVariables(size_t count) {
  const std::string* lv = Fixed(kLocalVars);
  Scope& sc = lv && *lv == "0" ? m_scopes[0] : m_scopes.back();
  if (sc.m_vars.capacity() < sc.m_vars.size() + count) {
    sc.m_vars.reserve(Grown(sc.m_vars.capacity(), sc.m_vars.size(), count));
    NoteVariableChange();  // the entries moved: positions remembered by compiled lines are stale
  }
  ReserveMore(sc.m_index, count);
  ReserveMore(m_holders, count);
}

void VariableStore::PopScope() {
  if (m_scopes.size() > 1) {
    const uint32_t n = static_cast<uint32_t>(m_scopes.size() - 1);
    for (const VariableEntry& v : m_scopes.back().vars()) {
      auto it = m_holders.find(std::string_view(v.VarName));
      if (it == m_holders.end()) continue;
      it->second.Erase(n);
      if (it->second.empty()) m_holders.erase(it);
    }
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
  if (i >= s.size()) return std::nullopt;
  const unsigned base = n.hex ? 16 : 10;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (n.hex && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (n.hex && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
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
  uint64_t v = n->negative ? 0 - n->magnitude : n->magnitude;
  return static_cast<uint32_t>(v);
}

}  // namespace tw
