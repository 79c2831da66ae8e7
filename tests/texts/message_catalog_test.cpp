// The message block: keys, escapes, the lookup with its closing-quote rule, and finding the
// block in a file (read boundaries, the archive marker, the 64 KiB limit).
#include "texts/message_catalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/memory.h"

namespace {

std::string marker() {
  char text[CATALOG_MARKER_LENGTH + 1];
  // The buffer has one byte beyond CATALOG_MARKER_LENGTH for a terminator, which the std::string
  // conversion on return relies on.
  writeCatalogMarker(text);
  return text;
}

TEST(MessageCatalog, KeysAreTheCrcOfSeedDialogAndText) {
  struct Case {
    char seed;
    const char* dialog;
    const char* text;
    const char* key;
  };
  // Each key is 8 hex digits. String-kind entries have no dialog, and an empty text still gets a
  // key of its own.
  const Case cases[] = {
      {CATALOG_KIND_STRING, nullptr, "Close", "28968711"},
      {CATALOG_KIND_DIALOG, "STARTDLG", "Install", "077e53df"},
      {CATALOG_KIND_DIALOG, "STARTDLG", "", "3478d231"},
      {CATALOG_KIND_DIALOG, "LTR", "LTR", "50a17ae8"},
  };
  for (const Case& c : cases) {
    char key[CATALOG_KEY_LENGTH + 1];
    catalogKey(c.seed, c.dialog, c.text, key);
    EXPECT_STREQ(key, c.key) << c.text;
  }
  EXPECT_EQ(marker(), "***messages**");
}

TEST(MessageCatalog, EscapesAndLineBreaksAreProcessedOnce) {
  struct Case {
    std::string raw;
    std::string processed;
  };
  const Case cases[] = {
      {"a\\nb\\rc\\td", "a\nb\rc\td"},
      {"q\\\"q \\\\n", "q\"q \\n"},
      {"\\x stays \\", "\\x stays \\"},
      {"one\r\ntwo\nthree\r", "one\f\ftwo\fthree\f"},
      {std::string("cut\0after", 9), "cut"},
  };
  for (const Case& c : cases) {
    // The extra NUL terminates even the case that carries its own embedded NUL.
    // unescapeCatalogBlock rewrites the string in place.
    std::string buffer = c.raw + '\0';
    const int length = unescapeCatalogBlock(&buffer[0]);
    EXPECT_EQ(std::string(buffer.c_str()), c.processed) << c.raw;
    EXPECT_EQ(length, int(c.processed.size())) << c.raw;
  }
}

// Looks english up (string kind) in a block made of lines.
std::string lookUp(const std::string& lines, const char* english, int capacity = 256) {
  // Lines go after a header of the marker plus "*\n". entriesLength starts at 0 and is set from
  // the unescaped length.
  std::string block = marker() + "*\n" + lines;
  MessageCatalog catalog = {&block[0], 0, false};
  catalog.entriesLength = unescapeCatalogBlock(catalog.entries);
  // The output is pre-filled with '#', so the result reads only up to the terminator that
  // translate writes.
  std::string out(size_t(capacity), '#');
  translate(&catalog, english, &out[0], capacity, nullptr, CATALOG_KIND_STRING);
  return out.c_str();
}

TEST(MessageCatalog, EntriesAreFoundByKeyAndCloseAtTheLastQuote) {
  struct Case {
    const char* lines;
    const char* english;
    const char* shown;
  };
  // Malformed lines are skipped until a well-formed one matches. The text ends at the last quote
  // of its own line, and a quote on a later line does not close it. An unmatched key, a short key
  // or a differently cased English text falls back to the English.
  const Case cases[] = {
      {"28968711=\"Schlie\xDF" "en\"\n", "Close", "Schlie\xDF" "en"},
      {"x\n\n28968711=\"Zu\"", "Close", "Zu"},  // the last line needs no line break
      {"28968711=\"say \"hi\" now\"  \n", "Close", "say \"hi\" now"},
      {"28968711=\"a \\\"b\\\"\"\n", "Close", "a \"b\""},
      {"28968711=\"two\\nlines\"\n", "Close", "two\nlines"},
      {"28968711=\"\"\n", "Close", ""},
      {"28968711 =\"no\"\n28968711=no\n28968711=\"yes\"\n", "Close", "yes"},
      {"28968711=\"cut off", "Close", "Close"},
      {"28968711=\"open\nthen \"quoted\"\n", "Close", "Close"},
      {"28968711=\"ok\"\n", "Other", "Other"},
      {"2896871=\"short key\"\n", "Close", "Close"},
      {"28968711=\"upper\"\n", "close", "close"},
  };
  for (const Case& c : cases) EXPECT_EQ(lookUp(c.lines, c.english), c.shown) << c.lines;
  // The text never passes the buffer: the quote must lie within it.
  EXPECT_EQ(lookUp("28968711=\"abcdefgh\"\n", "Close", 6), "Close");
  // With capacity 6 the closing quote is the last one inside the buffer. Here that is the quote
  // after "ab", so "ab" is shown.
  EXPECT_EQ(lookUp("28968711=\"ab\"cdefgh\"\n", "Close", 6), "ab");
}

TEST(MessageCatalog, TranslatesInPlaceAndWithoutABlock) {
  MessageCatalog empty = {nullptr, 0, false};
  char text[16] = "Close";
  // Source and destination are the same buffer.
  translate(&empty, text, text, sizeof(text), nullptr, CATALOG_KIND_STRING);
  EXPECT_STREQ(text, "Close");
  int h = 0, v = 0;
  catalogScale(&empty, "STARTDLG", &h, &v);
  // Packing h and v as h * 1000 + v checks both at once. For example, 100100 means 100 and 100.
  EXPECT_EQ(h * 1000 + v, 100100);
  EXPECT_FALSE(catalogAsksRightToLeft(&empty));

  // 3478d231 is the key of the empty STARTDLG text and holds the size entry "120*110". 50a17ae8 is
  // the LTR/LTR key, whose "RTL" asks for right-to-left.
  std::string block = marker() + "*\n28968711=\"Zu\"\n3478d231=\"120*110\"\n50a17ae8=\"RTL\"\n";
  MessageCatalog catalog = {&block[0], 0, false};
  catalog.entriesLength = unescapeCatalogBlock(catalog.entries);
  translate(&catalog, text, text, sizeof(text), nullptr, CATALOG_KIND_STRING);
  EXPECT_STREQ(text, "Zu");
  catalogScale(&catalog, "STARTDLG", &h, &v);
  EXPECT_EQ(h * 1000 + v, 120110);
  // A dialog with no size entry keeps 100 and 100.
  catalogScale(&catalog, "LICENSEDLG", &h, &v);
  EXPECT_EQ(h * 1000 + v, 100100);
  EXPECT_TRUE(catalogAsksRightToLeft(&catalog));
}

class CatalogFile : public ::testing::Test {
 protected:
  // Using the random seed and the test name keeps concurrent test runs from sharing a file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("catalog_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                         .string();
  void TearDown() override { std::remove(path.c_str()); }
  // Writes bytes to the file and loads it; the translation of "Close", or "" without a block.
  std::string load(const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // loadCatalog reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    MessageCatalog catalog = {nullptr, 0, false};
    loadCatalog(&catalog, path.c_str());
    // No block was found, so no entries were allocated.
    if (catalog.entries == nullptr) return "";
    EXPECT_EQ(catalog.entriesLength, int(std::string(catalog.entries).size()));
    char text[256];
    translate(&catalog, "Close", text, sizeof(text), nullptr, CATALOG_KIND_STRING);
    // The loaded entries are heap memory that the caller frees with memFree.
    memFree(catalog.entries);
    return text;
  }
};

const std::string ENTRY = "28968711=\"Zu\"\r\n";
const std::string ARCHIVE_MARKER("Tul!\x1A\x07\x00", 7);

TEST_F(CatalogFile, FindsTheBlockBeforeTheArchiveOnly) {
  const std::string block = marker() + "*\r\n" + ENTRY;
  const std::string padding(100, 'M');
  // A block after the archive marker is not found, and neither is one in a file without a marker.
  EXPECT_EQ(load(padding + block + ARCHIVE_MARKER + std::string(20, 0)), "Zu");
  EXPECT_EQ(load(padding + ARCHIVE_MARKER + block + std::string(20, 0)), "");
  EXPECT_EQ(load(padding + std::string(40, 'x')), "");
  EXPECT_EQ(load(std::string(40000, 'M') + block + std::string(20, 0)), "Zu");
  // A block that begins after the first 64 reads is not looked for.
  EXPECT_EQ(load(std::string(64 * (8192 - 16) + 10, 'M') + block + std::string(20, 0)), "");
  // The block ends at a NUL.
  EXPECT_EQ(load(padding + marker() + "*\r\n" + std::string(1, '\0') + ENTRY), "Close");
}

TEST_F(CatalogFile, FindsAMarkerAcrossAReadBoundary) {
  // These offsets make the marker cross the 8192 boundary at several points, or begin exactly on
  // it.
  for (int before : {8192 - 16, 8192 - 12, 8192 - 7, 8192 - 1, 8192}) {
    EXPECT_EQ(load(std::string(size_t(before), 'M') + marker() + "*\n" + ENTRY), "Zu") << before;
  }
}

TEST_F(CatalogFile, ReadsNoMoreThanTheLimitFromTheMarker) {
  const std::string head = marker() + "*\n";
  const std::string entry = "28968711=\"Zu\"";
  // Filler lines up to where the entry ends exactly at the limit, then one byte later.
  for (int over : {0, 1}) {
    // With over 0, the header, filler, newline and entry add up to exactly CATALOG_BLOCK_LIMIT
    // bytes. With over 1, the entry's closing quote falls one byte past the limit, so the lookup
    // falls back to "Close".
    std::string filler(size_t(CATALOG_BLOCK_LIMIT) - head.size() - entry.size() - 1 + size_t(over), 'f');
    EXPECT_EQ(load(head + filler + "\n" + entry + "\nmore"), over == 0 ? "Zu" : "Close") << over;
  }
}

}  // namespace
