// The run-wide random generator.
#include "commands/strings_dates/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

// Pins the generator's results and its state: NextRandom updates the seed in place and returns a
// value below the given range, so equal seeds repeat the same sequence.
TEST(Random, FixedSeedGivesTheKnownSequence) {
  int32_t seed = 5;
  std::vector<uint32_t> got;
  for (int i = 0; i < 8; ++i) got.push_back(NextRandom(seed, 10));
  EXPECT_EQ(got, (std::vector<uint32_t>{1, 1, 5, 5, 2, 9, 5, 2}));

  seed = -1;
  EXPECT_EQ(NextRandom(seed, 1000000), 968620u);
  EXPECT_EQ(seed, -134775812);
  EXPECT_EQ(NextRandom(seed, 1000000), 201711u);
  EXPECT_EQ(seed, 866343917);
}

TEST(Random, StaysBelowTheRangeAndAdvancesTheSameForEveryRange) {
  int32_t a = 12345, b = 12345;
  const uint32_t ranges[] = {0, 1, 2, 7, 100, 65536, 0x7FFFFFFFu, 0xFFFFFFFFu};
  for (int i = 0; i < 10000; ++i) {
    uint32_t range = ranges[i % 8];
    uint32_t v = NextRandom(a, range);
    if (range == 0) EXPECT_EQ(v, 0u);
    else ASSERT_LT(v, range);
    // Always uses range 3, so equal seeds afterwards prove that the range does not affect the
    // state.
    NextRandom(b, 3);
    ASSERT_EQ(a, b);
  }
}

}  // namespace
}  // namespace tw
