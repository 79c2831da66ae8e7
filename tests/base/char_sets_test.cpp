// Character walking with the lead-byte table, the UTF-8 decoder, the byte-order helpers and
// the code-page conversions. Expectations that depend on the system's code pages are
// written through toNarrow, so they hold for UTF-8 (POSIX) and for code page 1252 (Windows).
#include "base/char_sets.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/base/wide_text.h"

namespace {

// The system's narrow form of a UTF-16 text.
std::string narrow(const char16_t* text) {
  // The conversion must succeed, so a text that does not fit in NAME_CAPACITY fails the calling
  // test.
  char buffer[NAME_CAPACITY];
  EXPECT_TRUE(toNarrow(wide(text), buffer, NAME_CAPACITY));
  return buffer;
}

// A made-up double-byte code page with lead bytes 0x81-0x9F, whose trail bytes may equal
// '\' (0x5C) as in code page 932.
class DoubleByteNames : public ::testing::Test {
 protected:
  // Marks 0x81-0x9F as lead bytes; TearDown refills the table from the system's code page so that
  // later tests see the real table again.
  void SetUp() override { setLeadByteRangeForTest(0x81, 0x9F); }
  void TearDown() override { fillLeadByteTable(); }
};

// 0x95 is a lead byte, so it and the following '\' form one character and nextChar steps two
// bytes; from 'a' it steps one.
TEST_F(DoubleByteNames, NextCharStepsOverATrailByte) {
  const char text[] = "\x95\\a";
  EXPECT_EQ(nextChar(text), text + 2);
  EXPECT_EQ(nextChar(text + 2), text + 3);
}

// The lead byte is the last byte, so nextChar stops at the terminator (text + 2) rather than
// taking it as a trail byte and stepping past the end.
TEST_F(DoubleByteNames, ACutOffLeadByteDoesNotStepOverTheEnd) {
  const char text[] = "a\x95";
  EXPECT_EQ(nextChar(text + 1), text + 2);
}

// The backslashes at offsets 1 and 5 are trail bytes, so offset 3 is the only separator for both
// the forward and the backward search; in "\x95\\" there is none at all.
TEST_F(DoubleByteNames, FindSkipsTrailBytes) {
  const char text[] = "\x95\\x\\\x95\\";
  EXPECT_EQ(findChar(text, '\\'), text + 3);
  EXPECT_EQ(findLastChar(text, '\\'), text + 3);
  EXPECT_EQ(findChar("\x95\\", '\\'), nullptr);
}

TEST(CharSets, SingleByteWalksStepOneByte) {
  fillLeadByteTable();
  // Uses the system's own table: a multi-byte code page skips the test, otherwise every entry must
  // be zero and the bytes that formed one character above are walked one at a time.
  if (leadByteTable.entries[LEAD_BYTE_MULTI_BYTE] != 0) GTEST_SKIP() << "multi-byte code page";
  for (int c = 0; c < 256; ++c) ASSERT_EQ(leadByteTable.entries[c], 0) << c;
  const char text[] = "\x95\\";
  EXPECT_EQ(nextChar(text), text + 1);
  EXPECT_EQ(findChar(text, '\\'), text + 1);
  const char* const dotted = "a.b.c";
  EXPECT_EQ(findLastChar(dotted, '.'), dotted + 3);
}

TEST(CharSets, SeparatorsAndPlainAscii) {
  EXPECT_TRUE(isPathSeparator('\\') && isPathSeparator('/'));
  EXPECT_FALSE(isPathSeparator(':'));
  EXPECT_TRUE(isDriveSeparator(':'));
  EXPECT_TRUE(isPlainAsciiW(wide(u"plain.txt")));
  EXPECT_FALSE(isPlainAsciiW(wide(u"\x00E4")));
  // U+0141 has the low byte 0x41 ('A'), so the check has to look at the whole unit.
  EXPECT_FALSE(isPlainAsciiW(wide(u"\x0141")));  // low byte 0x41 must not pass
}

struct Utf8Case {
  const char* name;
  const char* source;
  int size;
  std::u16string expected;
  bool complete;
};

// The size counts units including the terminator ("exactly room" is 1 + 2 + 1 = 4). The '#' fill
// makes buffer[c.size] catch writes past that size. Overlong forms and encoded surrogates pass
// through, and only structural errors stop decoding. Example: F0 9F 98 80 is U+1F600; minus
// 0x10000 gives 0xF600, whose high ten bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
TEST(CharSets, Utf8ToWideDecodesUntilTheFirstError) {
  const Utf8Case cases[] = {
      {"four-byte form to a surrogate pair", "\xF0\x9F\x98\x80", 8, u"\xD83D\xDE00", true},
      {"lead byte before the terminator", "\xC3", 8, u"", false},
      {"stray continuation byte", "\x80", 8, u"", false},
      {"stops at the bad byte, keeps what came before", "ab\x80" "cd", 8, u"ab", false},
      {"two and three bytes", "\xC3\xA4\xE2\x82\xAC", 8, u"\x00E4\x20AC", true},
      {"lead byte F8 is not a form", "a\xF8\x80\x80\x80\x80", 8, u"a", false},
      {"above U+10FFFF", "a\xF4\x90\x80\x80", 8, u"a", false},
      {"U+10FFFF itself", "\xF4\x8F\xBF\xBF", 8, u"\xDBFF\xDFFF", true},
      {"overlong form passed through", "\xC0\xAF", 8, u"/", true},
      {"encoded surrogate passed through", "\xED\xA0\x80", 8, u"\xD800", true},
      {"missing second continuation", "\xE2\x82", 8, u"", false},
      {"no room for both surrogate units", "a\xF0\x9F\x98\x80", 3, u"a", false},
      {"exactly room for the pair", "a\xF0\x9F\x98\x80", 4, u"a\xD83D\xDE00", true},
      {"terminator only", "abc", 1, u"", false},
  };
  for (const Utf8Case& c : cases) {
    WideChar buffer[16];
    for (WideChar& unit : buffer) unit = '#';
    EXPECT_EQ(utf8ToWide(c.source, buffer, c.size), c.complete) << c.name;
    EXPECT_EQ(wideString(buffer), c.expected) << c.name;
    EXPECT_EQ(buffer[c.size], '#') << c.name << ": wrote past the size";
  }
}

// Units are read low byte first: 41 00 gives 'A' and AC 20 gives U+20AC. The zero unit ends the
// copy, so units[3] keeps '#'. With a count of 2 and no zero unit, exactly two units are written
// and no terminator is added.
TEST(CharSets, BytesToWideIsLittleEndianAndStopsAfterTheZeroUnit) {
  const uint8_t littleEndian[] = {0x41, 0x00, 0xAC, 0x20, 0x00, 0x00, 0xEE};
  WideChar units[6];
  for (WideChar& unit : units) unit = '#';
  bytesLEToWide(littleEndian, units, 6);
  EXPECT_EQ(wideString(units), u"A\x20AC");
  EXPECT_EQ(units[3], '#');
  const uint8_t noZero[] = {'x', 0, 'y', 0, 'z', 0};
  for (WideChar& unit : units) unit = '#';
  bytesLEToWide(noZero, units, 2);
  EXPECT_EQ(units[0], 'x');
  EXPECT_EQ(units[1], 'y');
  EXPECT_EQ(units[2], '#');
}

TEST(CharSets, NarrowAndWideRoundTrip) {
  const std::string narrowText = narrow(u"abc\x00E4\x00F6\x00FC");
  WideChar back[32];
  ASSERT_TRUE(toWide(narrowText.c_str(), back, 32));
  EXPECT_EQ(wideString(back), u"abc\x00E4\x00F6\x00FC");
}

// On failure both outputs are still terminated within their size: a zero lies among the three
// narrow bytes, and the last wide unit is zero.
TEST(CharSets, ConversionsFailWhenTheResultDoesNotFit) {
  char small[3];
  EXPECT_FALSE(toNarrow(wide(u"abcdef"), small, 3));
  EXPECT_LT(strnlen(small, 3), 3u);  // still terminated
  WideChar smallWide[3];
  EXPECT_FALSE(toWide("abcdef", smallWide, 3));
  EXPECT_EQ(smallWide[2], 0);
}

TEST(CharSets, OemTextBecomesAnsiAndBack) {
  // Code page 437: 0x84 a-umlaut, 0x94 o-umlaut, 0x81 u-umlaut, 0xE1 sharp s.
  const std::string ansi = narrow(u"Gr\x00FC\x00DF \x00E4\x00F6");
  char converted[64];
  // The expected text is built through narrow(), so the comparison holds whatever the system's
  // narrow code page is; ansiToOem must then restore the original code-page 437 bytes.
  oemToAnsi("Gr\x81\xE1 \x84\x94", converted, sizeof(converted));
  EXPECT_EQ(converted, ansi);
  char oem[64];
  ansiToOem(converted, oem, sizeof(oem));
  EXPECT_STREQ(oem, "Gr\x81\xE1 \x84\x94");
  EXPECT_EQ(std::string(oemToAnsiStatic("\x84")), narrow(u"\x00E4"));
}

TEST(CharSets, OemConversionsWorkInPlaceAndStayWithinTheSize) {
  char text[32] = "a\x84\x94z";
  // Source and destination may be the same buffer.
  oemToAnsi(text, text, sizeof(text));
  EXPECT_EQ(std::string(text), narrow(u"a\x00E4\x00F6z"));
  ansiToOem(text, text, sizeof(text));
  EXPECT_STREQ(text, "a\x84\x94z");

  char bounded[8];
  memset(bounded, '#', sizeof(bounded));
  // A size of 4 leaves room for three characters and the terminator, and byte 4 must keep its '#'.
  oemToAnsi("abcdefgh", bounded, 4);
  EXPECT_STREQ(bounded, "abc");
  EXPECT_EQ(bounded[4], '#');
}

TEST(CharSets, ComparesWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {{"abc", "ABC", 0}, {"a", "b", -1}, {"b", "a", 1}, {"abc", "abd", -1},
                        {"ab", "abc", -1}, {"", "", 0},     {"README", "readme", 0}};
  for (const Case& c : cases) {
    // Only the sign of the result is checked; a string that is a prefix of the other, as with "ab"
    // and "abc", sorts first.
    const int result = compareNoCase(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
  }
  // Case folding also covers non-ASCII letters of the system code page, but it does not strip
  // accents.
  EXPECT_EQ(compareNoCase(narrow(u"\x00E4pfel").c_str(), narrow(u"\x00C4PFEL").c_str()), 0);
  EXPECT_NE(compareNoCase(narrow(u"\x00E4").c_str(), "a"), 0);
}

TEST(CharSets, ComparesAPrefixWithoutReadingPastAShortString) {
  // At most n characters are compared; "ab" against "abc" with n = 3 differs at the terminator.
  // With n = 6, "ab" and "AB" stop at their common terminator, and n = 0 always compares equal.
  EXPECT_EQ(compareNoCaseN("abcdef", "ABCxyz", 3), 0);
  EXPECT_NE(compareNoCaseN("abcdef", "ABCxyz", 4), 0);
  EXPECT_NE(compareNoCaseN("ab", "abc", 3), 0);
  EXPECT_EQ(compareNoCaseN("ab", "AB", 6), 0);
  EXPECT_EQ(compareNoCaseN("x", "y", 0), 0);
}

TEST(CharSets, UpperCasesSingleCharacters) {
  EXPECT_EQ(upperChar('i'), 'I');
  EXPECT_EQ(upperChar('a'), 'A');
  EXPECT_EQ(upperChar('z'), 'Z');
  EXPECT_EQ(upperChar('Q'), 'Q');
  EXPECT_EQ(upperChar('1'), '1');
  // Zero maps to zero, so upper-casing a terminator leaves it a terminator.
  EXPECT_EQ(upperChar(0), 0);
  EXPECT_EQ(oemUpper('s'), 'S');
}

}  // namespace
