// Turns the parser's literals and matches into the bit stream: codes every token the way
// the decoder will read it (tracking the decoder's recent distances, code tables and
// low-distance state), groups tokens into blocks that share one table set, starts a new
// block when the statistics change enough to pay for new tables, and ends every file so
// that the decoder stops exactly at its last byte and can continue with the next file of a
// solid run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "pack/lz_bit_writer.h"
#include "pack/lz_encoder_format.h"
#include "pack/lz_table_writer.h"

namespace lzpack {

// One parser decision: a literal (distance 0) or a match of `length` bytes at `distance`.
struct LzToken {
  uint32_t distance;
  uint16_t length;
  uint8_t literal;
};

inline LzToken literalToken(uint8_t byte) { return {0, 1, byte}; }
inline LzToken matchToken(uint32_t length, uint32_t distance) { return {distance, uint16_t(length), 0}; }
// A filter record (length 0): its bytes are the next ones given to addFilterRecord.
inline LzToken filterToken() { return {0, 0, 0}; }

// Symbol counts of the four codes of a table set.
struct SymbolCounts {
  uint32_t main[MAIN_SYMBOLS];
  uint32_t dist[DIST_SYMBOLS];
  uint32_t lowDist[LOW_DIST_SYMBOLS];
  uint32_t repLen[REP_LEN_SYMBOLS];
};

class BlockCoder {
 public:
  BlockCoder();

  // Starts a file. Not solid: the decoder forgets everything, and so does the coder.
  void beginFile(bool solid);
  // Adds parser tokens in order; they must be codable in the state the previous tokens left
  // (classifyMatch() is not KIND_NONE). Whole blocks go to output() as they are decided.
  void addTokens(const LzToken* tokens, size_t count);
  // The bytes after symbol 257 of the next filter token, in token order.
  void addFilterRecord(std::vector<uint8_t> bytes) { records_.push_back(std::move(bytes)); }
  // Writes what is pending and the end-of-file mark, and pads to a byte boundary; nothing
  // when the file's data went on in another kind of block since endBlockForOther.
  void finishFile();
  // Writes what is pending and ends the block so that the decoder reads a block header
  // next (writing nothing when it does so anyway); later tokens start with a table set.
  void endBlockForOther();

  // The bit stream; the encoder drains its bytes.
  BitWriter& output() { return out_; }
  // The decoder's recent distances after the tokens added so far.
  const RepState& repState() const { return repState_; }

 private:
  // A token as the decoder will read it, apart from the low-distance part, which depends on
  // the block it ends up in.
  struct CodedToken {
    uint16_t mainSymbol;
    uint8_t secondSymbol;  // distance slot (new distance) or length slot (recent distance)
    uint8_t extraBits;     // of the length (new or recent distance) or the short distance
    uint32_t extra;
    uint8_t distExtraBits;  // new distance: bits sent before the low part (or all of them)
    uint8_t lowValue;       // new distance with a low part: its low four bits
    uint32_t distExtra;
  };

  CodedToken codeToken(const LzToken& token);
  void countToken(const CodedToken& token, SymbolCounts* counts) const;
  void considerSplit();
  void emitBlock(size_t tokenCount);
  void chooseLowSymbols(size_t tokenCount, uint32_t lastLow, std::vector<uint8_t>* lowSymbols,
                        SymbolCounts* counts) const;
  void writeToken(const CodedToken& token, uint8_t lowSymbol);
  void writeEndOfBlock(bool newTables);

  BitWriter out_;
  RepState repState_;
  std::vector<CodedToken> pending_;
  std::deque<std::vector<uint8_t>> records_;  // of the filter tokens not yet written
  SymbolCounts pendingCounts_;  // of pending_ before the current segment
  SymbolCounts segmentCounts_;  // of the tokens since the last split check
  size_t segmentStart_ = 0;
  // The decoder's view: the table set in force and its codes, whether it carries over into
  // this file, and the low-distance value that distances without a low symbol reuse.
  uint8_t lengths_[TABLE_SET_SYMBOLS];
  uint16_t codes_[TABLE_SET_SYMBOLS];
  bool tablesInForce_ = false;
  bool tableSetDue_ = true;  // the decoder reads a table set before the first symbol
  bool atFileStart_ = true;  // no block of the current file written yet
  bool otherBlock_ = false;  // the file goes on in a block of another kind
  uint32_t lastLowValue_ = 0;
  TableSetPlan plan_;
};

// Fills counts of all four codes with zero.
void clearCounts(SymbolCounts* counts);

}  // namespace lzpack
