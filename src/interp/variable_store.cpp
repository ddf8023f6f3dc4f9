// The variable store's scopes and name index.
#include "interp/variable_store.h"

#include <limits>
#include <time.h>

#include "interp/text.h"

namespace tw {

void RunResources::ReleaseAll() {
  Telnets.clear();
  ADOConnections.clear();
  XLObjects.clear();
  TrayIcons.clear();
  Dialogs.clear();
}

size_t Scope::LowerBound(std::string_view upperName) const {
  size_t lo = 0, hi = m_index.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (CompareNoCase(m_vars[m_index[mid]].VarName, upperName) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int Scope::Find(std::string_view upperName) const {
  size_t i = LowerBound(upperName);
  if (i < m_index.size() && CompareNoCase(m_vars[m_index[i]].VarName, upperName) == 0) return m_index[i];
  return -1;
}

int Scope::Append(VariableEntry entry) {
  size_t at = LowerBound(entry.VarName);
  m_vars.push_back(std::move(entry));
  int pos = static_cast<int>(m_vars.size() - 1);
  m_index.insert(m_index.begin() + static_cast<long>(at), pos);
  return pos;
}

void Scope::RemoveAt(int pos) {
  m_vars.erase(m_vars.begin() + pos);
  Reindex();
}

void Scope::Reindex() {
  m_index.clear();
  for (size_t i = 0; i < m_vars.size(); ++i) {
    size_t at = LowerBound(m_vars[i].VarName);
    m_index.insert(m_index.begin() + static_cast<long>(at), static_cast<int>(i));
  }
}

uint32_t TickCount32() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

uint32_t MyStrToInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return 0;
  uint64_t v = 0;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (neg ? 1u : 0u);
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return 0;
    unsigned base = hex ? 16 : 10;
    if (hex) {
      // Hexadecimal texts may use all 64 bits.
      if (v > (std::numeric_limits<uint64_t>::max() - d) / base) return 0;
    } else if (v > (limit - d) / base) {
      return 0;
    }
    v = v * base + d;
  }
  if (neg) v = 0 - v;
  return static_cast<uint32_t>(v);
}

}  // namespace tw
