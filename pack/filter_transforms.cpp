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

namespace {

// The audio predictor's state per channel: the last byte, its delta, the last three deltas
// with their weights (in eighths) and the error sums that steer the weights.
const uint32_t AUDIO_SUMS = 7;
const uint32_t AUDIO_PERIOD = 32;
const int32_t AUDIO_WEIGHT_MIN = -16;
const int32_t AUDIO_WEIGHT_MAX = 16;

struct AudioState {
  int32_t previous, previousDelta, d1, d2, d3;
  int32_t k[3];
  uint32_t sums[AUDIO_SUMS];
};

int32_t shiftRightArithmetic(int32_t value, uint32_t count) { return value >= 0 ? value >> count : ~(~value >> count); }

uint32_t absolute(int32_t value) { return value < 0 ? uint32_t(-int64_t(value)) : uint32_t(value); }

// The weight of the best sum moves a step: sums 1, 3, 5 lower K1, K2, K3, sums 2, 4, 6
// raise them; sum 0 (no delta) leaves them.
void adaptWeights(AudioState* s) {
  uint32_t best = 0;
  for (uint32_t k = 1; k < AUDIO_SUMS; ++k) {
    if (s->sums[k] < s->sums[best]) best = k;
  }
  for (uint32_t& sum : s->sums) sum = 0;
  if (best == 0) return;
  int32_t& weight = s->k[(best - 1) / 2];
  if ((best & 1) != 0) {
    if (weight >= AUDIO_WEIGHT_MIN) --weight;
  } else if (weight < AUDIO_WEIGHT_MAX) {
    ++weight;
  }
}

// One byte of a channel: its stored form, with the state stepped as the decoder steps it.
uint8_t encodeSample(AudioState* s, uint8_t value, uint32_t n) {
  s->d3 = s->d2;
  s->d2 = s->previousDelta - s->d1;
  s->d1 = s->previousDelta;
  const int32_t sum = s->previous * 8 + s->k[0] * s->d1 + s->k[1] * s->d2 + s->k[2] * s->d3;
  const uint8_t predicted = uint8_t(shiftRightArithmetic(sum, 3));
  const uint8_t stored = uint8_t(predicted - value);
  s->previousDelta = int32_t(int8_t(uint8_t(value - s->previous)));
  s->previous = value;
  const int32_t d = int32_t(int8_t(stored)) * 8;
  const int32_t deltas[AUDIO_SUMS] = {0, s->d1, -s->d1, s->d2, -s->d2, s->d3, -s->d3};
  for (uint32_t k = 0; k < AUDIO_SUMS; ++k) s->sums[k] += absolute(d - deltas[k]);
  if (n % AUDIO_PERIOD == 0) adaptWeights(s);
  return stored;
}

}  // namespace

void audioForward(const uint8_t* in, uint8_t* out, uint32_t size, uint32_t channels) {
  uint32_t o = 0;
  for (uint32_t c = 0; c < channels && c < size; ++c) {
    AudioState state = {};
    uint32_t n = 0;
    for (uint64_t i = c; i < size; i += channels) out[o++] = encodeSample(&state, in[i], n++);
  }
}

}  // namespace filterpack
