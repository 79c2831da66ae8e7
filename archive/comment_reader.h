// The archive comment (the installer script and start text) and the unpacking of service
// block data, with the dispatch of security and stream blocks during extraction.
#pragma once

#include "base/types.h"
#include "extract/byte_buffer.h"

class ArchiveReader;
class DiskFile;
struct ExtractOptions;

// Fills buffer with the comment as 8-bit ANSI text without terminator (size = length).
// False when the archive has no usable comment. The file position is kept.
bool readComment(ArchiveReader* reader, ByteBuffer* buffer);

// Unpacks the data area of the reader's current service block into buffer (sized to the
// unpacked size) or through outFile. The file must be at the start of the data area.
// False (exit code 3 for damage) when the data cannot be used.
bool unpackServiceData(ArchiveReader* reader, ByteBuffer* buffer, DiskFile* outFile);

// Hands a service block that follows an extracted file to its handler.
void applyServiceBlock(const ExtractOptions* options, ArchiveReader* reader, const char* outputName,
                       const WideChar* outputWideName);
