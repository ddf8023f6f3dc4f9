// Zeroed memory for large arrays: small requests from the heap, large ones mapped in huge pages.
#include "interp/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tw {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this the heap serves: a huge page for a small array would waste most of it.
constexpr size_t kMapFrom = kHugePage;

size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes < kMapFrom) {
    void* p = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  // Map one huge page more than needed and cut the mapping to an aligned start, so that the
  // kernel can back it with whole huge pages.
  const size_t size = Rounded(bytes);
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages the mapping works as it is
  return p;
}

void FreeLarge(void* p, size_t bytes) {
  if (!p) return;
  if (bytes < kMapFrom) {
    std::free(p);
    return;
  }
  munmap(p, Rounded(bytes));
}

}  // namespace tw
