// The name of the next volume of a set, in the numbered and the counted scheme, for narrow
// and wide names.
#include "archive/volume_names.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings.h"
#include "tests/base/wide_text.h"

namespace {

struct NameCase {
  const char* current;
  const char* next;
};

std::string nextOf(const char* current, bool extensionScheme) {
  char name[NAME_CAPACITY];
  copyUpTo(name, current, NAME_CAPACITY);
  EXPECT_TRUE(nextVolumeName(name, NAME_CAPACITY, extensionScheme)) << current;
  return name;
}

std::u16string nextOfWide(const std::u16string& current, bool extensionScheme) {
  WideChar name[NAME_CAPACITY];
  copyUpToW(name, wide(current.c_str()), NAME_CAPACITY);
  EXPECT_TRUE(nextVolumeNameW(name, NAME_CAPACITY, extensionScheme));
  return wideString(name);
}

TEST(VolumeNames, NumberedSchemeCountsTheNumberBeforeTheExtension) {
  const NameCase cases[] = {
      {"arc.part1.tul", "arc.part2.tul"},
      {"arc.part9.tul", "arc.part10.tul"},
      {"arc.part99.tul", "arc.part100.tul"},
      {"arc.part19.tul", "arc.part20.tul"},
      {"x.p1a2.tul", "x.p2a2.tul"},  // a digit left of the last run, after the first dot
      {"v2.part1.tul", "v2.part2.tul"},
      {"setup.part1.exe", "setup.part2.tul"},  // a self-extracting first volume
      {"setup.part1.SFX", "setup.part2.tul"},
      {"dir\\set.part3.tul", "dir\\set.part4.tul"},
      {"9.tul", "10.tul"},
      {"arc.tul", "arc.part2.tul"},  // no number: the first volume counts as part 1
      {"setup.exe", "setup.part2.tul"},
      {"dir5\\arc.tul", "dir5\\arc.part2.tul"},  // folders are never counted
      {"arc", "arc.part2.tul"},
      {"arc.", "arc.part2.tul"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(nextOf(c.current, false), c.next) << c.current;
}

TEST(VolumeNames, ExtensionSchemeCountsInTheExtension) {
  const NameCase cases[] = {
      {"arc.tul", "arc.t00"}, {"arc.t00", "arc.t01"},     {"arc.t09", "arc.t10"},           {"arc.t99", "arc.u00"},
      {"arc.999", "arc.A00"}, {"setup.exe", "setup.t00"}, {"setup.t00", "setup.t01"},       {"arc", "arc.t00"},
      {"arc.", "arc.t00"},    {"arc.x", "arc.x00"},       {"a.b\\arc.t41", "a.b\\arc.t42"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(nextOf(c.current, true), c.next) << c.current;
}

TEST(VolumeNames, WideNamesFollowTheSameRules) {
  EXPECT_EQ(nextOfWide(u"\u00C4rger.part9.tul", false), u"\u00C4rger.part10.tul");
  EXPECT_EQ(nextOfWide(u"\u65E5\u672C.tul", true), u"\u65E5\u672C.t00");
  EXPECT_EQ(nextOfWide(u"\u65E5\u672C.exe", false), u"\u65E5\u672C.part2.tul");
}

TEST(VolumeNames, ANameThatWouldNotFitStaysAsItWas) {
  std::string longName(NAME_CAPACITY - 6, 'a');
  longName += ".p9.t";  // one unit short of the capacity
  char name[NAME_CAPACITY];
  copyUpTo(name, longName.c_str(), NAME_CAPACITY);
  EXPECT_FALSE(nextVolumeName(name, NAME_CAPACITY, false));
  EXPECT_EQ(std::string(name), longName);
  char small[8] = "a.p9.tu";
  EXPECT_FALSE(nextVolumeName(small, int(sizeof(small)), false));
  EXPECT_STREQ(small, "a.p9.tu");
}

}  // namespace
