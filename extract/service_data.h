// The data of service blocks (the comment, security descriptors, alternate streams): one
// stream and one decoder for a whole run, so that a block per file does not cost a fresh
// decoder window each time.
#pragma once

#include "base/memory.h"
#include "base/message_pump.h"
#include "extract/packed_stream.h"

class ArchiveReader;
class DiskFile;
struct LzDecoder;

struct ServiceUnpacker {
  PackedStream stream;
  LzDecoder* decoder;  // made for the first compressed block, then kept for the run
};

// Ready to unpack; no decoder yet. pump is the run's message pump.
void serviceUnpackerInit(ServiceUnpacker* unpacker, MessagePump* pump);
// Frees the decoder and wipes the key material.
void serviceUnpackerRelease(ServiceUnpacker* unpacker);

// Unpacks the data area of the reader's current service block into buffer (sized to the
// unpacked size) or through outFile; encrypted blocks use the reader's password. The file
// must be at the start of the data area. False (exit code 3 for damage) when the data
// cannot be used, or (stream.cancelled) when the user cancelled.
bool unpackServiceData(ServiceUnpacker* unpacker, ArchiveReader* reader, GrowArray<uint8_t>* buffer,
                       DiskFile* outFile);
