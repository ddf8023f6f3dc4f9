// The run-wide random generator and the Random command.
#include "commands/strings_dates/random.h"

#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

uint32_t NextRandom(int32_t& seed, uint32_t range) {
  uint32_t s = static_cast<uint32_t>(seed) * 134775813u + 1u;
  seed = static_cast<int32_t>(s);
  return static_cast<uint32_t>((static_cast<uint64_t>(s) * range) >> 32);
}

uint32_t NextRandom(Engine& e, uint32_t range) { return NextRandom(e.RandSeed(), range); }

namespace {

// Random>range,result
void vrRand(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  if (f.size() < 2) return;
  std::string rangeText = e.GetVariable(f[0]);
  uint32_t range = MyStrToInt(rangeText);
  // A negative range has no numbers in it: it gives 0 like a range of 0 (the generator still
  // advances) instead of the low 32 bits of the negative number read as a huge range.
  int64_t signedRange = 0;
  if (TryTextToInt64(TrimBlanks(rangeText), signedRange) && signedRange < 0) range = 0;
  e.PutVariable(f[1], std::to_string(NextRandom(e, range)));
}

}  // namespace

void RegisterRandomHandlers(HandlerRegistry& r) { r.Add("vrRand", vrRand); }

}  // namespace tw
