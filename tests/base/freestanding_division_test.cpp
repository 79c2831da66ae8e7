// The module's own 64-bit division against the processor's, at the edges and over a spread
// of values: a wrong quotient would corrupt sizes and times silently.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/freestanding_division.cpp"

namespace {

TEST(FreestandingDivision, MatchesTheProcessorsDivision) {
  std::vector<uint64_t> values = {1, 2, 3, 7, 10, 255, 0xFFFFFFFFu, 0x100000000u, 0x7FFFFFFFFFFFFFFFu,
                                  0x8000000000000000u, 0x8000000000000001u, 0xFFFFFFFFFFFFFFFEu,
                                  0xFFFFFFFFFFFFFFFFu};
  std::mt19937_64 random(7);
  for (int i = 0; i < 200; ++i) values.push_back((random() >> (random() % 64)) | 1);
  for (const uint64_t a : values) {
    EXPECT_EQ(__udivdi3(0, a), 0u);
    for (const uint64_t b : values) {
      SCOPED_TRACE(testing::Message() << a << " / " << b);
      ASSERT_EQ(__udivdi3(a, b), a / b);
      ASSERT_EQ(__umoddi3(a, b), a % b);
      uint64_t remainder = 0;
      ASSERT_EQ(__udivmoddi4(a, b, &remainder), a / b);
      ASSERT_EQ(remainder, a % b);
      const int64_t sa = int64_t(a);
      const int64_t sb = int64_t(b);
      // INT64_MIN / -1 overflows in the language too; -INT64_MIN does not exist.
      if (sa == INT64_MIN) continue;
      ASSERT_EQ(__divdi3(sa, sb), sa / sb);
      ASSERT_EQ(__moddi3(sa, sb), sa % sb);
      ASSERT_EQ(__divdi3(-sa, sb), -sa / sb);
    }
  }
}

}  // namespace
