// Fuzz target for the context model through the LZ decoder: a valid block header that starts
// a model (order, memory and escape picked by the input) in front of arbitrary coded bytes,
// then a solid file whose header continues that model (or whatever the model left after an
// error). Random coded bytes decode to random symbols, so the model grows, rescales and
// restarts along paths no text would take. No file may get more bytes than its size; the
// sanitizers catch any access outside the arena's allocation.
//
// Input: a flags byte (order code in the low five bits, 0x40 for a new escape), a memory
// byte (its low two bits: 1 to 4 MiB), an escape byte, a size byte (unpacked sizes 0 to
// 2^17), a split byte (how much of the rest goes to the first file), then coded bytes.
#include <stdint.h>

#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "unpack/lz_decoder.h"

namespace {

const uint8_t PPM_FLAG = 0x80;
const uint8_t NEW_MODEL_FLAG = 0x20;
const uint8_t NEW_ESCAPE_FLAG = 0x40;
const uint8_t ORDER_MASK = 0x1F;
const uint8_t MEMORY_MASK = 3;
const int MAX_SIZE_SHIFT = 17;

struct Stream {
  std::vector<uint8_t> packed;
  size_t position = 0;
  std::vector<uint8_t> output;
};

// Odd-sized pieces, so the model's byte reads meet refills at varying places.
int32_t readPacked(void* opaque, uint8_t* buffer, int32_t count) {
  Stream* const s = static_cast<Stream*>(opaque);
  FUZZ_CHECK(count > 0 && count % 16 == 0);
  size_t n = s->packed.size() - s->position;
  if (n > size_t(count)) n = size_t(count);
  if (n > 37) n = 37;
  for (size_t i = 0; i < n; ++i) buffer[i] = s->packed[s->position + i];
  s->position += n;
  return int32_t(n);
}

void decodeFile(LzDecoder* decoder, Stream* stream, const std::vector<uint8_t>& packed, int64_t size,
                bool solid) {
  stream->packed = packed;
  stream->position = 0;
  stream->output.clear();
  decoder->decode(29, solid, size);
  FUZZ_CHECK(int64_t(stream->output.size()) <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t flags = input.takeByte();
  const uint8_t memory = input.takeByte() & MEMORY_MASK;
  const uint8_t escape = input.takeByte();
  const int64_t fileSize = int64_t(1) << (input.takeByte() % (MAX_SIZE_SHIFT + 1));
  const size_t split = input.takeByte() * input.restSize() / 256;

  std::vector<uint8_t> first = {uint8_t(PPM_FLAG | NEW_MODEL_FLAG | (flags & (NEW_ESCAPE_FLAG | ORDER_MASK))),
                                memory};
  if ((flags & NEW_ESCAPE_FLAG) != 0) first.push_back(escape);
  first.insert(first.end(), input.rest(), input.rest() + split);
  std::vector<uint8_t> second = {PPM_FLAG};
  second.insert(second.end(), input.rest() + split, input.rest() + input.restSize());

  // One decoder for all inputs: creating its window for each would dominate the run. The
  // first file is not solid and its header starts a new model, so no input depends on the
  // one before.
  static Stream stream;
  static LzDecoder decoder;
  static bool created = false;
  if (!created) {
    PackedIo io;
    io.stream = &stream;
    io.readPacked = readPacked;
    io.writeUnpacked = appendUnpacked<Stream>;
    decoder.create(io);
    created = true;
  }
  decodeFile(&decoder, &stream, first, fileSize, false);
  decodeFile(&decoder, &stream, second, fileSize, true);
  return 0;
}
