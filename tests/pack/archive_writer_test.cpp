// The archive writer's bytes checked against the block format: marker and main block, the
// fixed fields of file and comment blocks, the choice between UTF-8 and compact Unicode
// names, extended time, 64-bit sizes, the end block and the self-extracting module rules.
#include "pack/archive_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "archive/block_records.h"
#include "archive/unicode_name.h"
#include "base/crc32.h"
#include "os/os.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies each char as one byte, so escaped bytes above 0x7F carry over unchanged.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Little-endian: the bytes 0x86 0xA6 0x10 0x36 read as 0x3610A686.
uint32_t readU32(const Bytes& bytes, size_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
         uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

// Little-endian, the low byte first.
uint16_t readU16(const Bytes& bytes, size_t offset) {
  return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

// The check value as the format defines it, computed here without the writer's help.
uint16_t expectedCheck(const Bytes& header) {
  // The first two bytes hold the check itself and are skipped. The CRC-32 of the rest is inverted
  // and cut to its low 16 bits by the cast. This is computed apart from headerCheck, so the writer
  // cannot agree with itself by mistake.
  return uint16_t(~crcUpdate(CRC32_START, header.data() + 2, header.size() - 2));
}

TimeRecord timeOf(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                  uint32_t second, uint32_t fraction) {
  // The two trailing members are left at zero.
  return TimeRecord{year, month, day, hour, minute, second, fraction, 0, 0};
}

// Value-initialised; the cases pass it for a creation or access time the field leaves out.
const TimeRecord NO_TIME{};

// An istream over a string that can report a read failure half-way.
class FailingBuffer : public std::streambuf {
 protected:
  // Every read attempt throws. std::istream catches an exception from its buffer and sets badbit,
  // rethrowing only when exceptions() asks for it, so the writer sees a stream that fails on its
  // first byte.
  int_type underflow() override { throw std::ios_base::failure("device gone"); }
};

TEST(ArchiveStart, IsTheMarkerThenAThirteenByteMainBlock) {
  // 7 marker bytes and a 13-byte main block make 20 bytes, which is why later tests find the first
  // block header at offset 20.
  const Bytes expected = {'T', 'u', 'l', '!', 0x1A, 0x07, 0x00,
                          // headCrc (low 16 bits of the CRC-32 of the 11 bytes after it)
                          0xCF, 0x90,
                          // headType, flags, headSize
                          0x73, 0x00, 0x00, 0x0D, 0x00,
                          // mainReserved1, mainReserved2
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(buildArchiveStart(0), expected);
}

TEST(ArchiveStart, SolidFlagIsCoveredByTheCheck) {
  const Bytes start = buildArchiveStart(MAIN_SOLID);
  // The flags sit 3 bytes into the main block, after the marker; setting the solid flag must also
  // change the stored check.
  EXPECT_EQ(readU16(start, 7 + 3), MAIN_SOLID);
  EXPECT_EQ(readU16(start, 7), 0xD03B);
}

TEST(EndBlock, IsSevenBytesWithoutOptionalFields) {
  // A check, the type and flags, and a size field equal to its own length of 7.
  const Bytes expected = {0x04, 0xB0, 0x7B, 0x00, 0x00, 0x07, 0x00};
  EXPECT_EQ(buildEndBlock(), expected);
}

TEST(HeaderCheck, CoversBytesTwoToTheEnd) {
  const Bytes header = {0xAA, 0xBB, 0x7B, 0x00, 0x00, 0x07, 0x00};
  // The check over the whole header equals the end block's stored 0xB004 even though the first two
  // bytes differ, which shows they are excluded. With only those two bytes there is nothing to
  // cover, and the result is 0.
  EXPECT_EQ(headerCheck(header.data(), header.size()), 0xB004);
  EXPECT_EQ(headerCheck(header.data(), 2), 0);
}

TEST(FileBlockHeader, LaysOutTheFixedFieldsInOrder) {
  FileBlockFields fields;
  fields.flags = FILE_EXT_TIME;
  fields.packSize = 5;
  fields.unpSize = 5;
  fields.hostOs = HOST_WIN32;
  fields.fileCrc = 0x3610A686;   // CRC-32 of "hello"
  fields.fileTime = 0x50221883;  // 2020-01-02 03:04:06
  fields.attributes = OS_ATTRIBUTE_ARCHIVE;
  fields.name = bytesOf("a.txt");
  fields.extendedTime = {0x00, 0x80};
  const Bytes expected = {
      0x6E, 0xF5,                   // headCrc
      0x74,                         // FILE_BLOCK
      0x00, 0x10,                   // FILE_EXT_TIME
      0x27, 0x00,                   // headSize 39: 32 fixed + 5 name + 2 extended time
      0x05, 0x00, 0x00, 0x00,       // packSize
      0x05, 0x00, 0x00, 0x00,       // unpSize
      0x02,                         // hostOs
      0x86, 0xA6, 0x10, 0x36,       // fileCrc
      0x83, 0x18, 0x22, 0x50,       // fileTime
      0x14,                         // unpVer 20
      0x30,                         // method '0'
      0x05, 0x00,                   // nameSize
      0x20, 0x00, 0x00, 0x00,       // attributes
      'a',  '.',  't',  'x',  't',  // name
      0x00, 0x80,                   // extended time: modification present, nothing more
  };
  EXPECT_EQ(buildFileBlockHeader(fields), expected);
}

TEST(FileBlockHeader, LargeSizesSplitIntoLowAndHighHalves) {
  FileBlockFields fields;
  // Both sizes exceed 32 bits, so FILE_LARGE is set and two 4-byte high halves follow the 32 fixed
  // bytes, before the name. For example, 0x123456789 splits into 0x23456789 low and 0x1 high.
  fields.packSize = 0x123456789ull;
  fields.unpSize = 0x200000001ull;
  fields.name = bytesOf("big");
  const Bytes header = buildFileBlockHeader(fields);
  ASSERT_EQ(header.size(), 32u + 8u + 3u);
  EXPECT_EQ(readU16(header, 3), FILE_LARGE);
  // headSize counts the high halves and the name.
  EXPECT_EQ(readU16(header, 5), header.size());
  EXPECT_EQ(readU32(header, 7), 0x23456789u);   // low packSize
  EXPECT_EQ(readU32(header, 11), 0x00000001u);  // low unpSize
  EXPECT_EQ(readU32(header, 32), 0x1u);         // highPackSize
  EXPECT_EQ(readU32(header, 36), 0x2u);         // highUnpSize
  EXPECT_EQ(Bytes(header.begin() + 40, header.end()), bytesOf("big"));
  EXPECT_EQ(readU16(header, 0), expectedCheck(header));
}

TEST(FileBlockHeader, UsesHighHalvesWhenTheLowHalfWouldReadAsUnknownSize) {
  struct Case {
    uint64_t unpSize;
    bool large;
  };
  // 0xFFFFFFFF fits in 32 bits, yet it still takes FILE_LARGE because its low half alone would
  // read as the unknown size.
  const Case cases[] = {{0xFFFFFFFEull, false}, {0xFFFFFFFFull, true}, {0x100000000ull, true}};
  for (const Case& c : cases) {
    FileBlockFields fields;
    fields.unpSize = c.unpSize;
    fields.name = bytesOf("x");
    const Bytes header = buildFileBlockHeader(fields);
    EXPECT_EQ((readU16(header, 3) & FILE_LARGE) != 0, c.large) << c.unpSize;
  }
}

TEST(FileBlockHeader, RefusesAHeaderBeyondSixtyFourKilobytes) {
  FileBlockFields fields;
  // 0xFFF0 name bytes plus 32 fixed bytes make 0x10010, more than the 16-bit headSize can hold,
  // and an empty result marks the refusal.
  fields.name.assign(0xFFF0, 'a');
  EXPECT_TRUE(buildFileBlockHeader(fields).empty());
}

TEST(SafeNames, RefusesNamesThatLeaveTheDestination) {
  // Refused are empty names, a leading or trailing separator, "." or ".." as a component, doubled
  // separators, '/', share prefixes and a ':' as the second character. Dots inside a longer
  // component, and a ':' later on as in "ab:c", are accepted.
  const std::u16string refused[] = {u"",         u"\\a", u"a\\",        u"..",  u"..\\a",
                                    u"a\\..\\b", u".",   u"a\\.\\b",    u"C:a", u"c:\\a",
                                    u"a\\\\b",   u"a/b", u"\\\\srv\\x", u"a:b"};
  for (const std::u16string& name : refused) {
    EXPECT_FALSE(isSafeArchiveName(name)) << utf16ToUtf8(name);
  }
  const std::u16string accepted[] = {u"a", u"a\\b.txt", u"..a", u"a..", u".hidden", u"ab:c"};
  for (const std::u16string& name : accepted) {
    EXPECT_TRUE(isSafeArchiveName(name)) << utf16ToUtf8(name);
  }
  // The length limit is inclusive: exactly MAX_STORED_NAME_UNITS units pass, and one more fails.
  EXPECT_TRUE(isSafeArchiveName(std::u16string(MAX_STORED_NAME_UNITS, u'x')));
  EXPECT_FALSE(isSafeArchiveName(std::u16string(MAX_STORED_NAME_UNITS + 1, u'x')));
}

TEST(Utf8, EncodesEveryLengthAndPairsSurrogates) {
  EXPECT_EQ(utf16ToUtf8(u"a\u00E4\u20AC"), "a\xC3\xA4\xE2\x82\xAC");
  // A surrogate pair becomes one four-byte sequence, not two three-byte ones.
  EXPECT_EQ(utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // A lone surrogate keeps its own three-byte form.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xED\xA0\x80");
}

struct CompactCase {
  // The description printed when the case fails.
  const char* what;
  std::u16string wide;
  // The 8-bit name the encoder may copy runs from; '?' stands where a character has no 8-bit form.
  std::string oem;
  Bytes encoded;
};

TEST(CompactName, EncodesEachOperationAsTheFormatDescribes) {
  const CompactCase cases[] = {
      {"a plain run copies the 8-bit name",
       u"abc",
       "abc",
       {0x00,    // high byte
        0xC0,    // flags: run
        0x01}},  // 1 + 2 characters
      {"a corrected run adds a constant to the 8-bit bytes",
       u"\u0410\u0411\u0412\u0413\u0414\u0415",
       "\x80\x81\x82\x83\x84\x85",
       {0x04,    // high byte
        0xC0,    // flags: run
        0x84,    // corrected, 4 + 2 characters
        0x90}},  // 0x80 + 0x90 = 0x10 (low byte of U+0410)
      {"single units of each width",
       u"\u00E4\u0416\u4E2D\u0417",
       "????",
       {0x04,  // high byte shared by two units
        0x19,  // flags: low byte, high-byte, full unit, high-byte
        0xE4, 0x16, 0x2D, 0x4E, 0x17}},
      {"a fifth operation starts a new flag byte",
       u"\u00E4\u00F6\u00FC\u00DF\u00E9",
       "?????",
       {0x00, 0x00, 0xE4, 0xF6, 0xFC, 0xDF, 0x00, 0xE9}},
  };
  for (const CompactCase& c : cases) {
    EXPECT_EQ(encodeCompactName(c.wide, c.oem), c.encoded) << c.what;
  }
}

// Decodes with the reader's decoder, so that writer and reader are held to one another as
// well as to the byte expectations above.
std::u16string decodeWithReader(const std::string& oem, const Bytes& encoded) {
  // decodeCompactName writes a terminated string into this buffer, and the loop below stops at
  // that terminator.
  WideChar wide[NAME_CAPACITY];
  // The 8-bit name is passed as unsigned bytes, so values above 0x7F keep their byte value.
  decodeCompactName(reinterpret_cast<const uint8_t*>(oem.data()), uint32_t(oem.size()),
                    encoded.data(), uint32_t(encoded.size()), wide, NAME_CAPACITY);
  std::u16string result;
  for (int i = 0; wide[i] != 0; ++i) result += char16_t(wide[i]);
  return result;
}

TEST(CompactName, RoundTripsThroughTheReader) {
  const std::pair<std::u16string, std::string> names[] = {
      {u"Read me \u00E4.txt", "Read me \x84.txt"},
      {u"\u041F\u0440\u0438\u0432\u0435\u0442\\\u043C\u0438\u0440.doc", "??????\\???.doc"},
      {u"\u65E5\u672C\u8A9E\\\u30D5\u30A1\u30A4\u30EB.txt", "???\\????.txt"},
      {u"x\U0001F600y", "x??y"},
      {std::u16string(300, u'\u0416') + u".txt", std::string(300, '\x86') + ".txt"},
      {u"long ascii prefix that runs past one hundred and twenty nine characters so that the "
       u"run has to be split in two pieces by the encoder because of the length \u00E9",
       "long ascii prefix that runs past one hundred and twenty nine characters so that the "
       "run has to be split in two pieces by the encoder because of the length \x82"},
      {u"short 8-bit name \u00E4\u00F6\u00FC", "short"},
  };
  for (const auto& name : names) {
    EXPECT_EQ(decodeWithReader(name.second, encodeCompactName(name.first, name.second)), name.first)
        << utf16ToUtf8(name.first);
  }
}

TEST(NameField, PlainAsciiNeedsNoUnicodeForm) {
  // Starts true, so the test proves the call clears it.
  bool isUnicode = true;
  EXPECT_EQ(encodeNameField(u"dir\\file.txt", "dir\\file.txt", &isUnicode),
            bytesOf("dir\\file.txt"));
  EXPECT_FALSE(isUnicode);
}

// When a Unicode form is needed the field is either UTF-8 alone or the 8-bit name, a zero byte and
// the compact bytes, whichever is shorter. The 6-byte UTF-8 wins the first case. The second takes
// the compact form at 6+1+4=11 bytes against 12 bytes of UTF-8.
TEST(NameField, TakesTheShorterOfUtf8AndCompact) {
  struct Case {
    const char* what;
    std::u16string wide;
    std::string oem;
    Bytes field;
  };
  const Case cases[] = {
      {"UTF-8 is shorter for a short accented name", u"\u00C4rger", "\x8Erger",
       bytesOf("\xC3\x84rger")},
      {"compact is shorter when a corrected run covers the name",
       u"\u0410\u0411\u0412\u0413\u0414\u0415",
       "\x80\x81\x82\x83\x84\x85",
       {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x00, 0x04, 0xC0, 0x84, 0x90}},
      {"without an 8-bit name only UTF-8 is possible", u"\u0410\u0411\u0412\u0413\u0414\u0415", "",
       bytesOf("\xD0\x90\xD0\x91\xD0\x92\xD0\x93\xD0\x94\xD0\x95")},
      {"an 8-bit name too long for the reader rules compact out", std::u16string(1022, u'\u0410'),
       std::string(1024, '\x80'), bytesOf([] {
         // 1022 two-byte sequences, 2044 bytes of UTF-8 for the 1022 units.
         std::string s;
         for (int i = 0; i < 1022; ++i) s += "\xD0\x90";
         return s;
       }())},
  };
  for (const Case& c : cases) {
    // Starts false, so each case proves the call sets it.
    bool isUnicode = false;
    EXPECT_EQ(encodeNameField(c.wide, c.oem, &isUnicode), c.field) << c.what;
    EXPECT_TRUE(isUnicode) << c.what;
  }
}

struct TimeCase {
  const char* what;
  TimeRecord mtime, ctime, atime;
  Bytes field;
  uint32_t dosTime;
};

TEST(ExtendedTime, GroupsAndFractionBytesFollowTheFormat) {
  const uint32_t dos2020 = 0x50221883;  // 2020-01-02 03:04:06
  // Each case gives the three times, the exact field bytes, and the DOS time the call reports
  // through its out parameter.
  const TimeCase cases[] = {
      {"even second, no fraction: modification present only",
       timeOf(2020, 1, 2, 3, 4, 6, 0),
       NO_TIME,
       NO_TIME,
       {0x00, 0x80},
       dos2020},
      {"odd second sets the added-second bit",
       timeOf(2020, 1, 2, 3, 4, 7, 0),
       NO_TIME,
       NO_TIME,
       {0x00, 0xC0},
       dos2020},
      {"three fraction bytes, lowest first",
       timeOf(2020, 1, 2, 3, 4, 6, 0x4C4B41),
       NO_TIME,
       NO_TIME,
       {0x00, 0xB0, 0x41, 0x4B, 0x4C},
       dos2020},
      {"one byte holds a fraction of 0x800000",
       timeOf(2020, 1, 2, 3, 4, 6, 0x800000),
       NO_TIME,
       NO_TIME,
       {0x00, 0x90, 0x80},
       dos2020},
      {"two bytes when the low byte is zero",
       timeOf(2020, 1, 2, 3, 4, 6, 0x123400),
       NO_TIME,
       NO_TIME,
       {0x00, 0xA0, 0x34, 0x12},
       dos2020},
      {"creation time with its own DOS time and an added second (flags 0x8C00)",
       timeOf(2020, 1, 2, 3, 4, 6, 0),
       timeOf(2020, 1, 2, 3, 4, 7, 0),
       NO_TIME,
       {0x00, 0x8C, 0x83, 0x18, 0x22, 0x50},
       dos2020},
      {"access time in the third group",
       timeOf(2020, 1, 2, 3, 4, 6, 0),
       NO_TIME,
       timeOf(2020, 1, 2, 3, 4, 6, 0x10000),
       {0x90, 0x80, 0x83, 0x18, 0x22, 0x50, 0x01},
       dos2020},
      {"years before 1980 are clamped to the first DOS time",
       timeOf(1970, 1, 1, 0, 0, 1, 5),
       NO_TIME,
       NO_TIME,
       {0x00, 0x80},
       0x00210000},
  };
  for (const TimeCase& c : cases) {
    // Starts at zero, so each case must see the call write it.
    uint32_t dosTime = 0;
    EXPECT_EQ(encodeExtendedTime(c.mtime, c.ctime, c.atime, &dosTime), c.field) << c.what;
    EXPECT_EQ(dosTime, c.dosTime) << c.what;
  }
}

// The fixed modification time and archive attribute give the same header bytes as the layout test.
// The writer uses expectedSize before any data is read.
WriterEntry fileEntry(const std::u16string& name, uint64_t expectedSize) {
  WriterEntry entry;
  entry.name = name;
  entry.attributes = OS_ATTRIBUTE_ARCHIVE;
  entry.mtime = timeOf(2020, 1, 2, 3, 4, 6, 0);
  entry.expectedSize = expectedSize;
  return entry;
}

Bytes bytesOfStream(const std::stringstream& stream) { return bytesOf(stream.str()); }

TEST(Writer, WritesACompleteArchiveWithPatchedSizesAndCrc) {
  std::stringstream out;
  // Default settings store the data: the header's method byte is '0'.
  ArchiveWriter writer(out, {});
  std::istringstream data("hello");
  WriterEntry folder = fileEntry(u"d", 0);
  folder.isDirectory = true;
  folder.attributes = OS_ATTRIBUTE_DIRECTORY;
  ASSERT_TRUE(writer.begin());
  ASSERT_TRUE(writer.addEntry(fileEntry(u"a.txt", 0), &data));
  ASSERT_TRUE(writer.addEntry(folder, nullptr));
  ASSERT_TRUE(writer.finish());

  const Bytes archive = bytesOfStream(out);
  Bytes expected = buildArchiveStart(0);
  // The entry declared size 0, yet the header holds 5 and the CRC of "hello". The writer therefore
  // fills in the sizes and the CRC after reading the data.
  const Bytes fileHeader = {0x6E, 0xF5, 0x74, 0x00, 0x10, 0x27, 0x00, 0x05, 0x00, 0x00,
                            0x00, 0x05, 0x00, 0x00, 0x00, 0x02, 0x86, 0xA6, 0x10, 0x36,
                            0x83, 0x18, 0x22, 0x50, 0x14, 0x30, 0x05, 0x00, 0x20, 0x00,
                            0x00, 0x00, 'a',  '.',  't',  'x',  't',  0x00, 0x80};
  expected.insert(expected.end(), fileHeader.begin(), fileHeader.end());
  const Bytes hello = bytesOf("hello");
  expected.insert(expected.end(), hello.begin(), hello.end());
  ASSERT_GT(archive.size(), expected.size());
  EXPECT_EQ(Bytes(archive.begin(), archive.begin() + long(expected.size())), expected);

  // The folder: FILE_DIRECTORY, no data, folder attribute.
  const Bytes folderHeader(archive.begin() + long(expected.size()), archive.end() - 7);
  // 32 fixed bytes, the one-byte name "d" and 2 bytes of extended time, with no data after it.
  ASSERT_EQ(folderHeader.size(), 32u + 1u + 2u);
  EXPECT_EQ(readU16(folderHeader, 3), FILE_EXT_TIME | FILE_DIRECTORY);
  EXPECT_EQ(readU32(folderHeader, 7), 0u);
  // The attributes at offset 28 carry the folder attribute the entry was given.
  EXPECT_EQ(readU32(folderHeader, 28), 0x10u);
  EXPECT_EQ(readU16(folderHeader, 0), expectedCheck(folderHeader));
  EXPECT_EQ(Bytes(archive.end() - 7, archive.end()), buildEndBlock());
  // The count covers every byte, the end block included.
  EXPECT_EQ(writer.bytesWritten(), archive.size());
}

TEST(Writer, StoresUnicodeNamesWithTheFlag) {
  std::stringstream out;
  ArchiveWriter writer(out, {});
  std::istringstream data("");
  ASSERT_TRUE(writer.begin());
  // finish is never called; the header is already in the stream after addEntry.
  ASSERT_TRUE(writer.addEntry(fileEntry(u"\u65E5\u672C.txt", 0), &data));
  const Bytes archive = bytesOfStream(out);
  const Bytes header(archive.begin() + 20, archive.end());
  EXPECT_EQ(readU16(header, 3), FILE_EXT_TIME | FILE_UNICODE_NAME);
  // The name size sits at offset 26, and the name starts right after the 32 fixed bytes.
  const uint16_t nameSize = readU16(header, 26);
  EXPECT_EQ(Bytes(header.begin() + 32, header.begin() + 32 + nameSize),
            bytesOf("\xE6\x97\xA5\xE6\x9C\xAC.txt"));
}

TEST(Writer, DecidesLargeSizesFromTheExpectedSize) {
  std::stringstream out;
  ArchiveWriter writer(out, {});
  std::istringstream data("abc");
  ASSERT_TRUE(writer.begin());
  // Only 3 bytes arrive, but the expected size exceeds 32 bits, so the header reserves the high
  // halves.
  ASSERT_TRUE(writer.addEntry(fileEntry(u"huge.bin", 0x100000000ull), &data));
  const Bytes archive = bytesOfStream(out);
  // The last 3 bytes are the data and are dropped. What is left is 32 fixed bytes, 8 of high
  // halves, the 8-byte name and 2 bytes of extended time.
  const Bytes header(archive.begin() + 20, archive.end() - 3);
  EXPECT_EQ(readU16(header, 3) & FILE_LARGE, FILE_LARGE);
  EXPECT_EQ(header.size(), 32u + 8u + 8u + 2u);
  EXPECT_EQ(readU32(header, 7), 3u);
  // Both high halves are zero once the real sizes of 3 bytes are patched in.
  EXPECT_EQ(readU32(header, 32), 0u);
  EXPECT_EQ(readU32(header, 36), 0u);
  EXPECT_EQ(readU16(header, 0), expectedCheck(header));
}

TEST(Writer, WritesTheCommentAsAServiceBlockBeforeTheFiles) {
  std::stringstream out;
  ArchiveWriter writer(out, {});
  ASSERT_TRUE(writer.begin());
  ASSERT_TRUE(writer.writeComment("hi"));
  const Bytes archive = bytesOfStream(out);
  const Bytes expected = {0x10, 0x69,                    // headCrc
                          0x7A, 0x00, 0x00, 0x23, 0x00,  // SERVICE_BLOCK, no flags, 35 bytes
                          0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // sizes
                          0x02,                                            // hostOs
                          0xAC, 0x2A, 0x93, 0xD8,                          // CRC-32 of "hi"
                          0x00, 0x00, 0x00, 0x00,                          // fileTime
                          0x14, 0x30, 0x03, 0x00,                          // stored, name size 3
                          0x00, 0x00, 0x00, 0x00,                          // attributes: 8-bit text
                          'C',  'M',  'T',  'h',  'i'};
  EXPECT_EQ(Bytes(archive.begin() + 20, archive.end()), expected);

  std::istringstream data("x");
  ASSERT_TRUE(writer.addEntry(fileEntry(u"x", 0), &data));
  // A comment after a file entry is refused.
  EXPECT_FALSE(writer.writeComment("late"));
}

TEST(Writer, PackingTwiceGivesTheSameBytes) {
  auto pack = [] {
    std::stringstream out;
    ArchiveWriter writer(out, {});
    std::istringstream first("first file"), second(std::string(200000, 'z'));
    writer.begin();
    writer.writeComment("comment");
    writer.addEntry(fileEntry(u"one.txt", 10), &first);
    writer.addEntry(fileEntry(u"sub\\two \u00E9.txt", 200000), &second);
    writer.finish();
    return out.str();
  };
  // No clock or random input reaches the bytes, so two runs must match exactly.
  EXPECT_EQ(pack(), pack());
}

TEST(Writer, RefusesUnsafeNamesAndStaysFailed) {
  std::stringstream out;
  ArchiveWriter writer(out, {});
  std::istringstream data("x");
  ASSERT_TRUE(writer.begin());
  EXPECT_FALSE(writer.addEntry(fileEntry(u"..\\evil", 1), &data));
  EXPECT_NE(writer.error().find("unsafe name"), std::string::npos);
  // Once addEntry has failed, finish fails too rather than closing the archive.
  EXPECT_FALSE(writer.finish());
}

TEST(Writer, ReportsReadErrorsAndCancellation) {
  {
    std::stringstream out;
    ArchiveWriter writer(out, {});
    FailingBuffer failing;
    std::istream data(&failing);
    ASSERT_TRUE(writer.begin());
    EXPECT_FALSE(writer.addEntry(fileEntry(u"gone", 1), &data));
    // The message names the entry whose data could not be read.
    EXPECT_EQ(writer.error(), "read error in gone");
  }
  {
    std::stringstream out;
    WriterSettings settings;
    // A progress callback that returns false cancels the entry in progress.
    settings.onProgress = [](uint64_t) { return false; };
    ArchiveWriter writer(out, settings);
    std::istringstream data("abc");
    ASSERT_TRUE(writer.begin());
    EXPECT_FALSE(writer.addEntry(fileEntry(u"a", 3), &data));
    EXPECT_EQ(writer.error(), "cancelled");
  }
}

TEST(Module, IsCopiedBeforeTheMarker) {
  std::stringstream out;
  ArchiveWriter writer(out, {});
  std::istringstream module(std::string(1000, 'M'));
  // writeModule goes before begin, so the module precedes the marker byte for byte.
  ASSERT_TRUE(writer.writeModule(module));
  ASSERT_TRUE(writer.begin());
  const Bytes archive = bytesOfStream(out);
  EXPECT_EQ(Bytes(archive.begin(), archive.begin() + 1000), Bytes(1000, 'M'));
  EXPECT_EQ(Bytes(archive.begin() + 1000, archive.end()), buildArchiveStart(0));
}

TEST(Module, IsRefusedWhenTheReaderCouldNotFindTheArchiveBehindIt) {
  // The marker's raw bytes, used to plant it inside modules.
  const std::string marker(reinterpret_cast<const char*>(ARCHIVE_MARKER), ARCHIVE_MARKER_SIZE);
  struct Case {
    const char* what;
    std::string module;
  };
  // The module is refused when it is under the minimum size, over MAX_MODULE_SIZE, or contains the
  // marker anywhere, including across a 65536-byte piece boundary.
  const Case cases[] = {
      {"too small: the marker would start at offsets 1 to 6", "MZ"},
      {"too large for the marker search", std::string(MAX_MODULE_SIZE + 1, 'M')},
      {"contains the marker", "MZ" + std::string(70000, 'x') + marker + "tail"},
      {"contains the marker across a piece boundary",
       std::string(65536 - 3, 'x') + marker + std::string(10, 'y')},
  };
  for (const Case& c : cases) {
    std::stringstream out;
    ArchiveWriter writer(out, {});
    std::istringstream module(c.module);
    EXPECT_FALSE(writer.writeModule(module)) << c.what;
  }
  std::stringstream out;
  ArchiveWriter writer(out, {});
  std::istringstream largest(std::string(MAX_MODULE_SIZE, 'M'));
  // MAX_MODULE_SIZE itself is accepted, so the limit is inclusive.
  EXPECT_TRUE(writer.writeModule(largest));
}

}  // namespace

namespace {

// One block as a reader walking the chain sees it.
struct BlockView {
  uint8_t type;
  uint16_t flags;
  // The whole header, starting with its check bytes, so expectedCheck can run on it.
  Bytes header;
  Bytes data;
};

// Walks the blocks after the marker by their sizes, as the format chains them.
std::vector<BlockView> blocksOf(const Bytes& archive) {
  std::vector<BlockView> blocks;
  size_t position = ARCHIVE_MARKER_SIZE;
  // Seven bytes is the smallest block, as the end block shows.
  while (position + 7 <= archive.size()) {
    BlockView block;
    block.type = archive[position + 2];
    block.flags = readU16(archive, position + 3);
    const uint16_t headSize = readU16(archive, position + 5);
    block.header.assign(archive.begin() + long(position),
                        archive.begin() + long(position + headSize));
    uint64_t dataSize = 0;
    if (block.type == FILE_BLOCK || block.type == SERVICE_BLOCK) {
      dataSize = readU32(archive, position + 7);
      if ((block.flags & FILE_LARGE) != 0)
        dataSize |= uint64_t(readU32(archive, position + 32)) << 32;
    }
    const size_t dataStart = position + headSize;
    block.data.assign(archive.begin() + long(dataStart),
                      archive.begin() + long(dataStart + dataSize));
    blocks.push_back(block);
    position = dataStart + size_t(dataSize);
  }
  // The chain must end exactly at the last byte, so stray or missing bytes fail the test.
  EXPECT_EQ(position, archive.size());
  return blocks;
}

// The full inverted CRC-32, as stored in fileCrc.
uint32_t crcOf(const std::string& text) {
  return ~crcUpdate(CRC32_START, text.data(), text.size());
}

Bytes packArchive(WriterSettings settings, const std::vector<std::string>& files) {
  std::stringstream out;
  ArchiveWriter writer(out, settings);
  EXPECT_TRUE(writer.begin());
  for (size_t i = 0; i < files.size(); ++i) {
    std::istringstream data(files[i]);
    // Names run f0, f1 and so on, one digit per file, each with its true size as the expected
    // size.
    EXPECT_TRUE(writer.addEntry(
        fileEntry(u"f" + std::u16string(1, char16_t(u'0' + i)), files[i].size()), &data));
  }
  EXPECT_TRUE(writer.finish());
  return bytesOfStream(out);
}

// Offsets inside a file header, matching the layout test: unpVer, method, unpSize and fileCrc.
const size_t UNP_VER_OFFSET = 24;
const size_t METHOD_OFFSET = 25;
const size_t UNP_SIZE_OFFSET = 11;
const size_t FILE_CRC_OFFSET = 16;

TEST(Compression, PacksWhatShrinksAndStoresWhatDoesNot) {
  WriterSettings settings;
  settings.level = 3;
  const std::string repetitive(200000, 'z');
  const std::string tiny = "hello";
  const std::string large = [] {
    std::string text;
    // Counts upward until the text reaches 3<<19 = 1572864 bytes.
    for (int i = 0; text.size() < (3u << 19); ++i) text += std::to_string(i) + " ";
    return text;
  }();
  const Bytes archive = packArchive(settings, {repetitive, tiny, "", large});
  const std::vector<BlockView> blocks = blocksOf(archive);
  // Main block, four file blocks and the end block; the chain walk confirms no bytes are left
  // over.
  ASSERT_EQ(blocks.size(), 6u);  // main, four files, end
  EXPECT_EQ(blocks[0].flags & MAIN_SOLID, 0);
  struct Expectation {
    const std::string* text;
    uint8_t method;
    uint8_t unpVer;
  };
  // At level 3 packed files carry method '3' and unpVer 29. Files that would not shrink, tiny and
  // empty, are stored with '0' and unpVer 20.
  const Expectation expected[] = {
      {&repetitive, '3', 29}, {&tiny, '0', 20}, {nullptr, '0', 20}, {&large, '3', 29}};
  for (size_t i = 0; i < 4; ++i) {
    const BlockView& file = blocks[i + 1];
    const std::string text = expected[i].text != nullptr ? *expected[i].text : "";
    EXPECT_EQ(file.header[METHOD_OFFSET], expected[i].method) << i;
    EXPECT_EQ(file.header[UNP_VER_OFFSET], expected[i].unpVer) << i;
    EXPECT_EQ(readU32(file.header, UNP_SIZE_OFFSET), text.size()) << i;
    EXPECT_EQ(readU32(file.header, FILE_CRC_OFFSET), crcOf(text)) << i;
    EXPECT_EQ(file.flags & FILE_SOLID, 0) << i;
    EXPECT_EQ(readU16(file.header, 0), expectedCheck(file.header)) << i;
    // Stored data must equal the input byte for byte.
    if (expected[i].method == '0') EXPECT_EQ(file.data, bytesOf(text)) << i;
  }
  // 200000 equal bytes must pack to under 2000.
  EXPECT_LT(blocks[1].data.size(), repetitive.size() / 100);
  EXPECT_LT(blocks[4].data.size(), large.size() / 2);
}

TEST(Compression, SolidArchivesChainEveryFileAfterTheFirstPacked) {
  WriterSettings settings;
  settings.level = 1;
  settings.solid = true;
  const Bytes archive = packArchive(settings, {"", "first text", "second text", "third"});
  const std::vector<BlockView> blocks = blocksOf(archive);
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_EQ(blocks[0].flags & MAIN_SOLID, MAIN_SOLID);
  EXPECT_EQ(readU16(blocks[0].header, 0), expectedCheck(blocks[0].header));
  // The empty first file is stored and not solid, and the first packed file starts the chain
  // without FILE_SOLID. Every later file carries FILE_SOLID.
  const uint16_t solidFlags[] = {0, 0, FILE_SOLID, FILE_SOLID};
  const uint8_t methods[] = {'0', '1', '1', '1'};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(blocks[i + 1].flags & FILE_SOLID, solidFlags[i]) << i;
    EXPECT_EQ(blocks[i + 1].header[METHOD_OFFSET], methods[i]) << i;
  }
}

TEST(Compression, PackingTwiceGivesTheSameBytes) {
  WriterSettings settings;
  settings.level = 5;
  settings.solid = true;
  // The first file runs past 65536 bytes.
  const std::vector<std::string> files = {std::string(70000, 'a') + "b", "text text text"};
  EXPECT_EQ(packArchive(settings, files), packArchive(settings, files));
}

TEST(Compression, CommentIsPackedOnlyWhenThatHelps) {
  struct Case {
    std::string text;
    uint8_t method;
  };
  // "hi" stays stored, while the long repetitive text packs with method '2' at level 2.
  const Case cases[] = {{"hi", '0'}, {std::string(5000, '=') + "\nTitle=x\n", '2'}};
  for (const Case& c : cases) {
    WriterSettings settings;
    settings.level = 2;
    std::stringstream out;
    ArchiveWriter writer(out, settings);
    ASSERT_TRUE(writer.begin());
    ASSERT_TRUE(writer.writeComment(c.text));
    ASSERT_TRUE(writer.finish());
    const std::vector<BlockView> blocks = blocksOf(bytesOfStream(out));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].type, SERVICE_BLOCK);
    EXPECT_EQ(blocks[1].header[METHOD_OFFSET], c.method);
    EXPECT_EQ(readU32(blocks[1].header, UNP_SIZE_OFFSET), c.text.size());
    EXPECT_EQ(readU32(blocks[1].header, FILE_CRC_OFFSET), crcOf(c.text));
  }
}

TEST(Compression, RefusesLevelsItCannotWrite) {
  struct Case {
    int level;
    bool solid;
  };
  // Levels -1 and 6 are out of range, and level 0 cannot be combined with solid.
  const Case cases[] = {{-1, false}, {6, false}, {0, true}};
  for (const Case& c : cases) {
    WriterSettings settings;
    settings.level = c.level;
    settings.solid = c.solid;
    std::stringstream out;
    ArchiveWriter writer(out, settings);
    // begin fails before anything is written, and failure() reports REFUSED.
    EXPECT_FALSE(writer.begin()) << c.level;
    EXPECT_EQ(writer.failure(), WriterFailure::REFUSED);
  }
}

}  // namespace
