// The fields of block headers, parsed from the bytes of one header. Pure functions over a
// HeaderBuffer: they read nothing from a file and report nothing, so tests give them bytes.
#pragma once

#include "archive/block_records.h"
#include "archive/header_buffer.h"
#include "base/memory.h"

// The fields of the 7-byte block header; false when the header is too short to be one.
inline bool parseBlockHeader(HeaderBuffer* header, BlockHeader* block) {
  block->headCrc = header->readU16();
  block->headType = header->readU8();
  block->flags = header->readU16();
  block->headSize = header->readU16();
  return block->headSize >= BLOCK_HEADER_SIZE;
}

// The main block's fields after the block header.
inline void parseMainFields(HeaderBuffer* header, const BlockHeader& block, MainHeader* main) {
  main->block = block;
  main->mainReserved1 = header->readU16();
  main->mainReserved2 = header->readU32();
  main->cryptVersion = (block.flags & MAIN_HAS_CRYPT_VERSION) != 0 ? header->readU8() : 0;
}

// The end block's fields after the block header.
inline void parseEndFields(HeaderBuffer* header, const BlockHeader& block, EndHeader* end) {
  end->block = block;
  end->dataCrc = (block.flags & END_HAS_DATA_CRC) != 0 ? header->readU32() : 0;
  end->volumeNumber = (block.flags & END_HAS_VOLUME_NUMBER) != 0 ? header->readU16() : 0;
}
// A file or service block's fields after the block header: sizes, names, salt and times;
// file names with '\' as the separator and the attributes of other hosts made Windows ones.
// serviceExtra (service blocks only, else null) receives the extra data behind the name.
void parseEntryFields(HeaderBuffer* header, const BlockHeader& block, FileHeader* entry,
                      GrowArray<uint8_t>* serviceExtra);
