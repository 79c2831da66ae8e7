// The module's front end until its dialogs come: the extraction runs without a window.
// Messages are counted, not shown; every question gets the answer that loses nothing (keep
// an existing file, no password, no next volume, no retry), and nothing cancels.
#include "base/front_end.h"
#include "base/messages.h"

static int errorLines = 0;

const char* loadText(uint32_t id) { return defaultMessageText(id); }

void reportError(const char*, const char* format, ...) {
  if (format != nullptr && format[0] != 0) ++errorLines;
}

void logError(const char* format, ...) {
  if (format == nullptr || format[0] != 0) ++errorLines;
}

void logMessage(const char*, ...) {}

bool reportFileStart(const char*, bool) { return true; }

void reportVolume(const char*, bool) {}

void reportProgress(int64_t, int64_t, int64_t, int64_t) {}

void pumpOneMessage() {}

int cancelState() { return 0; }

void fatalStop() {}

bool askRetryWrite(const char*) { return false; }

bool askPassword(PasswordPurpose, const char*, char*, int) { return false; }

ReplaceAnswer askReplace(const char*, int64_t, const TimeRecord*, char*) { return REPLACE_NO; }

bool askNextVolume(char*) { return false; }
