// Reading the archive comment from its service block.
#include "extract/comment_reader.h"

#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "archive/block_records.h"
#include "files/error_state.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/recording_front_end.h"

namespace {

// Every case rewrites this one file, and it is removed only once, after the loop.
const char kArchive[] = "comment_test.tul";

// The attributes value is passed through unchanged; the utf-16 case below stores UTF-16 bytes with
// 1 where the plain case uses 0, and both expect the same narrow text.
FileBlock commentBlock(const std::string& stored, uint32_t attributes) {
  FileBlock block;
  block.type = SERVICE_BLOCK;
  block.name = "CMT";
  block.data = stored;
  block.attributes = attributes;
  return block;
}

// Opens the archive and reads its comment; the text, or "<none>".
std::string commentOf(const Bytes& bytes) {
  // The write result is not checked; a file that could not be opened as an archive shows up as
  // "<not an archive>".
  writeFileBytes(kArchive, bytes);
  ArchiveReader reader;
  if (reader.openArchive(kArchive, nullptr) != ARCHIVE_FOUND) return "<not an archive>";
  GrowArray<uint8_t> buffer;
  arrayInit(&buffer);
  std::string text = "<none>";
  if (readComment(&reader, &buffer)) text.assign(reinterpret_cast<const char*>(buffer.data), buffer.size);
  arrayClear(&buffer);
  return text;
}

TEST(CommentReader, ReadsStoredCommentsAndRejectsDamagedOnes) {
  FileBlock badData = commentBlock("Title=Setup", 0);
  // The recorded check value no longer matches the stored data, so this case expects no text and
  // EXIT_CRC_ERROR.
  badData.crc = crc32Of("something else");
  // The explicit length 22 is needed because the literal holds zero bytes; without it the string
  // would end after "T".
  const std::string utf16("T\0i\0t\0l\0e\0=\0S\0e\0t\0u\0p\0", 22);
  struct Case {
    const char* what;
    Bytes archive;
    std::string expected;
    int code;
  };
  const Case cases[] = {
      {"ansi", archiveOf({fileBlock(commentBlock("Title=Setup", 0))}), "Title=Setup", 0},
      {"utf-16", archiveOf({fileBlock(commentBlock(utf16, 1))}), "Title=Setup", 0},
      {"empty", archiveOf({fileBlock(commentBlock("", 0))}), "<none>", 0},
      {"damaged data", archiveOf({fileBlock(badData)}), "<none>", EXIT_CRC_ERROR},
      {"no comment", archiveOf({}), "<none>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both resets run per case, so each case's error code starts from zero.
    resetFrontEnd();
    errorStateReset();
    EXPECT_EQ(commentOf(c.archive), c.expected);
    EXPECT_EQ(errorStateCode(), c.code);
  }
  remove(kArchive);
}

}  // namespace
