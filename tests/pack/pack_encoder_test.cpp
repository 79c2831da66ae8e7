// The compressor with context-model blocks, through the decoder: blocks of the model alone
// over every kind of data, small arenas that make the model restart many times, models kept
// across blocks and across the files of a solid run, and runs that switch between LZ and
// the model inside files and from file to file.
#include <gtest/gtest.h>

#include "pack/pack_encoder.h"
#include "tests/pack/pack_test_support.h"

using namespace packtest;

namespace {

PpmChoice always(int32_t order, uint32_t memoryMiB) { return {PpmChoice::ALWAYS, order, memoryMiB}; }

void expectRoundTrip(Unpacker* unpacker, const Bytes& packed, const Bytes& data, bool solid) {
  const Bytes unpacked = unpacker->unpackFile(packed, data.size(), solid);
  EXPECT_EQ(unpacker->lastReject(), LZ_REJECT_NONE);
  EXPECT_EQ(firstDifference(unpacked, data), -1);
  EXPECT_EQ(unpacker->consumed(), packed.size());
}

struct ModelCase {
  const char* name;
  int32_t order;
  uint32_t memoryMiB;
  DataKind kind;
  size_t size;
};

// Every chunk in a context-model block: the first header starts the model, the chunks that
// follow continue the block, and the file ends with the escape's end code. Random data holds
// every byte value, so the escape symbol also stands for itself there.
TEST(PackEncoder, ModelBlocksDecodeToTheOriginal) {
  const ModelCase cases[] = {
      {"one byte", 6, 1, DataKind::Text, 1},
      {"order 2 text", 2, 1, DataKind::Text, 70001},
      {"order 6 records", 6, 4, DataKind::Records, 300000},
      {"order 16 runs", 16, 2, DataKind::Runs, 200000},
      {"order 64 mixed", 64, 8, DataKind::Mixed, 150000},
      {"order 19 random", 19, 1, DataKind::Random, 100000},
      {"order 8 text over two chunks", 8, 16, DataKind::Text, PackEncoder::CHUNK_SIZE + 12345},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = makeData(c.kind, c.size, 11);
    PackEncoder encoder(4, always(c.order, c.memoryMiB));
    ASSERT_TRUE(encoder.isValid());
    const Bytes packed = packFile(&encoder, data, false);
    EXPECT_EQ(encoder.ppmChunks(), (c.size + PackEncoder::CHUNK_SIZE - 1) / PackEncoder::CHUNK_SIZE);
    Unpacker unpacker;
    expectRoundTrip(&unpacker, packed, data, false);
  }
}

// A long input in the smallest arena a header can ask for: the model runs out of memory
// and restarts again and again, at the same bytes in the compressor and the decoder.
TEST(PackEncoder, LongInputInASmallArenaRestartsAlike) {
  Bytes data = makeData(DataKind::Mixed, PackEncoder::CHUNK_SIZE + 300000, 5);
  const Bytes random = makeData(DataKind::Random, 100000, 6);
  data.insert(data.begin() + 1000000, random.begin(), random.end());
  for (int32_t order : {4, 64}) {
    SCOPED_TRACE(order);
    PackEncoder encoder(5, always(order, 1));
    const Bytes packed = packFile(&encoder, data, false, {65536, 1, 300000});
    Unpacker unpacker;
    expectRoundTrip(&unpacker, packed, data, false);
  }
}

// The output depends on the data alone, not on how it was handed over.
TEST(PackEncoder, SameBytesWhateverTheWriteSizes) {
  const Bytes data = makeData(DataKind::Mixed, PackEncoder::CHUNK_SIZE + 40000, 9);
  PackEncoder whole(4, defaultPpmChoice(4));
  PackEncoder pieces(4, defaultPpmChoice(4));
  EXPECT_EQ(packFile(&whole, data, false), packFile(&pieces, data, false, {1, 4096, 1000003}));
}

struct RunFile {
  DataKind kind;
  size_t size;
  uint32_t seed;
  bool solid;
};

// A solid run through one decoder, as an archive's files are extracted. At the best level,
// by default, files of text go to the model and files of random bytes to LZ, so the run
// switches at file starts (from LZ tables in force, from a finished model block) and, in the
// file that holds both, in the middle; later model blocks continue the model of the files
// before, and the file that is not solid starts a new one.
TEST(PackEncoder, SolidRunMixesLzAndModelBlocks) {
  Bytes textThenRandom = makeData(DataKind::Text, PackEncoder::CHUNK_SIZE, 21);
  const Bytes random = makeData(DataKind::Random, 200000, 22);
  textThenRandom.insert(textThenRandom.end(), random.begin(), random.end());
  const RunFile files[] = {
      {DataKind::Text, 200000, 1, false},   {DataKind::Random, 100000, 2, true}, {DataKind::Text, 200000, 3, true},
      {DataKind::Text, 30000, 4, true},     {DataKind::Random, 50000, 5, true},  {DataKind::Text, 0, 6, true},
      {DataKind::Records, 100000, 7, true}, {DataKind::Text, 100000, 8, false},  {DataKind::Text, 100000, 9, true},
  };
  {
    const int level = LzEncoder::MAX_LEVEL;
    PackEncoder encoder(level, defaultPpmChoice(level));
    Unpacker unpacker;
    for (const RunFile& f : files) {
      const Bytes data = makeData(f.kind, f.size, f.seed);
      expectRoundTrip(&unpacker, packFile(&encoder, data, f.solid), data, f.solid);
    }
    const uint64_t ppmBefore = encoder.ppmChunks();
    const uint64_t lzBefore = encoder.lzChunks();
    expectRoundTrip(&unpacker, packFile(&encoder, textThenRandom, true), textThenRandom, true);
    EXPECT_GT(encoder.ppmChunks(), ppmBefore);
    EXPECT_GT(encoder.lzChunks(), lzBefore);
    const Bytes last = makeData(DataKind::Text, 5000, 30);
    expectRoundTrip(&unpacker, packFile(&encoder, last, true), last, true);
  }
}

// LZ hands a file over to the model in the middle: the filter planner still holds back the
// end of the LZ chunk (its chunks are not a megabyte's divisors), which must be decided and
// packed before the block ends, and planning goes on after the model's bytes.
TEST(PackEncoder, ModelTakesOverFromLzWithFilterPlanningUnderway) {
  Bytes data = makeData(DataKind::Random, PackEncoder::CHUNK_SIZE, 41);
  const Bytes text = makeData(DataKind::Text, PackEncoder::CHUNK_SIZE, 42);
  const Bytes records = makeData(DataKind::Records, 300000, 43);
  data.insert(data.end(), text.begin(), text.end());
  data.insert(data.end(), records.begin(), records.end());
  const int level = LzEncoder::MAX_LEVEL;
  PackEncoder encoder(level, defaultPpmChoice(level));
  Unpacker unpacker;
  expectRoundTrip(&unpacker, packFile(&encoder, data, false), data, false);
  EXPECT_GT(encoder.ppmChunks(), 0u);
  EXPECT_GT(encoder.lzChunks(), 0u);
}

uint64_t packedSize(int level, const PpmChoice& ppm, const Bytes& data) {
  PackEncoder encoder(level, ppm);
  return packFile(&encoder, data, false).size();
}

// A WAV whose header lies in one chunk and whose samples fill the next: the chooser weighs
// the model against LZ through the audio filter there too, as LZ packs them. The model beats
// LZ without the filter on these samples by far, and loses to LZ with it.
TEST(PackEncoder, ChoosesLzWhereItsAudioFilterWins) {
  const size_t HEADER_BEFORE_CHUNK_END = 4096;
  Bytes data(PackEncoder::CHUNK_SIZE - HEADER_BEFORE_CHUNK_END, 0);
  const Bytes wave = makeMonoWave(makeResonantPcm(120000, 3));
  data.insert(data.end(), wave.begin(), wave.end());
  const int best = LzEncoder::MAX_LEVEL;
  const uint64_t withModel = packedSize(best, defaultPpmChoice(best), data);
  const uint64_t withoutModel = packedSize(best, PpmChoice(), data);
  const uint64_t lower = packedSize(3, defaultPpmChoice(3), data);
  EXPECT_LE(withModel * 1000, withoutModel * 1005);
  EXPECT_LE(withModel, lower);
}

TEST(PackEncoder, RefusesWhatAHeaderCannotCarry) {
  EXPECT_FALSE(PackEncoder(5, always(1, 16)).isValid());
  EXPECT_FALSE(PackEncoder(5, always(17, 16)).isValid());
  EXPECT_FALSE(PackEncoder(5, always(65, 16)).isValid());
  EXPECT_FALSE(PackEncoder(5, always(8, 0)).isValid());
  EXPECT_FALSE(PackEncoder(5, always(8, 257)).isValid());
  EXPECT_TRUE(PackEncoder(5, always(64, 256)).isValid());
  EXPECT_TRUE(PackEncoder(1, defaultPpmChoice(1)).isValid());
}

}  // namespace
