// Name checks and repairs, and the reduction of archived names to paths that stay inside
// the destination folder, narrow and wide.
#include "base/safe_path.h"

#include <gtest/gtest.h>

#include <string>

#include "base/char_sets.h"
#include "tests/base/wide_text.h"

namespace {

struct SafeCase {
  const char* name;
  const char* expected;
};

// Cases where the narrow and the wide reduction agree.
const SafeCase commonCases[] = {
    {"..\\..\\etc\\x", "etc\\x"},
    {"C:\\a\\b", "a\\b"},
    {"\\\\server\\share\\a", "a"},
    {"\\\\server\\share\\a\\b", "a\\b"},
    {"./.hidden", ".hidden"},
    {"..", ""},
    {"a\\..\\b", "b"},
    {"a/../../b", "b"},
    {"a\\b/../c", "c"},
    {"/etc/passwd", "etc/passwd"},
    {"C:..\\x", "x"},
    {"C:", ""},
    {"...\\x", "x"},
    {"...x", "...x"},
    {".\\..\\.\\x", "x"},
    {"a\\...\\b", "a\\...\\b"},
    {"a\\..", "a\\.."},
    {"\\\\?\\C:\\x", "x"},
    {"\\\\.\\C:", ""},
    {"\\\\server", "server"},
    {"\\\\server\\share", "server\\share"},
    {"plain.txt", "plain.txt"},
    {"", ""},
    {"dir\\", "dir\\"},
    {"C:\\..\\..\\x", "x"},
    {"\\..", ""},
    {"x:/\\y", "y"},
};

// Copies one byte into each unit; this is exact only for ASCII, which every common case is.
std::u16string toU16(const char* text) { return std::u16string(text, text + strlen(text)); }

// Every case is checked three ways: through the return value, through the out buffer, and with a
// null out, where the result points into the name. Drive and share prefixes, and leading "." and
// ".." steps, are removed; a ".." followed by a separator drops everything before it; a trailing
// ".." with nothing after it is kept.
TEST(SafePath, RemovesEverythingThatLeavesTheDestination) {
  for (const SafeCase& c : commonCases) {
    char out[NAME_CAPACITY];
    EXPECT_STREQ(safePath(c.name, out), c.expected) << c.name;
    EXPECT_STREQ(out, c.expected) << c.name;
    EXPECT_STREQ(safePath(c.name, nullptr), c.expected) << c.name;
  }
}

TEST(SafePath, WideFormGivesTheSameResults) {
  for (const SafeCase& c : commonCases) {
    const std::u16string name = toU16(c.name);
    WideChar out[NAME_CAPACITY];
    EXPECT_EQ(wideString(safePathW(wide(name.c_str()), out)), toU16(c.expected)) << c.name;
    EXPECT_EQ(wideString(safePathW(wide(name.c_str()), nullptr)), toU16(c.expected)) << c.name;
  }
}

TEST(SafePath, WideFormAlsoRemovesAUncPrefixAfterADrive) {
  char narrowOut[NAME_CAPACITY];
  // The narrow form removes only "C:" and the leading separators after it, while the wide form
  // also removes the "\\server\share\" that follows the drive.
  EXPECT_STREQ(safePath("C:\\\\srv\\share\\x", narrowOut), "srv\\share\\x");
  WideChar wideOut[NAME_CAPACITY];
  EXPECT_EQ(wideString(safePathW(wide(u"C:\\\\srv\\share\\x"), wideOut)), u"x");
}

TEST(SafePath, WithoutOutTheResultPointsIntoTheName) {
  const char* const name = "..\\x";
  // Nothing is copied here; the result skips the removed prefix, "..\" or "C:\", three units in
  // each case.
  EXPECT_EQ(safePath(name, nullptr), name + 3);
  const WideChar* const wideName = wide(u"C:\\x");
  EXPECT_EQ(safePathW(wideName, nullptr), wideName + 3);
}

TEST(SafePath, OutMayBeTheNameItself) {
  char name[] = "..\\..\\dir\\file";
  // With out equal to the name, the kept tail is moved to the front and the name itself is
  // returned.
  EXPECT_EQ(safePath(name, name), name);
  EXPECT_STREQ(name, "dir\\file");
  char16_t wideName[] = u"C:\\..\\dir\\file";
  WideChar* const units = reinterpret_cast<WideChar*>(wideName);
  EXPECT_EQ(safePathW(units, units), units);
  EXPECT_EQ(std::u16string(wideName), u"dir\\file");
}

// The leading '\' is removed and 2000 units are cut to NAME_CAPACITY - 1 plus a terminator; the
// '#' at index NAME_CAPACITY shows that nothing is written past it.
TEST(SafePath, CopiesAtMost1023Units) {
  const std::string longName = "\\" + std::string(2000, 'n');
  char out[NAME_CAPACITY + 8];
  memset(out, '#', sizeof(out));
  safePath(longName.c_str(), out);
  EXPECT_EQ(strlen(out), size_t(NAME_CAPACITY - 1));
  EXPECT_EQ(out[NAME_CAPACITY], '#');
  const std::u16string longWide = u"\\" + std::u16string(2000, u'n');
  WideChar wideOut[NAME_CAPACITY + 8];
  for (WideChar& unit : wideOut) unit = '#';
  safePathW(wide(longWide.c_str()), wideOut);
  EXPECT_EQ(wideString(wideOut).size(), size_t(NAME_CAPACITY - 1));
  EXPECT_EQ(wideOut[NAME_CAPACITY], '#');
}

class DoubleByteSafePath : public ::testing::Test {
 protected:
  // The same lead-byte range as for the name functions; TearDown gives back the system table.
  void SetUp() override { setLeadByteRangeForTest(0x81, 0x9F); }
  void TearDown() override { fillLeadByteTable(); }
};

// The reduction is byte-wise: a trail byte '\' counts as a separator there (which only
// removes more), while the name walks do not take it for one.
TEST_F(DoubleByteSafePath, ATrailByteBackslashIsASeparatorForTheReduction) {
  char out[NAME_CAPACITY];
  // The reduction looks at single bytes, so the trail '\' counts as a separator, ".." becomes a
  // step of its own, and everything up to it is removed. In the second case there is nothing to
  // remove.
  EXPECT_STREQ(safePath("\x95\\..\\z", out), "z");
  EXPECT_STREQ(safePath("\x95\\name", out), "\x95\\name");
}

TEST_F(DoubleByteSafePath, ChecksAndRepairsWalkByCharacters) {
  // "\x95 " is one character whose trail byte is a space, so the rule against a space before a
  // separator does not apply to it; "a \x" is rejected by that rule.
  EXPECT_TRUE(isValidName("\x95 \\x"));  // the space is a trail byte, not a space before '\'
  EXPECT_FALSE(isValidName("a \\x"));
  char name[] = "\x95|\x95?";  // trail bytes '|' and '?' stay; the byte-wise search still finds them
  replaceInvalidChars(name, true);
  EXPECT_STREQ(name, "\x95|\x95?");
  EXPECT_FALSE(isValidName(name));
}

TEST(ValidName, RejectsWhatTheFileSystemRefuses) {
  struct Case {
    const char* name;
    bool valid;
  };
  // A colon is allowed only as a drive colon in second place. A space right before either
  // separator is rejected, but spaces elsewhere are allowed. Empty names, bytes below 0x20,
  // quotes, angle brackets, '|', '*' and '?' are rejected, while bytes above 0x7F pass.
  const Case cases[] = {
      {"a:b", true},       {"ab:c", false},  {"dir \\x", false}, {"dir /x", false},
      {"a|b", false},      {"", false},      {"a\x1F", false},   {"a\"b", false},
      {"a<b", false},      {"a>b", false},   {"a*", false},      {"a?", false},
      {"C:\\dir\\f", true}, {"dir\\ x", true}, {"a b", true},     {"\xE4\xF6", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidName(c.name), c.valid) << c.name;
}

TEST(ReplaceInvalidChars, RepairsNamesInStrictAndLenientMode) {
  struct Case {
    const char* name;
    bool strict;
    const char* expected;
  };
  // Both modes replace '*', '?' and any colon that is not in second place with '_'. Strict mode
  // also replaces control bytes, '<', '>', '|' and '"'; lenient mode leaves those alone but
  // replaces a space that comes before a separator.
  const Case cases[] = {
      {"x:y:z?", true, "x:y_z_"},
      {"a<b>c|d\"e", true, "a_b_c_d_e"},
      {"a<b>c|d\"e", false, "a<b>c|d\"e"},
      {"a*b?", false, "a_b_"},
      {"t\x01\x1F", true, "t__"},
      {"t\x01", false, "t\x01"},
      {"dir \\x /y", false, "dir_\\x_/y"},
      {"C:\\ok", true, "C:\\ok"},
      {"ab:", false, "ab_"},
  };
  for (const Case& c : cases) {
    char name[32];
    strcpy(name, c.name);
    replaceInvalidChars(name, c.strict);
    EXPECT_STREQ(name, c.expected) << c.name << (c.strict ? " strict" : " lenient");
  }
}

}  // namespace
