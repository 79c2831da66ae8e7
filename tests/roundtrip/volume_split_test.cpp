// Archives the writer makes and the splitter cuts into volumes, read back through the
// extraction loop: the cut placed exactly between two blocks, inside a block header (which
// then moves whole to the next volume) and inside data (which goes on in the next volume
// with its packed CRC); and sets of solid, encrypted and header-encrypted archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/crc32.h"
#include "extract/extract_session.h"
#include "files/error_state.h"
#include "os/os.h"
#include "pack/archive_writer.h"
#include "pack/volume_splitter.h"
#include "tests/roundtrip/volume_files.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

const char kDestination[] = "volume_split_out";
const char kPassword[] = "volume password";
// The frame of every volume: marker and main block before the blocks, the end block with
// its volume number after them.
const uint64_t kStartSize = 7 + 13;
const uint64_t kEndSize = 7 + 2;

struct Item {
  std::string name;
  std::string data;
};

// Numbers from a small generator: text that packs to about half its size, so that the
// compressed archives need many volumes too.
std::string textOf(size_t size, uint32_t seed) {
  std::string text;
  for (uint32_t state = seed; text.size() < size;) {
    state = state * 1103515245u + 12345u;
    text += std::to_string(state >> 8) + (state % 7 == 0 ? "\n" : " ");
  }
  text.resize(size);
  return text;
}

const std::vector<Item> kItems = {{"one.txt", textOf(3000, 1)}, {"two.txt", textOf(5000, 2)}, {"three.txt", "3"}};

// A whole archive of the items and what the splitter needs of it.
struct Written {
  std::string bytes;
  VolumeLayout layout;
  std::vector<std::vector<uint8_t>> headers;
  std::vector<uint8_t> sharedSalt;
};

void writeArchive(const WriterSettings& settings, Written* written) {
  std::stringstream out;
  ArchiveWriter writer(out, settings);
  ASSERT_TRUE(writer.begin()) << writer.error();
  for (const Item& item : kItems) {
    WriterEntry entry;
    entry.name = std::u16string(item.name.begin(), item.name.end());
    entry.attributes = OS_ATTRIBUTE_ARCHIVE;
    entry.mtime = TimeRecord{2024, 5, 6, 7, 8, 10, 0, 0, 0};
    entry.expectedSize = item.data.size();
    std::istringstream data(item.data);
    ASSERT_TRUE(writer.addEntry(entry, &data)) << writer.error();
  }
  ASSERT_TRUE(writer.finish());
  written->bytes = out.str();
  written->headers = writer.blockHeaders();
  written->layout.numberedNames = true;
  written->layout.archiveOffset = writer.archiveOffset();
  written->layout.mainFlags = writer.mainFlags();
  written->layout.headers = &written->headers;
  written->layout.password = settings.password;
  if (writer.sharedSalt() != nullptr) {
    written->sharedSalt.assign(writer.sharedSalt(), writer.sharedSalt() + CRYPT_SALT_SIZE);
    written->layout.sharedSalt = written->sharedSalt.data();
  }
}

struct VolumeSplitTest : ::testing::Test {
  void SetUp() override {
    resetFrontEnd();
    errorStateReset();
    crcInit();
    fs::remove_all(kDestination);
    fs::create_directory(kDestination);
  }
  void TearDown() override {
    fs::remove_all(kDestination);
    for (const std::string& name : names) remove(name.c_str());
  }

  // Splits into files vsplit.part1.tul ...; the number of volumes.
  int split(Written* written, uint64_t volumeSize) {
    written->layout.volumeSize = volumeSize;
    names = splitToFiles(written->bytes, written->layout, "vsplit");
    return int(names.size());
  }

  // Extracts the set from its first volume; the exit code.
  int extractSet(const char* password = "") { return extractInto(names.front(), kDestination, password); }

  void expectItemsBack() {
    for (const Item& item : kItems) {
      EXPECT_EQ(readFileText(std::string(kDestination) + "/" + item.name), item.data) << item.name;
    }
  }

  // Flags of the file blocks of one volume, in order.
  static std::vector<uint16_t> fileFlagsOf(const std::string& volume) {
    ArchiveReader reader;
    std::vector<uint16_t> flags;
    if (!reader.openFile(volume.c_str(), nullptr) || reader.checkArchive(false) != ARCHIVE_FOUND) return flags;
    while (reader.nextBlock() != nullptr && reader.block().type != END_BLOCK) {
      if (reader.block().type == FILE_BLOCK)
        flags.push_back(reader.fileHeader().block.flags & (FILE_FROM_PREVIOUS | FILE_TO_NEXT));
      reader.seekToNextBlock();
    }
    return flags;
  }

  std::vector<std::string> names;
};

// Where the first volume ends, measured from the first two blocks of a stored archive.
struct CutCase {
  const char* description;
  uint64_t (*volumeSize)(uint64_t header1, uint64_t data1, uint64_t header2);
  bool filled;              // the first volume is as long as allowed (else it ends after the first block)
  uint16_t firstFileFlags;  // of the first volume's block
  bool secondStartsAfresh;  // the second volume begins with a block of its own
};

TEST_F(VolumeSplitTest, CutsBetweenBlocksInsideAHeaderAndInsideData) {
  Written written;
  WriterSettings settings;
  writeArchive(settings, &written);
  const uint64_t header1 = written.headers[0].size();
  const uint64_t data1 = kItems[0].data.size();
  const uint64_t header2 = written.headers[1].size();
  const CutCase cases[] = {
      {"between two blocks", [](uint64_t h1, uint64_t d1, uint64_t) { return kStartSize + h1 + d1 + kEndSize; }, true,
       0, true},
      {"inside the next header",
       [](uint64_t h1, uint64_t d1, uint64_t h2) { return kStartSize + h1 + d1 + h2 / 2 + kEndSize; }, false, 0, true},
      {"inside data", [](uint64_t h1, uint64_t d1, uint64_t) { return kStartSize + h1 + d1 / 2 + kEndSize; }, true,
       FILE_TO_NEXT, false},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.description);
    SetUp();
    const uint64_t size = c.volumeSize(header1, data1, header2);
    EXPECT_GE(split(&written, size), 2);
    EXPECT_EQ(fs::file_size(names[0]), c.filled ? size : kStartSize + header1 + data1 + kEndSize);
    EXPECT_EQ(fileFlagsOf(names[0]), std::vector<uint16_t>{c.firstFileFlags});
    EXPECT_EQ((fileFlagsOf(names[1]).front() & FILE_FROM_PREVIOUS) == 0, c.secondStartsAfresh);
    EXPECT_EQ(extractSet(), 0) << errorLines();
    expectItemsBack();
    TearDown();
    names.clear();
  }
}

TEST_F(VolumeSplitTest, APartThatGoesOnCarriesTheCrcOfItsOwnPackedBytes) {
  Written written;
  WriterSettings settings;
  writeArchive(settings, &written);
  split(&written, kStartSize + written.headers[0].size() + 1000 + kEndSize);
  ArchiveReader reader;
  ASSERT_TRUE(reader.openFile(names[0].c_str(), nullptr) && reader.checkArchive(false) == ARCHIVE_FOUND);
  ASSERT_NE(reader.nextBlock(), nullptr);
  EXPECT_EQ(reader.fileHeader().packSize, 1000);
  EXPECT_EQ(reader.fileHeader().fileCrc, crc32Of(kItems[0].data.substr(0, 1000)));
  EXPECT_NE(reader.mainHeader().block.flags & MAIN_FIRST_VOLUME, 0);
  EXPECT_NE(reader.mainHeader().block.flags & MAIN_NUMBERED_VOLUMES, 0);
}

struct SetCase {
  const char* description;
  int level;
  bool solid;
  bool encrypted;
  bool encryptHeaders;
  SaltScope saltScope;
};

TEST_F(VolumeSplitTest, SolidAndEncryptedArchivesAreJoinedAcrossVolumes) {
  const SetCase cases[] = {
      {"solid", 3, true, false, false, SaltScope::PER_FILE},
      {"encrypted stored", 0, false, true, false, SaltScope::PER_FILE},
      {"encrypted solid", 3, true, true, false, SaltScope::PER_FILE},
      {"encrypted headers", 3, false, true, true, SaltScope::PER_FILE},
      {"encrypted headers, one salt", 0, false, true, true, SaltScope::PER_ARCHIVE},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.description);
    SetUp();
    Written written;
    WriterSettings settings;
    settings.level = c.level;
    settings.solid = c.solid;
    if (c.encrypted) settings.password = kPassword;
    settings.encryptHeaders = c.encryptHeaders;
    settings.saltScope = c.saltScope;
    writeArchive(settings, &written);
    // Small volumes: every data area is cut, several times for the larger files.
    EXPECT_GE(split(&written, 300), 4);
    clearKeyCache(&keyCache);
    EXPECT_EQ(extractSet(c.encrypted ? kPassword : ""), 0) << errorLines();
    expectItemsBack();
    // Headers sealed again for the volumes keep the archive's salt: one derivation in all.
    if (c.saltScope == SaltScope::PER_ARCHIVE) EXPECT_EQ(keyCache.nextSlot, 1u);
    TearDown();
    names.clear();
  }
}

TEST_F(VolumeSplitTest, AVolumeSizeTooSmallForAHeaderIsRefused) {
  Written written;
  WriterSettings settings;
  writeArchive(settings, &written);
  written.layout.volumeSize = kStartSize + kEndSize + written.headers[0].size();  // no byte of data fits
  std::istringstream source(written.bytes);
  std::stringstream volume;
  int count = 0;
  std::string error;
  EXPECT_EQ(splitIntoVolumes(
                source, written.layout, [&volume](int) -> std::ostream* { return &volume; }, &count, &error),
            SplitFailure::TOO_SMALL);
  EXPECT_EQ(count, 1);
}

}  // namespace
