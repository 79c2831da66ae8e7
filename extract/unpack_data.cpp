// Dispatch of an entry's data to the stored copy or the decoder.
#include "extract/unpack_data.h"

#include "archive/block_records.h"
#include "base/memory.h"
#include "extract/packed_stream.h"
#include "unpack/lz_decoder.h"

// The raw block from memAlloc gets its state from create, which binds the decoder to the stream's
// packed I/O.
LzDecoder* newDecoder(PackedStream* stream) {
  LzDecoder* const decoder = static_cast<LzDecoder*>(memAlloc(sizeof(LzDecoder)));
  if (decoder == nullptr) reportOutOfMemory();
  decoder->create(packedIoOf(stream));
  return decoder;
}

void deleteDecoder(LzDecoder* decoder) {
  if (decoder == nullptr) return;
  decoder->release();
  memFree(decoder);
}

// A compressed entry needs a non-null decoder. A stored entry copies exactly unpSize bytes and
// never uses it.
void unpackData(PackedStream* stream, const FileHeader* header, LzDecoder* decoder, bool solid) {
  if (header->method == METHOD_STORE) {
    copyStored(stream, header->unpSize);
    return;
  }
  // unpVer selects the format, and unpSize bounds the output.
  decoder->decode(header->unpVer, solid, header->unpSize);
}
