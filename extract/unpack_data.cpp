// Dispatch of an entry's data to the stored copy or the decoder.
#include "extract/unpack_data.h"

#include "archive/block_records.h"
#include "extract/packed_stream.h"

bool setStreamDecryption(PackedStream* stream, const FileHeader*, const char*) {
  // Decryption is not available in this build: encrypted data stays unread and fails its
  // check.
  stream->decryptVersion = 0;
  return false;
}

void unpackData(PackedStream* stream, const FileHeader* header, LzDecoder*, bool) {
  if (header->method == METHOD_STORE) copyStored(stream, header->unpSize);
}
