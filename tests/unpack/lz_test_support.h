// Test helpers for the LZ decoder: a bit writer for hand-built streams, a writer of symbols
// under any table set (by default a "flat" one: every code of one alphabet has the same
// length, so a symbol's code is its number), a plain model of the expected output, and an
// in-memory packed stream.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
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

// The canonical code of a list of lengths, built independently of the decoder: codes of one
// length are consecutive and ordered by symbol number, shorter codes come first.
class CanonicalCode {
 public:
  CanonicalCode() = default;
  CanonicalCode(const uint8_t* lengths, uint32_t count);
  // Appends the code of symbol, most significant bit first. A symbol without a code (length
  // 0, or past the end of an over-full code) is a mistake of the test.
  void put(BitWriter* bits, uint32_t symbol) const;

 private:
  std::vector<uint8_t> lengths_;
  std::vector<uint32_t> codes_;
};

// Writes symbols under the table set in force and keeps the output they must give.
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

  // A table set: flags (not PPM, keep flag), the pre-table with all 20 lengths 5 (so a
  // pre-code is its number), then 404 plain pre-codes. With keep they are the deltas from the
  // lengths in force to the new ones (modulo 16), else the new lengths themselves.
  void tables(const std::vector<uint8_t>& newLengths, bool keep = false);
  void flatTables(bool keep = false) { tables(flatLengths(), keep); }
  // Codes the following symbols with these lengths, for a table set the test wrote into bits
  // by hand. Like every table set it ends a run of repeated low distance values.
  void useTables(const std::vector<uint8_t>& newLengths);
  void symbol(uint32_t value) { mainCode.put(&bits, value); }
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
  // Symbol 256 followed by a new table set in the same file (flat unless given lengths).
  void newTables(bool keep = false) { newTables(flatLengths(), keep); }
  void newTables(const std::vector<uint8_t>& newLengths, bool keep);

  // The table set in force: all lengths 0 until one is written, as in a fresh decoder.
  std::vector<uint8_t> lengths = std::vector<uint8_t>(LZ_TABLE_SET_SIZE, 0);
  CanonicalCode mainCode;
  CanonicalCode distCode;
  CanonicalCode lowDistCode;
  CanonicalCode repLenCode;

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
  size_t position = 0;
  std::vector<size_t> chunks;
  size_t chunkIndex = 0;
  int64_t failAtByte = -1;  // -1 from the first read that starts at or after this byte
  int64_t cancelAtByte = -1;  // the same with the cancelled result
  int cancelledReads = 0;
  int refuseWrite = -1;  // the write of this number (from 0) and later ones are refused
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

// A decoder bound to a MemoryStream; destroyed with the object. Every file goes through
// the decoder twice: `decoder` takes the fast loop where it can, a twin the careful steps
// alone (LzDecoder::fastSteps off) over a stream with the same chunks, failures and refused
// writes. The two must write the same bytes in the same pieces and stop for the same
// reason, so every test that decodes through the fixture checks the one path against the
// other; the test itself sees `decoder` and `stream`.
struct DecoderFixture {
  MemoryStream stream;
  LzDecoder decoder;
  DecoderFixture() {
    decoder.create(stream.io());
    careful_.create(carefulStream_.io());
    careful_.fastSteps = false;
  }
  ~DecoderFixture() {
    decoder.release();
    careful_.release();
  }
  DecoderFixture(const DecoderFixture&) = delete;
  DecoderFixture& operator=(const DecoderFixture&) = delete;

  // Decodes one file from data; returns the bytes written for it.
  std::vector<uint8_t> decodeFile(const std::vector<uint8_t>& data, int64_t size,
                                  bool solid = false, uint32_t version = 29);

 private:
  MemoryStream carefulStream_;
  LzDecoder careful_;
};

// Human-readable bytes for assertion messages.
std::string text(const std::vector<uint8_t>& bytes);

// Decodes the writer's bits as one file with a fresh decoder, with the fast loop and with the
// careful steps alone (see DecoderFixture): each output must be the expected bytes, and each
// decoding must stop for `reject`.
void expectDecodes(const LzWriter& lz, const std::string& name, LzReject reject = LZ_REJECT_NONE);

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

inline CanonicalCode::CanonicalCode(const uint8_t* lengths, uint32_t count)
    : lengths_(lengths, lengths + count), codes_(count, 0) {
  uint32_t perLength[HUFF_MAX_LENGTH + 1] = {};
  for (uint32_t i = 0; i < count; ++i) ++perLength[lengths[i]];
  uint32_t next[HUFF_MAX_LENGTH + 1] = {};
  uint32_t code = 0;
  for (uint32_t length = 1; length <= HUFF_MAX_LENGTH; ++length) {
    code = (code + (length > 1 ? perLength[length - 1] : 0)) << 1;
    next[length] = code;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (lengths[i] != 0) codes_[i] = next[lengths[i]]++;
  }
}

inline void CanonicalCode::put(BitWriter* bits, uint32_t symbol) const {
  if (symbol >= lengths_.size() || lengths_[symbol] == 0 ||
      codes_[symbol] >> lengths_[symbol] != 0) {
    ADD_FAILURE() << "symbol " << symbol << " has no code";
    return;
  }
  bits->put(codes_[symbol], lengths_[symbol]);
}

inline void LzWriter::tables(const std::vector<uint8_t>& newLengths, bool keep) {
  bits.alignToByte();
  bits.put(0, 1);             // not a context-model block
  bits.put(keep ? 1 : 0, 1);  // keep flag: lengths are deltas against the last set
  for (int i = 0; i < 20; ++i) bits.put(PRE_BITS, 4);
  for (uint32_t i = 0; i < LZ_TABLE_SET_SIZE; ++i) {
    bits.put(keep ? (newLengths[i] - lengths[i]) & 15 : newLengths[i], PRE_BITS);
  }
  useTables(newLengths);
}

inline void LzWriter::useTables(const std::vector<uint8_t>& newLengths) {
  lengths = newLengths;
  const uint8_t* p = lengths.data();
  mainCode = CanonicalCode(p, LZ_MAIN_SYMBOLS);
  p += LZ_MAIN_SYMBOLS;
  distCode = CanonicalCode(p, LZ_DIST_SYMBOLS);
  p += LZ_DIST_SYMBOLS;
  lowDistCode = CanonicalCode(p, LZ_LOW_DIST_SYMBOLS);
  p += LZ_LOW_DIST_SYMBOLS;
  repLenCode = CanonicalCode(p, LZ_REP_LEN_SYMBOLS);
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
  distCode.put(&bits, slot);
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
      lowDistCode.put(&bits, 16);  // repeat the last low value for this and 15 more
      lowRepeat = 15;
    }
  } else {
    bits.put(extra >> 4, extraBits - 4);
    lowDistCode.put(&bits, extra & 15);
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
  repLenCode.put(&bits, slot);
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

inline void LzWriter::newTables(const std::vector<uint8_t>& newLengths, bool keep) {
  symbol(256);
  bits.put(1, 1);  // a new table set follows in this file
  tables(newLengths, keep);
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
  if (s->failAtByte >= 0 && int64_t(s->position) >= s->failAtByte) return PACKED_READ_ERROR;
  if (s->cancelAtByte >= 0 && int64_t(s->position) >= s->cancelAtByte) {
    ++s->cancelledReads;
    return PACKED_READ_CANCELLED;
  }
  size_t n = s->input.size() - s->position;
  if (n > size_t(count)) n = size_t(count);
  if (!s->chunks.empty()) {
    const size_t chunk = s->chunks[s->chunkIndex++ % s->chunks.size()];
    if (n > chunk) n = chunk;
  }
  if (n > 0) memcpy(buffer, s->input.data() + s->position, n);
  s->position += n;
  return int32_t(n);
}

inline bool writeToMemory(void* opaque, const uint8_t* data, int32_t count) {
  MemoryStream* const s = static_cast<MemoryStream*>(opaque);
  if (s->refuseWrite >= 0 && int(s->writes.size()) >= s->refuseWrite) {
    s->writes.push_back(-count);  // a refused write, recorded as negative
    return false;
  }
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
  decoder.decode(version, solid, size);

  carefulStream_.chunks = stream.chunks;
  carefulStream_.failAtByte = stream.failAtByte;
  carefulStream_.cancelAtByte = stream.cancelAtByte;
  carefulStream_.refuseWrite = stream.refuseWrite;
  carefulStream_.rewind(data);
  carefulStream_.output.clear();
  carefulStream_.writes.clear();
  careful_.decode(version, solid, size);

  EXPECT_EQ(decoder.reject, careful_.reject) << "the fast loop and the careful steps stop for different reasons";
  EXPECT_EQ(stream.writes, carefulStream_.writes) << "the fast loop and the careful steps write other pieces";
  if (stream.output != carefulStream_.output) {
    const size_t shorter = std::min(stream.output.size(), carefulStream_.output.size());
    size_t first = 0;
    while (first < shorter && stream.output[first] == carefulStream_.output[first]) ++first;
    ADD_FAILURE() << "the fast loop and the careful steps write other bytes: " << stream.output.size()
                  << " and " << carefulStream_.output.size() << " bytes, the first difference at byte " << first;
  }
  return stream.output;
}

inline std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline void expectDecodes(const LzWriter& lz, const std::string& name, LzReject reject) {
  SCOPED_TRACE(name);
  DecoderFixture f;
  const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
  ASSERT_EQ(out.size(), lz.expected.size()) << name;
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], lz.expected[i]) << name << " byte " << i;
  EXPECT_EQ(f.decoder.reject, reject) << name;
}

}  // namespace lztest
