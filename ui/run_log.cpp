// The module's run log: the one log file of the run, with the password to keep out of it.
#include "ui/run_log.h"

#include <windows.h>

#include <stdarg.h>

#include "base/format.h"
#include "install/run_log_file.h"
#include "ui/module_state.h"

static RunLogFile runLog;

bool openRunLog() {
  const char* const path = moduleState.settings.logPath;
  return path[0] == 0 || openRunLogFile(&runLog, path);
}

void writeRunLog(const char* text) {
  if (runLog.fileName[0] == 0) return;
  SYSTEMTIME local;
  GetLocalTime(&local);
  const TimeRecord now = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, 0, 0, 0};
  appendRunLogLine(&runLog, &now, text, moduleState.settings.password);
}

void writeRunLogFormat(const char* format, ...) {
  if (runLog.fileName[0] == 0) return;
  char text[FORMAT_CAPACITY];
  va_list arguments;
  va_start(arguments, format);
  formatTextV(text, sizeof(text), format, arguments);
  va_end(arguments);
  writeRunLog(text);
}
