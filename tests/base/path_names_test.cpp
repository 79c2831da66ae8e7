// Taking names apart: name and folder parts, extensions, roots, separators and wildcards,
// in single-byte and double-byte code pages.
#include "base/path_names.h"

#include <gtest/gtest.h>

#include <string>

#include "base/char_sets.h"
#include "tests/base/wide_text.h"

namespace {

struct TextCase {
  const char* input;
  const char* expected;
};

// The name starts after the last '\' or '/', or after "X:" only when the colon is the second
// character, so "ab:c" stays whole. An empty result is returned as "", never as null.
TEST(PathNames, NamePartIsAfterTheLastSeparatorOrDrive) {
  const TextCase cases[] = {
      {"C:file", "file"},   {"dir/sub\\file", "file"}, {"", ""},     {"C:", ""},
      {"dir\\", ""},        {"plain", "plain"},        {"\\x", "x"}, {"C:\\a\\b.txt", "b.txt"},
      {"ab:c", "ab:c"},
  };
  for (const TextCase& c : cases) {
    EXPECT_STREQ(namePart(c.input), c.expected) << c.input;
    // Copying one byte into each unit gives the wide form only for ASCII, which every case here
    // is, so namePartW must agree with namePart.
    const std::u16string wideInput(c.input, c.input + strlen(c.input));
    const std::u16string wideExpected(c.expected, c.expected + strlen(c.expected));
    EXPECT_EQ(wideString(namePartW(wide(wideInput.c_str()))), wideExpected) << c.input;
  }
}

// Both forms return a pointer into their argument, not a copy.
TEST(PathNames, NamePartPointsIntoItsArgument) {
  char path[] = "a\\b";
  EXPECT_EQ(namePart(path), path + 2);
  const WideChar* const widePath = wide(u"a/b");
  EXPECT_EQ(namePartW(widePath), widePath + 2);
}

// lastCharOf on "" returns the terminator itself. An extension starts at the last dot inside the
// name part and includes that dot. hasExtension ignores case, needs the whole extension to be
// equal, and needs a dot to be present.
TEST(PathNames, LastCharAndExtension) {
  const char* const path = "dir.d\\name.tar.gz";
  EXPECT_EQ(lastCharOf(path), path + strlen(path) - 1);
  EXPECT_STREQ(lastCharOf(""), "");
  EXPECT_STREQ(extensionOf(path), ".gz");
  EXPECT_EQ(extensionOf("dir.d\\name"), nullptr);  // a dot in the folder is no extension
  EXPECT_STREQ(extensionOf("a\\.hidden"), ".hidden");
  EXPECT_TRUE(hasExtension("setup.INF", "inf"));
  EXPECT_TRUE(hasExtension("a.b\\setup.exe", "EXE"));
  EXPECT_FALSE(hasExtension("setup.exe", "ex"));
  EXPECT_FALSE(hasExtension("inf", "inf"));
}

// The folder part runs up to and including the last separator or drive colon, and is cut so that
// it fits in size bytes with its terminator: size 3 on "a\b\c" leaves "a\" plus the terminator,
// and size 1 leaves "".
TEST(PathNames, GetFolderPartKeepsTheSeparatorAndCutsToTheSize) {
  struct Case {
    const char* path;
    int size;
    const char* expected;
  };
  const Case cases[] = {{"a\\b\\c", 1024, "a\\b\\"}, {"a\\b\\c", 3, "a\\"}, {"name", 1024, ""},
                        {"C:name", 1024, "C:"},      {"a/b", 1024, "a/"},   {"a\\b", 1, ""}};
  for (const Case& c : cases) {
    char buffer[1024];
    getFolderPart(c.path, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.path << " / " << c.size;
  }
}

// Both the name and the separator before it are removed, except that the separator of a drive root
// or of a lone leading '\' stays. For "a/b/" the name is empty, so only the trailing '/' goes.
TEST(PathNames, RemoveNameKeepsADriveRootSeparator) {
  const TextCase cases[] = {{"C:\\x", "C:\\"}, {"C:\\a\\x", "C:\\a"}, {"a\\x", "a"},
                            {"\\x", "\\"},     {"x", ""},             {"C:x", "C:"},
                            {"a/b/", "a/b"},   {"", ""}};
  for (const TextCase& c : cases) {
    char path[64];
    strcpy(path, c.input);
    removeName(path);
    EXPECT_STREQ(path, c.expected) << c.input;
  }
}

TEST(PathNames, DriveLettersAndRoots) {
  EXPECT_TRUE(isDriveLetter("c:"));
  EXPECT_TRUE(isDriveLetter("Z:\\x"));
  EXPECT_FALSE(isDriveLetter("1:"));
  EXPECT_FALSE(isDriveLetter("ab"));
  EXPECT_FALSE(isDriveLetter(""));
  // A drive root always gets a '\' added, even for "c:foo". A share root needs both server and
  // share, and its trailing separator is kept only if the input has one. A server with no share, a
  // relative path and a lone leading '\' all give "".
  const TextCase cases[] = {
      {"C:\\x\\y", "C:\\"},
      {"c:foo", "c:\\"},  // as written, not upper-cased
      {"\\\\srv\\share\\dir\\f", "\\\\srv\\share\\"},
      {"\\\\srv\\share", "\\\\srv\\share"},
      {"\\\\srv", ""},
      {"rel\\x", ""},
      {"\\x", ""},
  };
  for (const TextCase& c : cases) {
    char root[64];
    // Filling the buffer with '#' makes a missing terminator show up as a failed comparison.
    memset(root, '#', sizeof(root));
    getPathRoot(c.input, root, sizeof(root));
    EXPECT_STREQ(root, c.expected) << c.input;
  }
  char small[4];
  // The root is cut to fit: four bytes hold three characters and the terminator.
  getPathRoot("\\\\server\\share\\x", small, sizeof(small));
  EXPECT_STREQ(small, "\\\\s");
}

TEST(PathNames, SlashesBecomeBackslashes) {
  char path[] = "a/b\\c/";
  // A null destination means the conversion happens in place. With a destination, the source is
  // left alone, and if the text plus its terminator does not fit, the destination gets "".
  slashesToBackslashes(path, nullptr, 0);
  EXPECT_STREQ(path, "a\\b\\c\\");
  char source[] = "x/y";
  char copy[8];
  slashesToBackslashes(source, copy, sizeof(copy));
  EXPECT_STREQ(copy, "x\\y");
  EXPECT_STREQ(source, "x/y");
  char tooSmall[3] = {'#', '#', '#'};
  slashesToBackslashes(source, tooSmall, 3);  // length 3 does not fit in 3 bytes
  EXPECT_STREQ(tooSmall, "");
}

TEST(PathNames, WildcardsInTheWideNameWinWhenItIsPresent) {
  // A wide name that is present and not empty decides alone; an empty wide name falls back to the
  // narrow one, and two nulls mean no wildcards.
  EXPECT_TRUE(hasWildcards("*.txt", nullptr));
  EXPECT_TRUE(hasWildcards("a?", wide(u"")));
  EXPECT_FALSE(hasWildcards("plain", nullptr));
  EXPECT_FALSE(hasWildcards("*.txt", wide(u"plain")));
  EXPECT_TRUE(hasWildcards("plain", wide(u"a*")));
  EXPECT_FALSE(hasWildcards(nullptr, nullptr));
}

// Code page 932 style: lead bytes 0x81-0x9F, trail bytes that may equal '\'.
class DoubleBytePathNames : public ::testing::Test {
 protected:
  // Treats 0x81 to 0x9F as lead bytes; TearDown refills the table from the system so that later
  // tests see the real code page again.
  void SetUp() override { setLeadByteRangeForTest(0x81, 0x9F); }
  void TearDown() override { fillLeadByteTable(); }
};

TEST_F(DoubleBytePathNames, ATrailByteBackslashIsNoSeparator) {
  const char* const path = "dir\\\x95\\name";
  // "\x95\" is a single character, so the last real separator is the one after "dir".
  EXPECT_STREQ(namePart(path), "\x95\\name");
  EXPECT_STREQ(namePart("\x95\\"), "\x95\\");
  EXPECT_STREQ(lastCharOf("ab\x95\\"), "\x95\\");
  char folder[32];
  getFolderPart(path, folder, sizeof(folder));
  EXPECT_STREQ(folder, "dir\\");
  // removeName takes out the whole character "\x95\" along with the real separator before it.
  char removable[] = "dir\\\x95\\";
  removeName(removable);
  EXPECT_STREQ(removable, "dir");
  char slashes[] = "\x95/a/b";  // a trail byte '/' stays
  // The '/' after 0x95 is its trail byte and stays; only the '/' before "b" is a separator and
  // gets converted.
  slashesToBackslashes(slashes, nullptr, 0);
  EXPECT_STREQ(slashes, "\x95/a\\b");
}

TEST_F(DoubleBytePathNames, ADotTrailByteIsNoExtension) {
  // In "\x81." the dot is a trail byte, so there is no extension; in "a.\x81." the first dot is
  // the last real one, so the extension starts there.
  EXPECT_EQ(extensionOf("\x81."), nullptr);
  EXPECT_STREQ(extensionOf("a.\x81."), ".\x81.");
}

}  // namespace

// Runs only where the system's ANSI code page is double-byte (e.g. under wine with a
// Japanese locale): the table must come from the system, and a real character whose trail
// byte is '\' (U+8868, 0x95 0x5C in code page 932) must stay whole.
TEST(SystemDoubleByteCodePage, TrailByteBackslashStaysInsideItsCharacter) {
  // fillLeadByteTable loads the system's table; a zero in the LEAD_BYTE_MULTI_BYTE entry means no
  // lead bytes, and then the test is skipped.
  fillLeadByteTable();
  if (leadByteTable.entries[LEAD_BYTE_MULTI_BYTE] == 0) GTEST_SKIP() << "single-byte code page";
  char narrowName[16];
  // 'd', '\' and one two-byte character give four bytes, and the last of them is the trail byte.
  ASSERT_TRUE(toNarrow(wide(u"d\\\x8868"), narrowName, sizeof(narrowName)));
  ASSERT_EQ(strlen(narrowName), 4u);
  ASSERT_EQ(narrowName[3], '\\');  // the trail byte
  EXPECT_TRUE(isLeadByte(narrowName[2]));
  // namePart and findLastChar both walk by characters, so the trail '\' at index 3 is skipped and
  // the last real '\' is the one at index 1.
  EXPECT_EQ(namePart(narrowName), narrowName + 2);
  EXPECT_EQ(findLastChar(narrowName, '\\'), narrowName + 1);
}
