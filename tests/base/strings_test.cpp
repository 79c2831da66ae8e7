// Byte-string, UTF-16-string and number primitives, with the bounded copies at their edges.
#include "base/strings.h"

#include <gtest/gtest.h>

#include "tests/base/wide_text.h"

namespace {

// At most size - 1 bytes are copied and a terminator is always added, with nothing written at
// index size; a size of zero writes nothing at all.
TEST(Strings, CopyUpToAlwaysTerminatesWithinTheSize) {
  struct Case {
    const char* source;
    int size;
    const char* expected;
  };
  // "abcdef" with size 4 gives "abc" plus the terminator; "abc" with size 4 fits exactly.
  const Case cases[] = {{"abcdef", 4, "abc"}, {"abcdef", 1, ""}, {"ab", 8, "ab"}, {"abc", 4, "abc"}};
  for (const Case& c : cases) {
    char buffer[16];
    memset(buffer, '#', sizeof(buffer));
    copyUpTo(buffer, c.source, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.source << " / " << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the size";
  }
  char untouched[2] = {'#', '#'};
  copyUpTo(untouched, "x", 0);
  EXPECT_EQ(untouched[0], '#');
}

TEST(Strings, StrCopyNLeavesTheCopyUnterminatedWhenTheSourceIsLonger) {
  char buffer[8];
  memset(buffer, '#', sizeof(buffer));
  // When the source is longer than n, n bytes are copied and no terminator is added. When it is
  // shorter, copying stops after its terminator and the bytes after it are not filled with zeros.
  strCopyN(buffer, "abcdef", 3);
  EXPECT_EQ(std::string(buffer, 4), "abc#");
  strCopyN(buffer, "xy", 6);
  EXPECT_STREQ(buffer, "xy");
  EXPECT_EQ(buffer[3], '#');  // stops after the terminator
}

TEST(Strings, CopyAndAppendReturnTheNewTerminator) {
  char buffer[16];
  // Both strCopy and strAppend return the new terminator, so further text can be written from
  // there without measuring the string.
  char* end = strCopy(buffer, "ab");
  EXPECT_EQ(end, buffer + 2);
  EXPECT_EQ(*end, 0);
  end = strAppend(buffer, "cde");
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(end, buffer + 5);
  EXPECT_EQ(strLength(buffer), 5);
  EXPECT_EQ(strLength(""), 0);
}

TEST(Strings, EqualityHasNoOrdering) {
  EXPECT_FALSE(strEqual("a", "b"));
  EXPECT_FALSE(strEqual("b", "a"));
  EXPECT_TRUE(strEqual("abc", "abc"));
  EXPECT_FALSE(strEqual("ab", "abc"));
  // At most n bytes are compared, comparing stops at a terminator both strings share, and n = 0
  // counts as equal. memEqual compares past zero bytes as well.
  EXPECT_TRUE(strEqualN("abcX", "abcY", 3));
  EXPECT_FALSE(strEqualN("abcX", "abcY", 4));
  EXPECT_TRUE(strEqualN("ab", "ab", 10));  // stops after the common terminator
  EXPECT_TRUE(strEqualN("a", "b", 0));
  EXPECT_TRUE(memEqual("a\0b", "a\0b", 3));
  EXPECT_FALSE(memEqual("a\0b", "a\0c", 3));
}

TEST(Strings, FindsBytesButNeverTheTerminator) {
  const char* const text = "a/b/c";
  EXPECT_EQ(strFindChar(text, '/'), text + 1);
  EXPECT_EQ(strFindChar(text, 'x'), nullptr);
  // Searching for zero gives null rather than a pointer to the terminator, and an empty set of
  // bytes matches nothing.
  EXPECT_EQ(strFindChar(text, 0), nullptr);
  EXPECT_EQ(strFindAny(text, "cb"), text + 2);
  EXPECT_EQ(strFindAny(text, "xyz"), nullptr);
  EXPECT_EQ(strFindAny(text, ""), nullptr);
}

TEST(Strings, ParsesLeadingDecimalDigitsOnly) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // Only leading digits are read: no sign and no whitespace. A value above 32 bits gives 0 instead
  // of wrapping around, so 4294967296 yields 0.
  const Case cases[] = {{"12ab", 12}, {"-5", 0}, {"", 0},         {" 7", 0},
                        {"0042", 42}, {"4294967295", 4294967295u}, {"4294967296", 0}};
  for (const Case& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
  EXPECT_TRUE(isDigit('0') && isDigit('9'));
  EXPECT_FALSE(isDigit('/') || isDigit(':'));
}

TEST(Strings, MemMoveHandlesOverlapInBothDirections) {
  char forwards[] = "abcdefgh";
  // The regions overlap, with the destination below the source: "cdefg" moves to the front and
  // "fgh" is left behind, giving "cdefgfgh". The second call overlaps the other way round.
  memMove(forwards, forwards + 2, 5);
  EXPECT_STREQ(forwards, "cdefgfgh");
  char backwards[] = "abcdefgh";
  memMove(backwards + 2, backwards, 5);
  EXPECT_STREQ(backwards, "ababcdeh");
  char filled[4] = {1, 2, 3, 4};
  // Only n bytes are filled; the fourth byte keeps its value 4.
  memFill(filled, 0x7E, 3);
  EXPECT_EQ(std::string(filled, 4), "~~~\x04");
  char copy[4] = {};
  memCopy(copy, "xyz", 3);
  EXPECT_STREQ(copy, "xyz");
}

TEST(WideStrings, CopyAppendAndBoundedCopy) {
  WideChar buffer[16];
  // Unlike strCopy, the wide copy and append return the unit after the copied zero: "ab€" has 3
  // units, its terminator is at 3, and the result is buffer + 4.
  WideChar* after = wstrCopy(buffer, wide(u"ab"));
  EXPECT_EQ(after, buffer + 3);  // past the copied zero unit
  after = wstrAppend(buffer, wide(u"\x20AC"));
  EXPECT_EQ(wideString(buffer), u"ab\x20AC");
  EXPECT_EQ(after, buffer + 4);
  EXPECT_EQ(wstrLength(buffer), 3);

  WideChar bounded[8];
  for (WideChar& unit : bounded) unit = '#';
  // At most n units are copied and no terminator is added when the source is longer; a shorter
  // source copies its terminator and leaves the units after it as they were.
  copyUpToW(bounded, wide(u"abcdef"), 3);
  EXPECT_EQ(bounded[2], 'c');
  EXPECT_EQ(bounded[3], '#');  // n units copied: left unterminated
  copyUpToW(bounded, wide(u"x"), 5);
  EXPECT_EQ(wideString(bounded), u"x");
  EXPECT_EQ(bounded[2], 'c');
}

TEST(WideStrings, FindsUnits) {
  const WideChar* const text = wide(u"a\\b\\\x4E2D");
  // The first unit of the text that is in the set wins: 'b' at index 2 comes before the CJK unit.
  EXPECT_EQ(wstrFindAny(text, wide(u"\x4E2D" u"b")), text + 2);
  EXPECT_EQ(wstrFindAny(text, wide(u"xy")), nullptr);
}

}  // namespace
