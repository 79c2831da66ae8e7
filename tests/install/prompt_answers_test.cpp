// The prompts' answers applied to the run: "all" answers settle later questions, a cancel
// stops the run, and a password typed once is reused.
#include "install/prompt_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the two "to all" choices settle later questions, each with the answer it gave now. Rename
// answers just this once. Cancel answers REPLACE_CANCEL and also requests cancellation. later
// starts as REPLACE_CANCEL so that a settled answer is seen to overwrite it; when nothing is
// settled, its value is not checked.
TEST(PromptAnswers, ReplaceChoicesAndWhatTheySettle) {
  struct Case {
    ReplaceChoice choice;
    ReplaceAnswer answer;
    bool settles;
    ReplaceAnswer later;
    CancelState cancel;
  };
  const Case cases[] = {
      {CHOICE_YES, REPLACE_YES, false, REPLACE_YES, CANCEL_NONE},
      {CHOICE_NO, REPLACE_NO, false, REPLACE_NO, CANCEL_NONE},
      {CHOICE_YES_TO_ALL, REPLACE_YES, true, REPLACE_YES, CANCEL_NONE},
      {CHOICE_NO_TO_ALL, REPLACE_NO, true, REPLACE_NO, CANCEL_NONE},
      {CHOICE_RENAME, REPLACE_RENAME, false, REPLACE_YES, CANCEL_NONE},
      {CHOICE_CANCEL, REPLACE_CANCEL, false, REPLACE_YES, CANCEL_REQUESTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.choice));
    SfxSettings settings;
    sfxSettingsInit(&settings);
    EXPECT_EQ(applyReplaceChoice(&settings, c.choice), c.answer);
    ReplaceAnswer later = REPLACE_CANCEL;
    EXPECT_EQ(settledReplaceAnswer(&settings, &later), c.settles);
    if (c.settles) EXPECT_EQ(later, c.later);
    EXPECT_EQ(settings.cancelState, c.cancel);
  }
}

// Fresh settings know no password. An accepted entry is copied to the caller's buffer and kept in
// the settings, so the next knownPassword returns it. After re-initialising, an empty entry is
// refused without cancelling. A cancelled entry empties the buffer, requests cancellation and
// leaves no known password, even though text was typed.
TEST(PromptAnswers, APasswordTypedOnceIsReusedAndACancelStops) {
  SfxSettings settings;
  sfxSettingsInit(&settings);
  char password[PASSWORD_CAPACITY] = "x";
  EXPECT_FALSE(knownPassword(&settings, password, PASSWORD_CAPACITY));
  EXPECT_TRUE(applyEnteredPassword(&settings, "secret", false, password, PASSWORD_CAPACITY));
  EXPECT_STREQ(password, "secret");
  char again[PASSWORD_CAPACITY];
  EXPECT_TRUE(knownPassword(&settings, again, PASSWORD_CAPACITY));
  EXPECT_STREQ(again, "secret");
  EXPECT_EQ(settings.cancelState, CANCEL_NONE);

  sfxSettingsInit(&settings);
  EXPECT_FALSE(applyEnteredPassword(&settings, "", false, password, PASSWORD_CAPACITY));
  EXPECT_EQ(settings.cancelState, CANCEL_NONE);
  EXPECT_FALSE(applyEnteredPassword(&settings, "typed", true, password, PASSWORD_CAPACITY));
  EXPECT_STREQ(password, "");
  EXPECT_EQ(settings.cancelState, CANCEL_REQUESTED);
  EXPECT_FALSE(knownPassword(&settings, again, PASSWORD_CAPACITY));
}

}  // namespace
