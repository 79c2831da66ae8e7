// Compressed archives from the writer through the extraction loop: a selection out of a
// solid archive (the files before it are decoded and dropped, so its matches into them
// resolve), and a cancel that arrives while the decoder reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/error_state.h"
#include "extract/extract_session.h"
#include "pack/archive_writer.h"
#include "tests/stubs/extraction_fixture.h"
#include "tests/stubs/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

const char kArchive[] = "compressed_test.tul";
const char kDestination[] = "compressed_out";

struct Item {
  std::string name;
  std::string data;
};

// Text whose later files repeat long runs of the earlier ones, so that a solid archive's
// later files are mostly matches into the data before them.
std::vector<Item> relatedItems() {
  std::string shared;
  for (int i = 0; i < 400; ++i) shared += "line " + std::to_string(i * 7919 % 1000) + " of the shared text\n";
  return {{"a.txt", shared},
          {"b.txt", shared.substr(1000) + "b's own ending\n"},
          {"c.txt", "c starts apart\n" + shared.substr(3000, 5000)},
          {"d.txt", shared.substr(200, 700) + shared.substr(9000)}};
}

std::u16string wideOf(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void writeArchive(const std::vector<Item>& items, bool solid, std::optional<PpmChoice> ppm = std::nullopt) {
  std::ofstream out(kArchive, std::ios::binary | std::ios::trunc);
  WriterSettings settings;
  settings.level = 3;
  settings.solid = solid;
  settings.ppm = ppm;
  ArchiveWriter writer(out, settings);
  ASSERT_TRUE(writer.begin()) << writer.error();
  for (const Item& item : items) {
    WriterEntry entry;
    entry.name = wideOf(item.name);
    entry.attributes = DOS_ATTRIBUTE_ARCHIVE;
    entry.mtime = TimeRecord{2024, 5, 6, 7, 8, 10, 0, 0, 0};
    entry.expectedSize = item.data.size();
    std::istringstream data(item.data);
    ASSERT_TRUE(writer.addEntry(entry, &data)) << writer.error();
  }
  ASSERT_TRUE(writer.finish()) << writer.error();
}

Bytes archiveBytes() {
  std::ifstream in(kArchive, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CompressedExtractionTest : ExtractionFixture {
  CompressedExtractionTest() : ExtractionFixture(kArchive, kDestination) {}
};

TEST_F(CompressedExtractionTest, ASelectionFromASolidArchiveDecodesTheFilesBeforeItWithoutWritingThem) {
  const std::vector<Item> items = relatedItems();
  writeArchive(items, true);
  options.masks.clear();
  options.masks.add("c.txt", nullptr);
  options.masks.add("d.txt", nullptr);
  EXPECT_EQ(extract(archiveBytes()), 0) << errorLines();
  EXPECT_EQ(contents("c.txt"), items[2].data);
  EXPECT_EQ(contents("d.txt"), items[3].data);
  EXPECT_FALSE(fs::exists(out("a.txt")));
  EXPECT_FALSE(fs::exists(out("b.txt")));
  EXPECT_TRUE(hasLine("Skipping a.txt"));
  EXPECT_TRUE(hasLine("Skipping b.txt"));
}

// The same with context-model blocks: the files before the selection are decoded to build
// the model up, and each selected file continues it from its own block header.
TEST_F(CompressedExtractionTest, ASelectionFromASolidArchiveOfContextModelBlocksContinuesTheModel) {
  std::vector<Item> items = relatedItems();
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += char(i * 7 % 251);
  items.insert(items.begin() + 2, {"binary.dat", binary});
  writeArchive(items, true, PpmChoice{PpmChoice::ALWAYS, 8, 1});
  options.masks.clear();
  options.masks.add("c.txt", nullptr);
  options.masks.add("d.txt", nullptr);
  EXPECT_EQ(extract(archiveBytes()), 0) << errorLines();
  EXPECT_EQ(contents("c.txt"), items[3].data);
  EXPECT_EQ(contents("d.txt"), items[4].data);
  EXPECT_FALSE(fs::exists(out("binary.dat")));
}

TEST_F(CompressedExtractionTest, ACancelWhileTheDecoderReadsEndsTheRunAndRemovesTheOutput) {
  std::string big;
  for (int i = 0; big.size() < 600000; ++i) big += std::to_string(i * 2654435761u) + " ";
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "not solid");
    writeArchive({{"big.txt", big}, {"after.txt", "after"}}, solid);
    resetFrontEnd();
    errorStateReset();
    resetDestination();
    options.keepBroken = true;  // a cancelled output goes even when damaged ones are kept
    frontEnd().cancelAtProgress = 3;
    EXPECT_EQ(extract(archiveBytes()), EXIT_USER_BREAK);
    EXPECT_TRUE(fs::is_empty(kDestination));
  }
}

}  // namespace
