// TimeRecord conversions: DOS times by their bit layout, file times by round trips through
// the local time of whatever zone the test runs in, and the comparisons.
#include "files/time_conversion.h"

#include <gtest/gtest.h>

#include <ctime>

#include "os/os.h"

namespace {

// Builds a record with the two fields after the fraction left zero; the comparisons ignore them.
TimeRecord record(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                  uint32_t second, uint32_t fraction = 0) {
  return TimeRecord{year, month, day, hour, minute, second, fraction, 0, 0};
}

struct DosCase {
  TimeRecord time;
  uint32_t dos;
};

// The fourth case shows the layout: year minus 1980 from bit 25, month from 21, day from 16, hour
// from 11, minute from 5, and seconds halved in the low bits, so 2024 gives 44 and 30 seconds
// gives 15.
TEST(TimeConversion, DosTimesPackDateAndTimeIntoTheirBitFields) {
  const DosCase cases[] = {
      {record(2000, 1, 1, 0, 0, 0), 0x28210000},
      {record(1980, 1, 1, 0, 0, 0), 0x00210000},
      {record(2107, 12, 31, 23, 59, 58), 0xFF9FBF7D},
      {record(2024, 2, 29, 13, 45, 30), (44u << 25) | (2u << 21) | (29u << 16) | (13u << 11) |
                                           (45u << 5) | 15u},
  };
  for (const DosCase& c : cases) {
    EXPECT_EQ(toDosTime(&c.time), c.dos);
    // back starts with junk, fraction 99 included: fromDosTime must set every field from year to
    // fraction, the fraction to zero, yet leave weekday and year day alone.
    TimeRecord back = record(1, 1, 1, 1, 1, 1, 99);
    back.weekday = 4;
    back.yearDay = 77;
    fromDosTime(&back, c.dos);
    EXPECT_TRUE(equals(&back, &c.time)) << std::hex << c.dos;
    EXPECT_EQ(back.weekday, 4u) << "left as it was";
    EXPECT_EQ(back.yearDay, 77u) << "left as it was";
  }
  // 59 seconds are stored as 29 twos and come back as 58.
  const TimeRecord odd = record(2000, 1, 1, 0, 0, 59);
  TimeRecord even;
  fromDosTime(&even, toDosTime(&odd));
  EXPECT_EQ(even.second, 58u) << "DOS times keep seconds in steps of two";
}

// Converted to a file time through the local zone and back, each record must return unchanged to
// the last fraction unit; the cases cover a leap day, the last unit of a second, and a March in
// 2100, which is no leap year.
TEST(TimeConversion, FileTimesRoundTripWithTheirFraction) {
  const TimeRecord cases[] = {
      record(2001, 2, 3, 4, 5, 6, 1234567),
      record(2024, 2, 29, 12, 0, 0, 9999999),
      record(1999, 12, 31, 23, 59, 59, 1),
      record(1980, 1, 1, 0, 0, 0, 0),
      record(2100, 3, 1, 12, 30, 0, 5000000),
  };
  for (const TimeRecord& time : cases) {
    uint64_t fileTime = 0;
    ASSERT_TRUE(toFileTime(&time, &fileTime)) << time.year;
    EXPECT_EQ(toFileTime64(&time), fileTime);
    TimeRecord back;
    fromFileTime(&back, fileTime);
    EXPECT_TRUE(equals(&back, &time)) << time.year << " back as " << back.year << "-"
                                      << back.month << "-" << back.day << " " << back.hour
                                      << ":" << back.minute << ":" << back.second << "."
                                      << back.fraction;
    EXPECT_EQ(toFileTime64(&back), fileTime);
  }
}

// Weekday counts from Sunday as 0 and year day from 1 January as 0; 2000 is a leap year, so 31
// December is day 365, and 1 March is day 60 in 2024 but 59 in 2023.
TEST(TimeConversion, FromFileTimeFillsWeekdayAndYearDay) {
  struct Case {
    TimeRecord time;
    uint32_t weekday;
    uint32_t yearDay;
  };
  const Case cases[] = {
      {record(2024, 3, 1, 12, 0, 0), 5, 60},  // after a leap day
      {record(2023, 3, 1, 12, 0, 0), 3, 59},
      {record(2000, 12, 31, 12, 0, 0), 0, 365},
      {record(2001, 1, 1, 12, 0, 0), 1, 0},
  };
  for (const Case& c : cases) {
    TimeRecord back;
    fromFileTime(&back, toFileTime64(&c.time));
    EXPECT_EQ(back.weekday, c.weekday) << c.time.year;
    EXPECT_EQ(back.yearDay, c.yearDay) << c.time.year;
  }
}

// Each case breaks one rule: year 0, months 13 and 0, 29 February in a non-leap year, 31 April,
// day 0, hour 24, minute 60, and 1500, a year before the 1601 scale starts.
TEST(TimeConversion, InvalidOrAbsentRecordsHaveNoFileTime) {
  const TimeRecord cases[] = {
      record(0, 1, 1, 0, 0, 0),       record(2023, 13, 1, 0, 0, 0), record(2023, 0, 1, 0, 0, 0),
      record(2023, 2, 29, 0, 0, 0),   record(2023, 4, 31, 0, 0, 0), record(2023, 1, 0, 0, 0, 0),
      record(2023, 1, 1, 24, 0, 0),   record(2023, 1, 1, 0, 60, 0), record(1500, 1, 1, 0, 0, 0),
  };
  for (const TimeRecord& time : cases) {
    uint64_t fileTime = 0;
    EXPECT_FALSE(toFileTime(&time, &fileTime))
        << time.year << "-" << time.month << "-" << time.day << " " << time.hour << ":"
        << time.minute;
    // On failure the 64-bit form gives 0 and presentFileTime gives null, as it also does for a
    // null record.
    EXPECT_EQ(toFileTime64(&time), 0u);
    EXPECT_EQ(presentFileTime(&time, &fileTime), nullptr);
  }
  EXPECT_EQ(presentFileTime(nullptr, nullptr), nullptr);
}

// Checks the scale against the C library's own clock: the record of "now" made from the
// local broken-down time must name the current file time (within a generous margin).
TEST(TimeConversion, FileTimesUseThe1601ScaleOfTheSystemClock) {
  const std::time_t now = std::time(nullptr);
  // Local broken-down time, so the check holds in whatever zone the test runs.
  const std::tm local = *std::localtime(&now);
  const TimeRecord record = {uint32_t(local.tm_year + 1900), uint32_t(local.tm_mon + 1),
                             uint32_t(local.tm_mday), uint32_t(local.tm_hour),
                             uint32_t(local.tm_min), uint32_t(local.tm_sec), 0, 0, 0};
  const int64_t difference = int64_t(osCurrentFileTime()) - int64_t(toFileTime64(&record));
  // Ten minutes in units of ten million to the second: 10 × 60 × 10,000,000 = 6,000,000,000.
  const int64_t tenMinutes = 10LL * 60 * 10000000;
  // The margin has to absorb the time between the two readings and the dropped fraction, yet a
  // wrong epoch or scale would miss it by far more.
  EXPECT_LT(difference < 0 ? -difference : difference, tenMinutes);
}

// Weekday and year day take no part, and a record with year 0 counts as older than any real one.
TEST(TimeConversion, ComparisonsLookAtYearToFractionOnly) {
  const TimeRecord base = record(2020, 6, 15, 10, 20, 30, 500);
  TimeRecord sameButDay = base;
  sameButDay.weekday = 6;
  sameButDay.yearDay = 1;
  const TimeRecord later = record(2020, 6, 15, 10, 20, 30, 501);
  const TimeRecord earlier = record(2019, 12, 31, 23, 59, 59, 9999999);
  TimeRecord absent = base;
  absent.year = 0;

  struct Case {
    const TimeRecord* a;
    const TimeRecord* b;
    bool equal, newer, newerOrEqual;
  };
  const Case cases[] = {
      {&base, &sameButDay, true, false, true}, {&later, &base, false, true, true},
      {&base, &later, false, false, false},    {&base, &earlier, false, true, true},
      {&base, &absent, false, true, true},     {&absent, &base, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equals(c.a, c.b), c.equal);
    EXPECT_EQ(isNewer(c.a, c.b), c.newer);
    EXPECT_EQ(isNewerOrEqual(c.a, c.b), c.newerOrEqual);
  }
}

// Every fourth year is a leap year, except centuries that 400 does not divide.
TEST(TimeConversion, LeapYearsFollowTheGregorianRule) {
  const struct {
    uint32_t year;
    bool leap;
  } cases[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}, {2400, true}};
  for (const auto& c : cases) EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
}

}  // namespace
