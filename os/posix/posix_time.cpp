// POSIX implementation of the platform layer's local-time conversions and current time.
//
// File times count 100 ns units since 1601-01-01 UTC; the system counts seconds since
// 1970. Local time comes from localtime_r/mktime, so the TZ rules of the process apply
// (including the daylight-saving rule of the date itself, where Windows applies today's
// bias). The sub-second part is carried unchanged: zone offsets are whole seconds.
#include <errno.h>
#include <time.h>

#include "os/os.h"

namespace {

const int64_t UNIX_EPOCH_FILE_TIME = 116444736000000000LL;  // 1970-01-01 in file-time units
const int64_t FILE_TIME_UNITS_PER_SECOND = 10000000;
const int64_t NANOSECONDS_PER_FILE_TIME_UNIT = 100;
const uint32_t ERROR_INVALID_PARAMETER = 87;

const int TM_YEAR_BASE = 1900;

}  // namespace

bool osFileTimeToLocal(uint64_t fileTime, OsSystemTime* local, uint64_t* localFileTime) {
  if (fileTime > uint64_t(INT64_MAX)) {
    osSetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const int64_t units = int64_t(fileTime) - UNIX_EPOCH_FILE_TIME;
  int64_t seconds = units / FILE_TIME_UNITS_PER_SECOND;
  if (units % FILE_TIME_UNITS_PER_SECOND < 0) --seconds;
  const time_t moment = time_t(seconds);
  struct tm parts;
  if (localtime_r(&moment, &parts) == nullptr) {
    osSetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const int64_t localUnits = int64_t(fileTime) + int64_t(parts.tm_gmtoff) * FILE_TIME_UNITS_PER_SECOND;
  if (localUnits < 0) {
    osSetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  local->year = uint32_t(parts.tm_year + TM_YEAR_BASE);
  local->month = uint32_t(parts.tm_mon + 1);
  local->weekday = uint32_t(parts.tm_wday);
  local->day = uint32_t(parts.tm_mday);
  local->hour = uint32_t(parts.tm_hour);
  local->minute = uint32_t(parts.tm_min);
  local->second = uint32_t(parts.tm_sec);
  *localFileTime = uint64_t(localUnits);
  return true;
}

bool osLocalToFileTime(const OsSystemTime* local, uint64_t* fileTime) {
  // mktime would quietly normalise 30 February to 1 March; the core validates records
  // before it converts them, as SystemTimeToFileTime would.
  struct tm parts = {};
  parts.tm_year = int(local->year) - TM_YEAR_BASE;
  parts.tm_mon = int(local->month) - 1;
  parts.tm_mday = int(local->day);
  parts.tm_hour = int(local->hour);
  parts.tm_min = int(local->minute);
  parts.tm_sec = int(local->second);
  parts.tm_isdst = -1;  // let the zone rules decide
  errno = 0;
  const time_t moment = mktime(&parts);
  const int64_t units = int64_t(moment) * FILE_TIME_UNITS_PER_SECOND + UNIX_EPOCH_FILE_TIME;
  if ((moment == time_t(-1) && errno != 0) || units < 0) {
    osSetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *fileTime = uint64_t(units);
  return true;
}

uint64_t osCurrentFileTime() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return uint64_t(int64_t(now.tv_sec) * FILE_TIME_UNITS_PER_SECOND + UNIX_EPOCH_FILE_TIME +
                  now.tv_nsec / NANOSECONDS_PER_FILE_TIME_UNIT);
}
