// Dispatch of an entry's data to the stored copy or the decoder.
#include "extract/unpack_data.h"

#include "archive/block_records.h"
#include "extract/packed_stream.h"

bool setStreamDecryption(PackedStream* stream, const FileHeader* header, const char* password) {
  const bool hasSalt = (header->block.flags & FILE_SALT) != 0;
  stream->setDecryption(header->unpVer, password, hasSalt ? header->salt : nullptr,
                        header->unpVer >= NEWER_CRYPT_VERSION);
  return stream->decryptVersion != 0;
}

void unpackData(PackedStream* stream, const FileHeader* header, LzDecoder*, bool) {
  if (header->method == METHOD_STORE) copyStored(stream, header->unpSize);
}
