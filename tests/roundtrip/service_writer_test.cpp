// Security descriptors and alternate data streams the writer stores after a file, restored
// by the extraction loop through the platform double, and checked by a test without being
// applied: packed, solid, encrypted, and cut over volumes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "extract/extract_session.h"
#include "files/error_state.h"
#include "os/os.h"
#include "pack/archive_writer.h"
#include "pack/volume_splitter.h"
#include "tests/roundtrip/volume_files.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/recording_front_end.h"
#include "tests/stubs/security_double.h"

namespace fs = std::filesystem;

namespace {

const char kDestination[] = "service_writer_out";
const char kPassword[] = "stream password";
const std::string kData = "the file's own data";
// The descriptor is stored and compared as raw bytes; SetUp gives the security double this same
// size, and the first test expects these exact bytes in the double's record for second.txt.
const std::string kDescriptor = "\x01\x00\x04\x80 descriptor bytes, stored as they came";

std::string streamText() {
  std::string text;
  // Text is added until it reaches 3000 characters; i * 7919 % 1000 makes the numbers differ from
  // line to line (i = 2 gives 15838 % 1000 = 838). That is far more than the 700 and 400 byte
  // volumes of kCases, so each stream is cut over several volumes.
  for (int i = 0; text.size() < 3000; ++i) text += "stream line " + std::to_string(i * 7919 % 1000) + "\n";
  return text;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Each UTF-16 unit goes low byte first, so ':' (0x3A) becomes 3A 00; stream names reach addService
// in this form.
std::vector<uint8_t> utf16le(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(uint8_t(unit & 0xFF));
    bytes.push_back(uint8_t(unit >> 8));
  }
  return bytes;
}

struct WriterCase {
  const char* description;
  int level;
  bool solid;
  bool encrypted;
  uint64_t volumeSize;  // 0: one file
};

struct ServiceWriterTest : ::testing::Test {
  void SetUp() override {
    resetFrontEnd();
    errorStateReset();
    crcInit();
    resetSecurityDouble();
    // The double is switched on and given the descriptor's size before any archive is written or
    // extracted.
    securityDouble().available = true;
    securityDouble().descriptorSize = kDescriptor.size();
    // The destination is made again and left empty, which the second test's fs::is_empty check
    // relies on.
    fs::remove_all(kDestination);
    fs::create_directory(kDestination);
  }
  void TearDown() override {
    fs::remove_all(kDestination);
    // Removes the archive or volume files of the case; clearing names keeps a later TearDown from
    // removing the same names again.
    for (const std::string& name : names) remove(name.c_str());
    names.clear();
  }

  void writeSet(const WriterCase& c) {
    std::stringstream out;
    WriterSettings settings;
    settings.level = c.level;
    settings.solid = c.solid;
    // Without a password the setting stays unset; the same value goes to layoutOf for the volume
    // cases.
    if (c.encrypted) settings.password = kPassword;
    ArchiveWriter writer(out, settings);
    ASSERT_TRUE(writer.begin());
    // Each file is followed directly by its security descriptor and its ":notes" stream, so both
    // services are added right after that file's addEntry.
    for (const char* name : {"first.txt", "second.txt"}) {
      WriterEntry entry;
      const std::string text = name;
      // The names are ASCII, so widening each char gives the UTF-16 name.
      entry.name = std::u16string(text.begin(), text.end());
      entry.attributes = OS_ATTRIBUTE_ARCHIVE;
      entry.mtime = TimeRecord{2024, 1, 2, 3, 4, 6, 0, 0, 0};
      entry.expectedSize = kData.size();
      std::istringstream data(kData);
      ASSERT_TRUE(writer.addEntry(entry, &data)) << writer.error();
      // The security service is added with an empty name; only the stream has one.
      ASSERT_TRUE(writer.addService(SERVICE_SECURITY, {}, bytesOf(kDescriptor)));
      ASSERT_TRUE(writer.addService(SERVICE_STREAM, utf16le(u":notes"), bytesOf(streamText())));
    }
    ASSERT_TRUE(writer.finish());
    const std::string whole = out.str();
    // Volume cases cut the finished archive with the writer's block headers into
    // service_writer.partN.tul files; the early return skips writing the whole archive as one
    // file.
    if (c.volumeSize != 0) {
      names = splitToFiles(whole, layoutOf(writer, c.volumeSize, settings.password), "service_writer");
      return;
    }
    names.push_back("service_writer.tul");
    writeFileBytes(names.back(), Bytes(whole.begin(), whole.end()));
  }

  std::vector<std::string> names;
};

// Level 0 rows are described as stored and level 3 rows as packed; a nonzero last field cuts the
// set into volumes of that many bytes.
const WriterCase kCases[] = {
    {"stored", 0, false, false, 0},
    {"packed", 3, false, false, 0},
    {"solid", 3, true, false, 0},
    {"encrypted", 3, false, true, 0},
    {"cut over volumes", 0, false, false, 700},
    {"encrypted solid over volumes", 3, true, true, 400},
};

TEST_F(ServiceWriterTest, DescriptorsAndStreamsComeBackWithTheirFiles) {
  for (const WriterCase& c : kCases) {
    SCOPED_TRACE(c.description);
    // All cases share one test body, so each case calls SetUp and TearDown itself; the fixture's
    // own calls around the body then run on a cleared state.
    SetUp();
    writeSet(c);
    // With about 3000 stream bytes per file, volumes of 700 or 400 bytes give at least three
    // files.
    if (c.volumeSize != 0) EXPECT_GE(names.size(), 3u);
    // Extraction starts at names.front(), which is the first volume in the volume cases; the
    // password is empty unless the case encrypts.
    EXPECT_EQ(extractInto(names.front(), kDestination, c.encrypted ? kPassword : ""), 0) << errorLines();
    for (const char* name : {"first.txt", "second.txt"}) {
      EXPECT_EQ(readFileText(std::string(kDestination) + "/" + name), kData);
      // Each stream is read back through its own path, the file name followed by ":notes".
      EXPECT_EQ(readFileText(std::string(kDestination) + "/" + name + ":notes"), streamText());
    }
    // Exactly one descriptor call per file; the second belongs to second.txt and names it with a
    // backslash, as extractInto's outputPrefix builds it.
    ASSERT_EQ(securityDouble().calls.size(), 2u);
    EXPECT_EQ(securityDouble().calls[1].name, std::string(kDestination) + "\\second.txt");
    EXPECT_EQ(std::string(securityDouble().calls[1].descriptor.begin(), securityDouble().calls[1].descriptor.end()),
              kDescriptor);
    TearDown();
  }
}

// A test reads and checks every block as an extraction does, and sets and writes nothing.
TEST_F(ServiceWriterTest, ATestChecksEveryBlockAndAppliesNone) {
  for (const WriterCase& c : kCases) {
    SCOPED_TRACE(c.description);
    SetUp();
    writeSet(c);
    EXPECT_EQ(extractInto(names.front(), kDestination, c.encrypted ? kPassword : "", ACTION_TEST), 0) << errorLines();
    // This holds only because SetUp left the folder empty before the test run.
    EXPECT_TRUE(fs::is_empty(kDestination));
    EXPECT_TRUE(securityDouble().calls.empty());
    TearDown();
  }
}

}  // namespace
