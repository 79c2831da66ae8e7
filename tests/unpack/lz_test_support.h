// Test helpers for the LZ decoder: a bit writer for hand-built streams, a writer of symbols
// under a "flat" table set (every code of one alphabet has the same length, so a symbol's code
// is its number), a plain model of the expected output, and an in-memory packed stream.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "unpack/lz_decoder.h"
#include "unpack/lz_tables.h"

namespace lztest {

// Appends bit fields most significant bit first, as the decoder reads them.
class BitWriter {
 public:
  // The low `count` bits of value (count 0..32).
  void put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (bitCount_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
      ++bitCount_;
    }
  }
  void alignToByte() {
    while (bitCount_ % 8 != 0) put(0, 1);
  }
  size_t bitCount() const { return bitCount_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bitCount_ = 0;
};

// Code lengths of the flat table set.
const int MAIN_BITS = 9;      // 299 symbols
const int DIST_BITS = 6;      // 60 slots
const int LOW_DIST_BITS = 5;  // 17 values
const int REP_LEN_BITS = 5;   // 28 slots
const int PRE_BITS = 5;       // 20 pre-table codes

// The 404 lengths of the flat table set.
std::vector<uint8_t> flatLengths();

// Finds the slot of a value among slots with contiguous bases (length or distance slots).
uint32_t slotOf(const LzSlotTable& table, uint32_t slots, uint32_t value);

// Writes symbols under the flat tables and keeps the output they must give.
class LzWriter {
 public:
  BitWriter bits;
  std::vector<uint8_t> expected;
  std::vector<uint32_t> steps;  // bytes each symbol added to the output, in order

  // The bits written so far; starts a new bit stream (for the next file of a solid run)
  // while the output and the match state go on.
  std::vector<uint8_t> takeBits() {
    const std::vector<uint8_t> bytes = bits.bytes();
    bits = BitWriter();
    return bytes;
  }

  // A table set with the flat lengths: flags (not PPM, keep flag), the pre-table with all 20
  // lengths 5, then 404 pre-codes. With keep the lengths are sent as deltas against flat.
  void flatTables(bool keep = false);
  void symbol(uint32_t value) { bits.put(value, MAIN_BITS); }
  void literal(uint8_t byte);
  void literals(const std::string& text);
  // Long match of codedLength (3..258, the bonus for far distances comes on top). For
  // distance slots of 10 and more the low four bits are sent explicitly, or with
  // useLowRepeat as the repeat symbol; while the decoder repeats the last low value nothing
  // is sent. Repeated low values replace the distance's low four bits.
  void longMatch(uint32_t codedLength, uint32_t distance, bool useLowRepeat = false);
  // Symbols 259-262: recent distance `index` with a length of 2..257.
  void repeatDistance(uint32_t index, uint32_t length);
  // Symbols 263-270: a length-2 match at distance 1..256.
  void shortMatch(uint32_t distance);
  // Symbol 258.
  void repeatMatch();
  // Symbol 256 ending the file; the flag asks the next solid file to start with tables.
  void endOfFile(bool nextFileReadsTables = false);
  // Symbol 256 followed by a new table set in the same file (flat tables, optional keep).
  void newTables(bool keep = false);

  // Reference state the writer keeps to compute `expected`.
  uint32_t recent[4] = {0, 0, 0, 0};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  uint32_t lastLow = 0;
  int lowRepeat = 0;

  void copy(uint32_t length, uint32_t distance);
  void pushDistance(uint32_t distance, uint32_t length);
};

// Appends `size` bytes (at least 251) of a pattern with period 251: literals 0..250, then
// matches at distance 251, so far distances land on distinguishable bytes.
void writePattern(LzWriter* writer, size_t size);

// An in-memory packed stream: serves `input` in chunks of the given sizes (cycled; empty
// means as much as asked), records requests and output.
struct MemoryStream {
  std::vector<uint8_t> input;
  const uint8_t* source = nullptr;  // when set, read from here instead of input
  size_t sourceSize = 0;
  size_t position = 0;
  std::vector<size_t> chunks;
  size_t chunkIndex = 0;
  int64_t failAtByte = -1;  // -1 from the first read that starts at or after this byte
  std::vector<int32_t> requests;
  std::vector<uint8_t> output;
  std::vector<int32_t> writes;

  PackedIo io();
  void rewind(const std::vector<uint8_t>& data) {
    input = data;
    position = 0;
    chunkIndex = 0;
  }
};

// A decoder bound to a MemoryStream; destroyed with the object.
struct DecoderFixture {
  MemoryStream stream;
  LzDecoder decoder;
  DecoderFixture() { decoder.create(stream.io()); }
  ~DecoderFixture() { decoder.destroy(); }
  DecoderFixture(const DecoderFixture&) = delete;
  DecoderFixture& operator=(const DecoderFixture&) = delete;

  // Decodes one file from data; returns the bytes written for it.
  std::vector<uint8_t> decodeFile(const std::vector<uint8_t>& data, int64_t size,
                                  bool solid = false, uint32_t version = 29);
};

// Human-readable bytes for assertion messages.
std::string text(const std::vector<uint8_t>& bytes);

// ---- Definitions ----


inline std::vector<uint8_t> flatLengths() {
  std::vector<uint8_t> lengths;
  lengths.insert(lengths.end(), LZ_MAIN_SYMBOLS, MAIN_BITS);
  lengths.insert(lengths.end(), LZ_DIST_SYMBOLS, DIST_BITS);
  lengths.insert(lengths.end(), LZ_LOW_DIST_SYMBOLS, LOW_DIST_BITS);
  lengths.insert(lengths.end(), LZ_REP_LEN_SYMBOLS, REP_LEN_BITS);
  return lengths;
}

inline uint32_t slotOf(const LzSlotTable& table, uint32_t slots, uint32_t value) {
  for (uint32_t slot = 0; slot < slots; ++slot) {
    if (value >= table.base[slot] && value - table.base[slot] < (1u << table.bits[slot])) {
      return slot;
    }
  }
  return slots;
}

inline void LzWriter::flatTables(bool keep) {
  bits.alignToByte();
  bits.put(0, 1);                  // not a context-model block
  bits.put(keep ? 1 : 0, 1);       // keep flag: lengths are deltas against the last set
  for (int i = 0; i < 20; ++i) {
    bits.put(PRE_BITS, 4);         // pre-table: every code 5 bits long, code = its number
  }
  for (uint8_t length : flatLengths()) {
    bits.put(keep ? 0 : length, PRE_BITS);  // delta 0 against flat, or the length itself
  }
  lastLow = 0;
  lowRepeat = 0;
}

inline void LzWriter::literal(uint8_t byte) {
  symbol(byte);
  expected.push_back(byte);
  steps.push_back(1);
}

inline void LzWriter::literals(const std::string& text) {
  for (char c : text) literal(uint8_t(c));
}

inline void LzWriter::copy(uint32_t length, uint32_t distance) {
  steps.push_back(length);
  for (uint32_t i = 0; i < length; ++i) {
    expected.push_back(expected[expected.size() - distance]);
  }
}

inline void LzWriter::pushDistance(uint32_t distance, uint32_t length) {
  recent[3] = recent[2];
  recent[2] = recent[1];
  recent[1] = recent[0];
  recent[0] = distance;
  lastDistance = distance;
  lastLength = length;
}

inline void LzWriter::longMatch(uint32_t codedLength, uint32_t distance, bool useLowRepeat) {
  const uint32_t lengthSlot = slotOf(LZ_LENGTHS, LZ_LENGTH_SLOTS, codedLength - 3);
  symbol(271 + lengthSlot);
  bits.put(codedLength - 3 - LZ_LENGTHS.base[lengthSlot], LZ_LENGTHS.bits[lengthSlot]);
  const uint32_t slot = slotOf(LZ_DISTANCES, LZ_DISTANCE_SLOTS, distance - 1);
  uint32_t extra = distance - 1 - LZ_DISTANCES.base[slot];
  const uint32_t extraBits = LZ_DISTANCES.bits[slot];
  bits.put(slot, DIST_BITS);
  if (slot < 10) {
    bits.put(extra, extraBits);
  } else if (lowRepeat > 0 || useLowRepeat) {
    // the low four bits come from the last low value: the distance moves to match it
    extra = (extra & ~15u) | lastLow;
    distance = LZ_DISTANCES.base[slot] + 1 + extra;
    bits.put(extra >> 4, extraBits - 4);
    if (lowRepeat > 0) {
      --lowRepeat;
    } else {
      bits.put(16, LOW_DIST_BITS);  // repeat the last low value for this and 15 more
      lowRepeat = 15;
    }
  } else {
    bits.put(extra >> 4, extraBits - 4);
    bits.put(extra & 15, LOW_DIST_BITS);
    lastLow = extra & 15;
  }
  uint32_t length = codedLength;
  if (distance >= 0x2000) ++length;
  if (distance >= 0x40000) ++length;
  pushDistance(distance, length);
  copy(length, distance);
}

inline void LzWriter::repeatDistance(uint32_t index, uint32_t length) {
  symbol(259 + index);
  const uint32_t slot = slotOf(LZ_LENGTHS, LZ_LENGTH_SLOTS, length - 2);
  bits.put(slot, REP_LEN_BITS);
  bits.put(length - 2 - LZ_LENGTHS.base[slot], LZ_LENGTHS.bits[slot]);
  const uint32_t distance = recent[index];
  for (uint32_t i = index; i > 0; --i) recent[i] = recent[i - 1];
  recent[0] = distance;
  lastDistance = distance;
  lastLength = length;
  copy(length, distance);
}

inline void LzWriter::shortMatch(uint32_t distance) {
  uint32_t slot = 7;
  while (LZ_SHORT_BASES[slot] > distance - 1) --slot;
  symbol(263 + slot);
  bits.put(distance - 1 - LZ_SHORT_BASES[slot], LZ_SHORT_BITS[slot]);
  pushDistance(distance, 2);
  copy(2, distance);
}

inline void LzWriter::repeatMatch() {
  symbol(258);
  copy(lastLength, lastDistance);
}

inline void LzWriter::endOfFile(bool nextFileReadsTables) {
  symbol(256);
  bits.put(0, 1);                          // no new tables: the file ends
  bits.put(nextFileReadsTables ? 1 : 0, 1);  // next solid file starts with a table set
}

inline void LzWriter::newTables(bool keep) {
  symbol(256);
  bits.put(1, 1);  // a new table set follows in this file
  flatTables(keep);
}

inline void writePattern(LzWriter* writer, size_t size) {
  const size_t end = writer->expected.size() + size;
  for (uint32_t i = 0; i < 251; ++i) writer->literal(uint8_t(i));
  while (writer->expected.size() < end) {
    const size_t left = end - writer->expected.size();
    if (left < 3) {
      writer->literal(writer->expected[writer->expected.size() - 251]);
      continue;
    }
    writer->longMatch(uint32_t(left < 258 ? left : 258), 251);
  }
}

namespace detail {

inline int32_t readFromMemory(void* opaque, uint8_t* buffer, int32_t count) {
  MemoryStream* const s = static_cast<MemoryStream*>(opaque);
  s->requests.push_back(count);
  if (s->failAtByte >= 0 && int64_t(s->position) >= s->failAtByte) return -1;
  const uint8_t* const data = s->source != nullptr ? s->source : s->input.data();
  const size_t size = s->source != nullptr ? s->sourceSize : s->input.size();
  size_t n = size - s->position;
  if (n > size_t(count)) n = size_t(count);
  if (!s->chunks.empty()) {
    const size_t chunk = s->chunks[s->chunkIndex++ % s->chunks.size()];
    if (n > chunk) n = chunk;
  }
  if (n > 0) memcpy(buffer, data + s->position, n);
  s->position += n;
  return int32_t(n);
}

inline bool writeToMemory(void* opaque, const uint8_t* data, int32_t count) {
  MemoryStream* const s = static_cast<MemoryStream*>(opaque);
  s->output.insert(s->output.end(), data, data + count);
  s->writes.push_back(count);
  return true;
}

}  // namespace detail

inline PackedIo MemoryStream::io() {
  PackedIo result;
  result.stream = this;
  result.readPacked = detail::readFromMemory;
  result.writeUnpacked = detail::writeToMemory;
  return result;
}

inline std::vector<uint8_t> DecoderFixture::decodeFile(const std::vector<uint8_t>& data,
                                                       int64_t size, bool solid,
                                                       uint32_t version) {
  stream.rewind(data);
  stream.output.clear();
  stream.writes.clear();
  decoder.destSize = size;
  decoder.decode(version, solid);
  return stream.output;
}

inline std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace lztest
