// Running one file's (or service block's) data through the stream: the stored copy or the
// decoder, and the stream's decryption set-up.
#pragma once

#include "base/types.h"

struct FileHeader;
struct LzDecoder;
struct PackedStream;

// Sets the stream's decryption for an encrypted entry from the password. False when the
// entry cannot be decrypted (no password, or no key for its version).
bool setStreamDecryption(PackedStream* stream, const FileHeader* header, const char* password);

// Produces the entry's data through the stream: stored entries are copied; compressed ones
// go through decoder (null: a private decoder with its own window for this call),
// continuing its state when solid. Data that cannot be decoded ends early, so its CRC check
// fails.
void unpackData(PackedStream* stream, const FileHeader* header, LzDecoder* decoder, bool solid);

// A decoder bound to the stream, with its window; out of memory ends the process.
LzDecoder* createDecoder(PackedStream* stream);
void destroyDecoder(LzDecoder* decoder);
