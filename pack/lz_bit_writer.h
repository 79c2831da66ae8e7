// Bit output of the LZ/Huffman stream: values are written most significant bit first into a
// growing byte buffer that the encoder drains to its sink.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace lzpack {

class BitWriter {
 public:
  // Appends the low `count` bits of value (count 0..32), most significant first.
  void writeBits(uint32_t value, int count) {
    assert(count >= 0 && count <= 32);
    assert(count == 32 || (value >> count) == 0);
    if (count == 0) return;
    pending_ = (pending_ << count) | value;
    pendingBits_ += count;
    if (pendingBits_ >= 32) {
      pendingBits_ -= 32;
      const uint32_t word = uint32_t(pending_ >> pendingBits_);
      bytes_.push_back(uint8_t(word >> 24));
      bytes_.push_back(uint8_t(word >> 16));
      bytes_.push_back(uint8_t(word >> 8));
      bytes_.push_back(uint8_t(word));
    }
  }

  // Pads with zero bits to the next byte boundary and moves every whole byte to the buffer.
  void alignToByte() {
    const int pad = (8 - pendingBits_ % 8) % 8;
    writeBits(0, pad);
    while (pendingBits_ >= 8) {
      pendingBits_ -= 8;
      bytes_.push_back(uint8_t(pending_ >> pendingBits_));
    }
  }

  // Bits written since the last clearBytes, including those not yet in whole bytes.
  uint64_t bitCount() const { return uint64_t(bytes_.size()) * 8 + uint64_t(pendingBits_); }

  // The finished bytes; the caller passes them on and then drops them with clearBytes.
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  void clearBytes() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pending_ = 0;  // the low pendingBits_ bits are not yet in bytes_
  int pendingBits_ = 0;
};

}  // namespace lzpack
