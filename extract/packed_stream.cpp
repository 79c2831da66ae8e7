// The packed data stream: volume-spanning reads, output routing, running CRCs, progress and
// the message pump.
#include "extract/packed_stream.h"

#include "archive/archive_reader.h"
#include "archive/volume_switch.h"
#include "base/crc32.h"
#include "base/front_end.h"
#include "base/strings.h"
#include "crypt/key_derivation.h"
#include "extract/disk_file.h"
#include "extract/error_state.h"
#include "os/os.h"

// Stored data moves in chunks of this size.
const int32_t STORED_CHUNK = 65536;
// The message pump stays quiet for this long after the first stream call, so short
// extractions never process window messages in the middle of the data.
const uint32_t PUMP_QUIET_MS = 100;

// Cipher block size: encrypted data is read and decrypted in whole blocks.
const int32_t CIPHER_BLOCK = 16;
// The first unpack version whose encrypted data is keyed from the password.
const uint32_t FIRST_KEYED_VERSION = 29;

void PackedStream::init() {
  aesInit(&cipher);
  reset();
}

void PackedStream::setDecryption(uint32_t version, const char* password, const uint8_t* salt, bool newScheme) {
  const bool hasPassword = password != nullptr && password[0] != 0;
  decryptVersion = hasPassword ? version : 0;
  setCipherKey(&cipher, password, salt, newScheme, version < FIRST_KEYED_VERSION);
}

void PackedStream::reset() {
  toMemory = false;
  memoryLeft = 0;
  memoryCursor = nullptr;
  packedLeft = 0;
  showProgress = true;
  noWrite = false;
  noCrc = false;
  archive = nullptr;
  outFile = nullptr;
  crcHeader = nullptr;
  commandLetter = 0;
  continuesInNextVolume = false;
  volumeChangeFailed = false;
  volumeSize = 0;
  packedRead = 0;
  unpackedWritten = 0;
  unpackedCrc = CRC32_START;
  packedCrc = CRC32_START;
  decryptVersion = 0;
}

void PackedStream::setFiles(ArchiveReader* archiveReader, DiskFile* output) {
  if (archiveReader != nullptr) archive = archiveReader;
  if (output != nullptr) outFile = output;
}

void PackedStream::setMemoryTarget(uint8_t* block, uint32_t capacity) {
  toMemory = true;
  memoryCursor = block;
  memoryLeft = capacity;
}

const FileHeader* PackedStream::currentHeader() const {
  return crcHeader != nullptr ? crcHeader : &archive->fileHeader;
}

int32_t PackedStream::readPacked(uint8_t* buffer, int32_t count) {
  uint8_t* cursor = buffer;
  int32_t want = count;
  int32_t got = 0;
  int32_t last = 0;
  while (want > 0) {
    const int32_t chunk = packedLeft < want ? int32_t(packedLeft) : want;
    if (archive == nullptr || !archive->isOpen()) return -1;
    last = archive->read(cursor, chunk);
    if (last == -1) break;
    if ((currentHeader()->block.flags & FILE_TO_NEXT) != 0) packedCrc = crcUpdate(packedCrc, cursor, uint32_t(last));
    packedRead += last;
    got += last;
    cursor += last;
    want -= last;
    packedLeft -= last;
    if (packedLeft == 0 && continuesInNextVolume) {
      if (!switchToNextVolume(archive, this, commandLetter)) {
        volumeChangeFailed = true;
        return -1;
      }
      if (want > 0) continue;
    }
    break;
  }
  if (last != -1 && decryptVersion != 0) {
    decryptInPlace(&cipher, buffer, (got + CIPHER_BLOCK - 1) & ~(CIPHER_BLOCK - 1));
  }
  if (showProgress && archive != nullptr) {
    reportProgress(volumeSize, archive->curBlockPos + packedRead, currentHeader()->unpSize, unpackedWritten);
  }
  pumpIfDue();
  return last == -1 ? -1 : got;
}

void PackedStream::writeUnpacked(const uint8_t* data, int32_t count) {
  if (toMemory) {
    if (uint32_t(count) <= memoryLeft) {
      memCopy(memoryCursor, data, size_t(count));
      memoryCursor += count;
      memoryLeft -= uint32_t(count);
    }
  } else if (!noWrite) {
    outFile->write(data, count);
  }
  unpackedWritten += count;
  if (!noCrc) unpackedCrc = crcUpdate(unpackedCrc, data, uint32_t(count));
  pumpIfDue();
}

void copyStored(PackedStream* stream, int64_t unpackedSize) {
  ByteBuffer buffer;
  byteBufferInit(&buffer);
  byteBufferAllocate(&buffer, STORED_CHUNK);
  for (;;) {
    const int32_t read = stream->readPacked(buffer.data, STORED_CHUNK);
    if (read <= 0) break;
    const int32_t kept = unpackedSize >= 0 && unpackedSize < read ? int32_t(unpackedSize) : read;
    stream->writeUnpacked(buffer.data, kept);
    if (unpackedSize >= 0) unpackedSize -= kept;
  }
  byteBufferClear(&buffer);
}

void pumpIfDue() {
  static bool started = false;
  static uint32_t firstTick = 0;
  const uint32_t now = osTickCount();
  if (!started) {
    started = true;
    firstTick = now;
  }
  if (now - firstTick <= PUMP_QUIET_MS) return;
  if (cancelState() != 0) {
    setCode(EXIT_USER_BREAK);
    stop(EXIT_USER_BREAK);
  }
  pumpOneMessage();
}

static int32_t readThroughStream(void* stream, uint8_t* buffer, int32_t count) {
  return static_cast<PackedStream*>(stream)->readPacked(buffer, count);
}

static void writeThroughStream(void* stream, const uint8_t* data, int32_t count) {
  static_cast<PackedStream*>(stream)->writeUnpacked(data, count);
}

PackedIo packedIoOf(PackedStream* stream) {
  PackedIo io;
  io.stream = stream;
  io.readPacked = readThroughStream;
  io.writeUnpacked = writeThroughStream;
  return io;
}
