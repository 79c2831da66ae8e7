// The archive comment: the installer script and the start text.
#pragma once

#include "base/memory.h"
#include "base/types.h"

class ArchiveReader;

// Fills buffer with the comment as 8-bit ANSI text without terminator (size = length).
// False when the archive has no usable comment. The file position is kept.
bool readComment(ArchiveReader* reader, GrowArray<uint8_t>* buffer);
