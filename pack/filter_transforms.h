// The forward transforms the compressor applies to a range before packing it; the filter
// routine of the same name undoes each one when the range is decoded.
#pragma once

#include <cstdint>

namespace filterpack {

// x86: the 32-bit relative target after each E8 (and E9 with withJumps) becomes absolute
// within a 16 MiB image, as seen from filePosition, the range's position in the file. In
// place; size is below 0x3C000.
void x86Forward(uint8_t* data, uint32_t size, uint32_t filePosition, bool withJumps);

// Delta: the bytes of `channels` interleaved channels, channel by channel, each byte stored
// as the previous byte of its channel (0 at first) minus itself.
void deltaForward(const uint8_t* in, uint8_t* out, uint32_t size, uint32_t channels);

// RGB: 24-bit pixels in rows of rowBytes bytes, a multiple of 3 (the decoder works channel
// by channel and must find the byte above decoded); red and blue less green first, then each
// channel, channel by channel, as its prediction from the left, above and above-left bytes
// minus itself.
void rgbForward(const uint8_t* in, uint8_t* out, uint32_t size, uint32_t rowBytes);

// Audio: the bytes of `channels` interleaved channels, channel by channel, each byte stored
// as the channel's adaptive prediction minus itself.
void audioForward(const uint8_t* in, uint8_t* out, uint32_t size, uint32_t channels);

}  // namespace filterpack
