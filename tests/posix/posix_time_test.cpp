// Local time to UTC under zone rules given as TZ strings (no zone files needed): ordinary
// times on both sides of the daylight-saving changes, a time the clocks skip and a time
// they pass twice, and the way back through osFileTimeToLocal.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "os/os.h"

namespace {

const int64_t UNIX_EPOCH_FILE_TIME = 116444736000000000LL;
const int64_t UNITS_PER_SECOND = 10000000;

// Runs with the zone rules of tz and puts the process's own back afterwards.
class ZoneRules {
 public:
  explicit ZoneRules(const char* tz) {
    const char* const old = getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneRules() {
    if (hadZone_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadZone_;
  std::string saved_;
};

struct Case {
  const char* tz;
  OsSystemTime local;
  const char* utc;  // the expected moment, "YYYY-MM-DD hh:mm:ss" in UTC
  bool backTheSame;  // osFileTimeToLocal gives the same fields again
};

int64_t utcSeconds(const char* text) {
  struct tm parts = {};
  EXPECT_NE(strptime(text, "%Y-%m-%d %H:%M:%S", &parts), nullptr) << text;
  return int64_t(timegm(&parts));
}

TEST(PosixTime, LocalTimesConvertByTheRulesOfTheirOwnDate) {
  const char* const central = "CET-1CEST,M3.5.0,M10.5.0/3";  // +1, +2 from the last Sunday of March to October's
  const char* const eastern = "EST5EDT,M3.2.0,M11.1.0";
  const char* const halfHour = "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0";  // the change is 30 minutes
  const Case cases[] = {
      {central, {2024, 1, 0, 15, 12, 0, 0}, "2024-01-15 11:00:00", true},
      {central, {2024, 7, 0, 1, 12, 0, 0}, "2024-07-01 10:00:00", true},
      {central, {2024, 3, 0, 31, 1, 59, 59}, "2024-03-31 00:59:59", true},
      {central, {2024, 3, 0, 31, 3, 0, 0}, "2024-03-31 01:00:00", true},
      // Skipped: 02:30 does not exist that night; it is read with the offset before the change.
      {central, {2024, 3, 0, 31, 2, 30, 0}, "2024-03-31 01:30:00", false},
      // Twice: 02:30 comes in summer time and again in winter time; the later one is taken.
      {central, {2024, 10, 0, 27, 2, 30, 0}, "2024-10-27 01:30:00", true},
      {eastern, {1999, 12, 0, 31, 23, 59, 59}, "2000-01-01 04:59:59", true},
      {eastern, {2024, 3, 0, 10, 2, 15, 0}, "2024-03-10 07:15:00", false},
      {halfHour, {2024, 10, 0, 6, 2, 15, 0}, "2024-10-05 15:45:00", false},
      {halfHour, {2024, 4, 0, 7, 1, 45, 0}, "2024-04-06 15:15:00", true},  // twice, the later
      {"UTC0", {1601, 1, 0, 1, 0, 0, 0}, "1601-01-01 00:00:00", true},
      {"UTC0", {2400, 2, 0, 29, 23, 0, 0}, "2400-02-29 23:00:00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tz << " " << c.utc);
    ZoneRules rules(c.tz);
    uint64_t fileTime = 0;
    ASSERT_TRUE(osLocalToFileTime(&c.local, &fileTime));
    EXPECT_EQ(int64_t(fileTime), utcSeconds(c.utc) * UNITS_PER_SECOND + UNIX_EPOCH_FILE_TIME);
    OsSystemTime back;
    uint64_t localFileTime;
    ASSERT_TRUE(osFileTimeToLocal(fileTime, &back, &localFileTime));
    const bool same = back.year == c.local.year && back.month == c.local.month && back.day == c.local.day &&
                      back.hour == c.local.hour && back.minute == c.local.minute && back.second == c.local.second;
    EXPECT_EQ(same, c.backTheSame);
  }
}

}  // namespace
