// Win32 implementation of the platform layer's local-time conversions and current time.
// Local times go through the system's current bias (FileTimeToLocalFileTime and back).
#include <windows.h>

#include "os/os.h"

namespace {

// Splits the 64-bit count into the FILETIME halves, low word first; numberOf rejoins them, so
// 0x0000000100000002 becomes high 1, low 2 and back.
FILETIME fileTimeOf(uint64_t time) {
  FILETIME result;
  result.dwLowDateTime = DWORD(time);
  result.dwHighDateTime = DWORD(time >> 32);
  return result;
}

uint64_t numberOf(const FILETIME& time) {
  return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// Fills both outputs only when both system conversions succeed; milliseconds are dropped, and on
// failure the outputs are left untouched.
bool osFileTimeToLocal(uint64_t fileTime, OsSystemTime* local, uint64_t* localFileTime) {
  const FILETIME utc = fileTimeOf(fileTime);
  FILETIME localTime;
  SYSTEMTIME parts;
  if (!FileTimeToLocalFileTime(&utc, &localTime) || !FileTimeToSystemTime(&localTime, &parts)) {
    return false;
  }
  local->year = parts.wYear;
  local->month = parts.wMonth;
  local->weekday = parts.wDayOfWeek;
  local->day = parts.wDay;
  local->hour = parts.wHour;
  local->minute = parts.wMinute;
  local->second = parts.wSecond;
  *localFileTime = numberOf(localTime);
  return true;
}

bool osLocalToFileTime(const OsSystemTime* local, uint64_t* fileTime) {
  // Checked before the WORD casts below, so a value such as 0x10000 is refused instead of wrapping
  // to 0 and being accepted.
  const uint32_t wordLimit = 0xFFFF;  // SYSTEMTIME fields are 16 bits; larger values are invalid
  if (local->year > wordLimit || local->month > wordLimit || local->day > wordLimit ||
      local->hour > wordLimit || local->minute > wordLimit || local->second > wordLimit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  SYSTEMTIME parts;
  parts.wYear = WORD(local->year);
  parts.wMonth = WORD(local->month);
  parts.wDayOfWeek = 0;  // ignored by SystemTimeToFileTime
  parts.wDay = WORD(local->day);
  parts.wHour = WORD(local->hour);
  parts.wMinute = WORD(local->minute);
  parts.wSecond = WORD(local->second);
  parts.wMilliseconds = 0;
  FILETIME localTime;
  FILETIME utc;
  // SystemTimeToFileTime fails on fields outside their ranges, such as month 13 or day 0, and
  // *fileTime is then left unchanged.
  if (!SystemTimeToFileTime(&parts, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc)) {
    return false;
  }
  *fileTime = numberOf(utc);
  return true;
}

// The current time in UTC, in the same 64-bit units that osFileTimeToLocal takes.
uint64_t osCurrentFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return numberOf(now);
}
