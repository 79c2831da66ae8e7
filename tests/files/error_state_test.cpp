// The exit-code priority rule, the end on an exhausted heap and the retry question.
#include "files/error_state.h"

#include <gtest/gtest.h>

#include "base/memory.h"
#include "tests/stubs/failure_injection.h"
#include "tests/stubs/recording_front_end.h"

namespace {

struct PriorityCase {
  std::vector<int> codes;
  int expected;
};

// The cases fix the rule by order alone: a later 1 or 2 never replaces a 3, a 2 replaces a 1 but
// not the reverse, 255 neither replaces a 1 nor gives way to 1 or 2, and of 3 and 9 the later is
// kept.
TEST(ErrorState, KeepsTheCodeThePriorityRuleSelects) {
  const PriorityCase cases[] = {
      {{1, 3, 1}, 3}, {{3, 2}, 3}, {{1, 2}, 2}, {{9, 3}, 3}, {{1, 255}, 1},
      {{255, 1}, 255}, {{255, 2}, 255}, {{2, 1}, 2}, {{3, 9}, 9}, {{}, 0},
  };
  for (const PriorityCase& c : cases) {
    // The state is global, so each case starts from a reset; the empty case shows that a reset
    // state reads 0.
    errorStateReset();
    for (int code : c.codes) errorStateRecord(code);
    EXPECT_EQ(errorStateCode(), c.expected);
  }
}

TEST(ErrorState, OutOfMemoryEndsWithCodeEight) {
  // EXPECT_EXIT runs the block in a child process; with failing allocations injected before the
  // grow, that process must end with the out-of-memory code rather than return.
  EXPECT_EXIT(
      {
        GrowArray<uint8_t> array;
        arrayInit(&array);
        failAllocationsAfter(0);
        arrayGrow(&array, 10);
      },
      ::testing::ExitedWithCode(EXIT_OUT_OF_MEMORY), "");
}

TEST(ErrorState, RetryQuestionIsSkippedWhenPromptsAreOff) {
  resetFrontEnd();
  errorStateReset();
  errorState.noRetryPrompt = true;
  EXPECT_FALSE(askRetryAfterWriteError("x"));
  EXPECT_EQ(frontEnd().retryPrompts, 0);
  // The flag lives in the shared global state, so it is cleared again before later tests run.
  errorStateReset();
}

}  // namespace
