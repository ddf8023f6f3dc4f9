// Zeroed memory for the large flat arrays of the variable store, in huge pages where it pays.
#pragma once

#include <cstddef>

namespace tw {

// `bytes` of zeroed memory, aligned for any type. Large requests are mapped from the system in
// 2 MiB pages when it offers them: filling an array of a million variables then costs a few
// dozen page faults instead of tens of thousands. Throws std::bad_alloc when none is left.
void* AllocateLarge(size_t bytes);
// Gives back memory from AllocateLarge of the same size.
void FreeLarge(void* p, size_t bytes);

}  // namespace tw
