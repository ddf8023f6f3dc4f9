// The variable store's index of names: linear probing over cached hashes, deletion by shifting
// back (no tombstones), holders of shared names in side lists.
#include "interp/name_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "interp/large_memory.h"
#include "interp/text.h"

namespace tw {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// Eight bytes with their lower-case ASCII letters made upper-case; other bytes unchanged.
inline uint64_t FoldWord(uint64_t x) {
  const uint64_t low7 = x & ~kHigh;
  const uint64_t atLeastA = low7 + (0x80 - 'a') * kOnes;  // high bit set where the byte >= 'a'
  const uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;  // high bit set where the byte > 'z'
  const uint64_t lower = atLeastA & ~pastZ & ~x & kHigh;   // ... and the byte is ASCII
  return x ^ (lower >> 2);
}

inline uint64_t MixWord(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0xff51afd7ed558ccdull;
  return h ^ (h >> 32);
}

}  // namespace

uint32_t NameHash(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = MixWord(h, FoldWord(w));
  }
  if (i < n) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, n - i);
    h = MixWord(h, FoldWord(w));
  }
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}

NameTable::~NameTable() {
  if (m_slots != &m_none) FreeLarge(m_slots, (m_mask + 1) * sizeof(Slot));
}

HolderSpan NameTable::Find(std::string_view name, uint32_t hash) const {
  for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
    const Slot& s = m_slots[i];
    if (s.count == 0) return HolderSpan();
    if (s.hash != hash) continue;
    const Holder* holders = HoldersOf(s);
    if (EqualsNoCase(m_nameOf(m_owner, holders[0]), name)) return HolderSpan(holders, s.count);
  }
}

size_t NameTable::SlotOf(uint32_t hash, Holder h) const {
  for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
    const Slot& s = m_slots[i];
    if (s.count == 0) return SIZE_MAX;
    if (s.hash != hash) continue;
    const Holder* holders = HoldersOf(s);
    for (uint32_t k = s.count; k-- > 0;)
      if (holders[k].scope == h.scope && holders[k].pos == h.pos) return i;
  }
}

uint32_t NameTable::NewList() {
  if (!m_freeLists.empty()) {
    const uint32_t l = m_freeLists.back();
    m_freeLists.pop_back();
    return l;
  }
  m_lists.emplace_back();
  return static_cast<uint32_t>(m_lists.size() - 1);
}

void NameTable::Add(std::string_view name, uint32_t hash, Holder h) {
  size_t i = hash & m_mask;
  for (;; i = (i + 1) & m_mask) {
    Slot& s = m_slots[i];
    if (s.count == 0) break;
    if (s.hash != hash || !EqualsNoCase(m_nameOf(m_owner, HoldersOf(s)[0]), name)) continue;
    // A name other scopes hold already: its holders stay in ascending scope order, and scopes
    // nearly always join at the top.
    if (s.count == 1) {
      const Holder first = s.one;
      const uint32_t l = NewList();
      m_lists[l].assign(1, first);
      s.one = Holder{l, 0};
    }
    std::vector<Holder>& list = m_lists[s.one.scope];
    auto at = list.end();
    while (at != list.begin() && (at - 1)->scope > h.scope) --at;
    if (at != list.begin() && (at - 1)->scope == h.scope) {
      (at - 1)->pos = h.pos;
      return;
    }
    list.insert(at, h);
    s.count = static_cast<uint32_t>(list.size());
    return;
  }
  if (m_names + 1 > MaxNames(m_mask + 1)) {
    Rehash(std::max<size_t>(16, (m_mask + 1) * 2));
    for (i = hash & m_mask; m_slots[i].count != 0; i = (i + 1) & m_mask) {
    }
  }
  m_slots[i] = Slot{hash, 1, h};
  ++m_names;
}

void NameTable::Remove(uint32_t hash, Holder h) {
  const size_t i = SlotOf(hash, h);
  if (i == SIZE_MAX) return;
  Slot& s = m_slots[i];
  if (s.count == 1) {
    EraseSlot(i);
    --m_names;
    return;
  }
  const uint32_t l = s.one.scope;
  std::vector<Holder>& list = m_lists[l];
  for (auto it = list.end(); it != list.begin();) {
    --it;
    if (it->scope == h.scope && it->pos == h.pos) {
      list.erase(it);
      break;
    }
  }
  s.count = static_cast<uint32_t>(list.size());
  if (s.count == 1) {
    s.one = list[0];
    list.clear();
    list.shrink_to_fit();
    m_freeLists.push_back(l);
  }
}

void NameTable::Renumber(uint32_t hash, Holder h, uint32_t pos) {
  const size_t i = SlotOf(hash, h);
  if (i == SIZE_MAX) return;
  Slot& s = m_slots[i];
  Holder* holders = HoldersOf(s);
  for (uint32_t k = s.count; k-- > 0;) {
    if (holders[k].scope == h.scope && holders[k].pos == h.pos) {
      holders[k].pos = pos;
      return;
    }
  }
}

void NameTable::Reserve(size_t names) {
  size_t slots = m_mask + 1;
  while (MaxNames(slots) < names) slots = std::max<size_t>(16, slots * 2);
  if (slots != m_mask + 1) Rehash(slots);
}

void NameTable::Rehash(size_t slots) {
  Slot* fresh = static_cast<Slot*>(AllocateLarge(slots * sizeof(Slot)));
  const size_t mask = slots - 1;
  for (size_t i = 0; i <= m_mask; ++i) {
    const Slot& s = m_slots[i];
    if (s.count == 0) continue;
    size_t j = s.hash & mask;
    while (fresh[j].count != 0) j = (j + 1) & mask;
    fresh[j] = s;
  }
  if (m_slots != &m_none) FreeLarge(m_slots, (m_mask + 1) * sizeof(Slot));
  m_slots = fresh;
  m_mask = mask;
}

void NameTable::EraseSlot(size_t i) {
  // Later slots of the same run move back into the hole when their home slot allows it, so
  // every name stays reachable from its home without markers for deleted slots.
  for (size_t j = (i + 1) & m_mask; m_slots[j].count != 0; j = (j + 1) & m_mask) {
    const size_t home = m_slots[j].hash & m_mask;
    if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
      m_slots[i] = m_slots[j];
      i = j;
    }
  }
  m_slots[i] = Slot{0, 0, {0, 0}};
}

}  // namespace tw
