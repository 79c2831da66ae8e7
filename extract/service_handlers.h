// The service blocks that follow an extracted or tested file: its security descriptor
// ("ACL") and its alternate data streams ("STM").
#pragma once

#include "base/types.h"

class ArchiveReader;
struct ExtractOptions;
struct ServiceUnpacker;

// Hands the reader's current service block, which follows an extracted or tested file, to
// its handler, which checks it and, when the run extracts and the system keeps descriptors
// and streams, applies it to the output; outputWideName may be null.
void applyServiceBlock(const ExtractOptions* options, ServiceUnpacker* unpacker, ArchiveReader* reader,
                       const char* outputName, const WideChar* outputWideName);
