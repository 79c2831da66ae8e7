// The symbol alphabets, slot tables and limits of the LZ/Huffman stream as the encoder needs
// them: which main symbol codes what, how lengths and distances split into a slot and extra
// bits, and the longest match the encoder may emit. The decoder keeps its own tables.
#pragma once

#include <cstdint>

namespace lzpack {

// The sliding window shared with the decoder; distances and positions wrap at this size.
const uint32_t WINDOW_SIZE = 4194304;

// Alphabet sizes of the four codes sent in a table set and of the pre-table that codes them.
const int MAIN_SYMBOLS = 299;
const int DIST_SYMBOLS = 60;
const int LOW_DIST_SYMBOLS = 17;
const int REP_LEN_SYMBOLS = 28;
const int PRE_SYMBOLS = 20;
const int TABLE_SET_SYMBOLS = MAIN_SYMBOLS + DIST_SYMBOLS + LOW_DIST_SYMBOLS + REP_LEN_SYMBOLS;
// Where each code's lengths start in the combined list of a table set.
const int DIST_LENGTHS_AT = MAIN_SYMBOLS;
const int LOW_DIST_LENGTHS_AT = DIST_LENGTHS_AT + DIST_SYMBOLS;
const int REP_LEN_LENGTHS_AT = LOW_DIST_LENGTHS_AT + LOW_DIST_SYMBOLS;

// Code lengths are sent as 4-bit values, so no code may be longer.
const int MAX_CODE_LENGTH = 15;

// Main symbols.
const int SYMBOL_END_OF_BLOCK = 256;
const int SYMBOL_FILTER = 257;
const int SYMBOL_REPEAT_LAST = 258;  // the last match again, same length and distance
const int SYMBOL_REP_FIRST = 259;    // 259..262: one of the four recent distances
const int REP_DISTANCES = 4;
const int SYMBOL_SHORT_FIRST = 263;  // 263..270: a 2-byte match at a distance up to 256
const int SHORT_DISTANCE_SLOTS = 8;
const int SYMBOL_MATCH_FIRST = 271;  // 271..298: a new distance, by length slot
const int LENGTH_SLOTS = 28;

// Low-distance symbol that repeats the last low value for this and the next 15 long distances.
const int LOW_DIST_REPEAT_SYMBOL = 16;
const int LOW_DIST_REPEAT_COUNT = 16;
// Distance slots from here on send their low four extra bits through the low-distance code.
const int FIRST_LOW_DIST_SLOT = 10;
const int LOW_DIST_BITS = 4;

// A new-distance match codes (length - 3); it gains one byte at distances from
// LONG_DISTANCE_1 and another from LONG_DISTANCE_2, so short matches far away cost nothing.
const int MATCH_MIN_CODED_LENGTH = 3;
const int MATCH_MAX_CODED_LENGTH = 258;
const uint32_t LONG_DISTANCE_1 = 0x2000;
const uint32_t LONG_DISTANCE_2 = 0x40000;
// A recent-distance match codes (length - 2) with the same length slots, without bonus.
const int REP_MIN_LENGTH = 2;
const int REP_MAX_LENGTH = 257;
const int SHORT_MATCH_LENGTH = 2;
const uint32_t SHORT_MAX_DISTANCE = 256;

// The decoder writes its window out once fewer than 260 bytes are free before the part not
// yet written, and treats "write position equals flush position" as "all written". A match of
// 260 bytes that lands exactly on the flush position would make a full window look empty, so
// the encoder never emits one: 259 is the longest match it produces.
const int MAX_MATCH_LENGTH = 259;
const int MIN_MATCH_LENGTH = 2;

// Longest distance the encoder uses. A full-window distance is legal, but keeping a match's
// source and destination disjoint in the window costs nothing measurable and spares the
// decoder's fast copy path a corner case.
const uint32_t MAX_DISTANCE = WINDOW_SIZE - MAX_MATCH_LENGTH - 1;

struct SlotTables {
  uint8_t lengthExtraBits[LENGTH_SLOTS];
  uint8_t lengthBase[LENGTH_SLOTS];
  uint8_t distExtraBits[DIST_SYMBOLS];
  uint32_t distBase[DIST_SYMBOLS];
  uint8_t shortExtraBits[SHORT_DISTANCE_SLOTS];
  uint8_t shortBase[SHORT_DISTANCE_SLOTS];
  uint8_t lengthSlotOf[256];                // slot of (coded length - minimum), 0..255
  uint8_t shortSlotOf[SHORT_MAX_DISTANCE];  // slot of (distance - 1)
};

// Built at compile time from the format's runs of extra bits, so the hot paths read plain
// constant tables.
constexpr SlotTables buildSlotTables() {
  // Distance slots carry 0, 1, ... 18 extra bits in runs of this many slots.
  const uint8_t distSlotsPerExtra[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  const uint8_t lengthBases[LENGTH_SLOTS] = {0,  1,  2,  3,  4,  5,  6,  7,   8,   10,  12,  14,  16, 20,
                                             24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
  const uint8_t shortBases[SHORT_DISTANCE_SLOTS] = {0, 4, 8, 16, 32, 64, 128, 192};
  const uint8_t shortExtraBits[SHORT_DISTANCE_SLOTS] = {2, 2, 3, 4, 5, 6, 6, 6};
  SlotTables t{};
  for (int slot = 0; slot < LENGTH_SLOTS; slot++) {
    t.lengthBase[slot] = lengthBases[slot];
    t.lengthExtraBits[slot] = uint8_t(slot < 8 ? 0 : (slot - 4) / 4);
  }
  for (int v = 0, slot = 0; v < 256; v++) {
    while (slot + 1 < LENGTH_SLOTS && lengthBases[slot + 1] <= v) slot++;
    t.lengthSlotOf[v] = uint8_t(slot);
  }
  uint32_t base = 0;
  int slot = 0;
  for (int extra = 0; extra < 19; extra++) {
    for (int k = 0; k < distSlotsPerExtra[extra]; k++, slot++) {
      t.distBase[slot] = base;
      t.distExtraBits[slot] = uint8_t(extra);
      base += uint32_t(1) << extra;
    }
  }
  for (int s = 0; s < SHORT_DISTANCE_SLOTS; s++) {
    t.shortBase[s] = shortBases[s];
    t.shortExtraBits[s] = shortExtraBits[s];
    for (uint32_t d = shortBases[s]; d < shortBases[s] + (1u << shortExtraBits[s]); d++) {
      t.shortSlotOf[d] = uint8_t(s);
    }
  }
  return t;
}

inline constexpr SlotTables SLOT_TABLES = buildSlotTables();
static_assert(SLOT_TABLES.distBase[DIST_SYMBOLS - 1] + (1u << 18) == WINDOW_SIZE, "distance slots cover the window");

// The slot tables.
inline const SlotTables& slotTables() { return SLOT_TABLES; }

// Slot of a length value (length minus the code's minimum), 0..255.
inline int lengthSlot(uint32_t value) { return slotTables().lengthSlotOf[value]; }

// Slot of a distance of 1..WINDOW_SIZE, from (distance - 1).
inline int distanceSlot(uint32_t distance) {
  const uint32_t x = distance - 1;
  if (x < 4) return int(x);
  if (x < 0x20000) {
    const int high = 31 - __builtin_clz(x);
    return 2 * high + int((x >> (high - 1)) & 1);
  }
  if (x < 0x100000) return 34 + int((x - 0x20000) >> 16);
  return 48 + int((x - 0x100000) >> 18);
}

// Extra length the decoder adds to a new-distance match at this distance.
inline uint32_t distanceBonus(uint32_t distance) {
  return (distance >= LONG_DISTANCE_1 ? 1 : 0) + (distance >= LONG_DISTANCE_2 ? 1 : 0);
}

// Shortest and longest match lengths that a new-distance code can produce at this distance.
inline uint32_t newMatchMinLength(uint32_t distance) {
  return MATCH_MIN_CODED_LENGTH + distanceBonus(distance);
}
inline uint32_t newMatchMaxLength(uint32_t distance) {
  const uint32_t longest = MATCH_MAX_CODED_LENGTH + distanceBonus(distance);
  return longest < uint32_t(MAX_MATCH_LENGTH) ? longest : uint32_t(MAX_MATCH_LENGTH);
}

// How a match is coded, in the order of preference the encoder applies.
enum MatchKind : uint8_t {
  KIND_NONE,         // not codable in the current state
  KIND_REPEAT_LAST,  // symbol 258
  KIND_REP,          // symbols 259..262
  KIND_SHORT,        // symbols 263..270
  KIND_NEW,          // symbols 271..298 with a distance code
};

// The part of the decoder's state that decides how matches are coded: the four recent
// distances (most recent first) and the last match. The parser and the block coder step one
// each through the same tokens, so both see the codes the decoder will see.
struct RepState {
  uint32_t distances[REP_DISTANCES];
  uint32_t lastDistance;
  uint32_t lastLength;
};

inline void resetRepState(RepState* state) { *state = RepState{}; }

struct MatchCode {
  MatchKind kind;
  uint8_t repIndex;  // for KIND_REP
};

// The cheapest code for a match of this length and distance: the last match again, then a
// recent distance, then a short 2-byte match, then a new distance. KIND_NONE when the match
// cannot be coded (a 2-byte match far away, a 3-byte match beyond LONG_DISTANCE_1, ...).
MatchCode classifyMatch(const RepState& state, uint32_t length, uint32_t distance);
// Steps the state over a match coded as `code`, as the decoder does.
void applyMatch(RepState* state, MatchCode code, uint32_t length, uint32_t distance);

}  // namespace lzpack
