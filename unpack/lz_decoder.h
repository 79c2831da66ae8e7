// The decoder of packed data methods 29 and 36: LZ77 over a 4 MiB window with four canonical
// Huffman codes sent in the stream, blocks that switch to a context model, and records that
// install filters over finished parts of the window. One object serves a whole extraction
// run, so the files of a solid archive continue with the state the file before left.
#pragma once

#include "base/memory.h"
#include "base/types.h"
#include "unpack/huffman_table.h"
#include "unpack/lz_filters.h"
#include "unpack/packed_io.h"
#include "unpack/ppm_model.h"

// The unpack versions of this format; they differ only in how a password becomes a key.
const uint32_t LZ_UNPACK_VERSION = 29;
const uint32_t LZ_UNPACK_VERSION_NEW_KEYS = 36;

// The sliding window; every position is taken modulo its size.
const uint32_t LZ_WINDOW_SIZE = 0x400000;
const uint32_t LZ_WINDOW_MASK = LZ_WINDOW_SIZE - 1;
// Packed input is read in pieces of at most this many bytes.
const int32_t LZ_IN_BUFFER_SIZE = 32768;
// Bytes behind the filled input that a look-ahead may touch: the decoder reads at most a few
// bytes past the packed data before a refill notices the overrun. They read as zeros.
const int32_t LZ_IN_BUFFER_SLACK = 64;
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
  LZ_REJECT_FILTER_RECORD,      // the filter parser refused a record
};

struct LzDecoder {
  // Source of packed bytes and sink of decoded ones.
  PackedIo io;

  // Packed input: LZ_IN_BUFFER_SIZE bytes plus LZ_IN_BUFFER_SLACK.
  uint8_t* inBuf;
  int32_t inPos;     // byte of the next unread bit
  int32_t bitPos;    // bits of inBuf[inPos] already read, from the most significant, 0..7
  int32_t inFilled;  // valid bytes in inBuf
  int32_t inBorder;  // inFilled - 30: symbol decoding refills before reading past it

  uint8_t* window;      // LZ_WINDOW_SIZE bytes
  uint32_t windowPos;   // where the next decoded byte goes
  uint32_t flushedPos;  // everything before this (back to windowPos going round) is written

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

  int64_t destSize;  // unpacked size of the current file; set by the caller before decode
  int64_t written;   // bytes passed on for the current file (may pass destSize, see below)

  LzReject reject;  // why the last decode stopped early; LZ_REJECT_NONE otherwise

  // Binds the decoder to io, allocates the input buffer and the window and resets all
  // state. Out of memory ends the process ("Not enough memory").
  void create(const PackedIo& packedIo);
  // Allocates the window and resets all state; out of memory ends the process.
  void allocateWindow();
  // Decodes the packed data of one file; set destSize first. solid continues with the state
  // of the file before. Does nothing but set reject for versions other than 29 and 36. At
  // most destSize bytes reach writeUnpacked; decoding stops soon after written passes it.
  void decode(uint32_t version, bool solid);
  // Frees everything create allocated; the object may be created again.
  void destroy();

  // Passes count window bytes on, clipped: only the part below destSize reaches the stream,
  // but written grows by count. Shared with the filter flush.
  void writeClipped(const uint8_t* data, uint32_t count);
  // Writes the window bytes from position from up to position to (going round the end).
  void writeWindowRange(uint32_t from, uint32_t to);
};
