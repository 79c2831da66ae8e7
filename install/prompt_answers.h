// What the answers of the password and replace prompts mean for the run: a password given
// once is reused, "all" answers settle later questions, and a cancel stops the run. The
// dialogs ask; these functions decide.
#pragma once

#include "base/front_end.h"
#include "install/sfx_settings.h"

// The buttons of the replace question.
enum ReplaceChoice : uint8_t {
  CHOICE_YES,
  CHOICE_NO,
  CHOICE_YES_TO_ALL,
  CHOICE_RENAME,
  CHOICE_CANCEL,
  CHOICE_NO_TO_ALL,
};

// The answer an earlier "all" settled, so no question is shown; false when one must be asked.
bool settledReplaceAnswer(const SfxSettings* settings, ReplaceAnswer* answer);
// The answer of a button, recording "all" answers and a cancel in the settings.
ReplaceAnswer applyReplaceChoice(SfxSettings* settings, ReplaceChoice choice);

// A password already known (-p, or one typed earlier) into password; false when none is.
bool knownPassword(const SfxSettings* settings, char* password, int capacity);
// The result of the password dialog: a typed password is remembered for later prompts (and
// the elevated re-launch); a cancelled dialog stops the run. True when password is set.
bool applyEnteredPassword(SfxSettings* settings, const char* typed, bool cancelled, char* password, int capacity);
