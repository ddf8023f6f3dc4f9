// The run-wide random generator: a 32-bit linear congruential generator whose seed the engine
// keeps (Engine::RandSeed), set from the clock at start and by assigning RND_SEED.
#pragma once

#include <cstdint>

namespace tw {

class Engine;
class HandlerRegistry;

// Advances the seed (seed * 134775813 + 1, modulo 2^32) and returns the high 32 bits of the
// 64-bit product of the new seed and range: 0 <= result < range, 0 when range is 0.
uint32_t NextRandom(int32_t& seed, uint32_t range);
uint32_t NextRandom(Engine& e, uint32_t range);

// Random>range,result
void RegisterRandomHandlers(HandlerRegistry& r);

}  // namespace tw
