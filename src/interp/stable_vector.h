// A growable array whose elements never move while it grows: blocks of doubling size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "interp/large_memory.h"

namespace tw {

// Appending never copies or moves an element and never touches memory beyond the new element,
// so filling a large array costs no reallocation and no page of memory twice. Block k holds
// kFirst << k elements; element i is found with one bit scan. Erasing in the middle moves the
// later elements down, as a std::vector does.
template <class T>
class StableVector {
 public:
  StableVector() = default;
  StableVector(const StableVector&) = delete;
  StableVector& operator=(const StableVector&) = delete;
  StableVector(StableVector&& o) noexcept
      : m_blocks(std::move(o.m_blocks)), m_size(o.m_size), m_capacity(o.m_capacity) {
    o.m_blocks.clear();
    o.m_size = 0;
    o.m_capacity = 0;
  }
  StableVector& operator=(StableVector&& o) noexcept {
    if (this != &o) {
      Release();
      m_blocks = std::move(o.m_blocks);
      m_size = o.m_size;
      m_capacity = o.m_capacity;
      o.m_blocks.clear();
      o.m_size = 0;
      o.m_capacity = 0;
    }
    return *this;
  }
  ~StableVector() { Release(); }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  size_t capacity() const { return m_capacity; }

  T& operator[](size_t i) {
    size_t offset;
    const unsigned b = BlockOf(i, offset);
    return m_blocks[b][offset];
  }
  const T& operator[](size_t i) const {
    size_t offset;
    const unsigned b = BlockOf(i, offset);
    return m_blocks[b][offset];
  }
  T& back() { return (*this)[m_size - 1]; }

  T& push_back(T&& value) {
    if (m_size == m_capacity) AddBlock();
    T* slot = &(*this)[m_size];
    ::new (static_cast<void*>(slot)) T(std::move(value));
    ++m_size;
    return *slot;
  }

  void pop_back() {
    (*this)[m_size - 1].~T();
    --m_size;
  }

  // Blocks for at least `count` elements in all.
  void reserve(size_t count) {
    while (m_capacity < count) AddBlock();
  }

  // Keeps the elements for which `keep(index)` is true, in their order, moving the kept ones
  // down over the gaps; one pass whatever the number removed.
  template <class Keep>
  void Compact(Keep&& keep) {
    size_t out = 0;
    for (size_t i = 0; i < m_size; ++i) {
      if (!keep(i)) continue;
      if (out != i) (*this)[out] = std::move((*this)[i]);
      ++out;
    }
    while (m_size > out) pop_back();
  }

 private:
  static constexpr unsigned kFirstBits = 4;
  static constexpr size_t kFirst = size_t{1} << kFirstBits;

  static unsigned BlockOf(size_t i, size_t& offset) {
    const size_t j = (i >> kFirstBits) + 1;
    const unsigned b = 63u - static_cast<unsigned>(__builtin_clzll(j));
    offset = i - (((size_t{1} << b) - 1) << kFirstBits);
    return b;
  }

  void AddBlock() {
    const size_t n = kFirst << m_blocks.size();
    static_assert(alignof(T) <= alignof(std::max_align_t));
    m_blocks.push_back(static_cast<T*>(AllocateLarge(n * sizeof(T))));
    m_capacity += n;
  }

  void Release() {
    for (size_t i = 0; i < m_size; ++i) (*this)[i].~T();
    for (size_t k = 0; k < m_blocks.size(); ++k) FreeLarge(m_blocks[k], (kFirst << k) * sizeof(T));
    m_blocks.clear();
    m_size = 0;
    m_capacity = 0;
  }

  std::vector<T*> m_blocks;
  size_t m_size = 0;
  size_t m_capacity = 0;
};

}  // namespace tw
