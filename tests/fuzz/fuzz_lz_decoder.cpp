// Fuzz target for the LZ decoder: arbitrary packed bytes as a run of one to four files (the
// later ones solid or not), each with its own unpacked size and unpack version. Every run is
// decoded three times: with the packed data handed over whole, in uneven chunks, and whole
// by the careful steps alone (without the fast loop); the outputs and the reasons to stop
// must be the same, and no file may get more bytes than its size.
//
// Input: a byte with the file count, then per file a 6-byte header (flags; size as 16 bits,
// little-endian, shifted left by the flags' top three bits; a chunk seed; the packed length
// as 16 bits, little-endian) followed by that many packed bytes.
#include <stdint.h>

#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "unpack/lz_decoder.h"

namespace {

const size_t HEADER_SIZE = 6;
const uint8_t FLAG_SOLID = 0x01;
const uint8_t FLAG_VERSION_36 = 0x02;
const uint8_t FLAG_OLD_VERSION = 0x04;
const int SIZE_SHIFT_POSITION = 5;

struct FileCase {
  std::vector<uint8_t> packed;  // exactly the packed length, so over-reads leave the block
  bool solid;
  uint32_t version;
  int64_t size;
  uint8_t chunkSeed;
};

// Serves one file's packed bytes, whole or in chunks of 1 to 97 bytes picked by the seed;
// collects the output.
struct FuzzStream {
  const FileCase* file = nullptr;
  size_t position = 0;
  bool chunked = false;
  uint32_t chunkState = 0;
  std::vector<uint8_t> output;
};

int32_t readPacked(void* opaque, uint8_t* buffer, int32_t count) {
  FuzzStream* const s = static_cast<FuzzStream*>(opaque);
  FUZZ_CHECK(count > 0 && count % 16 == 0);
  size_t n = s->file->packed.size() - s->position;
  if (n > size_t(count)) n = size_t(count);
  if (s->chunked) {
    s->chunkState = s->chunkState * 1103515245u + 12345u;
    const size_t chunk = 1 + (s->chunkState >> 16) % 97;
    if (n > chunk) n = chunk;
  }
  for (size_t i = 0; i < n; ++i) buffer[i] = s->file->packed[s->position + i];
  s->position += n;
  return int32_t(n);
}

std::vector<FileCase> parseFiles(FuzzInput* input) {
  std::vector<FileCase> files;
  const int count = 1 + input->takeByte() % 4;
  for (int i = 0; i < count && input->restSize() >= HEADER_SIZE; ++i) {
    FileCase file;
    const uint8_t flags = input->takeByte();
    const uint32_t size = input->takeByte() | uint32_t(input->takeByte()) << 8;
    file.chunkSeed = input->takeByte();
    size_t length = input->takeByte() | size_t(input->takeByte()) << 8;
    if (length > input->restSize()) length = input->restSize();
    file.packed.assign(input->rest(), input->rest() + length);
    for (size_t k = 0; k < length; ++k) input->takeByte();
    file.solid = i > 0 && (flags & FLAG_SOLID) != 0;
    file.version = (flags & FLAG_OLD_VERSION) != 0 ? 20 : (flags & FLAG_VERSION_36) != 0 ? 36 : 29;
    file.size = int64_t(size) << (flags >> SIZE_SHIFT_POSITION);
    files.push_back(file);
  }
  return files;
}

// One decoder per way of feeding, each bound to its own stream, kept across inputs: both see
// the same inputs in the same order, so whatever an input leaves in their windows is the
// same for both.
struct Feeder {
  FuzzStream stream;
  LzDecoder decoder;
};

enum Feeding { WHOLE, CHUNKED, CAREFUL_STEPS, FEEDINGS };

Feeder* feederFor(Feeding feeding) {
  static Feeder feeders[FEEDINGS];
  static bool created[FEEDINGS] = {};
  if (!created[feeding]) {
    PackedIo io;
    io.stream = &feeders[feeding].stream;
    io.readPacked = readPacked;
    io.writeUnpacked = appendUnpacked<FuzzStream>;
    feeders[feeding].decoder.create(io);
    feeders[feeding].decoder.fastSteps = feeding != CAREFUL_STEPS;
    feeders[feeding].stream.chunked = feeding == CHUNKED;
    created[feeding] = true;
  }
  return &feeders[feeding];
}

std::vector<uint8_t> decodeRun(const std::vector<FileCase>& files, Feeding feeding) {
  Feeder* const feeder = feederFor(feeding);
  FuzzStream& stream = feeder->stream;
  LzDecoder& decoder = feeder->decoder;
  std::vector<uint8_t> all;
  for (const FileCase& file : files) {
    stream.file = &file;
    stream.position = 0;
    stream.chunkState = file.chunkSeed;
    stream.output.clear();
    decoder.decode(file.version, file.solid, file.size);
    FUZZ_CHECK(int64_t(stream.output.size()) <= file.size);
    FUZZ_CHECK(int64_t(stream.output.size()) <= decoder.written());
    all.insert(all.end(), stream.output.begin(), stream.output.end());
    all.push_back(uint8_t(decoder.reject));
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const std::vector<FileCase> files = parseFiles(&input);
  const std::vector<uint8_t> whole = decodeRun(files, WHOLE);
  FUZZ_CHECK(decodeRun(files, CHUNKED) == whole);
  FUZZ_CHECK(decodeRun(files, CAREFUL_STEPS) == whole);
  return 0;
}
