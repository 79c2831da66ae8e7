// The packed data stream: volume-spanning reads, output routing, running CRCs, progress and
// the message pump.
#include "extract/packed_stream.h"

#include "archive/archive_reader.h"
#include "base/crc32.h"
#include "base/front_end.h"
#include "base/memory.h"
#include "base/strings.h"
#include "crypt/key_derivation.h"
#include "extract/volume_switch.h"
#include "files/disk_file.h"
#include "files/error_state.h"

// Stored data moves in chunks of this size.
const int32_t STORED_CHUNK = 65536;

// readPacked decrypts each call's bytes rounded up to whole cipher blocks, so full reads of these
// sizes keep every later read starting on a block boundary.
static_assert(PACKED_READ_UNIT % AES_BLOCK_SIZE == 0, "decoder reads keep to whole cipher blocks");
static_assert(STORED_CHUNK % AES_BLOCK_SIZE == 0, "stored reads keep to whole cipher blocks");

StreamOutput outputToFile(DiskFile* file) { return StreamOutput{TARGET_FILE, file, nullptr, 0, true}; }

StreamOutput outputToMemory(uint8_t* block, uint32_t capacity) {
  return StreamOutput{TARGET_MEMORY, nullptr, block, capacity, true};
}

StreamOutput outputNowhere(bool keepCrc) { return StreamOutput{TARGET_NOWHERE, nullptr, nullptr, 0, keepCrc}; }

// Zeroing clears every counter, flag and pointer before the cipher is prepared; until beginEntry
// the output goes nowhere, without a CRC.
void PackedStream::init(MessagePump* runPump) {
  memFill(this, 0, sizeof(*this));
  aesInit(&cipher);
  pump = runPump;
  showProgress = true;
  output = outputNowhere(false);
}

void PackedStream::release() { aesWipe(&cipher); }

void PackedStream::beginEntry(ArchiveReader* reader, const FileHeader* entry, const StreamOutput& entryOutput) {
  archive = reader;
  header = entry;
  output = entryOutput;
  resetVolumes();
  // resetVolumes has just cleared this flag, so it must be set after that call.
  volumes.continuesInNextVolume = (entry->block.flags & FILE_TO_NEXT) != 0;
  packedLeft = entry->packSize;
  packedRead = 0;
  unpackedWritten = 0;
  // The CRC runs uninverted from CRC32_START; crcMatches compares it with the complement of the
  // stored value.
  unpackedCrc = CRC32_START;
  decryptVersion = 0;
  writeFailed = false;
}

void PackedStream::resetVolumes() {
  volumes.continuesInNextVolume = false;
  volumes.changeFailed = false;
  volumes.notAnArchive = false;
  volumes.packedCrc = CRC32_START;
}

bool PackedStream::setDecryption(const char* password) {
  const uint32_t version = header->unpVer;
  const bool hasPassword = password != nullptr && password[0] != 0;
  // Without a password decryptVersion stays zero and readPacked passes bytes through unchanged,
  // though the cipher key is still set.
  decryptVersion = hasPassword ? version : 0;
  const bool hasSalt = (header->block.flags & FILE_SALT) != 0;
  setCipherKey(&cipher, password, hasSalt ? header->salt : nullptr, version >= NEWER_CRYPT_VERSION,
               version < FIRST_KEYED_VERSION);
  return decryptVersion != 0;
}

int32_t PackedStream::readPacked(uint8_t* buffer, int32_t count) {
  // A false result from the pump counts as a cancel; the flag then makes every later read and
  // write refuse at once.
  if (cancelled || !pumpIfDue(pump)) {
    cancelled = true;
    return PACKED_READ_CANCELLED;
  }
  uint8_t* cursor = buffer;
  int32_t want = count;
  int32_t got = 0;
  int32_t last = 0;
  while (want > 0) {
    // chunk is clipped to packedLeft; at zero no read is made and the loop ends, so a call at the
    // end of the data returns 0.
    const int32_t chunk = packedLeft < want ? int32_t(packedLeft) : want;
    if (archive == nullptr || !archive->isOpen()) return PACKED_READ_ERROR;
    // The end of an entry's data is known: asking the system for nothing costs a call.
    last = chunk > 0 ? archive->readData(cursor, chunk) : 0;
    if (last == -1) break;
    if (volumes.continuesInNextVolume) volumes.packedCrc = crcUpdate(volumes.packedCrc, cursor, uint32_t(last));
    packedRead += last;
    got += last;
    cursor += last;
    want -= last;
    packedLeft -= last;
    // When this volume's part is used up and the data goes on, the next volume is opened; on
    // failure the bytes of this call are discarded.
    if (packedLeft == 0 && volumes.continuesInNextVolume) {
      const VolumeSwitch switched = switchToNextVolume(archive, this, testing, neverAsk);
      if (switched != VOLUME_SWITCHED) {
        volumes.changeFailed = true;
        volumes.notAnArchive = switched == VOLUME_NOT_AN_ARCHIVE;
        return PACKED_READ_ERROR;
      }
      if (want > 0) continue;
    }
    break;
  }
  // One pass decrypts all bytes of the call, across a volume switch too, rounded up to whole
  // blocks: 100 bytes with 16-byte blocks decrypt 112.
  if (last != -1 && decryptVersion != 0) {
    decryptInPlace(&cipher, buffer, (got + AES_BLOCK_SIZE - 1) & ~(AES_BLOCK_SIZE - 1));
  }
  if (showProgress && archive != nullptr) {
    reportProgress(volumeSize, archive->block().position + packedRead, header->unpSize, unpackedWritten);
  }
  return last == -1 ? PACKED_READ_ERROR : got;
}

// False when a file output fails and the user does not retry it.
static bool deliver(StreamOutput* output, const uint8_t* data, int32_t count) {
  switch (output->target) {
    case TARGET_FILE:
      while (!output->file->write(data, count)) {
        if (!askRetryAfterWriteError(output->file->name)) return false;
      }
      break;
    case TARGET_MEMORY:
      // A chunk larger than the space left is dropped whole: with 10 bytes left, a 16-byte chunk
      // is lost but a later 8-byte one fits.
      if (uint32_t(count) > output->memoryLeft) break;
      memCopy(output->memory, data, size_t(count));
      output->memory += count;
      output->memoryLeft -= uint32_t(count);
      break;
    case TARGET_NOWHERE: break;
  }
  return true;
}

bool PackedStream::writeUnpacked(const uint8_t* data, int32_t count) {
  // writeFailed is sticky, so the decoder's further writes fail without asking the user again.
  if (writeFailed) return false;
  if (cancelled || !pumpIfDue(pump)) {
    cancelled = true;
    return false;
  }
  if (!deliver(&output, data, count)) {
    writeFailed = true;
    return false;
  }
  // Bytes dropped by a full memory block are still counted and still enter the CRC.
  unpackedWritten += count;
  if (output.keepCrc) unpackedCrc = crcUpdate(unpackedCrc, data, uint32_t(count));
  return true;
}

void copyStored(PackedStream* stream, int64_t unpackedSize) {
  GrowArray<uint8_t> buffer;
  arrayInit(&buffer);
  arrayGrow(&buffer, STORED_CHUNK);
  for (;;) {
    const int32_t read = stream->readPacked(buffer.data, STORED_CHUNK);
    if (read <= 0) break;
    // Past unpackedSize the rest is still read but written as 0 bytes: expecting 100, a 65536-byte
    // read writes 100 and later reads write none.
    const int32_t kept = unpackedSize >= 0 && unpackedSize < read ? int32_t(unpackedSize) : read;
    if (!stream->writeUnpacked(buffer.data, kept)) break;
    if (unpackedSize >= 0) unpackedSize -= kept;
  }
  arrayClear(&buffer);
}

static int32_t readThroughStream(void* stream, uint8_t* buffer, int32_t count) {
  return static_cast<PackedStream*>(stream)->readPacked(buffer, count);
}

static bool writeThroughStream(void* stream, const uint8_t* data, int32_t count) {
  return static_cast<PackedStream*>(stream)->writeUnpacked(data, count);
}

PackedIo packedIoOf(PackedStream* stream) {
  PackedIo io;
  io.stream = stream;
  io.readPacked = readThroughStream;
  io.writeUnpacked = writeThroughStream;
  return io;
}
