// Blocks and their codes.
//
// Tokens are coded as they arrive (the symbol and extra bits of each depend only on the
// recent distances) and wait in pending_ until their block is decided. Every SEGMENT_TOKENS
// tokens the coder asks whether the newest segment is better off in a block of its own:
// when the estimated bits of the two parts with their own tables, table sets included, are
// fewer than those of one block, everything before the segment is written out.
//
// Stream layout per file: a table set (unless the previous file of a solid run left tables
// in force and they still fit), the tokens, then for each new block the end-of-block symbol,
// a 1 bit, padding to a byte and the next table set; at the end of the file the end-of-block
// symbol, a 0 bit (the data ends) and a 0 bit (the tables stay in force for a solid
// continuation), padded to a byte.
#include "pack/lz_block_coder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "pack/huffman_builder.h"

namespace lzpack {

namespace {

const size_t SEGMENT_TOKENS = 4096;
// Longest block: bounds the coder's memory whatever the input.
const size_t MAX_BLOCK_TOKENS = 1 << 17;
const uint8_t NO_LOW = 0xFF;
// Low symbol not sent: the decoder reuses the last low value while a repeat runs.
const uint8_t IMPLICIT_LOW = 0xFE;
// Average padding before a table set that follows an end-of-block symbol.
const uint32_t AVERAGE_ALIGNMENT_BITS = 4;

void addCounts(SymbolCounts* total, const SymbolCounts& part) {
  for (int s = 0; s < MAIN_SYMBOLS; s++) total->main[s] += part.main[s];
  for (int s = 0; s < DIST_SYMBOLS; s++) total->dist[s] += part.dist[s];
  for (int s = 0; s < LOW_DIST_SYMBOLS; s++) total->lowDist[s] += part.lowDist[s];
  for (int s = 0; s < REP_LEN_SYMBOLS; s++) total->repLen[s] += part.repLen[s];
}

// Code lengths of all four codes for these counts, in table-set order.
void buildTableLengths(const SymbolCounts& counts, uint8_t* lengths) {
  buildCodeLengths(counts.main, MAIN_SYMBOLS, MAX_CODE_LENGTH, lengths);
  buildCodeLengths(counts.dist, DIST_SYMBOLS, MAX_CODE_LENGTH, lengths + DIST_LENGTHS_AT);
  buildCodeLengths(counts.lowDist, LOW_DIST_SYMBOLS, MAX_CODE_LENGTH, lengths + LOW_DIST_LENGTHS_AT);
  buildCodeLengths(counts.repLen, REP_LEN_SYMBOLS, MAX_CODE_LENGTH, lengths + REP_LEN_LENGTHS_AT);
}

uint64_t symbolBits(const SymbolCounts& counts, const uint8_t* lengths) {
  return codedBits(counts.main, lengths, MAIN_SYMBOLS) +
         codedBits(counts.dist, lengths + DIST_LENGTHS_AT, DIST_SYMBOLS) +
         codedBits(counts.lowDist, lengths + LOW_DIST_LENGTHS_AT, LOW_DIST_SYMBOLS) +
         codedBits(counts.repLen, lengths + REP_LEN_LENGTHS_AT, REP_LEN_SYMBOLS);
}

// Whether every counted symbol has a code in `lengths`.
bool fitsTables(const SymbolCounts& counts, const uint8_t* lengths) {
  const uint32_t* const all[4] = {counts.main, counts.dist, counts.lowDist, counts.repLen};
  const int sizes[4] = {MAIN_SYMBOLS, DIST_SYMBOLS, LOW_DIST_SYMBOLS, REP_LEN_SYMBOLS};
  int at = 0;
  for (int code = 0; code < 4; code++) {
    for (int s = 0; s < sizes[code]; s++, at++) {
      if (all[code][s] != 0 && lengths[at] == 0) return false;
    }
  }
  return true;
}

// Estimated size of a block with these counts and its own table set.
uint64_t estimateBlockBits(const SymbolCounts& counts) {
  SymbolCounts withEnd = counts;
  withEnd.main[SYMBOL_END_OF_BLOCK]++;
  uint8_t lengths[TABLE_SET_SYMBOLS];
  buildTableLengths(withEnd, lengths);
  return symbolBits(withEnd, lengths) + estimateTableSetBits(lengths);
}

}  // namespace

void clearCounts(SymbolCounts* counts) { std::memset(counts, 0, sizeof(*counts)); }

BlockCoder::BlockCoder() {
  resetRepState(&repState_);
  clearCounts(&pendingCounts_);
  clearCounts(&segmentCounts_);
  std::memset(lengths_, 0, sizeof(lengths_));
  std::memset(codes_, 0, sizeof(codes_));
}

void BlockCoder::beginFile(bool solid) {
  assert(pending_.empty());
  if (!solid) {
    resetRepState(&repState_);
    std::memset(lengths_, 0, sizeof(lengths_));
    tablesInForce_ = false;
    lastLowValue_ = 0;
  }
  tableSetDue_ = !tablesInForce_;
  atFileStart_ = true;
  otherBlock_ = false;
  clearCounts(&pendingCounts_);
  clearCounts(&segmentCounts_);
  segmentStart_ = 0;
}

BlockCoder::CodedToken BlockCoder::codeToken(const LzToken& token) {
  CodedToken coded = {};
  coded.lowValue = NO_LOW;
  if (token.length == 0) {
    coded.mainSymbol = SYMBOL_FILTER;
    return coded;
  }
  if (token.distance == 0) {
    coded.mainSymbol = token.literal;
    return coded;
  }
  const SlotTables& slots = slotTables();
  const uint32_t length = token.length;
  const uint32_t distance = token.distance;
  const MatchCode code = classifyMatch(repState_, length, distance);
  assert(code.kind != KIND_NONE);
  applyMatch(&repState_, code, length, distance);
  switch (code.kind) {
    case KIND_REPEAT_LAST:
      coded.mainSymbol = SYMBOL_REPEAT_LAST;
      break;
    case KIND_REP: {
      const uint32_t value = length - REP_MIN_LENGTH;
      const int slot = lengthSlot(value);
      coded.mainSymbol = uint16_t(SYMBOL_REP_FIRST + code.repIndex);
      coded.secondSymbol = uint8_t(slot);
      coded.extraBits = slots.lengthExtraBits[slot];
      coded.extra = value - slots.lengthBase[slot];
      break;
    }
    case KIND_SHORT: {
      const uint32_t value = distance - 1;
      const int slot = slots.shortSlotOf[value];
      coded.mainSymbol = uint16_t(SYMBOL_SHORT_FIRST + slot);
      coded.extraBits = slots.shortExtraBits[slot];
      coded.extra = value - slots.shortBase[slot];
      break;
    }
    case KIND_NEW: {
      const uint32_t value = length - distanceBonus(distance) - MATCH_MIN_CODED_LENGTH;
      const int slot = lengthSlot(value);
      coded.mainSymbol = uint16_t(SYMBOL_MATCH_FIRST + slot);
      coded.extraBits = slots.lengthExtraBits[slot];
      coded.extra = value - slots.lengthBase[slot];
      const int distSlot = distanceSlot(distance);
      const uint32_t distValue = distance - 1 - slots.distBase[distSlot];
      coded.secondSymbol = uint8_t(distSlot);
      if (distSlot >= FIRST_LOW_DIST_SLOT) {
        coded.distExtraBits = uint8_t(slots.distExtraBits[distSlot] - LOW_DIST_BITS);
        coded.distExtra = distValue >> LOW_DIST_BITS;
        coded.lowValue = uint8_t(distValue & ((1u << LOW_DIST_BITS) - 1));
      } else {
        coded.distExtraBits = slots.distExtraBits[distSlot];
        coded.distExtra = distValue;
      }
      break;
    }
    case KIND_NONE:
      break;
  }
  return coded;
}

void BlockCoder::countToken(const CodedToken& token, SymbolCounts* counts) const {
  counts->main[token.mainSymbol]++;
  if (token.mainSymbol >= SYMBOL_MATCH_FIRST) {
    counts->dist[token.secondSymbol]++;
    if (token.lowValue != NO_LOW) counts->lowDist[token.lowValue]++;
  } else if (token.mainSymbol >= SYMBOL_REP_FIRST && token.mainSymbol < SYMBOL_SHORT_FIRST) {
    counts->repLen[token.secondSymbol]++;
  }
}

void BlockCoder::addTokens(const LzToken* tokens, size_t count) {
  if (count > 0) otherBlock_ = false;
  for (size_t i = 0; i < count; i++) {
    const CodedToken coded = codeToken(tokens[i]);
    pending_.push_back(coded);
    countToken(coded, &segmentCounts_);
    if (pending_.size() - segmentStart_ >= SEGMENT_TOKENS) considerSplit();
  }
}

void BlockCoder::considerSplit() {
  if (segmentStart_ > 0) {
    SymbolCounts merged = pendingCounts_;
    addCounts(&merged, segmentCounts_);
    const uint64_t together = estimateBlockBits(merged);
    const uint64_t apart = estimateBlockBits(pendingCounts_) + estimateBlockBits(segmentCounts_);
    if (apart < together) {
      emitBlock(segmentStart_);
      pendingCounts_ = segmentCounts_;
    } else {
      pendingCounts_ = merged;
    }
  } else {
    pendingCounts_ = segmentCounts_;
  }
  clearCounts(&segmentCounts_);
  segmentStart_ = pending_.size();
  if (pending_.size() >= MAX_BLOCK_TOKENS) {
    emitBlock(pending_.size());
    clearCounts(&pendingCounts_);
    segmentStart_ = 0;
  }
}

void BlockCoder::chooseLowSymbols(size_t tokenCount, uint32_t lastLow,
                                  std::vector<uint8_t>* lowSymbols, SymbolCounts* counts) const {
  lowSymbols->clear();
  for (size_t i = 0; i < tokenCount; i++) {
    if (pending_[i].lowValue != NO_LOW) lowSymbols->push_back(pending_[i].lowValue);
  }
  // Equal low values from each long distance on, to know whether a repeat symbol can cover
  // this one and the next 15: it may only be sent when all 16 reuse the last value.
  std::vector<uint32_t> equalRun(lowSymbols->size() + 1, 0);
  for (size_t k = lowSymbols->size(); k-- > 0;) {
    const bool sameAsNext = k + 1 < lowSymbols->size() && (*lowSymbols)[k + 1] == (*lowSymbols)[k];
    equalRun[k] = sameAsNext ? equalRun[k + 1] + 1 : 1;
  }
  int repeatLeft = 0;
  for (size_t k = 0; k < lowSymbols->size(); k++) {
    uint8_t& symbol = (*lowSymbols)[k];
    if (repeatLeft > 0) {
      assert(symbol == lastLow);
      symbol = IMPLICIT_LOW;
      repeatLeft--;
    } else if (symbol == lastLow && equalRun[k] >= uint32_t(LOW_DIST_REPEAT_COUNT)) {
      symbol = LOW_DIST_REPEAT_SYMBOL;
      repeatLeft = LOW_DIST_REPEAT_COUNT - 1;
      counts->lowDist[symbol]++;
    } else {
      lastLow = symbol;
      counts->lowDist[symbol]++;
    }
  }
}

void BlockCoder::emitBlock(size_t tokenCount) {
  // Counts without the low-distance code, which depends on whether new tables come first.
  SymbolCounts base;
  clearCounts(&base);
  for (size_t i = 0; i < tokenCount; i++) {
    CodedToken token = pending_[i];
    token.lowValue = NO_LOW;
    countToken(token, &base);
  }
  base.main[SYMBOL_END_OF_BLOCK]++;  // whatever follows the block starts with it

  SymbolCounts counts = base;
  std::vector<uint8_t> lowSymbols;
  chooseLowSymbols(tokenCount, 0, &lowSymbols, &counts);
  uint8_t lengths[TABLE_SET_SYMBOLS];
  buildTableLengths(counts, lengths);
  planTableSet(lengths, lengths_, &plan_);

  bool keepTables = false;
  if (atFileStart_ && !tableSetDue_) {
    // A solid file may go on with the tables of the file before.
    SymbolCounts keepCounts = base;
    std::vector<uint8_t> keepLowSymbols;
    chooseLowSymbols(tokenCount, lastLowValue_, &keepLowSymbols, &keepCounts);
    if (fitsTables(keepCounts, lengths_)) {
      const uint64_t newBits = symbolBits(counts, lengths) + plan_.bits + lengths_[SYMBOL_END_OF_BLOCK] +
                               1 + AVERAGE_ALIGNMENT_BITS;
      keepTables = symbolBits(keepCounts, lengths_) <= newBits;
      if (keepTables) lowSymbols.swap(keepLowSymbols);
    }
  }
  if (!keepTables) {
    if (!tableSetDue_) writeEndOfBlock(true);
    out_.alignToByte();
    writeTableSet(&out_, plan_);
    std::memcpy(lengths_, lengths, sizeof(lengths_));
    buildCanonicalCodes(lengths_, MAIN_SYMBOLS, codes_);
    buildCanonicalCodes(lengths_ + DIST_LENGTHS_AT, DIST_SYMBOLS, codes_ + DIST_LENGTHS_AT);
    buildCanonicalCodes(lengths_ + LOW_DIST_LENGTHS_AT, LOW_DIST_SYMBOLS, codes_ + LOW_DIST_LENGTHS_AT);
    buildCanonicalCodes(lengths_ + REP_LEN_LENGTHS_AT, REP_LEN_SYMBOLS, codes_ + REP_LEN_LENGTHS_AT);
    tablesInForce_ = true;
    lastLowValue_ = 0;
  }
  tableSetDue_ = false;
  atFileStart_ = false;

  size_t nextLow = 0;
  for (size_t i = 0; i < tokenCount; i++) {
    const CodedToken& token = pending_[i];
    const uint8_t low = token.lowValue != NO_LOW ? lowSymbols[nextLow++] : NO_LOW;
    writeToken(token, low);
  }
  assert(nextLow == lowSymbols.size());
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(tokenCount));
}

void BlockCoder::writeToken(const CodedToken& token, uint8_t lowSymbol) {
  const int main = token.mainSymbol;
  assert(lengths_[main] != 0);
  out_.writeBits(codes_[main], lengths_[main]);
  if (main == SYMBOL_FILTER) {
    for (const uint8_t b : records_.front()) out_.writeBits(b, 8);
    records_.pop_front();
    return;
  }
  if (main < SYMBOL_REP_FIRST) return;  // literal or the last match again
  if (main < SYMBOL_SHORT_FIRST) {
    const int at = REP_LEN_LENGTHS_AT + token.secondSymbol;
    assert(lengths_[at] != 0);
    out_.writeBits(codes_[at], lengths_[at]);
    out_.writeBits(token.extra, token.extraBits);
    return;
  }
  out_.writeBits(token.extra, token.extraBits);
  if (main < SYMBOL_MATCH_FIRST) return;  // short distance
  const int distAt = DIST_LENGTHS_AT + token.secondSymbol;
  assert(lengths_[distAt] != 0);
  out_.writeBits(codes_[distAt], lengths_[distAt]);
  out_.writeBits(token.distExtra, token.distExtraBits);
  if (lowSymbol == NO_LOW || lowSymbol == IMPLICIT_LOW) return;
  const int lowAt = LOW_DIST_LENGTHS_AT + lowSymbol;
  assert(lengths_[lowAt] != 0);
  out_.writeBits(codes_[lowAt], lengths_[lowAt]);
  if (lowSymbol != LOW_DIST_REPEAT_SYMBOL) lastLowValue_ = lowSymbol;
}

void BlockCoder::writeEndOfBlock(bool newTables) {
  out_.writeBits(codes_[SYMBOL_END_OF_BLOCK], lengths_[SYMBOL_END_OF_BLOCK]);
  if (newTables) {
    out_.writeBits(1, 1);
  } else {
    out_.writeBits(0, 1);  // the file's data ends here
    out_.writeBits(0, 1);  // and the tables stay in force for the next file
  }
}

void BlockCoder::endBlockForOther() {
  if (!pending_.empty()) emitBlock(pending_.size());
  // The decoder reads a block header after an end-of-block symbol with the new-tables bit,
  // and at the start of a file that has no tables in force.
  if (!tableSetDue_) writeEndOfBlock(true);
  out_.alignToByte();
  tableSetDue_ = true;
  tablesInForce_ = false;
  otherBlock_ = true;
  clearCounts(&pendingCounts_);
  clearCounts(&segmentCounts_);
  segmentStart_ = 0;
}

void BlockCoder::finishFile() {
  if (otherBlock_) return;
  if (!pending_.empty() || tableSetDue_) emitBlock(pending_.size());
  writeEndOfBlock(false);
  out_.alignToByte();
  clearCounts(&pendingCounts_);
  clearCounts(&segmentCounts_);
  segmentStart_ = 0;
}

}  // namespace lzpack
