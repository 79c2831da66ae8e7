// PackedStream: the pump between the archive, the decryptor, the decoder and the output.
// Every packed byte of an entry is fetched through readPacked (which follows the data into
// the next volume and decrypts it) and every decoded byte leaves through writeUnpacked (to
// a file, a memory block or nowhere) while the running CRCs, progress and the message pump
// are kept up. A cancel request seen by the pump makes both refuse from then on, so the
// decoder ends and the extraction loop can remove the half-written output.
#pragma once

#include "base/message_pump.h"
#include "base/types.h"
#include "crypt/aes_decryptor.h"
#include "unpack/packed_io.h"

class ArchiveReader;
class DiskFile;
struct FileHeader;

// Where the decoded bytes of an entry go.
enum StreamTarget : uint8_t {
  TARGET_FILE,
  TARGET_MEMORY,  // a block of known size; a chunk that does not fit is dropped whole
  TARGET_NOWHERE,  // a test, or a file decoded only to keep a solid run's decoder state
};

// The output routing of one entry, set as a whole when the entry starts.
struct StreamOutput {
  StreamTarget target;
  DiskFile* file;  // TARGET_FILE
  uint8_t* memory;  // TARGET_MEMORY: where the next byte goes
  uint32_t memoryLeft;
  bool keepCrc;  // false: the bytes are not checked (a solid run's state only)
};

StreamOutput outputToFile(DiskFile* file);
StreamOutput outputToMemory(uint8_t* block, uint32_t capacity);
StreamOutput outputNowhere(bool keepCrc);

// How the current entry's data continues beyond this volume. Set when an entry starts and
// by the volume switch that follows its data, nowhere else.
struct StreamVolumes {
  bool continuesInNextVolume;  // the entry's data goes on in the next volume
  bool changeFailed;  // the next volume could not be opened: the archive ends
  bool notAnArchive;  // the next volume was no archive: the run ends
  uint32_t packedCrc;  // running CRC-32 of the packed bytes of a continued entry
};

struct PackedStream {
  ArchiveReader* archive;
  const FileHeader* header;  // the entry whose data is read
  StreamOutput output;
  StreamVolumes volumes;
  int64_t packedLeft;  // packed bytes of the entry still unread in this volume
  int64_t packedRead;
  int64_t unpackedWritten;
  uint32_t unpackedCrc;  // running CRC-32, never inverted
  int64_t volumeSize;  // the progress total
  bool showProgress;
  bool testing;  // the run tests: volume changes are reported as such
  bool neverAsk;  // a missing volume is not asked for
  bool cancelled;  // the user cancelled; reads and writes refuse from now on
  bool writeFailed;  // the output could not be written and the user did not retry: the run ends
  uint32_t decryptVersion;  // non-zero: read data is decrypted
  AesDecryptor cipher;
  MessagePump* pump;  // the run's pump

  // Once per owner: prepares the cipher; nothing is attached.
  void init(MessagePump* runPump);
  // Wipes the key material.
  void release();
  // Starts the data of an entry whose packed bytes start at the reader's position: counters
  // and CRCs begin, decryption is off, the output is as given.
  void beginEntry(ArchiveReader* reader, const FileHeader* entry, const StreamOutput& entryOutput);
  // No entry's data goes on: the state at the start of an archive.
  void resetVolumes();
  // Decrypts the entry with the key of password and its salt. False when the entry cannot
  // be decrypted (no password, or no key for its version); decryption is then off.
  bool setDecryption(const char* password);
  // Packed bytes (up to count) into buffer: the count delivered, 0 at the end of the
  // entry's data, PACKED_READ_ERROR on a read error, a closed archive or a failed volume
  // switch, PACKED_READ_CANCELLED once the user has cancelled. Callers ask for multiples of
  // the cipher block when the data may be encrypted; the buffer needs room for the last
  // read rounded up to a whole block.
  int32_t readPacked(uint8_t* buffer, int32_t count);
  // Delivers count decoded bytes to the output and the CRC; false once the user has
  // cancelled (the bytes are then dropped) or when a file output fails and the user does
  // not retry it (writeFailed).
  bool writeUnpacked(const uint8_t* data, int32_t count);
};

// Copies a stored entry: everything read is written up to unpackedSize (negative: unknown,
// everything), the surplus is read but not written.
void copyStored(PackedStream* stream, int64_t unpackedSize);

// The decoder's view of a stream.
PackedIo packedIoOf(PackedStream* stream);

// Whether a running CRC matches a stored (final) CRC-32 value.
inline bool crcMatches(uint32_t runningCrc, uint32_t storedCrc) { return runningCrc == ~storedCrc; }
