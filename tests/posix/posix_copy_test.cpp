// The copy of a range between two open files inside the system: what it copies, what it
// reads back, where it leaves both positions, and the files it will not copy between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/os.h"

namespace {

// The source file is rewritten for each case and deleted only after the loop.
const char kSource[] = "posix-copy-source.bin";
const char kTarget[] = "posix-copy-target.bin";

// One copy to check: sourceStart is where the source position is placed, count is how many bytes
// are asked for, and copied is what osCopyWithinSystem must return.
struct CopyCase {
  const char* label;
  off_t sourceStart;
  int32_t count;
  int32_t copied;  // the result
};

TEST(PosixCopy, CopiesFromPositionToPositionAndReadsTheTargetBack) {
  const std::string data = "0123456789abcdefghij";
  // The source holds 20 bytes, so a request that runs past the end is cut short. For example,
  // "short at the end" starts at 17 and asks for 10, so only bytes 17 to 19 ("hij") are copied and
  // the result is 3; starting at 20 gives 0.
  const CopyCase cases[] = {
      {"middle", 3, 5, 5},
      {"all", 0, 20, 20},
      {"short at the end", 17, 10, 3},
      {"at the end", 20, 4, 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::ofstream(kSource, std::ios::binary) << data;
    const int source = open(kSource, O_RDONLY);
    const int target = open(kTarget, O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(source, 0);
    ASSERT_GE(target, 0);
    // Writing two bytes first moves the target position to 2, which shows that the copy lands at
    // the target's current position and not at offset 0.
    ASSERT_EQ(write(target, "ab", 2), 2);
    lseek(source, c.sourceStart, SEEK_SET);
    // The buffer is zeroed and larger than the largest request (20), so readBack holds whatever
    // the copy returns.
    uint8_t readBack[32] = {};
    EXPECT_EQ(osCopyWithinSystem(source, target, readBack, c.count), c.copied);
    const std::string expected = data.substr(size_t(c.sourceStart), size_t(c.copied));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(readBack), size_t(c.copied)), expected);
    // Both positions advance by the bytes copied. For "middle", the source ends at 3 + 5 = 8 and
    // the target at 2 + 5 = 7.
    EXPECT_EQ(lseek(source, 0, SEEK_CUR), c.sourceStart + c.copied);
    EXPECT_EQ(lseek(target, 0, SEEK_CUR), 2 + c.copied);
    close(source);
    close(target);
    std::ifstream in(kTarget, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "ab" + expected);
  }
  std::filesystem::remove(kSource);
  std::filesystem::remove(kTarget);
}

TEST(PosixCopy, ADeviceIsNoTargetAndNothingMoves) {
  std::ofstream(kSource, std::ios::binary) << "data";
  const int source = open(kSource, O_RDONLY);
  const int device = open("/dev/null", O_WRONLY);
  ASSERT_GE(source, 0);
  ASSERT_GE(device, 0);
  uint8_t readBack[4];
  // A device target is refused with OS_COPY_UNSUPPORTED, and the source position stays at 0.
  EXPECT_EQ(osCopyWithinSystem(source, device, readBack, 4), OS_COPY_UNSUPPORTED);
  EXPECT_EQ(lseek(source, 0, SEEK_CUR), 0);
  close(source);
  close(device);
  std::filesystem::remove(kSource);
}

}  // namespace
