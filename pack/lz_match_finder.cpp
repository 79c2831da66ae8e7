// Match finding over the encoder's input buffer.
//
// Every table stores coordinates (buffer position + offset_) instead of positions, so a slide
// of the buffer only moves offset_. A candidate is trusted only when its distance lies in
// 1..maxDistance, which also rejects empty entries and anything from before a non-solid
// restart; links of a candidate within the window were written by that candidate itself,
// because the slot is reused only one window size later.
//
// Hash rows: each 4-byte hash picks a row of rowWays entries, a small ring of the latest
// coordinates with that hash, newest first from rowNewest_. Each entry keeps a tag byte
// (more bits of the hash) so that most non-matching entries are passed over without
// touching the buffer. A row costs one or two cache lines, where a chain through the whole
// window would cost a cache miss per link.
// Binary trees: every hash bucket is the root of a tree of earlier positions ordered by the
// bytes that follow them; inserting a position walks down from the root, splitting the tree
// into the parts smaller and larger than the new position's bytes, which become its left and
// right subtrees (links_[2 * slot] and links_[2 * slot + 1]). The walk meets the positions
// that share the longest prefixes, so it yields matches of increasing length for free.
#include "pack/lz_match_finder.h"

#include <cassert>
#include <cstring>
#include <initializer_list>

namespace lzpack {

namespace {

const uint32_t SLOT_MASK = WINDOW_SIZE - 1;
const int HASH3_BITS = 16;
const int HASH2_ENTRIES = 65536;
// Tables are rebased once coordinates pass this, far from overflowing 32 bits.
const uint32_t REBASE_OFFSET = 0x80000000u;
// Bytes hashed for the main table; positions closer to the end of the data are not added.
const uint32_t HASH_BYTES = 4;

inline uint32_t read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t read64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Multiplicative hashing (Knuth's golden-ratio constant) keeps the top bits well mixed.
inline uint32_t hash4(const uint8_t* p) { return read32(p) * 2654435761u; }
inline uint32_t bucketOf(uint32_t hash, int bits) { return hash >> (32 - bits); }
// The tag: the eight hash bits below those that chose the row.
inline uint8_t tagOf(uint32_t hash, int bits) { return uint8_t(hash >> (24 - bits)); }

inline uint32_t hash3(const uint8_t* p) {
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  return (v * 2654435761u) >> (32 - HASH3_BITS);
}

inline uint32_t value2(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}  // namespace

uint32_t matchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t length = 0;
  while (length + 8 <= limit) {
    const uint64_t diff = read64(a + length) ^ read64(b + length);
    if (diff != 0) {
      // Little-endian loads: the first differing byte is the lowest set byte.
      static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "word compare assumes little endian");
      return length + uint32_t(__builtin_ctzll(diff) / 8);
    }
    length += 8;
  }
  while (length < limit && a[length] == b[length]) length++;
  return length;
}

MatchFinder::MatchFinder(const MatchFinderParams& params) : params_(params) {
  const size_t buckets = size_t(1) << params.hashBits;
  const size_t ways = params.binaryTree ? 1 : size_t(params.rowWays);
  ready_ = head_.allocate(buckets * ways) &&
           links_.allocate(params.binaryTree ? size_t(WINDOW_SIZE) * 2 : 0) &&
           rowTags_.allocate(params.binaryTree ? 0 : buckets * ways) &&
           rowNewest_.allocate(params.binaryTree ? 0 : buckets) &&
           head3_.allocate(params.findThree ? size_t(1) << HASH3_BITS : 0) &&
           head2_.allocate(params.findShort ? size_t(HASH2_ENTRIES) : 0);
  assert(params.niceLength >= int(HASH_BYTES) && params.niceLength <= MAX_MATCH_LENGTH);
  assert(params.binaryTree || (params.rowWays > 0 && params.rowWays <= 32 &&
                               (params.rowWays & (params.rowWays - 1)) == 0));
  assert(params.binaryTree || params.hashBits <= 24);
}

void MatchFinder::slide(uint32_t shift) {
  offset_ += shift;
  if (offset_ >= REBASE_OFFSET) rebase();
}

void MatchFinder::rebase() {
  const uint32_t delta = offset_ - 1;
  for (ZeroedArray<uint32_t>* table : {&head_, &links_, &head3_, &head2_}) {
    for (size_t i = 0; i < table->size(); i++) {
      uint32_t& entry = (*table)[i];
      entry = entry > delta ? entry - delta : 0;
    }
  }
  offset_ = 1;
}

int MatchFinder::findSmallMatches(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance,
                                  Match* out) {
  const uint8_t* const cur = buffer_ + pos;
  const uint32_t c = coordinateOf(pos);
  int count = 0;
  uint32_t best = 1;
  if (params_.findShort && lengthLimit >= 2) {
    const uint32_t distance = c - head2_[value2(cur)];
    if (distance >= 1 && distance <= maxDistance && distance <= SHORT_MAX_DISTANCE) {
      const uint32_t length = matchLength(cur - distance, cur, lengthLimit);
      if (length >= 2) {
        out[count++] = {length, distance};
        best = length;
      }
    }
  }
  if (params_.findThree && lengthLimit >= 3 && best < 3) {
    const uint32_t distance = c - head3_[hash3(cur)];
    if (distance >= 1 && distance <= maxDistance && distance < LONG_DISTANCE_1) {
      const uint32_t length = matchLength(cur - distance, cur, lengthLimit);
      if (length > best && length >= 3) out[count++] = {length, distance};
    }
  }
  return count;
}

void MatchFinder::updateSmallTables(uint32_t pos, uint32_t lengthLimit) {
  const uint8_t* const cur = buffer_ + pos;
  const uint32_t c = coordinateOf(pos);
  if (params_.findShort && lengthLimit >= 2) head2_[value2(cur)] = c;
  if (params_.findThree && lengthLimit >= 3) head3_[hash3(cur)] = c;
}

int MatchFinder::searchRow(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance,
                           uint32_t bestLength, Match* out) {
  const uint8_t* const cur = buffer_ + pos;
  const uint32_t c = coordinateOf(pos);
  const uint32_t hash = hash4(cur);
  const uint32_t row = bucketOf(hash, params_.hashBits);
  const uint8_t tag = tagOf(hash, params_.hashBits);
  const uint32_t ways = uint32_t(params_.rowWays);
  const uint32_t* const coordinates = &head_[size_t(row) * ways];
  const uint8_t* const tags = &rowTags_[size_t(row) * ways];
  const uint32_t newest = rowNewest_[row];
  const uint32_t niceLength = uint32_t(params_.niceLength);
  int count = 0;
  int compared = 0;
  for (uint32_t k = 0; k < ways && compared < params_.depth && bestLength < lengthLimit; k++) {
    const uint32_t slot = (newest + k) & (ways - 1);
    if (tags[slot] != tag) continue;
    const uint32_t distance = c - coordinates[slot];
    if (distance == 0 || distance > maxDistance) break;  // older entries are further still
    compared++;
    const uint8_t* const earlier = cur - distance;
    if (earlier[bestLength] != cur[bestLength] || read32(earlier) != read32(cur)) continue;
    const uint32_t length = matchLength(earlier, cur, lengthLimit);
    if (length > bestLength) {
      bestLength = length;
      out[count++] = {length, distance};
      if (length >= niceLength) break;
    }
  }
  return count;
}

void MatchFinder::insertRow(uint32_t pos) {
  const uint32_t hash = hash4(buffer_ + pos);
  const uint32_t row = bucketOf(hash, params_.hashBits);
  const uint32_t ways = uint32_t(params_.rowWays);
  const uint32_t slot = (rowNewest_[row] + ways - 1) & (ways - 1);
  rowNewest_[row] = uint8_t(slot);
  head_[size_t(row) * ways + slot] = coordinateOf(pos);
  rowTags_[size_t(row) * ways + slot] = tagOf(hash, params_.hashBits);
}

int MatchFinder::searchTree(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance,
                            uint32_t bestLength, Match* out, bool report) {
  const uint8_t* const cur = buffer_ + pos;
  const uint32_t c = coordinateOf(pos);
  uint32_t& bucket = head_[bucketOf(hash4(cur), params_.hashBits)];
  uint32_t candidate = bucket;
  bucket = c;
  // Comparisons stop at the nice length; a match that long is extended afterwards.
  const uint32_t limit = lengthLimit < uint32_t(params_.niceLength) ? lengthLimit : uint32_t(params_.niceLength);
  uint32_t* smallerSlot = &links_[2 * (c & SLOT_MASK)];
  uint32_t* largerSlot = &links_[2 * (c & SLOT_MASK) + 1];
  uint32_t smallerLength = 0;  // prefix shared with everything still below smallerSlot
  uint32_t largerLength = 0;
  int count = 0;
  for (int depth = params_.depth;; depth--) {
    const uint32_t distance = c - candidate;
    if (depth == 0 || distance == 0 || distance > maxDistance) {
      *smallerSlot = 0;
      *largerSlot = 0;
      break;
    }
    uint32_t* const pair = &links_[2 * (candidate & SLOT_MASK)];
    const uint8_t* const earlier = cur - distance;
    uint32_t length = smallerLength < largerLength ? smallerLength : largerLength;
    if (earlier[length] == cur[length]) {
      length += matchLength(earlier + length, cur + length, limit - length);
      if (length > bestLength && report) {
        // The skipped prefix is only as trustworthy as the tree's order, and positions
        // added with a shorter limit (at the end of a file) can break that order beyond
        // their limit: a reported match is measured in full.
        const uint32_t measured = matchLength(earlier, cur, length);
        if (measured > bestLength) {
          bestLength = measured;
          out[count++] = {measured, distance};
        }
      }
      if (length == limit) {
        // The candidate equals us as far as the tree looks: it takes our place.
        *smallerSlot = pair[0];
        *largerSlot = pair[1];
        break;
      }
    }
    if (earlier[length] < cur[length]) {
      *smallerSlot = candidate;
      smallerSlot = pair + 1;
      candidate = *smallerSlot;
      smallerLength = length;
    } else {
      *largerSlot = candidate;
      largerSlot = pair;
      candidate = *largerSlot;
      largerLength = length;
    }
  }
  if (report && count > 0 && out[count - 1].length == limit && limit < lengthLimit) {
    Match& longest = out[count - 1];
    longest.length = limit + matchLength(cur - longest.distance + limit, cur + limit, lengthLimit - limit);
  }
  return count;
}

int MatchFinder::findMatches(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance, Match* out) {
  int count = findSmallMatches(pos, lengthLimit, maxDistance, out);
  updateSmallTables(pos, lengthLimit);
  if (lengthLimit < HASH_BYTES) return count;
  const uint32_t best = count > 0 ? out[count - 1].length : HASH_BYTES - 1;
  if (params_.binaryTree) {
    count += searchTree(pos, lengthLimit, maxDistance, best, out + count, true);
  } else {
    count += searchRow(pos, lengthLimit, maxDistance, best, out + count);
    insertRow(pos);
  }
  return count;
}

void MatchFinder::skip(uint32_t pos, uint32_t lengthLimit, uint32_t maxDistance) {
  updateSmallTables(pos, lengthLimit);
  if (lengthLimit < HASH_BYTES) return;
  if (params_.binaryTree) {
    searchTree(pos, lengthLimit, maxDistance, MAX_MATCH_LENGTH, nullptr, false);
  } else {
    insertRow(pos);
  }
}

}  // namespace lzpack
