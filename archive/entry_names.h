// The name field of file and service blocks: the narrow name (OEM code page) and, for file
// blocks with the Unicode flag, the wide name from its compact encoding or from UTF-8. Kept
// apart from the other fields because its buffers make a frame that needs stack probes.
#pragma once

#include "archive/block_records.h"
#include "archive/header_buffer.h"

// Reads the name field of record->nameSize bytes into record->name and record->wideName;
// a wide name that decodes to nothing clears the record's Unicode flag.
void parseEntryNames(HeaderBuffer* header, const BlockHeader& block, FileHeader* record);
