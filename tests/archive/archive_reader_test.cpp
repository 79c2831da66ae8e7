// The reader against hand-built archives: marker search, block parsing, check values,
// names, times and the damaged cases with their messages and exit codes.
#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include "archive/block_records.h"
#include "base/char_sets.h"
#include "files/error_state.h"
#include "os/os.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/recording_front_end.h"

namespace {

const char kArchive[] = "reader_test.tul";

struct ReaderTest : ::testing::Test {
  void SetUp() override {
    resetFrontEnd();
    errorStateReset();
  }
  void TearDown() override { remove(kArchive); }

  // Writes the bytes and opens them; checkArchive's result is returned.
  bool open(ArchiveReader* reader, const Bytes& bytes, bool tolerate = false) {
    EXPECT_TRUE(writeFileBytes(kArchive, bytes));
    EXPECT_TRUE(reader->openFile(kArchive, nullptr));
    return reader->checkArchive(tolerate) == ARCHIVE_FOUND;
  }
};

FileBlock storedFile(const std::string& name, const std::string& data) {
  FileBlock block;
  block.name = name;
  block.data = data;
  return block;
}

TEST_F(ReaderTest, ReadsAPlainArchiveBlockByBlock) {
  ArchiveReader reader;
  ASSERT_TRUE(open(&reader, archiveOf({fileBlock(storedFile("dir/a.txt", "hello"))})));
  EXPECT_EQ(reader.archiveStart(), 0u);
  ASSERT_NE(reader.nextBlock(), nullptr);
  EXPECT_EQ(reader.block().type, FILE_BLOCK);
  EXPECT_STREQ(reader.fileHeader().name, "dir\\a.txt");  // separators normalised
  EXPECT_EQ(reader.fileHeader().packSize, 5);
  EXPECT_EQ(reader.fileHeader().unpSize, 5);
  EXPECT_EQ(reader.fileHeader().fileCrc, crc32Of("hello"));
  EXPECT_EQ(reader.fileHeader().mtime.year, 2025u);
  EXPECT_EQ(reader.dataStart(), 7 + 13 + 32 + 9);
  reader.seekToNextBlock();
  ASSERT_NE(reader.nextBlock(), nullptr);
  EXPECT_EQ(reader.block().type, END_BLOCK);
  reader.seekToNextBlock();
  EXPECT_EQ(reader.nextBlock(), nullptr);  // a clean end of file is silent
  EXPECT_TRUE(frontEnd().lines.empty());
  EXPECT_EQ(errorStateCode(), 0);
}

// Only the first three hosts record Windows attribute bits; entries of any other host get
// the folder or the archive bit alone, whatever bits they carry.
TEST_F(ReaderTest, AttributesOfHostsWithoutWindowsBitsAreReplaced) {
  struct Case {
    uint8_t hostOs;
    bool folder;
    uint32_t expected;
  };
  const uint32_t readOnlyFile = OS_ATTRIBUTE_READONLY | OS_ATTRIBUTE_ARCHIVE;
  const uint32_t hiddenReadOnlyFolder = OS_ATTRIBUTE_READONLY | OS_ATTRIBUTE_HIDDEN | OS_ATTRIBUTE_DIRECTORY;
  const uint8_t unnamedHost = 6;  // a host that block_records.h has no name for
  const Case cases[] = {{HOST_MSDOS, false, readOnlyFile},
                        {HOST_WIN32, false, readOnlyFile},
                        {HOST_WIN32, true, hiddenReadOnlyFolder},
                        {HOST_UNIX, false, OS_ATTRIBUTE_ARCHIVE},
                        {HOST_UNIX, true, OS_ATTRIBUTE_DIRECTORY},
                        {unnamedHost, false, OS_ATTRIBUTE_ARCHIVE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.hostOs) * 10 + c.folder);
    FileBlock block = storedFile("entry", "");
    block.hostOs = c.hostOs;
    block.attributes = c.folder ? hiddenReadOnlyFolder : readOnlyFile;
    if (c.folder) block.flags |= FILE_DIRECTORY;
    ArchiveReader reader;
    ASSERT_TRUE(open(&reader, archiveOf({fileBlock(block)})));
    ASSERT_NE(reader.nextBlock(), nullptr);
    EXPECT_EQ(reader.fileHeader().attributes, c.expected);
  }
}

TEST_F(ReaderTest, FindsTheMarkerBehindAModuleOnlyFromOffsetSeven) {
  struct Case {
    size_t prefix;
    bool found;
  };
  for (const Case& c : {Case{7, true}, Case{100, true}, Case{524272, true}, Case{3, false}, Case{1, false}}) {
    Bytes bytes(c.prefix, 'M');
    const Bytes archive = archiveOf({});
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    ArchiveReader reader;
    EXPECT_EQ(open(&reader, bytes), c.found) << c.prefix;
    if (c.found) EXPECT_EQ(reader.archiveStart(), c.prefix);
  }
}

TEST_F(ReaderTest, AMarkerBeyondTheSearchWindowIsNotFound) {
  Bytes bytes(524273, 'M');  // the marker would end one byte past the bytes searched
  const Bytes archive = archiveOf({});
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  ArchiveReader reader;
  EXPECT_FALSE(open(&reader, bytes));
}

TEST_F(ReaderTest, MainBlockWithEmbeddedOldCommentIsCheckedOverItsFirst13Bytes) {
  Bytes main;
  putU16(&main, 0);
  putU8(&main, MAIN_BLOCK);
  putU16(&main, MAIN_OLD_COMMENT);
  putU16(&main, MAIN_HEADER_SIZE + OLD_COMMENT_HEADER_SIZE);
  putU16(&main, 0);
  putU32(&main, 0);
  sealHeader(&main, MAIN_HEADER_SIZE);
  Bytes oldComment;  // 13 bytes whose content is not interpreted
  putU16(&oldComment, 0x1234);
  putU8(&oldComment, OLD_COMMENT_BLOCK);
  putU16(&oldComment, 0);
  putU16(&oldComment, OLD_COMMENT_HEADER_SIZE);
  oldComment.resize(OLD_COMMENT_HEADER_SIZE, 0xAA);
  Bytes bytes = markerBytes();
  bytes.insert(bytes.end(), main.begin(), main.end());
  bytes.insert(bytes.end(), oldComment.begin(), oldComment.end());
  const Bytes end = endBlock();
  bytes.insert(bytes.end(), end.begin(), end.end());
  ArchiveReader reader;
  ASSERT_TRUE(open(&reader, bytes));
  EXPECT_TRUE(reader.hasComment());
  ASSERT_NE(reader.nextBlock(), nullptr);
  EXPECT_EQ(reader.block().type, END_BLOCK);
  EXPECT_EQ(reader.block().position, 7 + 26);
}

TEST_F(ReaderTest, DamagedMainBlockIsReportedAndRefusedUnlessTolerated) {
  Bytes bytes = archiveOf({});
  bytes[7] ^= 0x55;  // the main block's check value
  ArchiveReader strict;
  EXPECT_FALSE(open(&strict, bytes));
  EXPECT_EQ(errorLines(), "The archive header is corrupt");
  strict.close();  // Windows keeps an open file from being rewritten
  ArchiveReader tolerant;
  EXPECT_TRUE(open(&tolerant, bytes, true));
}

TEST_F(ReaderTest, DamagedHeadersGiveTheirMessagesAndCodes) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
    int code;
    bool blockReturned;
  };
  Bytes shortHeader;
  putU16(&shortHeader, 0);
  putU8(&shortHeader, FILE_BLOCK);
  putU16(&shortHeader, 0);
  putU16(&shortHeader, 5);  // shorter than the common header
  FileBlock badCrc = storedFile("bad.txt", "x");
  badCrc.breakCrc = true;
  FileBlock badService = storedFile("CMT", "");
  badService.type = SERVICE_BLOCK;
  badService.breakCrc = true;
  FileBlock backwards = storedFile("b.txt", "");
  backwards.flags |= FILE_LARGE;  // high sizes follow the fixed part
  backwards.extra = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // packed size now negative
  backwards.name.clear();
  Bytes truncated = archiveOf({fileBlock(storedFile("t.txt", std::string(100, 'x')))});
  truncated.resize(truncated.size() - 60);
  const Case cases[] = {
      {"short header", archiveOf({shortHeader}), "The file \"???\" header is corrupt", EXIT_CRC_ERROR, false},
      {"file check value", archiveOf({fileBlock(badCrc)}), "The file \"bad.txt\" header is corrupt", EXIT_WARNING,
       true},
      {"service check value", archiveOf({fileBlock(badService)}), "The file \"CMT- ???\" header is corrupt",
       EXIT_WARNING, true},
      {"no forward progress", archiveOf({fileBlock(backwards)}), "The file \"???\" header is corrupt", EXIT_CRC_ERROR,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetFrontEnd();
    errorStateReset();
    ArchiveReader reader;
    ASSERT_TRUE(open(&reader, c.bytes));
    EXPECT_EQ(reader.nextBlock() != nullptr, c.blockReturned);
    EXPECT_EQ(errorLines(), c.message);  // reported once, although the comment scan read it too
    EXPECT_EQ(errorStateCode(), c.code);
    EXPECT_TRUE(reader.hasBrokenHeader());
  }
  resetFrontEnd();
  errorStateReset();
  ArchiveReader reader;
  ASSERT_TRUE(open(&reader, truncated));
  ASSERT_NE(reader.nextBlock(), nullptr);
  reader.seekToNextBlock();
  EXPECT_EQ(reader.nextBlock(), nullptr);
  EXPECT_EQ(errorLines(), "Unexpected end of archive");
  EXPECT_EQ(errorStateCode(), EXIT_WARNING);
}

TEST_F(ReaderTest, UnknownSizeAndUnknownBlockTypes) {
  FileBlock unknownSize = storedFile("u.bin", "");
  unknownSize.unpSize = 0xFFFFFFFF;
  Bytes unknownType;  // a type no block has, with a data area announced by HAS_DATA_SIZE
  putU16(&unknownType, 0);
  putU8(&unknownType, 0x77);
  putU16(&unknownType, HAS_DATA_SIZE);
  putU16(&unknownType, 11);
  putU32(&unknownType, 3);
  sealHeader(&unknownType);
  putBytes(&unknownType, "zzz");
  ArchiveReader reader;
  ASSERT_TRUE(open(&reader, archiveOf({unknownType, fileBlock(unknownSize)})));
  EXPECT_NE(reader.findBlock(FILE_BLOCK), nullptr);  // steps over the unknown block and its data
  EXPECT_EQ(reader.fileHeader().unpSize, int64_t(0x7FFFFFFF00000000));
  reader.seekToNextBlock();
  EXPECT_EQ(reader.findBlock(FILE_BLOCK), nullptr);  // stops at the end block
  EXPECT_EQ(reader.block().type, END_BLOCK);
}

TEST_F(ReaderTest, DecodesBothUnicodeNameForms) {
  struct Case {
    const char* what;
    std::string field;
    std::vector<WideChar> expected;
  };
  const std::string compactAbc = std::string("abc") + '\0' + "\x04\xC0\x01";  // one run of three copied units
  // High byte 0x04 shared; flags 01 00 10 ..: a shared-high unit, a low-byte unit, a full unit.
  const std::string compactMixed = std::string("x") + '\0' + "\x04\x48\x16\x41\x3B\x26";
  const Case cases[] = {
      {"compact run", compactAbc, {'a', 'b', 'c'}},
      {"compact units", compactMixed, {0x0416, 0x0041, 0x263B}},
      {"utf-8", "\xD0\x96/\xE2\x82\xAC", {0x0416, '\\', 0x20AC}},
      {"utf-8 cut at a malformed byte", "ab\xC3(c", {'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileBlock block = storedFile(c.field, "");
    block.flags |= FILE_UNICODE_NAME;
    ArchiveReader reader;
    ASSERT_TRUE(open(&reader, archiveOf({fileBlock(block)})));
    ASSERT_NE(reader.nextBlock(), nullptr);
    std::vector<WideChar> wide;
    for (const WideChar* p = reader.fileHeader().wideName; *p != 0; ++p) wide.push_back(*p);
    EXPECT_EQ(wide, c.expected);
    EXPECT_NE(reader.fileHeader().block.flags & FILE_UNICODE_NAME, 0);
  }
}

TEST_F(ReaderTest, DecodesExtendedTimes) {
  FileBlock block = storedFile("t", "");
  block.flags |= FILE_EXT_TIME;
  block.fileTime = 0x5A8C4B22;  // 2025-04-12 09:25:04
  // Four bits per time, modification in the top ones: mtime plain; ctime +1 s; atime absent;
  // archive time with one byte.
  putU16(&block.extra, EXT_TIME_PRESENT << 12 | (EXT_TIME_PRESENT | EXT_TIME_ODD_SECOND) << 8 | (EXT_TIME_PRESENT | 1));
  putU32(&block.extra, 0x5A8C4B22);  // creation DOS time
  putU32(&block.extra, 0x5A8C4B22);  // archiving DOS time
  putU8(&block.extra, 0x80);  // archiving time fraction byte
  ArchiveReader reader;
  ASSERT_TRUE(open(&reader, archiveOf({fileBlock(block)})));
  ASSERT_NE(reader.nextBlock(), nullptr);
  const FileHeader& h = reader.fileHeader();
  EXPECT_EQ(h.mtime.second, 4u);
  EXPECT_EQ(h.mtime.fraction, 0u);
  EXPECT_EQ(h.ctime.second, 5u);
  EXPECT_EQ(h.atime.year, 0u);
  EXPECT_EQ(h.arctime.fraction, 0x800000u);
  EXPECT_EQ(errorStateCode(), 0);
}

TEST_F(ReaderTest, OnlyACommentBeforeTheFirstFileCounts) {
  FileBlock comment = storedFile("CMT", "text");
  comment.type = SERVICE_BLOCK;
  ArchiveReader before;
  ASSERT_TRUE(open(&before, archiveOf({fileBlock(comment), fileBlock(storedFile("a", "1"))})));
  EXPECT_TRUE(before.hasComment());
  before.close();
  ArchiveReader after;
  ASSERT_TRUE(open(&after, archiveOf({fileBlock(storedFile("a", "1")), fileBlock(comment)})));
  EXPECT_FALSE(after.hasComment());
  EXPECT_NE(after.findService("CMT"), nullptr);  // still found by name
}

}  // namespace
