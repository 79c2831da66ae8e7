// Exit-code bookkeeping and the reports about files.
#include "files/error_state.h"

#include "base/format.h"
#include "base/front_end.h"
#include "base/memory.h"
#include "base/messages.h"
#include "files/disk_file.h"
#include "os/os.h"

// Starts at code 0 with retry prompts allowed, the same state that errorStateReset restores.
ErrorState errorState = {0, false};

void errorStateReset() {
  errorState.code = EXIT_SUCCESS_CODE;
  errorState.noRetryPrompt = false;
}

int errorStateCode() { return errorState.code; }

void errorStateRecord(int code) {
  // Example: 0 then 1 gives 1, then 2 gives 2, and a later 1 or 255 is dropped; any other code,
  // such as 5, always overwrites, even 255.
  switch (code) {
    case EXIT_WARNING:
    case EXIT_USER_BREAK:
      if (errorState.code == EXIT_SUCCESS_CODE) errorState.code = code;
      break;
    case EXIT_FATAL:
      if (errorState.code == EXIT_SUCCESS_CODE || errorState.code == EXIT_WARNING) {
        errorState.code = code;
      }
      break;
    default:
      errorState.code = code;
      break;
  }
}

void reportOpenError(const char* name) { reportError(nullptr, loadText(MSG_CANNOT_OPEN), name); }

void reportCreateError(const char* name) { reportError(nullptr, loadText(MSG_CANNOT_CREATE), name); }

bool askRetryAfterWriteError(const char* name) {
  if (errorState.noRetryPrompt) return false;
  // Saved before the message and dialog, whose calls may change it, so the caller still reads the
  // write's own error afterwards.
  const uint32_t savedError = osLastError();
  // Room for the message and a full 1023-byte name.
  char text[1280];
  formatText(text, sizeof(text), loadText(MSG_WRITE_ERROR), name);
  const bool retry = askRetryWrite(text);
  osSetLastError(savedError);
  return retry;
}
