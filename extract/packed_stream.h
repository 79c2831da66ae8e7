// PackedStream: the pump between the archive, the decryptor, the decoder and the output.
// Every packed byte of a file is fetched through readPacked (which follows the data into
// the next volume and decrypts it) and every decoded byte leaves through writeUnpacked (to
// a file, a memory block or nowhere) while the running CRCs, progress and the message pump
// are kept up.
#pragma once

#include "base/types.h"
#include "crypt/aes_decryptor.h"
#include "extract/byte_buffer.h"
#include "unpack/packed_io.h"

class ArchiveReader;
class DiskFile;
struct FileHeader;

struct PackedStream {
  bool toMemory;  // output goes to a memory block instead of outFile
  uint32_t memoryLeft;
  uint8_t* memoryCursor;
  int64_t packedLeft;  // packed bytes of the current file still unread in this volume
  bool showProgress;
  bool noWrite;  // decode without writing (test mode, or keeping a solid decoder's state)
  bool noCrc;  // do not update unpackedCrc either
  ArchiveReader* archive;
  DiskFile* outFile;
  FileHeader* crcHeader;  // decides whether packedCrc is kept; null: the archive's file header
  char commandLetter;
  bool continuesInNextVolume;
  bool volumeChangeFailed;
  int64_t volumeSize;  // the progress total
  int64_t packedRead;
  int64_t unpackedWritten;
  uint32_t unpackedCrc;  // running CRC-32, never inverted
  uint32_t packedCrc;
  uint32_t decryptVersion;  // non-zero: read data is decrypted
  AesDecryptor cipher;

  // Once per owner: prepares the cipher and resets.
  void init();
  // Every field back to its default (CRCs 0xFFFFFFFF, showProgress on).
  void reset();
  // Stores each non-null pointer; null keeps the previous value.
  void setFiles(ArchiveReader* archiveReader, DiskFile* output);
  // Output goes to `capacity` bytes at `block`; a chunk that does not fit is dropped whole.
  void setMemoryTarget(uint8_t* block, uint32_t capacity);
  // Packed bytes (up to count) into buffer: the count delivered, 0 at the end of the file's
  // data, -1 on a read error, a closed archive or a failed volume switch. Callers ask for
  // multiples of 16 bytes when the data may be encrypted; the buffer needs room for the
  // last read rounded up to 16.
  int32_t readPacked(uint8_t* buffer, int32_t count);
  // Decrypts what follows with the key of (password, salt or null, newScheme); an empty
  // password turns decryption off. Versions before 29 get no key.
  void setDecryption(uint32_t version, const char* password, const uint8_t* salt, bool newScheme);
  // Delivers count decoded bytes to the output and the CRC.
  void writeUnpacked(const uint8_t* data, int32_t count);
  // The header of the data being read: crcHeader, else the archive's file header.
  const FileHeader* currentHeader() const;
};

// Copies a stored file: everything read is written up to unpackedSize (negative: unknown,
// everything), the surplus is read but not written.
void copyStored(PackedStream* stream, int64_t unpackedSize);

// The throttled message pump: nothing within 100 ms of the first call; after that each call
// ends the run when the user has cancelled and processes one window message.
void pumpIfDue();

// The decoder's view of a stream.
PackedIo packedIoOf(PackedStream* stream);

// Whether a running CRC matches a stored (final) CRC-32 value.
inline bool crcMatches(uint32_t runningCrc, uint32_t storedCrc) { return runningCrc == ~storedCrc; }
