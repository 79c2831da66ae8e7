// Names that Windows treats specially, through the extraction loop on this system: device
// names, trailing dots and spaces, a stream colon, a path longer than 260 characters, and
// outputs that turn out not to be disk files. Outputs are read back and removed through the
// core's own file calls, which reach such names as ordinary files (under wine too).
#include "extract/extract_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "archive/block_records.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "files/file_services.h"
#include "os/os.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/extraction_fixture.h"
#include "tests/stubs/recording_front_end.h"

namespace {

const char kArchive[] = "special_names_test.tul";
const char kDestination[] = "special_out";

FileBlock stored(const std::string& name, const std::string& data) {
  FileBlock block;
  block.name = name;
  block.data = data;
  return block;
}

// A path longer than the plain path limit of 260 characters. Its folders stay below that
// limit, so the test's own clean-up, which has no long names, can remove them.
std::string longPath() {
  std::string path;
  for (int i = 0; i < 4; ++i) path += std::string(50, char('a' + i)) + "\\";
  return path + std::string(100, 'z') + ".txt";
}

struct SpecialNamesTest : ExtractionFixture {
  SpecialNamesTest() : ExtractionFixture(kArchive, kDestination) {}

  // The output under the destination, with the core's separators.
  static std::string output(const std::string& relative) { return std::string(kDestination) + "\\" + relative; }

  // Contents of an output read through the core, or "<missing>".
  static std::string readBack(const std::string& relative) {
    DiskFile file;
    if (!file.open(output(relative).c_str(), nullptr, false, false)) return "<missing>";
    char buffer[2048];
    const int32_t count = file.read(buffer, sizeof(buffer));
    return std::string(buffer, count > 0 ? size_t(count) : 0);
  }

  // The files are deleted and the folders renamed through the core: the plain path rules of
  // the fixture's clean-up would open the devices of their names (a printer may block).
  void TearDown() override {
    for (const std::string& name : created) deleteFile(output(name).c_str(), nullptr);
    for (size_t i = 0; i < createdFolders.size(); ++i) {
      osMoveFile(output(createdFolders[i]).c_str(), output("folder" + std::to_string(i)).c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(kDestination, ignored);
    ExtractionFixture::TearDown();
  }

  std::vector<std::string> created;
  std::vector<std::string> createdFolders;
};

TEST_F(SpecialNamesTest, EveryNameBecomesAnOrdinaryFileAndThePlainOnesAroundThemToo) {
  struct Case {
    std::string stored;
    std::string written;  // the name it gets on this system
  };
  const std::vector<Case> cases = {
      {"ok.txt", "ok.txt"},
      {"CON", "CON"},
      {"nul.txt", "nul.txt"},
      {"AUX.c", "AUX.c"},
      {"COM1.txt", "COM1.txt"},
      {"lpt1", "lpt1"},
      {"sub\\CON.log", "sub\\CON.log"},
      {"trail. ", "trail. "},
      {"x.txt:stream", "x.txt_stream"},  // a name never opens an alternate stream
      {"a/./b.txt", "a\\b.txt"},
      {longPath(), longPath()},
      {"after.txt", "after.txt"},
  };
  std::vector<Bytes> blocks;
  for (const Case& c : cases) blocks.push_back(fileBlock(stored(c.stored, "data of " + c.stored)));
  for (const Case& c : cases) created.push_back(c.written);
  createdFolders = {"sub"};
  EXPECT_EQ(extract(archiveOf(blocks)), 0) << errorLines();
  for (const Case& c : cases) EXPECT_EQ(readBack(c.written), "data of " + c.stored) << c.stored;
  EXPECT_EQ(readBack("x.txt"), "<missing>");
}

TEST_F(SpecialNamesTest, FoldersWithDeviceNamesHoldTheirFilesAndTimes) {
  FileBlock folder = stored("PRN", "");
  folder.flags |= FILE_DIRECTORY;
  folder.attributes = OS_ATTRIBUTE_DIRECTORY;
  created = {"PRN\\inside.txt"};
  createdFolders = {"PRN"};
  // The folder's entry after its file, as the file would change the folder's time.
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("PRN\\inside.txt", "in")), fileBlock(folder)})), 0) << errorLines();
  EXPECT_EQ(readBack("PRN\\inside.txt"), "in");
  EXPECT_TRUE(isDirectoryAttributes(getAttributes(output("PRN").c_str(), nullptr)));
  uint64_t creation = 0, accessed = 0, modified = 0;
  ASSERT_TRUE(osGetFileTimes(output("PRN").c_str(), nullptr, &creation, &accessed, &modified));
  // The archived time (2025-04-12, local) was set on the folder: after 2025-01-01 UTC, before 2026.
  EXPECT_GT(modified, 133800000000000000ull);
  EXPECT_LT(modified, 134130000000000000ull);
}

#ifndef _WIN32
// Windows test programs cannot make an entry's output a device; here a named pipe stands
// in for a name that still reached something other than a disk file.
TEST_F(SpecialNamesTest, AnOutputThatIsNoDiskFileIsClosedUnwrittenAndReported) {
  ASSERT_EQ(mkfifo((std::string(kDestination) + "/null.txt").c_str(), 0600), 0);
  options.overwriteMode = OVERWRITE_ALWAYS;
  created = {"after.txt"};
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("null.txt", "lost")), fileBlock(stored("after.txt", "kept"))})),
            EXIT_CREATE_ERROR);
  EXPECT_EQ(errorLines(), "Cannot create special_out\\null.txt");
  EXPECT_EQ(readBack("after.txt"), "kept");
  EXPECT_TRUE(std::filesystem::is_fifo(std::string(kDestination) + "/null.txt"));
}
#endif

}  // namespace
