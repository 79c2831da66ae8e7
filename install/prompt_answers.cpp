// The decisions behind the prompts.
#include "install/prompt_answers.h"

#include "base/strings.h"

// overwriteAll is checked before skipExisting, so when both are set the settled answer is
// REPLACE_YES.
bool settledReplaceAnswer(const SfxSettings* settings, ReplaceAnswer* answer) {
  if (settings->overwriteAll) {
    *answer = REPLACE_YES;
    return true;
  }
  if (settings->skipExisting) {
    *answer = REPLACE_NO;
    return true;
  }
  return false;
}

// Only the two "all" buttons and Cancel change settings; CHOICE_NO, and any value outside the
// enum, fall through to REPLACE_NO.
ReplaceAnswer applyReplaceChoice(SfxSettings* settings, ReplaceChoice choice) {
  switch (choice) {
    case CHOICE_YES: return REPLACE_YES;
    case CHOICE_YES_TO_ALL:
      settings->overwriteAll = true;
      return REPLACE_YES;
    case CHOICE_RENAME: return REPLACE_RENAME;
    case CHOICE_CANCEL:
      settings->cancelState = CANCEL_REQUESTED;
      return REPLACE_CANCEL;
    case CHOICE_NO_TO_ALL:
      settings->skipExisting = true;
      return REPLACE_NO;
    case CHOICE_NO: break;
  }
  return REPLACE_NO;
}

bool knownPassword(const SfxSettings* settings, char* password, int capacity) {
  // An empty stored password counts as none known.
  if (settings->password[0] == 0) return false;
  copyUpTo(password, settings->password, capacity);
  return true;
}

bool applyEnteredPassword(SfxSettings* settings, const char* typed, bool cancelled, char* password, int capacity) {
  if (cancelled) {
    password[0] = 0;
    settings->cancelState = CANCEL_REQUESTED;
    return false;
  }
  copyUpTo(password, typed, capacity);
  // An empty typed password returns false and leaves any stored password unchanged; the stored
  // copy is what the dialog returned after copyUpTo cut it to capacity.
  if (password[0] != 0) copyUpTo(settings->password, password, PASSWORD_CAPACITY);
  return password[0] != 0;
}
