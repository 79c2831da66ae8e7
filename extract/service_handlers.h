// The service blocks that follow an extracted file: its security descriptor ("ACL") and its
// alternate data streams ("STM").
#pragma once

#include "base/types.h"

class ArchiveReader;
struct ExtractOptions;
struct ServiceUnpacker;

// Hands the reader's current service block, which follows an extracted file, to its
// handler; outputWideName may be null.
void applyServiceBlock(const ExtractOptions* options, ServiceUnpacker* unpacker, ArchiveReader* reader,
                       const char* outputName, const WideChar* outputWideName);
