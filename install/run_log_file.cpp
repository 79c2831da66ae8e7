// The run log's lines and its file.
#include "install/run_log_file.h"

#include "base/char_sets.h"
#include "base/format.h"
#include "base/memory.h"
#include "base/strings.h"
#include "files/disk_file.h"
#include "os/os.h"

static const char SECRET_MARK[] = "***";
// "2026-12-14 18:40:01 " and the CR LF.
const int TIME_PART_CAPACITY = 32;
// A character of the text takes at most three UTF-8 bytes (a pair of units, four).
const int UTF8_PER_UNIT = 3;

// text into out (RUN_LOG_TEXT_CAPACITY bytes) with each occurrence of secret masked, and its
// line breaks made blanks, so that one text stays one line.
static void maskSecret(const char* text, const char* secret, char* out) {
  const int secretLength = strLength(secret);
  int used = 0;
  while (*text != 0 && used < RUN_LOG_TEXT_CAPACITY - 1) {
    if (secretLength != 0 && strEqualN(text, secret, secretLength)) {
      for (const char* p = SECRET_MARK; *p != 0 && used < RUN_LOG_TEXT_CAPACITY - 1; ++p) out[used++] = *p;
      text += secretLength;
    } else {
      const char c = *text++;
      out[used++] = c == '\r' || c == '\n' ? ' ' : c;
    }
  }
  out[used] = 0;
}

char* formatRunLogLine(const TimeRecord* time, const char* text, const char* secret, int* length) {
  const int lineCapacity = TIME_PART_CAPACITY + RUN_LOG_TEXT_CAPACITY * UTF8_PER_UNIT;
  const size_t workSize = RUN_LOG_TEXT_CAPACITY + RUN_LOG_TEXT_CAPACITY * sizeof(WideChar) + size_t(lineCapacity);
  char* const work = static_cast<char*>(memAlloc(workSize));
  if (work == nullptr) return nullptr;
  char* const masked = work + lineCapacity;
  WideChar* const wide = reinterpret_cast<WideChar*>(masked + RUN_LOG_TEXT_CAPACITY);
  maskSecret(text, secret, masked);
  // Text that cannot be converted (a system without UTF-8) is kept as its bytes.
  int used = formatText(work, TIME_PART_CAPACITY, "%04u-%02u-%02u %02u:%02u:%02u ", time->year, time->month,
                        time->day, time->hour, time->minute, time->second);
  if (!toWide(masked, wide, RUN_LOG_TEXT_CAPACITY) || !osWideToUtf8(wide, work + used, lineCapacity - used - 2)) {
    strAppend(work + used, masked);
  }
  used += strLength(work + used);
  strAppend(work + used, "\r\n");
  *length = used + 2;
  return work;
}

// The log's file, open for appending; OS_INVALID_HANDLE when it cannot be.
static OsHandle openForAppend(const char* name) {
  const OsHandle file = osOpenFile(name, nullptr, true, true);
  if (file != OS_INVALID_HANDLE) return file;
  return osCreateNewFile(name, nullptr);
}

bool openRunLogFile(RunLogFile* log, const char* path) {
  const OsHandle file = osFullPathName(path, log->fileName, NAME_CAPACITY) ? openForAppend(log->fileName)
                                                                         : OS_INVALID_HANDLE;
  if (file == OS_INVALID_HANDLE) {
    log->fileName[0] = 0;
    return false;
  }
  osCloseHandle(file);
  return true;
}

void appendRunLogLine(const RunLogFile* log, const TimeRecord* now, const char* text, const char* secret) {
  if (log->fileName[0] == 0) return;
  int length = 0;
  char* const line = formatRunLogLine(now, text, secret, &length);
  const OsHandle file = line != nullptr ? openForAppend(log->fileName) : OS_INVALID_HANDLE;
  if (file != OS_INVALID_HANDLE) {
    int32_t written = 0;
    if (osSeekFile(file, 0, SEEK_FROM_END, nullptr)) osWriteFile(file, line, length, &written);
    osCloseHandle(file);
  }
  memFree(line);
}
