// Handlers for the service blocks that follow an extracted file: its security descriptor
// ("ACL") and its alternate data streams ("STM").
#pragma once

#include "base/types.h"

class ArchiveReader;

// Applies the descriptor of the reader's current "ACL" block to the output.
void applySecurity(ArchiveReader* reader, const char* outputName, const WideChar* outputWideName);
// Writes the reader's current "STM" block as a stream of the output.
void writeStream(ArchiveReader* reader, const char* outputName, const WideChar* outputWideName);
