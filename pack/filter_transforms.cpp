// Forward transforms. Each is the exact inverse of its decoding routine on the ranges the
// compressor emits; the tests run the decoder's routines, native and interpreted, over them.
#include "pack/filter_transforms.h"

#include <vector>

namespace filterpack {

namespace {

const uint8_t X86_CALL = 0xE8;
const uint8_t X86_JUMP = 0xE9;
const uint32_t X86_ADDRESS_BYTES = 4;
const int64_t X86_IMAGE_SIZE = 0x1000000;

uint32_t loadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeLe32(uint8_t* p, uint32_t value) {
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(value >> (8 * k));
}

}  // namespace

// The decoder maps a stored a with -o <= a < 0 to a + 2^24, a with 0 <= a < 2^24 to a - o
// and leaves the rest: so a relative target r with -o <= r < 2^24 - o is stored as r + o,
// one with 2^24 - o <= r < 2^24 as r - 2^24, and any other r as it is. The positions scanned
// are the same both ways, as opcode bytes are never changed.
void x86Forward(uint8_t* data, uint32_t size, uint32_t filePosition, bool withJumps) {
  if (size <= X86_ADDRESS_BYTES) return;
  for (uint32_t i = 0; i < size - X86_ADDRESS_BYTES;) {
    const uint8_t opcode = data[i++];
    if (opcode != X86_CALL && !(withJumps && opcode == X86_JUMP)) continue;
    const int64_t offset = int64_t(i) + filePosition;
    const int64_t relative = int32_t(loadLe32(data + i));
    if (relative >= -offset && relative < X86_IMAGE_SIZE - offset) {
      storeLe32(data + i, uint32_t(relative + offset));
    } else if (relative >= X86_IMAGE_SIZE - offset && relative < X86_IMAGE_SIZE) {
      storeLe32(data + i, uint32_t(relative - X86_IMAGE_SIZE));
    }
    i += X86_ADDRESS_BYTES;
  }
}

namespace {

const uint32_t RGB_CHANNELS = 3;

uint32_t distance(int32_t a, int32_t b) { return a < b ? uint32_t(b - a) : uint32_t(a - b); }

// The byte closest to left + up - upLeft, ties going to left, then up.
uint8_t predictPixel(uint8_t left, uint8_t up, uint8_t upLeft) {
  const int32_t p = int32_t(left) + up - upLeft;
  const uint32_t toLeft = distance(p, left), toUp = distance(p, up), toUpLeft = distance(p, upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

}  // namespace

void rgbForward(const uint8_t* in, uint8_t* out, uint32_t size, uint32_t rowBytes) {
  std::vector<uint8_t> pixels(in, in + size);
  for (uint32_t i = 0; i + 2 < size; i += RGB_CHANNELS) {
    pixels[i] = uint8_t(pixels[i] - pixels[i + 1]);
    pixels[i + 2] = uint8_t(pixels[i + 2] - pixels[i + 1]);
  }
  uint32_t o = 0;
  for (uint32_t c = 0; c < RGB_CHANNELS; ++c) {
    uint8_t previous = 0;
    for (uint32_t i = c; i < size; i += RGB_CHANNELS) {
      uint8_t predicted = previous;
      if (int64_t(i) - int64_t(rowBytes) >= int64_t(RGB_CHANNELS)) {
        predicted = predictPixel(previous, pixels[i - rowBytes], pixels[i - rowBytes - RGB_CHANNELS]);
      }
      out[o++] = uint8_t(predicted - pixels[i]);
      previous = pixels[i];
    }
  }
}

void deltaForward(const uint8_t* in, uint8_t* out, uint32_t size, uint32_t channels) {
  uint32_t o = 0;
  for (uint32_t c = 0; c < channels && c < size; ++c) {
    uint8_t previous = 0;
    for (uint64_t i = c; i < size; i += channels) {
      out[o++] = uint8_t(previous - in[i]);
      previous = in[i];
    }
  }
}

}  // namespace filterpack
