// Conversions of TimeRecord (base/time_record.h) from and to file times (100 ns units since
// 1601 UTC) and packed DOS times, and the comparisons the extraction loop uses for its
// update decisions. File times are UTC; a TimeRecord holds the local time, converted by the
// system's current local-time rules.
#pragma once

#include "base/time_record.h"
#include "base/types.h"

// Fills every field from a UTC file time, keeping its full 100 ns precision in fraction.
// When the system cannot convert it, the record becomes absent (year 0).
void fromFileTime(TimeRecord* time, uint64_t fileTime);
// The UTC file time of the first seven fields; false when they are not a valid time.
bool toFileTime(const TimeRecord* time, uint64_t* fileTime);
// toFileTime as a number; 0 when the record is absent or not a valid time.
uint64_t toFileTime64(const TimeRecord* time);
// For the calls that set file times, where null leaves a time alone: fileTime (filled) when
// time is non-null, present and valid, else null.
const uint64_t* presentFileTime(const TimeRecord* time, uint64_t* fileTime);
// Unpacks a DOS date and time (two-second steps, years from 1980); weekday and yearDay
// are left as they were.
void fromDosTime(TimeRecord* time, uint32_t dosTime);
uint32_t toDosTime(const TimeRecord* time);
// The fields year to fraction are equal (weekday and yearDay are not compared).
bool equals(const TimeRecord* a, const TimeRecord* b);
// a is later than b.
bool isNewer(const TimeRecord* a, const TimeRecord* b);
bool isNewerOrEqual(const TimeRecord* a, const TimeRecord* b);
bool isLeapYear(uint32_t year);
