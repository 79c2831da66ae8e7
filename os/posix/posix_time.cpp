// POSIX implementation of the platform layer's local-time conversions and current time.
//
// File times count 100 ns units since 1601-01-01 UTC; the system counts seconds since
// 1970. Local time comes from localtime_r, so the TZ rules of the process apply (including
// the daylight-saving rule of the date itself, where Windows applies today's bias). The
// sub-second part is carried unchanged: zone offsets are whole seconds.
//
// The way back from local time does not use mktime: it looks at the zone's files again on
// every call (a stat of /etc/localtime per converted time, twice per extracted file), while
// localtime_r loads the rules once per process. The local fields are counted as if they
// were UTC and the zone's offset at that moment is taken off, checked once more at the
// result, since the offset may change between the two moments.
#include <time.h>

#include "os/os.h"

namespace {

const int64_t UNIX_EPOCH_FILE_TIME = 116444736000000000LL;  // 1970-01-01 in file-time units
const int64_t FILE_TIME_UNITS_PER_SECOND = 10000000;
const int64_t NANOSECONDS_PER_FILE_TIME_UNIT = 100;
const uint32_t ERROR_INVALID_PARAMETER = 87;

const int TM_YEAR_BASE = 1900;
const int64_t SECONDS_PER_DAY = 86400;
const int64_t SECONDS_PER_HOUR = 3600;
const int64_t SECONDS_PER_MINUTE = 60;
// Days from 0000-03-01 to 1970-01-01 in the proleptic Gregorian calendar, whose 400-year
// cycles of 146,097 days the day count below runs on (years start in March, so the leap
// day ends a year).
const int64_t DAYS_TO_UNIX_EPOCH = 719468;
const int64_t DAYS_PER_ERA = 146097;
const int64_t YEARS_PER_ERA = 400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (year 1 or later).
int64_t daysSinceEpoch(int64_t year, uint32_t month, uint32_t day) {
  if (month <= 2) --year;
  const int64_t era = year / YEARS_PER_ERA;
  const int64_t yearOfEra = year - era * YEARS_PER_ERA;
  const int64_t marchMonth = month > 2 ? month - 3 : month + 9;
  const int64_t dayOfYear = (153 * marchMonth + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * DAYS_PER_ERA + dayOfEra - DAYS_TO_UNIX_EPOCH;
}

// Seconds east of UTC that the zone's rules give at a moment.
bool zoneOffsetAt(int64_t moment, int64_t* offset) {
  const time_t asTime = time_t(moment);
  struct tm parts;
  if (int64_t(asTime) != moment || localtime_r(&asTime, &parts) == nullptr) return false;
  *offset = int64_t(parts.tm_gmtoff);
  return true;
}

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

// A local time that a change of the offset skips (clocks put forward) takes the offset in
// force before the change, as mktime does, so it lands after the change; one that occurs
// twice (clocks put back) takes the later offset. The core validates records before it
// converts them, so the fields are a real date.
bool osLocalToFileTime(const OsSystemTime* local, uint64_t* fileTime) {
  const int64_t asIfUtc = daysSinceEpoch(local->year, local->month, local->day) * SECONDS_PER_DAY +
                          int64_t(local->hour) * SECONDS_PER_HOUR + int64_t(local->minute) * SECONDS_PER_MINUTE +
                          int64_t(local->second);
  int64_t first;
  int64_t second;
  int64_t moment = 0;
  bool converted = zoneOffsetAt(asIfUtc, &first) && zoneOffsetAt(asIfUtc - first, &second);
  if (converted) {
    moment = asIfUtc - second;
    int64_t third;
    converted = zoneOffsetAt(moment, &third);
    if (converted && third != second) moment = asIfUtc - (second < third ? second : third);
  }
  const int64_t units = moment * FILE_TIME_UNITS_PER_SECOND + UNIX_EPOCH_FILE_TIME;
  if (!converted || units < 0) {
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
