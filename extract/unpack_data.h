// Running one entry's (or service block's) data through the stream: the stored copy or the
// decoder.
#pragma once

#include "base/types.h"

struct FileHeader;
struct LzDecoder;
struct PackedStream;

// Produces the entry's data through the stream, which beginEntry has set up: stored entries
// are copied; compressed ones go through decoder, continuing its state when solid. Data
// that cannot be decoded ends early, so its CRC check fails.
void unpackData(PackedStream* stream, const FileHeader* header, LzDecoder* decoder, bool solid);

// A decoder bound to the stream, with its window; out of memory ends the process.
LzDecoder* newDecoder(PackedStream* stream);
// Frees a decoder of newDecoder; nothing for null.
void deleteDecoder(LzDecoder* decoder);
