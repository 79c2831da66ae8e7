// How the LZ decoder meets its input: filter records and context-model blocks stop a file
// cleanly, truncated and corrupt input is reported and never read out of bounds, read
// errors stop decoding, and the way the stream splits its data changes nothing.
#include <gtest/gtest.h>

#include <random>

#include "tests/stubs/failure_injection.h"
#include "tests/unpack/lz_test_support.h"

namespace {

using lztest::DecoderFixture;
using lztest::LzWriter;

struct RecordCase {
  uint32_t flags;
  int lengthBits;        // bits of the length field after the flags (0, 8 or 16)
  uint32_t lengthField;
  uint32_t length;       // record bytes that follow
};

// Symbol 257: flags byte (low 3 bits: length - 1; 6 and 7 announce an 8-bit length + 7 or a
// 16-bit length), then the bytes. The bytes used here (1, 8, 15, ...) make no acceptable
// record (the filter they define has no code, or code that runs past the record), so every
// record is refused and its bytes never reach the output; what shows is how much input the
// record takes. With the
// packed data ending right after the record it is still read whole and refused; with 3 of
// its bytes cut off the decoder runs out of data first (the zeros it may read past the data
// hide a shortfall of one or two bytes).
TEST(LzStream, FilterRecordIsReadWholeThenStopsTheFile) {
  const RecordCase cases[] = {
      {0x80, 0, 0, 1}, {0x25, 0, 0, 6}, {0x06, 8, 10, 17}, {0x07, 16, 300, 300},
      {0x3F, 16, 40000, 40000},  // longer than the input buffer: refilled on the way
      {0x07, 16, 0, 0},
  };
  for (const RecordCase& c : cases) {
    LzWriter lz;
    lz.flatTables();
    lz.literals("ab");
    lz.symbol(257);
    lz.bits.put(c.flags, 8);
    lz.bits.put(c.lengthField, c.lengthBits);
    for (uint32_t i = 0; i < c.length; ++i) lz.bits.put(i * 7 + 1, 8);
    const std::vector<uint8_t> upToRecordEnd = lz.bits.bytes();
    lz.literals("cd");
    lz.endOfFile();
    DecoderFixture f;
    EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), 4)), "ab") << c.length;
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_FILTER_RECORD) << c.length;
    EXPECT_FALSE(f.decoder.filters.hasPending()) << c.length;

    EXPECT_EQ(lztest::text(f.decodeFile(upToRecordEnd, 4)), "ab") << c.length;
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_FILTER_RECORD) << c.length;
    if (c.length < 3) continue;
    const std::vector<uint8_t> cut(upToRecordEnd.begin(), upToRecordEnd.end() - 3);
    EXPECT_EQ(lztest::text(f.decodeFile(cut, 4)), "ab") << c.length;
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_FILTER_TRUNCATED) << c.length;
  }
}

TEST(LzStream, FilterRecordCutShortIsReportedAsTruncated) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("ab");
  lz.symbol(257);
  lz.bits.put(0x07, 8);
  lz.bits.put(1000, 16);
  for (int i = 0; i < 10; ++i) lz.bits.put(0xAA, 8);
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), 4)), "ab");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_FILTER_TRUNCATED);
}

// A table set whose first bit is set starts a context-model block (flags byte 0x80 | ...).
// These continue a model that does not exist, so the block stops its file; the next one is
// LZ again.
TEST(LzStream, RefusedContextModelBlockStopsTheFileAndLeavesLzWorking) {
  DecoderFixture f;
  const std::vector<uint8_t> ppmFirst = {0x85, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
  EXPECT_TRUE(f.decodeFile(ppmFirst, 10).empty());
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_PPM_BLOCK);

  LzWriter lz;
  lz.flatTables();
  lz.literals("before");
  lz.symbol(256);
  lz.bits.put(1, 1);      // new table set...
  lz.bits.alignToByte();
  lz.bits.put(0x85, 8);   // ...that is a context-model block header
  lz.bits.put(0, 32);
  EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), 10)), "before");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_PPM_BLOCK);

  // The next solid file starts with a table set again (the end-of-block symbol dropped the
  // tables) and decodes as LZ.
  LzWriter next;
  next.flatTables();
  next.literals("lz again");
  next.endOfFile();
  EXPECT_EQ(lztest::text(f.decodeFile(next.bits.bytes(), 8, true)), "lz again");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

// A valid stream of a few hundred kilobytes over several input buffers.
LzWriter bigStream() {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, 300000);
  for (uint32_t i = 0; i < 20000; ++i) {
    lz.literals("x");
    lz.shortMatch(1 + i % 200);
    lz.longMatch(3 + i % 250, 1 + (i * 7919) % 290000, i % 17 == 1);
    lz.repeatDistance(i % 4, 2 + i % 100);
  }
  lz.endOfFile();
  return lz;
}

TEST(LzStream, TheWayTheStreamSplitsItsDataChangesNothing) {
  const LzWriter lz = bigStream();
  const std::vector<std::vector<size_t>> chunkings = {{}, {1}, {3, 5, 7}, {16}, {4097, 13}};
  for (const std::vector<size_t>& chunks : chunkings) {
    DecoderFixture f;
    f.stream.chunks = chunks;
    const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
    EXPECT_TRUE(out == lz.expected) << chunks.size();
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
    for (int32_t request : f.stream.requests) ASSERT_EQ(request % 16, 0);
  }
}

TEST(LzStream, ReadErrorStopsDecodingAfterWritingWhatWasDecoded) {
  const LzWriter lz = bigStream();
  for (int64_t failAt : {int64_t(0), int64_t(32768), int64_t(65536)}) {
    DecoderFixture f;
    f.stream.failAtByte = failAt;
    const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_READ_ERROR) << failAt;
    EXPECT_LT(out.size(), lz.expected.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), lz.expected.begin())) << failAt;
  }
}

// The decoder's input buffer ends right before an inaccessible page: no step of the LZ code
// may read past the buffer and its slack, whatever the stream holds and however it ends.
TEST(LzStream, InputReadsStopAtTheBuffersEnd) {
  const LzWriter lz = bigStream();
  const std::vector<uint8_t>& full = lz.bits.bytes();
  std::mt19937 random(2029);
  guardAllocationsOfSize(size_t(PACKED_INPUT_SIZE + PACKED_INPUT_SLACK));
  DecoderFixture f;
  guardAllocationsOfSize(0);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> packed(full.begin(), full.begin() + long(round == 0 ? full.size() : 1 + random() % full.size()));
    if (round % 2 == 1) {
      for (int k = 0; k < 20; ++k) packed[random() % packed.size()] ^= uint8_t(1 + random() % 255);
    }
    f.stream.chunks = {size_t(1 + random() % 9000)};
    const std::vector<uint8_t> out = f.decodeFile(packed, int64_t(lz.expected.size()));
    if (round == 0) EXPECT_TRUE(out == lz.expected);
    ASSERT_LE(out.size(), lz.expected.size());
  }
}

// A cancel reaches the decoder as a refused read or a refused write; either ends the file at
// once, without another request.
TEST(LzStream, ACancelledReadOrRefusedWriteEndsDecodingAtOnce) {
  LzWriter lz;  // output of more than two windows, so that several flushes write it
  lz.flatTables();
  lztest::writePattern(&lz, 2 * LZ_WINDOW_SIZE + 1000);
  lz.endOfFile();
  DecoderFixture whole;
  whole.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
  ASSERT_GT(whole.stream.writes.size(), 2u);
  struct Case {
    const char* label;
    int64_t cancelAtByte;
    int refuseWrite;
  };
  const int64_t halfOfTheData = int64_t(lz.bits.bytes().size() / 2);
  const Case cases[] = {{"read", halfOfTheData, -1}, {"first write", -1, 0}, {"second write", -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DecoderFixture f;
    f.stream.cancelAtByte = c.cancelAtByte;
    f.stream.refuseWrite = c.refuseWrite;
    const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_CANCELLED);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), lz.expected.begin()));
    if (c.refuseWrite >= 0) {
      EXPECT_EQ(f.stream.writes.size(), size_t(c.refuseWrite + 1));
    } else {
      EXPECT_EQ(f.stream.cancelledReads, 1);
    }
  }
}

// Every cut of a small stream, each decoded right after the whole stream so that the input
// buffer still holds the missing bytes. The decoder reads zeros past the packed data, so a
// cut can complete a symbol whose missing bits are zeros (even the end-of-file symbol): then
// the output must differ from the file (its CRC check fails), or be right when only zero
// bits were cut.
TEST(LzStream, TruncatedStreamNeverPassesForTheFile) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("truncate me ");
  lz.longMatch(20, 12);
  lz.repeatDistance(0, 5);
  lz.shortMatch(3);
  lz.endOfFile();
  const std::vector<uint8_t> full = lz.bits.bytes();
  size_t lastOne = 0;
  for (size_t bit = 0; bit < full.size() * 8; ++bit) {
    if ((full[bit / 8] >> (7 - bit % 8)) & 1) lastOne = bit;
  }
  DecoderFixture f;
  for (size_t cut = 0; cut < full.size(); ++cut) {
    ASSERT_TRUE(f.decodeFile(full, int64_t(lz.expected.size())) == lz.expected);
    const std::vector<uint8_t> part(full.begin(), full.begin() + cut);
    const std::vector<uint8_t> out = f.decodeFile(part, int64_t(lz.expected.size()));
    const bool onlyZerosCut = cut * 8 > lastOne;
    if (onlyZerosCut) {
      EXPECT_TRUE(out == lz.expected) << cut;
    } else {
      EXPECT_TRUE(f.decoder.reject != LZ_REJECT_NONE || out != lz.expected) << cut;
    }
    EXPECT_LE(out.size(), lz.expected.size()) << cut;
  }
}

// Random bytes as a whole file, and random bytes after a valid table set (so they are read
// as symbols), in solid runs of several files.
TEST(LzStream, GarbageNeverEscapesTheBuffersOrTheSize) {
  std::mt19937 random(36);
  LzWriter tables;
  tables.flatTables();
  DecoderFixture f;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> data = round % 2 == 0 ? tables.bits.bytes() : std::vector<uint8_t>();
    const size_t size = random() % 3000;
    for (size_t i = 0; i < size; ++i) data.push_back(uint8_t(random()));
    const int64_t destSize = random() % 5000;
    f.stream.chunks = {1 + random() % 40};
    const std::vector<uint8_t> out = f.decodeFile(data, destSize, round % 3 != 0);
    ASSERT_LE(int64_t(out.size()), destSize);
  }
}

// Cut and corrupt copies of a stream that spans several input buffers, fed in random
// pieces: refills, the margins the symbol loop keeps and the checks for reads past the data
// all come into play. No file may get more than its size. Reads past the decoder's own
// buffers are left to the address sanitizer of the fuzz build.
TEST(LzStream, CutAndCorruptStreamsStayWithinTheFileSize) {
  const LzWriter lz = bigStream();
  const std::vector<uint8_t>& full = lz.bits.bytes();
  std::mt19937 random(2029);
  DecoderFixture f;
  for (int round = 0; round < 40; ++round) {
    const size_t size = round == 0 ? full.size() : 1 + random() % full.size();
    std::vector<uint8_t> packed(full.begin(), full.begin() + size);
    if (round % 2 == 1) {
      for (int k = 0; k < 20; ++k) packed[random() % size] ^= uint8_t(1 + random() % 255);
    }
    f.stream.chunks = {size_t(1 + random() % 9000)};
    const std::vector<uint8_t> out = f.decodeFile(packed, int64_t(lz.expected.size()));
    if (round == 0) EXPECT_TRUE(out == lz.expected);
    ASSERT_LE(out.size(), lz.expected.size());
  }
}

}  // namespace
