// TimeRecord conversions. The record is filled from the system's broken-down local time;
// its fraction is the part of the local file time below a whole second, which is exactly
// what the broken-down form drops (file times start on a whole second in 1601).
#include "files/time_conversion.h"

#include "os/os.h"

namespace {

const uint64_t FILE_TIME_UNITS_PER_SECOND = 10000000;  // 100 ns units

// DOS times count years from 1980 and seconds in steps of two.
const uint32_t DOS_YEAR_BASE = 1980;
const int DOS_MINUTE_SHIFT = 5;
const int DOS_HOUR_SHIFT = 11;
const int DOS_DAY_SHIFT = 16;
const int DOS_MONTH_SHIFT = 21;
const int DOS_YEAR_SHIFT = 25;
const uint32_t DOS_SECONDS_MASK = 0x1F;
const uint32_t DOS_MINUTE_MASK = 0x3F;
const uint32_t DOS_HOUR_MASK = 0x1F;
const uint32_t DOS_DAY_MASK = 0x1F;
const uint32_t DOS_MONTH_MASK = 0x0F;

const uint32_t MONTHS_PER_YEAR = 12;
const uint16_t DAYS_BEFORE_MONTH[MONTHS_PER_YEAR] = {0,   31,  59,  90,  120, 151,
                                                     181, 212, 243, 273, 304, 334};

// The range SYSTEMTIME accepts for its year.
const uint32_t FIRST_YEAR = 1601;
const uint32_t LAST_YEAR = 30827;
const uint32_t HOURS_PER_DAY = 24;
const uint32_t MINUTES_PER_HOUR = 60;
const uint32_t SECONDS_PER_MINUTE = 60;
const uint32_t DAYS_PER_COMMON_YEAR = 365;

uint32_t daysInMonth(uint32_t year, uint32_t month) {
  const uint32_t next = month == MONTHS_PER_YEAR ? DAYS_PER_COMMON_YEAR : DAYS_BEFORE_MONTH[month];
  return next - DAYS_BEFORE_MONTH[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

// Checked here rather than left to the system, so every system refuses the same records
// (some normalise 29 February of a common year to 1 March instead of failing).
bool isValidTime(const TimeRecord* time) {
  if (time->year < FIRST_YEAR || time->year > LAST_YEAR) return false;
  if (time->month < 1 || time->month > MONTHS_PER_YEAR) return false;
  if (time->day < 1 || time->day > daysInMonth(time->year, time->month)) return false;
  return time->hour < HOURS_PER_DAY && time->minute < MINUTES_PER_HOUR &&
         time->second < SECONDS_PER_MINUTE;
}

// 0-based day of the year; month comes from the system and is 1-12.
uint32_t yearDayOf(uint32_t year, uint32_t month, uint32_t day) {
  if (month < 1 || month > MONTHS_PER_YEAR) return 0;
  const uint32_t leapDay = month > 2 && isLeapYear(year) ? 1 : 0;
  return day - 1 + DAYS_BEFORE_MONTH[month - 1] + leapDay;
}

}  // namespace

void fromFileTime(TimeRecord* time, uint64_t fileTime) {
  OsSystemTime local;
  uint64_t localFileTime;
  if (!osFileTimeToLocal(fileTime, &local, &localFileTime)) {
    timeClear(time);
    return;
  }
  time->year = local.year;
  time->month = local.month;
  time->day = local.day;
  time->hour = local.hour;
  time->minute = local.minute;
  time->second = local.second;
  time->fraction = uint32_t(localFileTime % FILE_TIME_UNITS_PER_SECOND);
  time->weekday = local.weekday;
  time->yearDay = yearDayOf(local.year, local.month, local.day);
}

// The zone offset is a whole number of seconds, so the fraction may be added on either side
// of the local-to-UTC step.
bool toFileTime(const TimeRecord* time, uint64_t* fileTime) {
  if (!isValidTime(time)) return false;
  OsSystemTime local;
  local.year = time->year;
  local.month = time->month;
  local.weekday = 0;
  local.day = time->day;
  local.hour = time->hour;
  local.minute = time->minute;
  local.second = time->second;
  uint64_t wholeSeconds;
  if (!osLocalToFileTime(&local, &wholeSeconds)) return false;
  *fileTime = wholeSeconds + time->fraction;
  return true;
}

uint64_t toFileTime64(const TimeRecord* time) {
  uint64_t fileTime;
  if (time->year == 0 || !toFileTime(time, &fileTime)) return 0;
  return fileTime;
}

const uint64_t* presentFileTime(const TimeRecord* time, uint64_t* fileTime) {
  if (!timeIsPresent(time) || !toFileTime(time, fileTime)) return nullptr;
  return fileTime;
}

void fromDosTime(TimeRecord* time, uint32_t dosTime) {
  time->second = (dosTime & DOS_SECONDS_MASK) * 2;
  time->minute = (dosTime >> DOS_MINUTE_SHIFT) & DOS_MINUTE_MASK;
  time->hour = (dosTime >> DOS_HOUR_SHIFT) & DOS_HOUR_MASK;
  time->day = (dosTime >> DOS_DAY_SHIFT) & DOS_DAY_MASK;
  time->month = (dosTime >> DOS_MONTH_SHIFT) & DOS_MONTH_MASK;
  time->year = (dosTime >> DOS_YEAR_SHIFT) + DOS_YEAR_BASE;
  time->fraction = 0;
}

uint32_t toDosTime(const TimeRecord* time) {
  return (time->second >> 1) | time->minute << DOS_MINUTE_SHIFT | time->hour << DOS_HOUR_SHIFT |
         time->day << DOS_DAY_SHIFT | time->month << DOS_MONTH_SHIFT |
         (time->year - DOS_YEAR_BASE) << DOS_YEAR_SHIFT;
}

bool equals(const TimeRecord* a, const TimeRecord* b) {
  return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
         a->minute == b->minute && a->second == b->second && a->fraction == b->fraction;
}

bool isNewer(const TimeRecord* a, const TimeRecord* b) {
  return int64_t(toFileTime64(b)) < int64_t(toFileTime64(a));
}

bool isNewerOrEqual(const TimeRecord* a, const TimeRecord* b) {
  return isNewer(a, b) || equals(a, b);
}

bool isLeapYear(uint32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
