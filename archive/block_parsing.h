// The fields of block headers, parsed from the bytes of one header. Pure functions over a
// HeaderBuffer: they read nothing from a file and report nothing, so tests give them bytes.
#pragma once

#include "archive/block_records.h"
#include "archive/header_buffer.h"
#include "base/memory.h"

// The fields of the 7-byte block header; false when the header is too short to be one.
bool parseBlockHeader(HeaderBuffer* header, BlockHeader* block);
// The main block's fields after the block header.
void parseMainFields(HeaderBuffer* header, const BlockHeader& block, MainHeader* main);
// The end block's fields after the block header.
void parseEndFields(HeaderBuffer* header, const BlockHeader& block, EndHeader* end);
// A file or service block's fields after the block header: sizes, names, salt and times;
// file names with '\' as the separator and the attributes of other hosts made Windows ones.
// serviceExtra (service blocks only, else null) receives the extra data behind the name.
void parseEntryFields(HeaderBuffer* header, const BlockHeader& block, FileHeader* entry,
                      GrowArray<uint8_t>* serviceExtra);
