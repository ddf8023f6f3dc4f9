// The variable store's one index of names: for every name any scope holds, the scopes holding
// it and the variable's position in each, in an open-addressing table of cached hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace tw {

// Where one variable lives: its scope's number and its position among that scope's variables.
struct Holder {
  uint32_t scope;
  uint32_t pos;
};

// The holders of one name in ascending scope order, as the table has them now: any change of
// the table may invalidate it.
class HolderSpan {
 public:
  HolderSpan() = default;
  HolderSpan(const Holder* first, uint32_t count) : m_first(first), m_count(count) {}
  const Holder* begin() const { return m_first; }
  const Holder* end() const { return m_first + m_count; }
  std::reverse_iterator<const Holder*> rbegin() const { return std::reverse_iterator<const Holder*>(end()); }
  std::reverse_iterator<const Holder*> rend() const { return std::reverse_iterator<const Holder*>(begin()); }
  const Holder& back() const { return m_first[m_count - 1]; }
  size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  explicit operator bool() const { return m_count != 0; }
  // The holder in scope `scope`, nullptr when that scope does not hold the name.
  const Holder* In(uint32_t scope) const {
    for (uint32_t i = m_count; i-- > 0;) {
      if (m_first[i].scope == scope) return &m_first[i];
      if (m_first[i].scope < scope) break;
    }
    return nullptr;
  }

 private:
  const Holder* m_first = nullptr;
  uint32_t m_count = 0;
};

// The hash of a name with its ASCII letters folded, so that every spelling of a name hashes
// alike. Variables keep the hash of their name, so a name is hashed once when it is created.
uint32_t NameHash(std::string_view name);

// The names themselves stay with the variables: the table asks its owner for the name of a
// holder whenever a hash matches, so a name is stored once however many tables index it.
class NameTable {
 public:
  using NameOf = std::string_view (*)(const void* owner, Holder h);
  NameTable(NameOf nameOf, const void* owner) : m_nameOf(nameOf), m_owner(owner) {}
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  ~NameTable();

  // The holders of `name` (ASCII case ignored; `hash` is NameHash(name)); empty when none.
  HolderSpan Find(std::string_view name, uint32_t hash) const;
  // Scope h.scope now holds `name` at h.pos (in a scope that did not hold it).
  void Add(std::string_view name, uint32_t hash, Holder h);
  // Holder h of the name with this hash is gone.
  void Remove(uint32_t hash, Holder h);
  // The variable of holder h moved to `pos` in its scope.
  void Renumber(uint32_t hash, Holder h, uint32_t pos);
  // Room for `names` names in all without growing.
  void Reserve(size_t names);
  // How many distinct names are held, and how many the table takes before it grows.
  size_t size() const { return m_names; }
  size_t capacity() const { return MaxNames(m_mask + 1); }

 private:
  // count 0: a free slot; 1: `one` is the holder; more: the holders are m_lists[one.scope].
  struct Slot {
    uint32_t hash;
    uint32_t count;
    Holder one;
  };
  static size_t MaxNames(size_t slots) { return slots == 1 ? 0 : slots / 4 * 3; }
  Holder* HoldersOf(Slot& s) { return s.count == 1 ? &s.one : m_lists[s.one.scope].data(); }
  const Holder* HoldersOf(const Slot& s) const { return s.count == 1 ? &s.one : m_lists[s.one.scope].data(); }
  size_t SlotOf(uint32_t hash, Holder h) const;
  void Rehash(size_t slots);
  void EraseSlot(size_t i);
  uint32_t NewList();

  Slot* m_slots = &m_none;
  size_t m_mask = 0;
  size_t m_names = 0;
  Slot m_none{0, 0, {0, 0}};  // the table before its first name: one free slot, never written
  std::vector<std::vector<Holder>> m_lists;  // holders of names held by more than one scope
  std::vector<uint32_t> m_freeLists;
  NameOf m_nameOf;
  const void* m_owner;
};

}  // namespace tw
