// The decoder of packed data methods 29 and 36: LZ77 over a 4 MiB window with four canonical
// Huffman codes sent in the stream, blocks that switch to a context model, and records that
// install filters over finished parts of the window. One object serves a whole extraction
// run, so the files of a solid archive continue with the state the file before left.
#pragma once

#include "base/format_versions.h"
#include "base/memory.h"
#include "base/types.h"
#include "unpack/huffman_table.h"
#include "unpack/lz_filters.h"
#include "unpack/lz_window.h"
#include "unpack/packed_input.h"
#include "unpack/packed_io.h"
#include "unpack/ppm_model.h"

// Longest copy of a single symbol: a 258-byte LZ match with its 2-byte distance bonus,
// and 255 + 32 for a match of a context-model block.
const uint32_t LZ_MAX_MATCH = 260;
const uint32_t LZ_MAX_PPM_MATCH = 287;

// Alphabet sizes of the five codes; a table set lists the lengths of the first four in a row.
const uint32_t LZ_MAIN_SYMBOLS = 299;
const uint32_t LZ_DIST_SYMBOLS = 60;
const uint32_t LZ_LOW_DIST_SYMBOLS = 17;
const uint32_t LZ_REP_LEN_SYMBOLS = 28;
const uint32_t LZ_PRE_SYMBOLS = 20;
const uint32_t LZ_TABLE_SET_SIZE =
    LZ_MAIN_SYMBOLS + LZ_DIST_SYMBOLS + LZ_LOW_DIST_SYMBOLS + LZ_REP_LEN_SYMBOLS;

enum LzBlockType : uint8_t { LZ_BLOCK_LZ, LZ_BLOCK_PPM };

// Why decoding of a file stopped early. The extraction never shows these (bad data shows
// as a CRC mismatch); they let tests tell which check fired.
enum LzReject : uint8_t {
  LZ_REJECT_NONE,
  LZ_REJECT_VERSION,            // unpack version other than 29 or 36: nothing decoded
  LZ_REJECT_READ_ERROR,         // the stream reported a read error
  LZ_REJECT_CANCELLED,          // the stream refused to go on: the user cancelled
  LZ_REJECT_INPUT_OVERRUN,      // the read position ran past the packed data
  LZ_REJECT_TABLE_TRUNCATED,    // a table set ran past the packed data
  LZ_REJECT_RUN_AT_START,       // a table set repeats a length before any was given
  LZ_REJECT_PPM_BLOCK,          // a context-model block could not start
  LZ_REJECT_PPM_DATA,           // the context model met corrupt data
  LZ_REJECT_FILTER_TRUNCATED,   // a filter record ran past the packed data
  LZ_REJECT_FILTER_RECORD,      // the filter parser refused a record (filters.reject says why)
};

struct LzDecoder {
  PackedInput input;  // the packed bytes, shared with the context model
  LzWindow window;  // the decoded bytes and their writer, shared with the filters

  HuffTable mainTable;
  HuffTable distTable;
  HuffTable lowDistTable;
  HuffTable repLenTable;
  HuffTable preTable;
  uint8_t oldLengths[LZ_TABLE_SET_SIZE];  // lengths of the last set; the next may be a delta
  bool haveTables;                        // a table set is in force

  uint32_t recentDistances[4];  // most recent first
  uint32_t previousDistance;    // the last match, repeated by symbol 258
  uint32_t previousLength;
  uint32_t lastLowOffset;  // last explicitly coded low four bits of a long distance
  int32_t lowDistRepeat;   // long distances still to reuse lastLowOffset

  LzBlockType blockType;
  PpmModel ppm;
  int32_t ppmEscape;  // escape symbol of context-model blocks
  LzFilters filters;
  GrowArray<uint8_t> filterRecord;  // bytes of the filter record being read

  LzReject reject;  // why the last decode stopped early; LZ_REJECT_NONE otherwise
  // True; tests turn it off to compare the fast loop with the careful steps alone.
  bool fastSteps;

  // Binds the decoder to io, allocates the input buffer and the window and resets all
  // state. Out of memory ends the process ("Not enough memory").
  void create(const PackedIo& packedIo);
  // Decodes the packed data of one file of unpackedSize bytes; solid continues with the
  // state of the file before. Does nothing but set reject for versions other than 29 and
  // 36. At most unpackedSize bytes reach writeUnpacked; decoding stops soon after the
  // window's written count passes it.
  void decode(uint32_t version, bool solid, int64_t unpackedSize);
  // Bytes passed on for the last file, counting those clipped at its size.
  int64_t written() const { return window.written; }
  // Frees everything create allocated; the object may be created again.
  void release();
};
