// An archive whose reads start failing in the middle of a run, as on a disk that breaks:
// the run ends with code 2 and "Read error", not with a damaged-data report, and leaves no
// half-written output. POSIX only, where an open descriptor can be swapped for a folder's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/error_state.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/extraction_fixture.h"
#include "tests/stubs/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

const char kArchive[] = "read_failure.tul";
const char kDestination[] = "read_failure_out";

FileBlock stored(const std::string& name, const std::string& data) {
  FileBlock block;
  block.name = name;
  block.data = data;
  return block;
}

// Puts a folder's descriptor in the place of every open descriptor of the archive: each
// later read of it fails (EISDIR) while the file itself stays as it was.
void breakReadsOfTheArchive() {
  const std::string archive = fs::absolute(kArchive).string();
  const int folder = open(".", O_RDONLY | O_DIRECTORY);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    char target[PATH_MAX];
    const ssize_t length = readlink(entry.path().c_str(), target, sizeof(target) - 1);
    if (length <= 0) continue;
    target[length] = 0;
    if (archive == target) dup2(folder, atoi(entry.path().filename().c_str()));
  }
  close(folder);
}

class ArchiveReadFailureTest : public ExtractionFixture {
 protected:
  ArchiveReadFailureTest() : ExtractionFixture(kArchive, kDestination) {}
};

TEST_F(ArchiveReadFailureTest, ReadsThatFailMidRunEndItWithCodeTwoAndNoOutput) {
  const Bytes archive = archiveOf({fileBlock(stored("big.bin", std::string(300000, 'b'))),
                                   fileBlock(stored("next.txt", "n"))});
  frontEnd().atProgress = breakReadsOfTheArchive;
  EXPECT_EQ(extract(archive), EXIT_FATAL);
  frontEnd().atProgress = nullptr;
  EXPECT_EQ(errorLines(), std::string("Read error in the file ") + kArchive);
  EXPECT_FALSE(fs::exists(out("big.bin")));
  EXPECT_FALSE(fs::exists(out("next.txt")));
}

}  // namespace
