// What the parsers share: the view of the input buffer one parse call may use, and the
// interface through which the encoder runs a parser over one frame of input.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/lz_block_coder.h"
#include "pack/lz_encoder_format.h"

namespace lzpack {

// Positions are indices into buffer. Matches may reach back to historyStart (not before)
// and forward up to limit (not past it); both are fixed by the data alone, never by how the
// caller happened to hand it over, so the output does not depend on the write sizes.
struct ParseWindow {
  const uint8_t* buffer;
  uint32_t historyStart;
  uint32_t limit;
};

class LzParser {
 public:
  virtual ~LzParser() = default;
  // False when the parser's tables could not be allocated.
  virtual bool isReady() const = 0;
  // Parses from pos until at least end (a match may run on past end, up to window.limit)
  // and returns where it stopped. Appends the tokens to out and steps state over them.
  virtual uint32_t parse(const ParseWindow& window, uint32_t pos, uint32_t end, RepState* state,
                         std::vector<LzToken>* out) = 0;
  // The buffer's contents moved down by shift bytes.
  virtual void slide(uint32_t shift) = 0;
  // A file starts; not solid: forget what earlier files taught, so that the file packs to the
  // same bytes as in a fresh encoder.
  virtual void beginFile(bool solid) = 0;
};

// Longest match a parser may take at pos: the format's cap or what is left before the limit.
inline uint32_t lengthLimitAt(const ParseWindow& window, uint32_t pos) {
  const uint32_t left = window.limit - pos;
  return left < uint32_t(MAX_MATCH_LENGTH) ? left : uint32_t(MAX_MATCH_LENGTH);
}

// Furthest distance a parser may use at pos.
inline uint32_t maxDistanceAt(const ParseWindow& window, uint32_t pos) {
  const uint32_t back = pos - window.historyStart;
  return back < MAX_DISTANCE ? back : MAX_DISTANCE;
}

}  // namespace lzpack
