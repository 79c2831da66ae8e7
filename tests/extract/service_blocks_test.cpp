// The "ACL" and "STM" blocks after an extracted file, hand-built and applied through the
// platform double: the descriptor set with the parts the privileges allow, the privileges
// asked for once, the stream written as "target:stream" with its name checks, the target's
// times and attributes kept, and every failure with its exit code.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "archive/block_records.h"
#include "files/error_state.h"
#include "files/file_services.h"
#include "files/time_conversion.h"
#include "os/os.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/extraction_fixture.h"
#include "tests/stubs/recording_front_end.h"
#include "tests/stubs/security_double.h"

namespace fs = std::filesystem;

namespace {

const char kArchive[] = "service_blocks_test.tul";
const char kDestination[] = "service_blocks_out";
// The target gets the read-only bit, so a test can check that the target's attributes are still
// set after the streams beside it were written. For the same reason, the clean-up has to add write
// permission back.
const uint32_t kReadOnly = OS_ATTRIBUTE_READONLY | OS_ATTRIBUTE_ARCHIVE;
const uint32_t kFileTime = 0x5A8C4B22;  // 2025-04-12 09:25:04

// Builds the host file that every test extracts first. The service blocks that follow it refer to
// this file, and its time and attributes are what the first test checks.
FileBlock target(const std::string& name) {
  FileBlock block;
  block.name = name;
  block.data = "target data";
  block.attributes = kReadOnly;
  block.fileTime = kFileTime;
  return block;
}

// Writes each UTF-16 code unit as its low byte and then its high byte. For example, u':' (0x003A)
// becomes the two bytes 0x3A, 0x00, so u":s1" turns into six bytes.
std::string utf16le(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

// The block's name ("ACL" or "STM") says which kind of service block it is. The data is the
// checked payload, and the extra bytes carry whatever else the kind needs.
FileBlock service(const char* name, const std::string& data, const std::string& extra = "") {
  FileBlock block;
  block.type = SERVICE_BLOCK;
  block.name = name;
  block.data = data;
  block.extra.assign(extra.begin(), extra.end());
  return block;
}

// The stream name travels in the extra field as UTF-16LE, and the stream's contents travel as the
// block data.
FileBlock streamBlock(const std::u16string& streamName, const std::string& data) {
  return service("STM", data, utf16le(streamName));
}

// The payload of every ACL block. The descriptor that the double receives is compared against it
// byte for byte.
const std::string kDescriptor = "\x01\x00\x04\x80 a self-relative descriptor";

struct ServiceBlockTest : ExtractionFixture {
  ServiceBlockTest() : ExtractionFixture(kArchive, kDestination) {}
  // The double is reset and marked available in every SetUp. Tests that loop over cases call SetUp
  // once per case, so each case starts with no recorded calls.
  void SetUp() override {
    ExtractionFixture::SetUp();
    resetSecurityDouble();
    securityDouble().available = true;
    securityDouble().descriptorSize = kDescriptor.size();
  }
  void TearDown() override {
    // The extracted target is read-only, so write permission is added to every entry before the
    // fixture clears the destination.
    makeWritable(kDestination);
    ExtractionFixture::TearDown();
  }
  // Returns at once when the folder is absent, because recursive_directory_iterator throws on a
  // missing path.
  static void makeWritable(const std::string& folder) {
    if (!fs::exists(folder)) return;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
  }
  // Joined with a backslash, as the core names outputs; this is the form the double records in its
  // calls.
  std::string targetPath() const { return std::string(kDestination) + "\\host.txt"; }
};

TEST_F(ServiceBlockTest, AStreamIsWrittenBesideItsTargetWhichKeepsItsTimeAndAttributes) {
  const Bytes archive = archiveOf({fileBlock(target("host.txt")), fileBlock(streamBlock(u":s1", "stream bytes")),
                                   fileBlock(streamBlock(u":zwei", "more"))});
  // The target comes first, followed by two streams; all three must succeed with code 0.
  EXPECT_EQ(extract(archive), 0) << errorLines();
  EXPECT_EQ(contents("host.txt:s1"), "stream bytes");
  EXPECT_EQ(contents("host.txt:zwei"), "more");
  EXPECT_EQ(contents("host.txt"), "target data");
  // Checked after both streams were written beside the file: the read-only bit from the archive is
  // still there.
  EXPECT_EQ(getAttributes(targetPath().c_str(), nullptr) & OS_ATTRIBUTE_READONLY, OS_ATTRIBUTE_READONLY);
  uint64_t modified = 0;
  ASSERT_TRUE(osGetModificationTime(targetPath().c_str(), nullptr, &modified));
  uint64_t fromArchive = 0;
  // The expected time goes through the same DOS-to-record-to-file-time conversions, so both sides
  // of the comparison are in the same units.
  TimeRecord time;
  fromDosTime(&time, kFileTime);
  toFileTime(&time, &fromArchive);
  EXPECT_EQ(modified, fromArchive);
}

struct StreamNameCase {
  const char* description;
  std::u16string streamName;
  int code;
  // The expected exit code sits in the field above; this field holds the name of the entry that
  // appears beside host.txt.
  const char* written;  // the file that appears in the destination, or null
};

TEST_F(ServiceBlockTest, StreamNamesAreCheckedBeforeAnythingIsWritten) {
  // The separator and length checks fail the block with a CRC error. Parent folders and a drive
  // are not refused; the stream keeps only its last part, so ":..\\..\\escaped" becomes
  // host.txt:escaped.
  const StreamNameCase cases[] = {
      {"no separator", u"s1", EXIT_CRC_ERROR, nullptr},
      {"no name at all", u"", EXIT_CRC_ERROR, nullptr},
      {"too long", u":" + std::u16string(1100, u'x'), EXIT_CRC_ERROR, nullptr},
      {"parent folders", u":..\\..\\escaped", 0, "host.txt:escaped"},
      {"a drive", u":C:\\x", 0, "host.txt:x"},
  };
  for (const StreamNameCase& c : cases) {
    SCOPED_TRACE(c.description);
    // One TEST_F runs the fixture only once, so each case calls SetUp and TearDown itself.
    SetUp();
    EXPECT_EQ(extract(archiveOf({fileBlock(target("host.txt")), fileBlock(streamBlock(c.streamName, "s"))})), c.code);
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(kDestination)) {
      ++entries;
      // Any entry other than the host must be the expected stream. When no stream is expected,
      // c.written is null, and the count check below catches any extra entry.
      if (entry.path().filename() != "host.txt") EXPECT_EQ(entry.path().filename().string(), c.written);
    }
    // One entry for the host alone, or two when a stream was written beside it.
    EXPECT_EQ(entries, c.written != nullptr ? 2u : 1u);
    // Nothing named by the parent-folder case may appear in the current folder.
    EXPECT_FALSE(fs::exists("escaped"));
    TearDown();
  }
}

TEST_F(ServiceBlockTest, DamagedStreamBlocksWriteNothing) {
  FileBlock badData = streamBlock(u":s1", "stream bytes");
  // The header is intact but the data fails its CRC, which gives a CRC error.
  badData.crc = crc32Of("other bytes");
  FileBlock badHeader = streamBlock(u":s1", "stream bytes");
  // breakCrc spoils the header's own CRC. Per the comment below, this is reported as a warning.
  badHeader.breakCrc = true;
  // A damaged header is reported and its block no longer goes by its name.
  const struct {
    FileBlock block;
    int code;
  } cases[] = {{badData, EXIT_CRC_ERROR}, {badHeader, EXIT_WARNING}};
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(extract(archiveOf({fileBlock(target("host.txt")), fileBlock(c.block)})), c.code);
    EXPECT_FALSE(fs::exists(out("host.txt:s1")));
    // Whether a stream block is damaged or not, the target written before it keeps its contents.
    EXPECT_EQ(contents("host.txt"), "target data");
    TearDown();
  }
}

TEST_F(ServiceBlockTest, AOneCharacterTargetIsNamedFromTheCurrentFolder) {
  // With an empty output prefix, the target lands in the current folder under the bare name "a".
  options.outputPrefix[0] = 0;
  EXPECT_EQ(extract(archiveOf({fileBlock(target("a")), fileBlock(streamBlock(u":s", "one"))})), 0) << errorLines();
  // Read by the same name: on Windows "a:s" alone would name drive a:.
  EXPECT_EQ(readFileText("./a:s"), "one");
  // The file sits outside the fixture's destination, so it is removed by hand; write permission
  // comes first because the target is read-only.
  fs::permissions("a", fs::perms::owner_write, fs::perm_options::add);
  remove("a");
  remove("./a:s");
}

// Both service blocks follow host.txt, and other.txt comes after them.
const Bytes kBothBlocks = archiveOf({fileBlock(target("host.txt")), fileBlock(streamBlock(u":s1", "x")),
                                     fileBlock(service("ACL", kDescriptor)), fileBlock(target("other.txt"))});

TEST_F(ServiceBlockTest, BlocksApplyOnlyToAFileJustExtracted) {
  // The options are rebuilt so that only other.txt matches. host.txt is skipped, and the blocks
  // that follow it must be skipped with it.
  extractOptionsRelease(&options);
  extractOptionsInit(&options);
  options.masks.add("other.txt", nullptr);
  options.archives.add(kArchive, nullptr);
  snprintf(options.outputPrefix, sizeof(options.outputPrefix), "%s\\", kDestination);
  EXPECT_EQ(extract(kBothBlocks), 0) << errorLines();
  EXPECT_TRUE(fs::exists(out("other.txt")));
  EXPECT_FALSE(fs::exists(out("host.txt:s1")));
  // An empty call list means no descriptor was set.
  EXPECT_TRUE(securityDouble().calls.empty());
}

TEST_F(ServiceBlockTest, NothingIsRestoredWhereTheSystemKeepsNoStreamsOrDescriptors) {
  // The system is marked as keeping neither streams nor descriptors.
  securityDouble().available = false;
  EXPECT_EQ(extract(kBothBlocks), 0) << errorLines();
  EXPECT_TRUE(fs::exists(out("host.txt")));
  EXPECT_FALSE(fs::exists(out("host.txt:s1")));
  EXPECT_TRUE(securityDouble().calls.empty());
}

TEST_F(ServiceBlockTest, ADamagedDescriptorIsNotSet) {
  FileBlock bad = service("ACL", kDescriptor);
  bad.crc = crc32Of("other");
  // A payload whose CRC fails gives a CRC error and never reaches the double.
  EXPECT_EQ(extract(archiveOf({fileBlock(target("host.txt")), fileBlock(bad)})), EXIT_CRC_ERROR);
  EXPECT_TRUE(securityDouble().calls.empty());
  options.restoreSecurity = false;
  // The error state is global, so the CRC code from the first run would otherwise carry into the
  // second.
  errorStateReset();
  // The read-only target is made writable before resetDestination clears it.
  makeWritable(kDestination);
  resetDestination();
  // With restoreSecurity off, a good descriptor is read and checked, but the double is never
  // called.
  EXPECT_EQ(extract(archiveOf({fileBlock(target("host.txt")), fileBlock(service("ACL", kDescriptor))})), 0);
  EXPECT_TRUE(securityDouble().calls.empty());
}

// A run that does not apply the blocks, a test or an extraction where the system keeps
// neither streams nor descriptors, still reads and checks every one and ends with the code
// of a run that applies them (the cases above), with nothing set or written beside its
// target. (A run that sets a descriptor is left out: the privileges are asked for once.)
TEST_F(ServiceBlockTest, BlocksAreCheckedAlikeWhetherTheyAreAppliedOrNot) {
  FileBlock damagedDescriptor = service("ACL", kDescriptor);
  damagedDescriptor.crc = crc32Of("other");
  FileBlock damagedStream = streamBlock(u":s1", "stream bytes");
  damagedStream.crc = crc32Of("other bytes");
  const struct {
    const char* description;
    FileBlock block;
    int code;
  } blocks[] = {
      {"a good descriptor", service("ACL", kDescriptor), 0},
      {"a good stream", streamBlock(u":s1", "stream bytes"), 0},
      {"a damaged descriptor", damagedDescriptor, EXIT_CRC_ERROR},
      {"a damaged stream", damagedStream, EXIT_CRC_ERROR},
      {"a stream name without the separator", streamBlock(u"s1", "stream bytes"), EXIT_CRC_ERROR},
      {"a stream name too long", streamBlock(u":" + std::u16string(1100, u'x'), "s"), EXIT_CRC_ERROR},
  };
  const struct {
    const char* description;
    bool systemKeepsThem;
    ExtractAction action;
  } runs[] = {
      {"tested where the system keeps them", true, ACTION_TEST},
      {"extracted where it keeps none", false, ACTION_EXTRACT},
      {"tested where it keeps none", false, ACTION_TEST},
  };
  // Six blocks times three runs gives eighteen runs, each with its own SetUp and TearDown.
  for (const auto& b : blocks) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(b.description) + ", " + r.description);
      SetUp();
      securityDouble().available = r.systemKeepsThem;
      options.action = r.action;
      EXPECT_EQ(extract(archiveOf({fileBlock(target("host.txt")), fileBlock(b.block)})), b.code) << errorLines();
      EXPECT_TRUE(securityDouble().calls.empty());
      // Only an extraction writes the target, and in no run does anything appear beside it, so the
      // folder holds one entry or none.
      const size_t written = r.action == ACTION_EXTRACT ? 1 : 0;
      EXPECT_EQ(size_t(std::distance(fs::directory_iterator(kDestination), fs::directory_iterator())), written);
      TearDown();
    }
  }
}

// The privileges are asked for once per process: the parts set with the security privilege
// are looked at in a process of their own, the rest in this one.
TEST_F(ServiceBlockTest, DescriptorsAreSetWithThePartsThePrivilegesAllowOnce) {
  const Bytes archive = archiveOf({fileBlock(target("host.txt")), fileBlock(service("ACL", kDescriptor))});
  // The privileges are asked for once per process, so a request made by an earlier test would have
  // changed what follows.
  ASSERT_EQ(securityDouble().privilegeRequests, 0) << "an earlier test asked for the privileges";
  // The block runs in a child process. The exit code reports the information value of the one call
  // it made, or 0 if the number of calls was not exactly one.
  EXPECT_EXIT(
      {
        securityDouble().securityPrivilegeGranted = true;
        extract(archive);
        exit(securityDouble().calls.size() == 1 ? int(securityDouble().calls[0].information) : 0);
      },
      ::testing::ExitedWithCode(15), "");
  // The parent has not asked for the privileges yet, so this extraction asks now, without the
  // security privilege, and records 7.
  securityDouble().securityPrivilegeGranted = false;
  makeWritable(kDestination);
  resetDestination();
  EXPECT_EQ(extract(archive), 0) << errorLines();
  ASSERT_EQ(securityDouble().calls.size(), 1u);
  EXPECT_EQ(securityDouble().calls[0].information, 7u);
  EXPECT_EQ(securityDouble().calls[0].name, targetPath());
  EXPECT_EQ(std::string(securityDouble().calls[0].descriptor.begin(), securityDouble().calls[0].descriptor.end()),
            kDescriptor);
  // Granting the security privilege now changes nothing, because the parent has already asked; the
  // second call still records 7.
  securityDouble().securityPrivilegeGranted = true;
  securityDouble().setSucceeds = false;
  makeWritable(kDestination);
  resetDestination();
  // A descriptor that cannot be set gives a warning, not a failure.
  EXPECT_EQ(extract(archive), EXIT_WARNING);
  EXPECT_EQ(securityDouble().calls.size(), 2u);
  EXPECT_EQ(securityDouble().calls[1].information, 7u);
  // Two extractions in this process, but only one request.
  EXPECT_EQ(securityDouble().privilegeRequests, 1);
}

}  // namespace
