// Sets of volumes laid out by hand, block by block: a file's data split over volumes in both
// naming schemes (also behind a self-extracting module), the packed CRC of each part, a
// missing, renamed, foreign, truncated or repeated volume, and a volume that is not an
// archive. Whatever goes wrong, the run ends, nothing lands outside the destination and a
// half-written file is removed.
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/block_records.h"
#include "extract/extract_session.h"
#include "files/error_state.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/extraction_fixture.h"
#include "tests/stubs/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

const char kDestination[] = "volume_set_out";
// Every volume file a test writes starts with this, so TearDown finds them all.
const char kPrefix[] = "vs_";
// Stands in for a self-extracting module: no marker inside, longer than a marker.
const std::string kModule = "MZ" + std::string(200, '\x90');

// A volume: marker, main block, the blocks, and an end block that announces another
// volume unless it is the last.
Bytes volumeOf(const std::vector<Bytes>& blocks, uint16_t mainFlags, bool last) {
  Bytes all = markerBytes();
  const Bytes main = mainBlock(uint16_t(mainFlags | MAIN_VOLUME));
  all.insert(all.end(), main.begin(), main.end());
  for (const Bytes& block : blocks) all.insert(all.end(), block.begin(), block.end());
  const Bytes end = endBlock(last ? 0 : END_NEXT_VOLUME);
  all.insert(all.end(), end.begin(), end.end());
  return all;
}

FileBlock stored(const std::string& name, const std::string& data) {
  FileBlock block;
  block.name = name;
  block.data = data;
  return block;
}

// Part `index` of a stored file whose data is cut into `parts`: every part but the last
// carries the CRC of its own bytes, the last that of the whole file.
FileBlock partOf(const std::string& name, const std::vector<std::string>& parts, size_t index) {
  std::string whole;
  for (const std::string& part : parts) whole += part;
  FileBlock block = stored(name, parts[index]);
  block.unpSize = uint32_t(whole.size());
  if (index > 0) block.flags |= FILE_FROM_PREVIOUS;
  if (index + 1 < parts.size()) {
    block.flags |= FILE_TO_NEXT;
  } else {
    block.crc = crc32Of(whole);
  }
  return block;
}

const std::vector<std::string> kBigParts = {std::string(3000, 'a') + "|", std::string(2000, 'b') + "|",
                                            std::string(1000, 'c')};

std::string bigContent() { return kBigParts[0] + kBigParts[1] + kBigParts[2]; }

// The usual set: first.txt and the start of big.txt; the middle of big.txt; its end and
// after.txt.
std::vector<Bytes> threeVolumes(uint16_t mainFlags) {
  return {
      volumeOf({fileBlock(stored("first.txt", "one")), fileBlock(partOf("big.txt", kBigParts, 0))}, mainFlags, false),
      volumeOf({fileBlock(partOf("big.txt", kBigParts, 1))}, mainFlags, false),
      volumeOf({fileBlock(partOf("big.txt", kBigParts, 2)), fileBlock(stored("after.txt", "two"))}, mainFlags, true)};
}

// big.txt alone, cut in two, in the numbered scheme.
std::vector<Bytes> twoVolumes() {
  const std::vector<std::string> parts = {kBigParts[0], kBigParts[1] + kBigParts[2]};
  return {volumeOf({fileBlock(partOf("big.txt", parts, 0))}, MAIN_NUMBERED_VOLUMES, false),
          volumeOf({fileBlock(partOf("big.txt", parts, 1))}, MAIN_NUMBERED_VOLUMES, true)};
}

struct VolumeSetTest : ::testing::Test {
  void SetUp() override {
    resetFrontEnd();
    errorStateReset();
    fs::remove_all(kDestination);
    fs::create_directory(kDestination);
    extractOptionsInit(&options);
    options.masks.add("*", nullptr);
    snprintf(options.outputPrefix, sizeof(options.outputPrefix), "%s\\", kDestination);
  }

  void TearDown() override {
    extractOptionsRelease(&options);
    fs::remove_all(kDestination);
    removeVolumes();
  }

  static void removeVolumes() {
    for (const auto& entry : fs::directory_iterator(".")) {
      if (entry.path().filename().string().rfind(kPrefix, 0) == 0) fs::remove(entry.path());
    }
  }

  // Writes the volumes under the names (an empty name leaves that volume out) and extracts
  // from the first; the recorded exit code.
  int extractSet(const std::vector<std::string>& names, const std::vector<Bytes>& volumes) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (!names[i].empty()) writeFileBytes(kPrefix + names[i], volumes[i]);
    }
    options.archives.add((kPrefix + names[0]).c_str(), nullptr);
    return runExtraction(&options);
  }

  static std::string out(const std::string& name) { return std::string(kDestination) + "/" + name; }
  static std::string contents(const std::string& name) { return readFileText(out(name)); }
  static std::string volume(const std::string& name) { return kPrefix + name; }

  ExtractOptions options;
};

struct SchemeCase {
  const char* description;
  uint16_t mainFlags;
  const char* names[3];
  bool module;
};

TEST_F(VolumeSetTest, AFileSplitOverVolumesIsJoinedInBothSchemes) {
  const SchemeCase cases[] = {
      {"numbered", MAIN_NUMBERED_VOLUMES, {"set.part1.tul", "set.part2.tul", "set.part3.tul"}, false},
      {"counted", 0, {"set.tul", "set.t00", "set.t01"}, false},
      {"numbered behind a module",
       MAIN_NUMBERED_VOLUMES,
       {"setup.part1.exe", "setup.part2.tul", "setup.part3.tul"},
       true},
      {"counted behind a module", 0, {"setup.exe", "setup.t00", "setup.t01"}, true},
  };
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.description);
    SetUp();
    std::vector<Bytes> volumes = threeVolumes(c.mainFlags);
    if (c.module) volumes[0].insert(volumes[0].begin(), kModule.begin(), kModule.end());
    EXPECT_EQ(extractSet({c.names[0], c.names[1], c.names[2]}, volumes), 0) << errorLines();
    EXPECT_EQ(contents("first.txt"), "one");
    EXPECT_EQ(contents("big.txt"), bigContent());
    EXPECT_EQ(contents("after.txt"), "two");
    EXPECT_TRUE(hasLine("Extracting from " + volume(c.names[1])));
    EXPECT_TRUE(hasLine("Extracting from " + volume(c.names[2])));
    EXPECT_TRUE(frontEnd().nextVolumeProposals.empty());
    TearDown();
  }
}

TEST_F(VolumeSetTest, APartWhosePackedCrcFailsIsReportedAndTheFileStillDecides) {
  std::vector<Bytes> volumes = threeVolumes(MAIN_NUMBERED_VOLUMES);
  FileBlock damaged = partOf("big.txt", kBigParts, 0);
  damaged.crc = crc32Of("something else");
  volumes[0] = volumeOf({fileBlock(stored("first.txt", "one")), fileBlock(damaged)}, MAIN_NUMBERED_VOLUMES, false);
  EXPECT_EQ(extractSet({"p.part1.tul", "p.part2.tul", "p.part3.tul"}, volumes), 0);
  EXPECT_EQ(errorLines(), "Packed data CRC failed in big.txt");
  EXPECT_EQ(contents("big.txt"), bigContent());
}

TEST_F(VolumeSetTest, AMissingVolumeIsAskedForAndItsAbsenceEndsTheFile) {
  const int code = extractSet({"m.part1.tul", "", "m.part3.tul"}, threeVolumes(MAIN_NUMBERED_VOLUMES));
  EXPECT_EQ(code, EXIT_CRC_ERROR);
  EXPECT_EQ(frontEnd().nextVolumeProposals, std::vector<std::string>{volume("m.part2.tul")});
  EXPECT_TRUE(hasLine("The required volume is absent"));
  EXPECT_TRUE(hasLine("CRC failed in big.txt"));
  EXPECT_EQ(contents("first.txt"), "one");
  EXPECT_FALSE(fs::exists(out("big.txt")));
  EXPECT_FALSE(fs::exists(out("after.txt")));
}

TEST_F(VolumeSetTest, NeverAskEndsWithoutAQuestion) {
  options.neverAsk = true;
  EXPECT_EQ(extractSet({"n.part1.tul", "", "n.part3.tul"}, threeVolumes(MAIN_NUMBERED_VOLUMES)), EXIT_CRC_ERROR);
  EXPECT_TRUE(frontEnd().nextVolumeProposals.empty());
  EXPECT_TRUE(hasLine("The required volume is absent"));
}

TEST_F(VolumeSetTest, TheNameTheUserTypesIsOpenedInstead) {
  const std::vector<Bytes> volumes = twoVolumes();
  writeFileBytes(volume("renamed.bin"), volumes[1]);
  frontEnd().nextVolumeAnswers = {volume("renamed.bin")};
  EXPECT_EQ(extractSet({"r.part1.tul"}, volumes), 0) << errorLines();
  EXPECT_EQ(frontEnd().nextVolumeProposals, std::vector<std::string>{volume("r.part2.tul")});
  EXPECT_EQ(contents("big.txt"), bigContent());
}

TEST_F(VolumeSetTest, ANumberedVolumeMissingUnderItsNameIsFoundUnderTheCountedOne) {
  EXPECT_EQ(extractSet({"c.part1.tul", "c.part1.t00"}, twoVolumes()), 0) << errorLines();
  EXPECT_TRUE(frontEnd().nextVolumeProposals.empty());
  EXPECT_EQ(contents("big.txt"), bigContent());
}

TEST_F(VolumeSetTest, AVolumeThatIsNotAnArchiveEndsTheRunWithCodeTwoAndRemovesThePartialFile) {
  std::vector<Bytes> volumes = threeVolumes(MAIN_NUMBERED_VOLUMES);
  volumes[1] = Bytes(5000, 'x');
  EXPECT_EQ(extractSet({"z.part1.tul", "z.part2.tul", "z.part3.tul"}, volumes), 2);
  EXPECT_TRUE(hasLine("The archive is either in unknown format or damaged")) << errorLines();
  EXPECT_EQ(errorLines().find("CRC"), std::string::npos) << errorLines();
  EXPECT_FALSE(fs::exists(out("big.txt")));
  EXPECT_FALSE(fs::exists(out("after.txt")));
}

// Damaged sets: each ends, with damaged data reported, the half-written file removed and
// nothing outside the destination.
TEST_F(VolumeSetTest, TruncatedForeignAndRepeatedMiddleVolumesEndTheFileCleanly) {
  const std::vector<Bytes> good = threeVolumes(MAIN_NUMBERED_VOLUMES);
  Bytes truncated = good[1];
  truncated.resize(truncated.size() - 1500);
  const std::vector<std::string> otherParts = {std::string(900, 'x'), std::string(700, 'y')};
  const Bytes foreign = volumeOf(
      {fileBlock(partOf("..\\..\\other.bin", otherParts, 1)), fileBlock(stored("stranger.txt", "?"))},
      MAIN_NUMBERED_VOLUMES, false);
  struct DamageCase {
    const char* description;
    std::vector<Bytes> volumes;
    bool afterExtracted;  // the set goes on to its last volume
  };
  const DamageCase cases[] = {
      {"truncated", {good[0], truncated, good[2]}, true},
      {"from another set", {good[0], foreign, good[2]}, true},
      {"repeated", {good[0], good[1], good[1]}, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.description);
    SetUp();
    EXPECT_EQ(extractSet({"d.part1.tul", "d.part2.tul", "d.part3.tul"}, c.volumes), EXIT_CRC_ERROR);
    EXPECT_TRUE(hasLine("CRC failed in big.txt")) << errorLines();
    EXPECT_FALSE(fs::exists(out("big.txt")));
    EXPECT_EQ(contents("first.txt"), "one");
    EXPECT_EQ(fs::exists(out("after.txt")), c.afterExtracted);
    EXPECT_FALSE(fs::exists("other.bin"));
    EXPECT_FALSE(fs::exists("stranger.txt"));
    TearDown();
  }
}

}  // namespace
