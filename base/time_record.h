// TimeRecord: a broken-down local time with a 100 ns fraction, the form in which archive
// headers and the file system exchange time stamps. Conversions live with the file layer.
#pragma once

#include "base/types.h"

struct TimeRecord {
  uint32_t year;  // full year; 0 means that no time is present
  uint32_t month;  // 1-12
  uint32_t day;  // 1-31
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
  uint32_t fraction;  // below one second, in 100 ns units (0 - 9,999,999)
  uint32_t weekday;  // 0 = Sunday; not compared
  uint32_t yearDay;  // 0-based; not compared
};

inline void timeClear(TimeRecord* time) { time->year = 0; }
inline bool timeIsPresent(const TimeRecord* time) { return time != nullptr && time->year != 0; }
