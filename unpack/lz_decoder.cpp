// The LZ decoder: table sets, the symbol loop, match copies, the context-model steps and
// the window flush.
#include "unpack/lz_decoder.h"

#include "base/strings.h"
#include "ppm/ppm_block_format.h"
#include "unpack/lz_tables.h"

namespace {

// A flush is due when fewer bytes than the longest LZ match are free before the flush point.
const uint32_t FLUSH_ROOM = LZ_MAX_MATCH;

// First bits of a table set and of the bits after an end-of-block symbol.
const uint32_t PPM_BLOCK_FLAG = 0x8000;
const uint32_t KEEP_LENGTHS_FLAG = 0x4000;
const uint32_t NEW_TABLES_FLAG = 0x8000;
const uint32_t NEXT_FILE_READS_TABLES_FLAG = 0x4000;
const uint32_t TABLE_FLAG_BITS = 2;
const uint32_t NEW_TABLES_FLAG_BITS = 1;
const uint32_t END_OF_FILE_FLAG_BITS = 2;

// Pre-table: 4-bit lengths, where 15 escapes to a zero run (4 more bits, plus 2) or a real 15.
const uint32_t PRE_LENGTH_BITS = 4;
const uint32_t PRE_ESCAPE = 15;
const uint32_t PRE_ZERO_RUN_BASE = 2;
// Length-list codes above the plain lengths 0-15: runs of 3 + 3 bits or 11 + 7 bits.
const uint32_t REPEAT_SHORT = 16;
const uint32_t REPEAT_LONG = 17;
const uint32_t ZEROS_SHORT = 18;
const uint32_t PLAIN_LENGTHS = 16;
const uint32_t SHORT_RUN_BASE = 3;
const uint32_t SHORT_RUN_BITS = 3;
const uint32_t LONG_RUN_BASE = 11;
const uint32_t LONG_RUN_BITS = 7;
// Plain codes add to the old length modulo 16.
const uint32_t LENGTH_MASK = HUFF_MAX_LENGTH;

// Main symbols above the literals.
const uint32_t END_OF_BLOCK = 256;
const uint32_t FILTER_RECORD = 257;
const uint32_t REPEAT_MATCH = 258;
const uint32_t FIRST_REPEAT_DISTANCE = 259;
const uint32_t FIRST_SHORT_MATCH = 263;
const uint32_t FIRST_LONG_MATCH = 271;

// Shortest match of each kind; a length slot's value is added to it.
const uint32_t LONG_MATCH_MIN = 3;
const uint32_t REPEAT_DISTANCE_MIN = 2;
const uint32_t SHORT_MATCH_LENGTH = 2;

// Long distances from this slot on send their low four bits with their own code.
const uint32_t FIRST_LOW_CODED_SLOT = 10;
const uint32_t LOW_BITS = 4;
// That code's symbol that reuses the last low value for this and the next 15 distances.
const uint32_t LOW_REPEAT_SYMBOL = 16;
const int32_t LOW_REPEAT_COUNT = 15;
// Far matches are longer, since short ones would not pay for their distance bits.
const uint32_t FAR_DISTANCE = 0x2000;
const uint32_t VERY_FAR_DISTANCE = 0x40000;

// The lengths and distances of the matches that follow an escape in context-model blocks
// (the codes themselves are in ppm/ppm_block_format.h).
const uint32_t PPM_MATCH_EXTRA_LENGTH = 32;
const uint32_t PPM_MATCH_EXTRA_DISTANCE = 2;
const uint32_t PPM_RUN_EXTRA_LENGTH = 4;
const int PPM_DISTANCE_SYMBOLS = 3;

// The entries of the tables the fast loop reads: a main code is worth its literal or its
// symbol, or for a long match LONG_MATCH_VALUE plus the shortest length of its slot; a
// distance slot its shortest distance, a repeat length slot its shortest length.
const uint32_t LONG_MATCH_VALUE = 512;
constexpr HuffSymbolValues MAIN_VALUES = {FIRST_LONG_MATCH, &LZ_LENGTHS, LONG_MATCH_VALUE + LONG_MATCH_MIN};
constexpr HuffSymbolValues DIST_VALUES = {0, &LZ_DISTANCES, 1};
constexpr HuffSymbolValues REP_LEN_VALUES = {0, &LZ_LENGTHS, REPEAT_DISTANCE_MIN};

static_assert(FIRST_LONG_MATCH < LONG_MATCH_VALUE &&
                  (LZ_DISTANCES.base[LZ_DISTANCE_SLOTS - 1] + 1) >> (32 - HUFF_ENTRY_VALUE_SHIFT) == 0 &&
                  LZ_DISTANCES.bits[LZ_DISTANCE_SLOTS - 1] <= HUFF_ENTRY_EXTRA_MASK,
              "entries tell long matches from the other symbols and hold every distance");

// A filter record's flags give its length - 1 in the low three bits; lengths 7 and 8
// announce a longer length in 8 (plus 7) or 16 more bits. Record values are bytes.
const int32_t RECORD_LENGTH_MASK = 7;
const int32_t RECORD_LENGTH_BYTE = 7;
const int32_t RECORD_LENGTH_WORD = 8;
const uint32_t BYTE_BITS = 8;

// ---- Input margins -----------------------------------------------------------------
// Each is the number of bytes one step of a reader may touch (bytesTouched), so a refill
// before the step leaves the step free of bounds checks.

// The longest LZ step: a long match's main code, length extra bits, distance slot code,
// distance bits above the low four, and the low-distance code. An end-of-block symbol with
// its flags, or a filter record's symbol with its flags and length, take fewer.
const uint32_t LONGEST_STEP_BITS = HUFF_MAX_LENGTH + LZ_LENGTHS.bits[LZ_LENGTH_SLOTS - 1] + HUFF_MAX_LENGTH +
                                   (LZ_DISTANCES.bits[LZ_DISTANCE_SLOTS - 1] - LOW_BITS) + HUFF_MAX_LENGTH;
const int32_t SYMBOL_MARGIN = bytesTouched(LONGEST_STEP_BITS);
// A table set's flags and its pre-table, every length escaped.
const int32_t TABLE_MARGIN = bytesTouched(TABLE_FLAG_BITS + LZ_PRE_SYMBOLS * 2 * PRE_LENGTH_BITS);
// One entry of the length list: a pre-code and the longest run count.
const int32_t LENGTH_LIST_MARGIN = bytesTouched(HUFF_MAX_LENGTH + LONG_RUN_BITS);
// One byte of a filter record.
const int32_t RECORD_BYTE_MARGIN = bytesTouched(BYTE_BITS);

static_assert(LONGEST_STEP_BITS >= HUFF_MAX_LENGTH + 16 && LONGEST_STEP_BITS >= HUFF_MAX_LENGTH + 3 * BYTE_BITS,
              "the end-of-block flags and a filter record's head fit the symbol margin");
static_assert(SYMBOL_MARGIN < PACKED_INPUT_SLACK && TABLE_MARGIN < PACKED_INPUT_SLACK &&
                  LENGTH_LIST_MARGIN < PACKED_INPUT_SLACK && RECORD_BYTE_MARGIN < PACKED_INPUT_SLACK,
              "a step that starts at the end of the data stays within the zeroed slack, with the "
              "byte its last peek loads beyond the three it uses");

// Records why the file stops and fails the step that noticed.
bool rejectData(LzDecoder* d, LzReject reason) {
  d->reject = reason;
  return false;
}

// Every check on packed data: one line, the reason kept for tests.
#define LZ_REQUIRE(d, condition, reason) \
  do {                                    \
    if (!(condition)) return rejectData((d), (reason)); \
  } while (0)

// ---- Input ---------------------------------------------------------------------------

// Tops the input up; a failure stops the file with its reason.
bool refill(LzDecoder* d) {
  if (inputRefill(&d->input)) return true;
  switch (d->input.failure) {
    case INPUT_CANCELLED: return rejectData(d, LZ_REJECT_CANCELLED);
    case INPUT_READ_ERROR: return rejectData(d, LZ_REJECT_READ_ERROR);
    default: return rejectData(d, LZ_REJECT_INPUT_OVERRUN);
  }
}

// Refills when fewer than `bytes` unread bytes are left.
bool ensure(LzDecoder* d, int32_t bytes) { return d->input.pos <= d->input.filled - bytes || refill(d); }

inline uint32_t decodeSymbol(LzDecoder* d, const HuffTable* table) {
  uint32_t length;
  const uint32_t symbol = decodeHuffSymbol(table, inputPeek16(&d->input), &length);
  inputSkipBits(&d->input, length);
  return symbol;
}

// ---- Table sets ------------------------------------------------------------------------

// 20 lengths of 4 bits; 15 is followed by 4 bits z: a real 15 for z = 0, else z + 2 zeros.
void readPreTable(LzDecoder* d) {
  uint8_t lengths[LZ_PRE_SYMBOLS];
  uint32_t i = 0;
  while (i < LZ_PRE_SYMBOLS) {
    const uint32_t length = inputReadBits(&d->input, PRE_LENGTH_BITS);
    const uint32_t zeros = length == PRE_ESCAPE ? inputReadBits(&d->input, PRE_LENGTH_BITS) : 0;
    if (length != PRE_ESCAPE || zeros == 0) {
      lengths[i++] = static_cast<uint8_t>(length);
      continue;
    }
    for (uint32_t run = zeros + PRE_ZERO_RUN_BASE; run > 0 && i < LZ_PRE_SYMBOLS; --run) {
      lengths[i++] = 0;
    }
  }
  buildHuffTable(&d->preTable, lengths, LZ_PRE_SYMBOLS);
}

// The lengths of all four codes, coded with the pre-table: 0-15 add to the old length
// (mod 16); 16/17 repeat the previous length, 18/19 give zeros, 3 + 3 bits or 11 + 7 bits
// times. Runs are cut at the end of the list.
bool readLengthList(LzDecoder* d, uint8_t* lengths) {
  uint32_t i = 0;
  while (i < LZ_TABLE_SET_SIZE) {
    if (!ensure(d, LENGTH_LIST_MARGIN)) return false;
    const uint32_t code = decodeSymbol(d, &d->preTable);
    if (code < PLAIN_LENGTHS) {
      lengths[i] = static_cast<uint8_t>((code + d->oldLengths[i]) & LENGTH_MASK);
      ++i;
      continue;
    }
    const bool isRepeat = code == REPEAT_SHORT || code == REPEAT_LONG;
    LZ_REQUIRE(d, !isRepeat || i > 0, LZ_REJECT_RUN_AT_START);
    const bool isShort = code == REPEAT_SHORT || code == ZEROS_SHORT;
    uint32_t run = isShort ? SHORT_RUN_BASE + inputReadBits(&d->input, SHORT_RUN_BITS)
                           : LONG_RUN_BASE + inputReadBits(&d->input, LONG_RUN_BITS);
    const uint8_t value = isRepeat ? lengths[i - 1] : 0;
    for (; run > 0 && i < LZ_TABLE_SET_SIZE; --run) lengths[i++] = value;
  }
  return true;
}

void buildTables(LzDecoder* d, const uint8_t* lengths) {
  const uint8_t* p = lengths;
  buildHuffTable(&d->mainTable, p, LZ_MAIN_SYMBOLS, &MAIN_VALUES);
  p += LZ_MAIN_SYMBOLS;
  buildHuffTable(&d->distTable, p, LZ_DIST_SYMBOLS, &DIST_VALUES);
  p += LZ_DIST_SYMBOLS;
  buildHuffTable(&d->lowDistTable, p, LZ_LOW_DIST_SYMBOLS);
  p += LZ_LOW_DIST_SYMBOLS;
  buildHuffTable(&d->repLenTable, p, LZ_REP_LEN_SYMBOLS, &REP_LEN_VALUES);
  memCopy(d->oldLengths, lengths, LZ_TABLE_SET_SIZE);
}

// A table set starts on a byte boundary with two flag bits: a context-model block, or LZ
// lengths that are a delta against the last set (keep flag) or absolute.
bool readTables(LzDecoder* d) {
  if (!ensure(d, TABLE_MARGIN)) return false;
  inputAlignToByte(&d->input);
  const uint32_t header = inputPeek16(&d->input);
  if ((header & PPM_BLOCK_FLAG) != 0) {
    d->blockType = LZ_BLOCK_PPM;
    LZ_REQUIRE(d, d->ppm.startBlock(&d->ppmEscape), LZ_REJECT_PPM_BLOCK);
    return true;
  }
  d->blockType = LZ_BLOCK_LZ;
  d->lastLowOffset = 0;
  d->lowDistRepeat = 0;
  if ((header & KEEP_LENGTHS_FLAG) == 0) memFill(d->oldLengths, 0, LZ_TABLE_SET_SIZE);
  inputSkipBits(&d->input, TABLE_FLAG_BITS);
  readPreTable(d);
  uint8_t lengths[LZ_TABLE_SET_SIZE];
  if (!readLengthList(d, lengths)) return false;
  d->haveTables = true;
  LZ_REQUIRE(d, d->input.pos <= d->input.filled, LZ_REJECT_TABLE_TRUNCATED);
  buildTables(d, lengths);
  return true;
}

// The tables of a set of zero lengths. An all-zero table decodes as one built from them: no
// quick entry, no bound above any look-ahead, so every code is 15 bits of symbol 0. The
// pre-table is always read before it is used.
void clearTables(LzDecoder* d) {
  HuffTable* const tables[] = {&d->mainTable, &d->distTable, &d->lowDistTable, &d->repLenTable};
  for (HuffTable* table : tables) memFill(table, 0, sizeof(HuffTable));
}

// ---- Window ----------------------------------------------------------------------------

// The output refused further bytes: the file stops at once.
bool outputRefused(LzDecoder* d) {
  if (!d->window.refused) return false;
  d->reject = LZ_REJECT_CANCELLED;
  return true;
}

void flushWindow(LzDecoder* d) {
  if (d->filters.hasPending()) {
    d->filters.flushWindow(&d->window);
    return;
  }
  windowWriteRange(&d->window, d->window.flushedPos, d->window.pos);
  d->window.flushedPos = d->window.pos & LZ_WINDOW_MASK;
}

// Free bytes before the flush point; 0 stands for an empty window (all of it free), so the
// window must never be filled up to the flush point exactly.
uint32_t freeBytes(const LzDecoder* d) {
  return (d->window.flushedPos - d->window.pos) & LZ_WINDOW_MASK;
}

// The loop flushes when fewer than FLUSH_ROOM bytes are free, which leaves room for the
// longest LZ match but not always one byte more: a match as long as the free space would
// make the window look empty, and a longer model match would overwrite unwritten bytes.
// Only then the bytes so far are written first, so every other stream keeps its flush
// points. False when that flush reached the file's size (decoding ends at once).
bool makeRoom(LzDecoder* d, uint32_t length) {
  const uint32_t room = freeBytes(d);
  if (room == 0 || length < room) return true;
  flushWindow(d);
  return d->window.written <= d->window.destSize && !outputRefused(d);
}

void putByte(LzDecoder* d, uint32_t byte) {
  d->window.bytes[d->window.pos & LZ_WINDOW_MASK] = static_cast<uint8_t>(byte);
  d->window.pos = (d->window.pos + 1) & LZ_WINDOW_MASK;
}

// Moves eight bytes through a register: the compiler makes it one or two plain loads and
// stores, also where unaligned accesses need care.
inline void copyEight(uint8_t* to, const uint8_t* from) {
  uint8_t bytes[8];
  __builtin_memcpy(bytes, from, 8);
  __builtin_memcpy(to, bytes, 8);
}

// The result is that of a copy byte by byte and front to back, so a distance shorter than
// the length repeats the bytes between. Ranges that do not cross the window's end skip the
// masking, and move eight bytes at a time where no piece reads what the same piece writes:
// the source lies at least eight bytes back (short distances are widened to a multiple),
// or ahead of the destination (a distance that wraps round the window). Nothing past the
// match is written: every window byte is history that a distance up to the window's size
// may still refer to.
inline void copyInWindow(uint8_t* const window, uint32_t to, uint32_t length, uint32_t distance) {
  const uint32_t from = (to - distance) & LZ_WINDOW_MASK;
  if (from + length <= LZ_WINDOW_SIZE && to + length <= LZ_WINDOW_SIZE) {
    uint8_t* destination = window + to;
    const uint8_t* source = window + from;
    uint8_t* const end = destination + length;
    uint32_t gap = to - from;  // how far back the source lies; from the top when it lies ahead
    if (gap != 0 && gap < 8) {
      // The bytes repeat with the distance, so once a multiple of it that is eight or more
      // has been written, the source may lie that multiple back instead.
      uint32_t wide = gap;
      while (wide < 8) wide += gap;
      for (uint32_t i = wide - gap; i > 0 && destination < end; --i) *destination++ = *source++;
      source = destination - wide;
      gap = wide;
    }
    // Eight or more bytes between source and destination, either way round: gap is 8 or
    // more, and so is its distance from 2^32.
    const bool apart = gap - 8 <= 0u - 16;
    if (apart && end - destination >= 8) {
      uint8_t* const last = end - 8;
      for (; destination < last; destination += 8, source += 8) copyEight(destination, source);
      // The last piece ends with the match and may cover bytes just written: its source lies
      // eight or more back (final bytes, written again unchanged) or eight or more ahead
      // (bytes this copy has not reached).
      copyEight(last, source - (destination - last));
      return;
    }
    if (apart && end - destination >= 4) {
      // Four at the start and four at the end, both read before either is written.
      const size_t tail = size_t(end - destination) - 4;
      uint8_t head[4];
      uint8_t back[4];
      __builtin_memcpy(head, source, 4);
      __builtin_memcpy(back, source + tail, 4);
      __builtin_memcpy(destination, head, 4);
      __builtin_memcpy(destination + tail, back, 4);
      return;
    }
    while (destination < end) *destination++ = *source++;
    return;
  }
  for (uint32_t i = 0; i < length; ++i) {
    window[(to + i) & LZ_WINDOW_MASK] = window[(from + i) & LZ_WINDOW_MASK];
  }
}

bool copyMatch(LzDecoder* d, uint32_t length, uint32_t distance) {
  if (!makeRoom(d, length)) return false;
  const uint32_t to = d->window.pos & LZ_WINDOW_MASK;
  d->window.pos = (to + length) & LZ_WINDOW_MASK;
  copyInWindow(d->window.bytes, to, length, distance);
  return true;
}

// ---- Symbols ---------------------------------------------------------------------------

void pushDistance(LzDecoder* d, uint32_t distance, uint32_t length) {
  d->recentDistances[3] = d->recentDistances[2];
  d->recentDistances[2] = d->recentDistances[1];
  d->recentDistances[1] = d->recentDistances[0];
  d->recentDistances[0] = distance;
  d->previousDistance = distance;
  d->previousLength = length;
}

uint32_t readLength(LzDecoder* d, uint32_t slot, uint32_t offset) {
  return LZ_LENGTHS.base[slot] + offset + inputReadBits(&d->input, LZ_LENGTHS.bits[slot]);
}

uint32_t readLowOffset(LzDecoder* d) {
  if (d->lowDistRepeat > 0) {
    --d->lowDistRepeat;
    return d->lastLowOffset;
  }
  const uint32_t low = decodeSymbol(d, &d->lowDistTable);
  if (low == LOW_REPEAT_SYMBOL) {
    d->lowDistRepeat = LOW_REPEAT_COUNT;
    return d->lastLowOffset;
  }
  d->lastLowOffset = low;
  return low;
}

uint32_t readLongDistance(LzDecoder* d) {
  const uint32_t slot = decodeSymbol(d, &d->distTable);
  const uint32_t bits = LZ_DISTANCES.bits[slot];
  const uint32_t distance = LZ_DISTANCES.base[slot] + 1;
  if (slot < FIRST_LOW_CODED_SLOT) return distance + inputReadBits(&d->input, bits);
  const uint32_t high = bits > LOW_BITS ? inputReadBits(&d->input, bits - LOW_BITS) << LOW_BITS : 0;
  return distance + high + readLowOffset(d);
}

bool decodeLongMatch(LzDecoder* d, uint32_t symbol) {
  uint32_t length = readLength(d, symbol - FIRST_LONG_MATCH, LONG_MATCH_MIN);
  const uint32_t distance = readLongDistance(d);
  if (distance >= FAR_DISTANCE) ++length;
  if (distance >= VERY_FAR_DISTANCE) ++length;
  pushDistance(d, distance, length);
  return copyMatch(d, length, distance);
}

// The used distance moves to the front of the four; the others keep their order.
bool decodeRepeatMatch(LzDecoder* d, uint32_t symbol) {
  const uint32_t index = symbol - FIRST_REPEAT_DISTANCE;
  const uint32_t distance = d->recentDistances[index];
  for (uint32_t i = index; i > 0; --i) d->recentDistances[i] = d->recentDistances[i - 1];
  d->recentDistances[0] = distance;
  const uint32_t length =
      readLength(d, decodeSymbol(d, &d->repLenTable), REPEAT_DISTANCE_MIN);
  d->previousDistance = distance;
  d->previousLength = length;
  return copyMatch(d, length, distance);
}

bool decodeShortMatch(LzDecoder* d, uint32_t symbol) {
  const uint32_t slot = symbol - FIRST_SHORT_MATCH;
  const uint32_t distance = LZ_SHORT_BASES[slot] + 1 + inputReadBits(&d->input, LZ_SHORT_BITS[slot]);
  pushDistance(d, distance, SHORT_MATCH_LENGTH);
  return copyMatch(d, SHORT_MATCH_LENGTH, distance);
}

// After symbol 256: bit 1 announces a new table set inside the file. Else the file ends and
// the next bit says whether the next file of a solid run starts with a table set. True when
// decoding goes on.
bool readEndOfBlock(LzDecoder* d) {
  const uint32_t bits = inputPeek16(&d->input);
  if ((bits & NEW_TABLES_FLAG) != 0) {
    inputSkipBits(&d->input, NEW_TABLES_FLAG_BITS);
    d->haveTables = false;
    return readTables(d);
  }
  inputSkipBits(&d->input, END_OF_FILE_FLAG_BITS);
  d->haveTables = (bits & NEXT_FILE_READS_TABLES_FLAG) == 0;
  return false;
}

// The model's next symbol. Its -1 means corrupt data wherever it comes (a byte, the code
// after an escape, a match or a filter record): the model is replaced by a minimal one, so
// that a later block cannot continue a broken model, and decoding falls back to LZ.
int32_t decodeModelSymbol(LzDecoder* d) {
  const int32_t symbol = d->ppm.decodeSymbol();
  if (symbol < 0) {
    d->ppm.resetAfterError();
    d->blockType = LZ_BLOCK_LZ;
  }
  return symbol;
}

// One value of a filter record: 8 bits, or a model symbol in context-model blocks (-1 when
// the model fails).
int32_t readRecordValue(LzDecoder* d, bool fromModel) {
  return fromModel ? decodeModelSymbol(d) : int32_t(inputReadBits(&d->input, BYTE_BITS));
}

// A filter record: a flags byte whose low three bits give the length - 1, where 6 and 7
// announce an 8-bit (plus 7) or 16-bit length; then the record bytes.
bool readFilterRecord(LzDecoder* d, bool fromModel) {
  const int32_t flags = readRecordValue(d, fromModel);
  LZ_REQUIRE(d, flags >= 0, LZ_REJECT_PPM_DATA);
  int32_t length = (flags & RECORD_LENGTH_MASK) + 1;
  if (length == RECORD_LENGTH_BYTE) {
    const int32_t extra = readRecordValue(d, fromModel);
    LZ_REQUIRE(d, extra >= 0, LZ_REJECT_PPM_DATA);
    length = extra + RECORD_LENGTH_BYTE;
  } else if (length == RECORD_LENGTH_WORD) {
    const int32_t high = readRecordValue(d, fromModel);
    const int32_t low = readRecordValue(d, fromModel);
    LZ_REQUIRE(d, high >= 0 && low >= 0, LZ_REJECT_PPM_DATA);
    length = (high << BYTE_BITS) | low;
  }
  d->filterRecord.size = 0;
  arrayGrow(&d->filterRecord, uint32_t(length));
  for (int32_t i = 0; i < length; ++i) {
    if (!fromModel) {
      LZ_REQUIRE(d, d->input.pos <= d->input.filled, LZ_REJECT_FILTER_TRUNCATED);
      if (!ensure(d, RECORD_BYTE_MARGIN)) return false;
    }
    const int32_t value = readRecordValue(d, fromModel);
    LZ_REQUIRE(d, value >= 0, LZ_REJECT_PPM_DATA);
    d->filterRecord.data[i] = static_cast<uint8_t>(value);
  }
  const bool accepted = d->filters.parseRecord(&d->window, static_cast<uint8_t>(flags),
                                               d->filterRecord.data, uint32_t(length));
  LZ_REQUIRE(d, accepted, LZ_REJECT_FILTER_RECORD);
  return true;
}

// What the loop does after a symbol.
enum LoopStep { STEP_NEXT, STEP_LEAVE, STEP_STOP };

LoopStep stepAfterCopy(bool copied) { return copied ? STEP_NEXT : STEP_STOP; }

// Escape 4: a distance in three model symbols (most significant first) and a length.
// Escape 5: a run of the last byte. False when the model fails on the way; a false copy
// reports through *sizeReached that decoding ended at the file's size.
bool decodePpmMatch(LzDecoder* d, bool isRun, bool* sizeReached) {
  uint32_t distance = 1;
  if (!isRun) {
    distance = 0;
    for (int i = 0; i < PPM_DISTANCE_SYMBOLS; ++i) {
      const int32_t byte = decodeModelSymbol(d);
      LZ_REQUIRE(d, byte >= 0, LZ_REJECT_PPM_DATA);
      distance = (distance << BYTE_BITS) | uint32_t(byte);
    }
    distance += PPM_MATCH_EXTRA_DISTANCE;
  }
  const int32_t length = decodeModelSymbol(d);
  LZ_REQUIRE(d, length >= 0, LZ_REJECT_PPM_DATA);
  const uint32_t extra = isRun ? PPM_RUN_EXTRA_LENGTH : PPM_MATCH_EXTRA_LENGTH;
  *sizeReached = !copyMatch(d, uint32_t(length) + extra, distance);
  return !*sizeReached;
}

// The model's -1 where a byte or an escape code was due stops the file.
bool acceptModelSymbol(LzDecoder* d, int32_t symbol) {
  LZ_REQUIRE(d, symbol >= 0, LZ_REJECT_PPM_DATA);
  return true;
}

// One step of a context-model block: a byte, or after the escape symbol a code for new
// tables, the end of the file, a filter record, a match, a run or the escape byte itself.
// Its matches leave the LZ distances alone.
LoopStep decodePpmStep(LzDecoder* d) {
  const int32_t symbol = decodeModelSymbol(d);
  if (!acceptModelSymbol(d, symbol)) return STEP_LEAVE;
  if (symbol != d->ppmEscape) {
    putByte(d, uint32_t(symbol));
    return STEP_NEXT;
  }
  const int32_t code = decodeModelSymbol(d);
  if (!acceptModelSymbol(d, code)) return STEP_LEAVE;
  bool sizeReached = false;
  switch (code) {
    case PPM_ESCAPE_NEW_TABLES:
      return readTables(d) ? STEP_NEXT : STEP_LEAVE;
    case PPM_ESCAPE_END_OF_FILE:
      return STEP_LEAVE;
    case PPM_ESCAPE_FILTER_RECORD:
      return readFilterRecord(d, true) ? STEP_NEXT : STEP_LEAVE;
    case PPM_ESCAPE_MATCH:
    case PPM_ESCAPE_RUN:
      if (decodePpmMatch(d, code == PPM_ESCAPE_RUN, &sizeReached)) return STEP_NEXT;
      return sizeReached ? STEP_STOP : STEP_LEAVE;
    default:
      putByte(d, uint32_t(symbol));
      return STEP_NEXT;
  }
}

// One step of an LZ block.
LoopStep decodeLzStep(LzDecoder* d) {
  const uint32_t symbol = decodeSymbol(d, &d->mainTable);
  if (symbol < END_OF_BLOCK) {
    putByte(d, symbol);
    return STEP_NEXT;
  }
  if (symbol >= FIRST_LONG_MATCH) return stepAfterCopy(decodeLongMatch(d, symbol));
  if (symbol >= FIRST_SHORT_MATCH) return stepAfterCopy(decodeShortMatch(d, symbol));
  if (symbol >= FIRST_REPEAT_DISTANCE) return stepAfterCopy(decodeRepeatMatch(d, symbol));
  if (symbol == REPEAT_MATCH) {
    if (d->previousLength == 0) return STEP_NEXT;
    return stepAfterCopy(copyMatch(d, d->previousLength, d->previousDistance));
  }
  if (symbol == FILTER_RECORD) return readFilterRecord(d, false) ? STEP_NEXT : STEP_LEAVE;
  return readEndOfBlock(d) ? STEP_NEXT : STEP_LEAVE;
}

// ---- The fast loop ----------------------------------------------------------------------
// Most steps of an LZ block are far from every place where the loop has more to do than
// decode: the end of the buffered input, the window's end, the flush point. There the steps
// run with the bits in a register, refilled by one unaligned word load, and the window
// written without masking. The loop takes exactly the steps the careful loop would take
// before it next refilled or flushed, so both give the same bytes and stop at the same places.

// The bit buffer: a register's width, so that 32-bit builds keep it in one register. The
// tests build the decoder once more with the 32-bit buffer on 64-bit machines.
#ifndef LZ_BIT_WORD
#define LZ_BIT_WORD size_t
#endif
typedef LZ_BIT_WORD BitWord;
const uint32_t WORD_BITS = sizeof(BitWord) * 8;
// Bits in the buffer after a refill, at least.
const uint32_t REFILLED_BITS = WORD_BITS - 8;
// A narrow buffer refills before each code after the first of a step, and before the upper
// bits of a distance.
const bool NARROW_BITS = WORD_BITS < 64;

static_assert(REFILLED_BITS >= HUFF_MAX_LENGTH + LZ_SHORT_BITS[LZ_SHORT_SLOTS - 1] &&
                  REFILLED_BITS >= HUFF_MAX_LENGTH + LZ_LENGTHS.bits[LZ_LENGTH_SLOTS - 1] &&
                  REFILLED_BITS >= LZ_DISTANCES.bits[LZ_DISTANCE_SLOTS - 1] - LOW_BITS,
              "a refill covers a main code with its length or short distance bits, or a distance's upper bits");
static_assert(NARROW_BITS ||
                  (REFILLED_BITS >= 2 * HUFF_MAX_LENGTH + LZ_SHORT_BITS[LZ_SHORT_SLOTS - 1] &&
                   REFILLED_BITS >= 3 * HUFF_MAX_LENGTH + LZ_LENGTHS.bits[LZ_LENGTH_SLOTS - 1] &&
                   REFILLED_BITS >= 2 * HUFF_MAX_LENGTH + LZ_DISTANCES.bits[LZ_DISTANCE_SLOTS - 1] - LOW_BITS),
              "a wide refill covers two main codes with the second's short distance bits or repeat "
              "length, or a whole distance");

// The next word of packed bytes, first byte at the top.
inline BitWord loadWord(const uint8_t* p) {
  BitWord word;
  __builtin_memcpy(&word, p, sizeof word);
  if (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) return word;
  if (sizeof(BitWord) == 8) return BitWord(__builtin_bswap64(uint64_t(word)));
  return BitWord(__builtin_bswap32(uint32_t(word)));
}

struct FastBits {
  BitWord bits;  // the next bit at the top; below the valid ones, the bytes after them
  uint32_t count;  // valid bits at the top
  const uint8_t* next;  // the byte that follows the valid bits
};

// Tops the buffer up to REFILLED_BITS or more with whole bytes, without a branch. The bits
// below the valid ones are those of the bytes that follow, so or-ing them in again is harmless.
inline void fastRefill(FastBits* b) {
  b->bits |= loadWord(b->next) >> b->count;
  b->next += (WORD_BITS - 1 - b->count) >> 3;
  b->count |= REFILLED_BITS;
}

inline void fastSkip(FastBits* b, uint32_t count) {
  b->bits <<= count;
  b->count -= count;
}

// count 0..WORD_BITS - 2
inline uint32_t fastReadBits(FastBits* b, uint32_t count) {
  const uint32_t value = uint32_t((b->bits >> 1) >> (WORD_BITS - 1 - count));
  fastSkip(b, count);
  return value;
}

inline uint32_t fastSymbol(FastBits* b, const HuffTable* table) {
  const uint32_t entry = table->quick[b->bits >> (WORD_BITS - HUFF_QUICK_BITS)];
  uint32_t length = entry & HUFF_QUICK_LENGTH_MASK;
  uint32_t symbol = entry >> HUFF_QUICK_SYMBOL_SHIFT;
  if (length == 0) symbol = decodeLongHuffSymbol(table, uint32_t(b->bits >> (WORD_BITS - 16)), &length);
  fastSkip(b, length);
  return symbol;
}

// One round of the fast loop: a literal and a step of any kind.
const uint32_t FAST_ROUND_BITS = HUFF_MAX_LENGTH + LONGEST_STEP_BITS;
const uint32_t FAST_ROUND_LITERALS = 1;
// The entry of the next code: one lookup, or the search for a longer code.
inline uint32_t fastEntry(FastBits* b, const HuffTable* table, const HuffSymbolValues* values) {
  uint32_t entry = table->entries[b->bits >> (WORD_BITS - HUFF_QUICK_BITS)];
  if ((entry & HUFF_ENTRY_LENGTH_MASK) == 0) {
    entry = decodeLongHuffEntry(table, uint32_t(b->bits >> (WORD_BITS - 16)), values);
  }
  fastSkip(b, entry & HUFF_ENTRY_LENGTH_MASK);
  return entry;
}

inline uint32_t entryValue(uint32_t entry) { return entry >> HUFF_ENTRY_VALUE_SHIFT; }

// The entry's value plus its extra bits.
inline uint32_t fastReadValue(FastBits* b, uint32_t entry) {
  return entryValue(entry) + fastReadBits(b, (entry >> HUFF_ENTRY_EXTRA_SHIFT) & HUFF_ENTRY_EXTRA_MASK);
}

// Bytes of input a round may look at from where its buffer's next byte is: the round's
// bits, and the word each refill loads from at most a word past the bits it has used.
const int32_t FAST_INPUT_MARGIN = int32_t((FAST_ROUND_BITS + 7) / 8 + 2 * sizeof(uint64_t));
// A fast step starts only where the careful loop would neither flush before it nor make room
// for its copy: more than FLUSH_ROOM bytes free.
const uint32_t FAST_FREE_BYTES = FLUSH_ROOM + 1;

static_assert(FAST_INPUT_MARGIN > SYMBOL_MARGIN, "the careful loop refills only after the fast one has left");

// Takes steps of an LZ block while they are fast ones; returns at the first that is not (an
// end of block or a filter record, which it leaves unread). False when it took no step.
bool runFastLoop(LzDecoder* d) {
  PackedInput* const input = &d->input;
  const int32_t inputLimit = input->filled - FAST_INPUT_MARGIN;
  if (input->pos > inputLimit) return false;
  const uint8_t* const inputEnd = input->buffer + inputLimit;
  const uint32_t start = d->window.pos;
  const uint32_t free = start == d->window.flushedPos ? LZ_WINDOW_SIZE : freeBytes(d);
  if (free < FAST_FREE_BYTES) return false;
  // The last round that may start: its literal and its step must start at or before the last
  // place a fast step may.
  uint32_t outLimit = start + (free - FAST_FREE_BYTES);
  if (outLimit > LZ_WINDOW_SIZE - LZ_MAX_MATCH) outLimit = LZ_WINDOW_SIZE - LZ_MAX_MATCH;
  if (outLimit < start + FAST_ROUND_LITERALS) return false;
  outLimit -= FAST_ROUND_LITERALS;
  uint8_t* const window = d->window.bytes;
  uint8_t* out = window + start;
  uint8_t* const outEnd = window + outLimit;

  const uint32_t startBit = uint32_t(input->pos) * 8 + uint32_t(input->bitPos);
  FastBits b = {0, 0, input->buffer + input->pos};
  fastRefill(&b);
  fastSkip(&b, uint32_t(input->bitPos));
  uint32_t unread = 0;  // bits of a symbol left to the careful loop
  while (out <= outEnd && b.next <= inputEnd) {
    fastRefill(&b);
    uint32_t countBefore = b.count;
    uint32_t entry = fastEntry(&b, &d->mainTable, &MAIN_VALUES);
    const uint32_t firstNonLiteral = END_OF_BLOCK << HUFF_ENTRY_VALUE_SHIFT;
    if (entry < firstNonLiteral) {
      // Literals come in runs: the bits of one refill serve two steps.
      *out++ = static_cast<uint8_t>(entryValue(entry));
      if (NARROW_BITS) fastRefill(&b);
      countBefore = b.count;
      entry = fastEntry(&b, &d->mainTable, &MAIN_VALUES);
      if (entry < firstNonLiteral) {
        *out++ = static_cast<uint8_t>(entryValue(entry));
        continue;
      }
    }
    const uint32_t symbol = entryValue(entry);
    uint32_t length;
    uint32_t distance;
    if (symbol >= LONG_MATCH_VALUE) {
      length = fastReadValue(&b, entry) - LONG_MATCH_VALUE;
      fastRefill(&b);
      const uint32_t distanceEntry = fastEntry(&b, &d->distTable, &DIST_VALUES);
      distance = entryValue(distanceEntry);
      if (NARROW_BITS) fastRefill(&b);
      if (distance <= LZ_DISTANCES.base[FIRST_LOW_CODED_SLOT]) {
        distance = fastReadValue(&b, distanceEntry);
      } else {
        const uint32_t bits = (distanceEntry >> HUFF_ENTRY_EXTRA_SHIFT) & HUFF_ENTRY_EXTRA_MASK;
        if (bits > LOW_BITS) distance += fastReadBits(&b, bits - LOW_BITS) << LOW_BITS;
        if (NARROW_BITS) fastRefill(&b);
        if (d->lowDistRepeat > 0) {
          --d->lowDistRepeat;
          distance += d->lastLowOffset;
        } else {
          const uint32_t low = fastSymbol(&b, &d->lowDistTable);
          if (low == LOW_REPEAT_SYMBOL) {
            d->lowDistRepeat = LOW_REPEAT_COUNT;
            distance += d->lastLowOffset;
          } else {
            d->lastLowOffset = low;
            distance += low;
          }
        }
      }
      if (distance >= FAR_DISTANCE) ++length;
      if (distance >= VERY_FAR_DISTANCE) ++length;
      pushDistance(d, distance, length);
    } else if (symbol >= FIRST_SHORT_MATCH) {
      const uint32_t slot = symbol - FIRST_SHORT_MATCH;
      distance = LZ_SHORT_BASES[slot] + 1 + fastReadBits(&b, LZ_SHORT_BITS[slot]);
      length = SHORT_MATCH_LENGTH;
      pushDistance(d, distance, length);
    } else if (symbol >= FIRST_REPEAT_DISTANCE) {
      const uint32_t index = symbol - FIRST_REPEAT_DISTANCE;
      distance = d->recentDistances[index];
      for (uint32_t i = index; i > 0; --i) d->recentDistances[i] = d->recentDistances[i - 1];
      d->recentDistances[0] = distance;
      if (NARROW_BITS) fastRefill(&b);
      length = fastReadValue(&b, fastEntry(&b, &d->repLenTable, &REP_LEN_VALUES));
      d->previousDistance = distance;
      d->previousLength = length;
    } else if (symbol == REPEAT_MATCH) {
      length = d->previousLength;
      distance = d->previousDistance;
    } else {
      unread = countBefore - b.count;
      break;
    }
    const uint32_t to = uint32_t(out - window);
    copyInWindow(window, to, length, distance);
    out += length;
  }
  d->window.pos = uint32_t(out - window) & LZ_WINDOW_MASK;
  const uint32_t bitPosition = uint32_t(b.next - input->buffer) * 8 - b.count - unread;
  input->pos = int32_t(bitPosition >> 3);
  input->bitPos = int32_t(bitPosition & 7);
  return bitPosition != startBit;
}

// The decoding loop. State on entry and between steps:
// - The input holds packed bytes from pos/bitPos to filled; before each LZ step at least
//   SYMBOL_MARGIN of them are there (or the packed data has ended), so a step reads without
//   bounds checks; a step that read past filled makes the next refill fail. The context
//   model refills by itself for every byte it takes.
// - The window holds decoded bytes; those from flushedPos up to pos are not written
//   yet. Unless those two are equal (nothing unwritten), at least FLUSH_ROOM bytes are free
//   before flushedPos when a step starts, and makeRoom keeps a longer copy from reaching it.
// - written counts the bytes flushed for this file, destSize the file's size; once a flush
//   passes the size, decoding ends without a final flush (nothing more would be written).
// - Tables, recent distances and the last match belong to the current block and carry over
//   to the next file of a solid run.
// Returns false when decoding ended at the file's size, true when the loop was left.
bool runLoop(LzDecoder* d) {
  for (;;) {
    d->window.pos &= LZ_WINDOW_MASK;
    if (inputNeedsRefill(&d->input) && !refill(d)) return true;
    if (freeBytes(d) < FLUSH_ROOM && d->window.pos != d->window.flushedPos) {
      flushWindow(d);
      if (d->window.written > d->window.destSize || outputRefused(d)) return false;
    }
    if (d->blockType == LZ_BLOCK_LZ && d->fastSteps && runFastLoop(d)) continue;
    const LoopStep step = d->blockType == LZ_BLOCK_PPM ? decodePpmStep(d) : decodeLzStep(d);
    if (step == STEP_LEAVE) return true;
    if (step == STEP_STOP) return false;
  }
}

// A non-solid file starts from nothing; the window's bytes are kept (no match may reach them).
void resetFully(LzDecoder* d) {
  d->haveTables = false;
  for (uint32_t& distance : d->recentDistances) distance = 0;
  d->previousDistance = 0;
  d->previousLength = 0;
  d->lastLowOffset = 0;
  d->lowDistRepeat = 0;
  memFill(d->oldLengths, 0, LZ_TABLE_SET_SIZE);
  clearTables(d);
  d->window.pos = 0;
  d->window.flushedPos = 0;
  d->ppmEscape = PPM_DEFAULT_ESCAPE;
  d->blockType = LZ_BLOCK_LZ;
  d->filters.clearFilters();
}

void resetForFile(LzDecoder* d, int64_t unpackedSize) {
  inputRestart(&d->input);
  d->window.written = 0;
  d->window.destSize = unpackedSize;
  d->window.refused = false;
}

}  // namespace

void LzDecoder::create(const PackedIo& packedIo) {
  inputCreate(&input, packedIo, SYMBOL_MARGIN);
  windowCreate(&window, packedIo);
  arrayInit(&filterRecord);
  filters.init();
  ppm.init(&input);
  reject = LZ_REJECT_NONE;
  fastSteps = true;
  resetFully(this);
  resetForFile(this, 0);
}

void LzDecoder::decode(uint32_t version, bool solid, int64_t unpackedSize) {
  reject = LZ_REJECT_NONE;
  if (version != UNPACK_VERSION_29 && version != UNPACK_VERSION_36) {
    reject = LZ_REJECT_VERSION;
    return;
  }
  if (!solid) resetFully(this);
  resetForFile(this, unpackedSize);
  if (!refill(this)) return;
  if ((!solid || !haveTables) && !readTables(this)) return;
  if (runLoop(this)) flushWindow(this);
}

void LzDecoder::release() {
  windowDestroy(&window);
  inputDestroy(&input);
  arrayClear(&filterRecord);
  filters.release();
  ppm.release();
}
