// Finds earlier occurrences of the bytes at a position in the encoder's input buffer: hash
// rows (a few recent positions per hash, with a tag byte each) for the fast levels, a binary
// tree per hash bucket for the thorough ones, plus small direct tables for 2- and 3-byte
// matches. Reports, for each length it can reach, the nearest
// distance found, which is what both the lazy and the optimal parser need.
#pragma once

#include <cstdint>

#include "pack/lz_encoder_format.h"
#include "pack/lz_zeroed_array.h"

namespace lzpack {

struct Match {
  uint32_t length;
  uint32_t distance;
};

// Room a caller provides for the matches of one position: at most one per length.
const int MAX_MATCHES_PER_POSITION = MAX_MATCH_LENGTH;

struct MatchFinderParams {
  bool binaryTree;   // else hash rows
  int hashBits;      // number of buckets (trees) or rows of the 4-byte hash
  int rowWays;       // rows: positions kept per row, a power of two up to 32
  int depth;         // rows: candidates compared; trees: nodes visited per position
  int niceLength;    // a match this long ends the search
  bool findShort;    // report 2-byte matches within the short-distance range
  bool findThree;    // look up 3-byte matches in their own table
};

// Owns its tables; reads the caller's buffer. Positions are indices into that buffer. Each
// search needs the buffer readable up to 8 bytes past its length limit (the limit itself
// decides the result; the extra bytes only let comparisons run a word at a time).
class MatchFinder {
 public:
  explicit MatchFinder(const MatchFinderParams& params);
  // False when the tables could not be allocated; then nothing else may be called.
  bool isReady() const { return ready_; }

  // The buffer searched from now on.
  void attach(const uint8_t* buffer) { buffer_ = buffer; }
  // The caller moved its buffer's contents down by `shift` bytes: position p is now p - shift.
  void slide(uint32_t shift);

  // Writes the matches at `pos` to `out` in increasing length (each the nearest distance
  // found for that length) and returns their count. `lengthLimit` is the number of bytes
  // available from pos (matches are cut there); `maxDistance` is the furthest a match may
  // start back. Adds pos to the tables. Positions must be visited in increasing order, each
  // once, through this call or skip().
  int findMatches(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance, Match* out);
  // Adds pos to the tables without reporting matches.
  void skip(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance);

  const MatchFinderParams& params() const { return params_; }

 private:
  uint32_t coordinateOf(uint32_t pos) const { return pos + offset_; }
  int searchRow(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance, uint32_t bestLength,
                Match* out);
  void insertRow(uint32_t pos);
  int searchTree(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance, uint32_t bestLength,
                 Match* out, bool report);
  int findSmallMatches(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance, Match* out);
  void updateSmallTables(uint32_t pos, uint32_t lengthLimit);
  void rebase();

  MatchFinderParams params_;
  const uint8_t* buffer_ = nullptr;
  // Tables hold coordinates: buffer position + offset_, so that sliding the buffer does not
  // touch them. 0 means empty; every real position has a coordinate of at least 1.
  uint32_t offset_ = 1;
  bool ready_ = false;
  ZeroedArray<uint32_t> head_;     // trees: 4-byte hash -> latest coordinate; rows: the rows
  ZeroedArray<uint32_t> links_;    // trees: two links per coordinate
  ZeroedArray<uint8_t> rowTags_;   // rows: a second hash byte per entry
  ZeroedArray<uint8_t> rowNewest_;  // rows: index of the newest entry
  ZeroedArray<uint32_t> head3_;    // 3-byte hash -> latest coordinate
  ZeroedArray<uint32_t> head2_;    // 2-byte value -> latest coordinate
};

// Number of equal bytes at a and b, at most limit. Both must be readable 8 bytes past limit.
uint32_t matchLength(const uint8_t* a, const uint8_t* b, uint32_t limit);

}  // namespace lzpack
