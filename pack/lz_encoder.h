// The LZ/Huffman compressor of tul (methods '1' to '5', unpack version 29): turns a file's
// bytes into the packed data the extractor's LZ decoder reads, one file at a time, streaming,
// with the window, recent distances and code tables carried from file to file in a solid run.
//
// Usage, per file:
//   encoder.beginFile(solid);
//   encoder.write(data, size, sink);   // as often as needed, any sizes
//   encoder.finishFile(sink);          // the file's packed data is complete after this
// The sink receives the packed bytes in order; their total is the file's packed size. The
// output depends only on the level and the data (not on how the data was split into writes),
// so packing twice gives the same bytes. Memory stays bounded (about 50 MiB at the highest
// level) whatever the input size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/format_versions.h"

class LzEncoder {
 public:
  // Receives packed bytes; the pointer is valid only during the call.
  using Sink = std::function<void(const uint8_t* data, size_t size)>;
  // Called after each piece of input is packed: bytes of the current file consumed so far
  // and packed bytes produced for it so far.
  using Progress = std::function<void(uint64_t unpackedDone, uint64_t packedDone)>;

  static const int MIN_LEVEL = 1;  // fastest
  static const int DEFAULT_LEVEL = 3;
  static const int MAX_LEVEL = 5;  // smallest
  // The method character an archive entry packed at this level carries ('1'..'5').
  static char methodOf(int level) { return char('0' + level); }
  // The unpack version the packed data needs.
  static const uint8_t UNPACK_VERSION = UNPACK_VERSION_29;

  // Levels outside MIN_LEVEL..MAX_LEVEL are refused: isValid() is false and nothing else
  // may be called. Level 0 (store) is the writer's business.
  explicit LzEncoder(int level);
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  bool isValid() const { return impl_ != nullptr; }
  int level() const { return level_; }

  // Starts the next file. solid: continue the state the previous file left (the archive
  // entry then needs FILE_SOLID); not solid: start afresh, as the decoder does for a file
  // without it. The first file of an encoder gives the same bytes either way.
  void beginFile(bool solid);
  // Packs more bytes of the current file; complete packed bytes go to sink.
  void write(const uint8_t* data, size_t size, const Sink& sink);
  // Packs the rest of the file and ends its data so that the decoder stops exactly at the
  // bytes given; all remaining packed bytes go to sink.
  void finishFile(const Sink& sink);

  // Ends the LZ part here, for a block of the context model to follow in the same file:
  // everything written so far is packed and its block closed (nothing is written when the
  // decoder reads a block header next anyway); the next LZ data starts with a table set.
  void endBlock(const Sink& sink);
  // Bytes of the current file that another coder packs (after endBlock): nothing is written
  // for them, but they take their place in the window as in the decoder's, so distances
  // across them stay right (the match search does not index them).
  void skip(const uint8_t* data, size_t size);

  void setProgress(Progress progress);
  // Filters (on unless turned off before the first file): parts of a file that pack smaller
  // transformed (x86 code, audio, images, tables) go through a filter the decoder undoes.
  void setFilters(bool enabled);

  // Sizes of the current (or just finished) file.
  uint64_t unpackedSize() const;
  uint64_t packedSize() const;

 private:
  struct Impl;
  int level_;
  std::unique_ptr<Impl> impl_;
};
