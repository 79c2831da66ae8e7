// The compressor's side of context-model blocks: the shared model of ppm/ with a range
// encoder that mirrors the decoder's (a carry-less coder over 32-bit low end and width), the
// block header, and the escape symbol. Bytes are coded by running the model's coding steps
// with a coder that answers each count with the one that selects the byte (or the escape
// when the context lacks it), so the model evolves exactly as the decoder's will.
//
// The encoder can save its whole state and go back to it, so a block can be tried and
// dropped again when another coding proves smaller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ppm/ppm_context_model.h"

class PpmEncoder {
 public:
  PpmEncoder();
  ~PpmEncoder();
  PpmEncoder(const PpmEncoder&) = delete;
  PpmEncoder& operator=(const PpmEncoder&) = delete;

  // Whether a model exists that a block may continue.
  bool hasModel() const { return haveModel_; }
  // A file that is not solid starts from nothing in the decoder: no model to continue, the
  // default escape symbol. The memory is kept for the next model.
  void forgetModel();
  int32_t escape() const { return escape_; }

  // Writes a block header. With newModel a model of `order` (see ppmOrderCodable) in
  // memoryMiB (1 to 256) MiB starts afresh; otherwise the existing model goes on. The escape
  // symbol is written when it differs from the one in force. Every new model of one encoder
  // must have the same memory (its arena is reused, which saving relies on).
  void beginBlock(bool newModel, int32_t order, uint32_t memoryMiB, int32_t escapeSymbol);
  void encode(const uint8_t* data, size_t size);
  // Ends the block: the escape symbol, the code that tells the decoder what follows (new
  // tables or the end of the file's data), and the coder's last bytes.
  void endBlock(int32_t code);

  // The bytes written so far; the caller passes them on and clears them.
  std::vector<uint8_t>& output() { return out_; }

  // Everything the encoder's future output depends on.
  struct Saved {
    PpmContextModel model;
    std::vector<uint8_t> units;  // the arena's used regions, in order
    uint32_t low;
    uint32_t range;
    size_t outSize;
    int32_t escape;
    bool haveModel;
  };
  // Bytes a save copies: the parts of the arena the model uses.
  size_t savedBytes() const;
  // Saves the state; the output written so far must stay in output() until restore or drop.
  void save(Saved* saved) const;
  // Goes back to a saved state: output written since is dropped.
  void restore(const Saved& saved);

 private:
  void codeSymbol(uint32_t symbol);
  PpmContextModel model_;
  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
  int32_t escape_;
  bool haveModel_ = false;
  std::vector<uint8_t> out_;
};
