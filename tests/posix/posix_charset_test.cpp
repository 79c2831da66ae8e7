// The POSIX character sets and path boundary: UTF-8 as the narrow code page, code page 437
// as the OEM code page, case folding, and the '\' to '/' conversion of names for the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/char_sets.h"
#include "os/os.h"
#include "os/posix/posix_paths.h"
#include "tests/base/wide_text.h"

namespace {

// Multibyte handling reports nothing even for UTF-8, since no byte is treated as a lead byte. "ä"
// is two bytes and one unit; the four-byte character becomes a surrogate pair; the last character
// converts to three bytes.
TEST(PosixCharset, TheNarrowCodePageIsUtf8WithoutLeadBytes) {
  EXPECT_FALSE(osAnsiIsMultiByte());
  for (int c = 0; c < 256; ++c) EXPECT_FALSE(osIsLeadByte(uint8_t(c)));
  WideChar units[8];
  ASSERT_TRUE(osAnsiToWide("\xC3\xA4\xF0\x9F\x98\x80", units, 8));
  EXPECT_EQ(wideString(units), u"\x00E4\xD83D\xDE00");
  char bytes[16];
  ASSERT_TRUE(osWideToAnsi(wide(u"\x00E4\xD83D\xDE00\x4E2D"), bytes, 16));
  EXPECT_STREQ(bytes, "\xC3\xA4\xF0\x9F\x98\x80\xE4\xB8\xAD");
}

TEST(PosixCharset, MalformedInputBecomesAQuestionMark) {
  struct Case {
    const char* bytes;
    std::u16string units;
  };
  // Each byte that cannot start or continue a valid sequence becomes one '?', so the overlong,
  // surrogate and out-of-range forms give one mark per byte. A cut-off sequence gives one mark per
  // byte it has, and decoding then resumes at 'z'.
  const Case cases[] = {
      {"a\x80z", u"a?z"},          {"\xC3", u"?"},           {"\xC0\xAF", u"??"},  // overlong
      {"\xED\xA0\x80", u"???"},    // an encoded surrogate
      {"\xF4\x90\x80\x80", u"????"},  // above U+10FFFF
      {"\xE2\x82z", u"??z"},
  };
  for (const Case& c : cases) {
    WideChar units[16];
    EXPECT_TRUE(osAnsiToWide(c.bytes, units, 16));
    EXPECT_EQ(wideString(units), c.units);
  }
  char bytes[16];
  // A high surrogate with no low one after it, and a lone low surrogate, each become '?'.
  EXPECT_TRUE(osWideToAnsi(wide(u"a\xD800z\xDC00"), bytes, 16));  // unpaired surrogates
  EXPECT_STREQ(bytes, "a?z?");
}

// When the result does not fit, the call returns false but leaves the characters that fit,
// terminated. Here 'a' plus the two bytes of "ä" plus the terminator needs 4, so a size of 3 keeps
// only "a", and a size of 4 succeeds.
TEST(PosixCharset, ConversionsStopAtTheSizeWithATerminatedPrefix) {
  char bytes[4];
  EXPECT_FALSE(osWideToAnsi(wide(u"a\x00E4z"), bytes, 3));  // the 2-byte character does not fit
  EXPECT_STREQ(bytes, "a");
  EXPECT_TRUE(osWideToAnsi(wide(u"a\x00E4"), bytes, 4));
  WideChar units[3];
  // After 'a', the surrogate pair plus the terminator would need 4 units, but only 3 are
  // available.
  EXPECT_FALSE(osAnsiToWide("a\xF0\x9F\x98\x80", units, 3));  // the pair does not fit
  EXPECT_EQ(wideString(units), u"a");
}

TEST(PosixCharset, EveryOemByteSurvivesTheRoundTrip) {
  // Byte 0 is skipped because it ends the string. Eight bytes hold the longest (three-byte) UTF-8
  // form plus its terminator, and both conversions run in place in the same buffer.
  for (int c = 1; c < 256; ++c) {
    char text[8] = {char(c), 0};
    osOemToAnsi(text, text, sizeof(text));
    osAnsiToOem(text, text, sizeof(text));
    EXPECT_EQ(uint8_t(text[0]), c);
    EXPECT_EQ(text[1], 0);
  }
}

TEST(PosixCharset, OemBytesMapToTheirUnicodeCharacters) {
  char text[16];
  osOemToAnsi("\x80\xB3\xFF", text, sizeof(text));  // C-cedilla, box line, no-break space
  WideChar units[8];
  ASSERT_TRUE(osAnsiToWide(text, units, 8));
  EXPECT_EQ(wideString(units), u"\x00C7\x2502\x00A0");
  // The euro sign has no OEM byte, and a lone 0x80 is not valid UTF-8, so both become '?'.
  osAnsiToOem("\xE2\x82\xAC|\xC3\xA9|\x80", text, sizeof(text));  // euro sign, e-acute, bad byte
  EXPECT_STREQ(text, "?|\x82|?");
}

TEST(PosixCharset, OemToAnsiInPlaceCutsAtACharacterBoundary) {
  // 'a' takes 1 byte and each 0x84 becomes 2 UTF-8 bytes: one "ä" plus the terminator fits in 5,
  // but a second would need 6, so the result stops before it rather than in its middle.
  char text[6] = "a\x84\x84";
  osOemToAnsi(text, text, 5);  // "a" + 2 + 2 bytes would need 6 with the terminator
  EXPECT_STREQ(text, "a\xC3\xA4");
}

TEST(PosixCharset, ComparesLettersWithoutCaseBeyondAscii) {
  struct Case {
    const char* a;
    const char* b;
  };
  const Case equal[] = {
      {"\xC3\xA4pfel", "\xC3\x84PFEL"},  // Latin-1
      {"\xC3\xBF", "\xC5\xB8"},  // y-diaeresis and its capital in Latin Extended-A
      {"\xC5\x82\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\x93" "D\xC5\xB9"},  // Polish
      {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"},
      {"\xCE\xB1\xCF\x82", "\xCE\x91\xCE\xA3"},  // Greek with a final sigma
  };
  // A length of -1 compares the whole strings.
  for (const Case& c : equal) EXPECT_EQ(osCompareNoCase(c.a, -1, c.b, -1), 0) << c.a;
  EXPECT_NE(osCompareNoCase("\xC3\xA4", -1, "a", -1), 0);
  // These two signs differ by the same offset as case pairs in Latin-1, yet they are not letters.
  EXPECT_NE(osCompareNoCase("\xC3\xB7", -1, "\xC3\x97", -1), 0);  // division and multiplication signs
  EXPECT_LT(osCompareNoCase("a\x80", -1, "a\x81", -1), 0);  // malformed bytes still order
  // With a length of 3, only "abc" and "ABC" are compared, so the differing fourth bytes are
  // ignored.
  EXPECT_EQ(osCompareNoCase("abcX", 3, "ABCY", 3), 0);
}

TEST(PosixCharset, UpperCasesOnlyAsciiBytes) {
  EXPECT_EQ(osCharUpper('q'), 'Q');
  EXPECT_EQ(osCharUpper(0xE4), 0xE4);
  EXPECT_EQ(oemUpper('\x84'), '\x84');  // its ANSI form has two bytes: left as it is
}

// Every '\' becomes '/' for the disk and back. A result that does not fit returns false with its
// terminated prefix ("abc" in 4 bytes), and a size of 0 fails.
TEST(PosixPaths, SeparatorsTurnAtTheDiskBoundary) {
  char out[16];
  EXPECT_TRUE(toDiskPath("a\\b/c\\", out, sizeof(out)));
  EXPECT_STREQ(out, "a/b/c/");
  EXPECT_TRUE(fromDiskPath("/x/y", out, sizeof(out)));
  EXPECT_STREQ(out, "\\x\\y");
  EXPECT_FALSE(toDiskPath("abcdef", out, 4));
  EXPECT_STREQ(out, "abc");
  EXPECT_TRUE(toDiskPath("abc", out, 4));
  EXPECT_FALSE(toDiskPath("a", out, 0));
}

TEST(PosixPaths, WideNamesBecomeUtf8DiskNamesAndBack) {
  char out[32];
  EXPECT_TRUE(wideToDiskPath(wide(u"d\x00E4r\\\xD83D\xDE00.txt"), out, sizeof(out)));
  EXPECT_STREQ(out, "d\xC3\xA4r/\xF0\x9F\x98\x80.txt");
  WideChar units[32];
  EXPECT_TRUE(diskPathToWide(out, units, 32));
  EXPECT_EQ(wideString(units), u"d\x00E4r\\\xD83D\xDE00.txt");
  // "abc/" plus the terminator fills the 5 bytes, so the rest is cut off and the call fails.
  EXPECT_FALSE(wideToDiskPath(wide(u"abc\\def"), out, 5));
  EXPECT_STREQ(out, "abc/");
}

TEST(PosixPaths, FullPathNamesUseTheCurrentFolderAndResolveDots) {
  char current[4096];
  ASSERT_NE(getcwd(current, sizeof(current)), nullptr);
  char expected[4096];
  ASSERT_TRUE(fromDiskPath(current, expected, sizeof(expected)));
  struct Case {
    const char* name;
    std::string full;
  };
  // At the root, the current folder becomes "" so that appending "\x" does not double the
  // separator. The cases show that "." and doubled separators are dropped, a trailing separator is
  // kept, and ".." cannot climb above the root.
  const std::string here = strcmp(expected, "\\") == 0 ? "" : expected;
  const Case cases[] = {
      {"x", here + "\\x"},
      {".\\a\\..\\b\\", here + "\\b\\"},
      {"\\tmp\\.\\y\\\\z", "\\tmp\\y\\z"},
      {"/tmp/../../..", "\\"},
      {"\\", "\\"},
  };
  for (const Case& c : cases) {
    char full[NAME_CAPACITY];
    ASSERT_TRUE(osFullPathName(c.name, full, NAME_CAPACITY)) << c.name;
    EXPECT_EQ(std::string(full), c.full) << c.name;
  }
  char small[4];
  // "\abcdef" does not fit in 4 bytes, so the call returns false.
  EXPECT_FALSE(osFullPathName("\\abcdef", small, sizeof(small)));
}

}  // namespace
