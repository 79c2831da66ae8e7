// Unpacking the data of service blocks.
#include "extract/service_data.h"

#include "archive/archive_reader.h"
#include "extract/unpack_data.h"
#include "files/error_state.h"

// A service block's data is unpacked whole into memory only up to this size.
const int64_t MAX_SERVICE_DATA_IN_MEMORY = 0x7FFFFFFF;

// No decoder is made here; unpackServiceData creates one for the first compressed block and keeps
// it for later blocks. Progress display is off for service data.
void serviceUnpackerInit(ServiceUnpacker* unpacker, MessagePump* pump) {
  unpacker->stream.init(pump);
  unpacker->stream.showProgress = false;
  unpacker->decoder = nullptr;
}

// Setting decoder to null after deleting it lets a second release pass through deleteDecoder,
// which ignores null.
void serviceUnpackerRelease(ServiceUnpacker* unpacker) {
  deleteDecoder(unpacker->decoder);
  unpacker->decoder = nullptr;
  unpacker->stream.release();
}

static bool isUnpackableService(const FileHeader* header) {
  return header->method >= METHOD_STORE && header->method <= METHOD_BEST && header->unpVer <= UNPACK_VERSION_36;
}

bool unpackServiceData(ServiceUnpacker* unpacker, ArchiveReader* reader, GrowArray<uint8_t>* buffer,
                       DiskFile* outFile) {
  const FileHeader* const header = &reader->serviceHeader();
  // A damaged block header records the CRC error and stops before any data is read.
  if (!reader->block().headerSound) {
    errorStateRecord(EXIT_CRC_ERROR);
    return false;
  }
  if (!isUnpackableService(header)) return false;
  // An empty block whose data does not go on into the next volume succeeds without touching the
  // output.
  if (header->packSize == 0 && (header->block.flags & FILE_TO_NEXT) == 0) return true;
  StreamOutput output = outFile != nullptr ? outputToFile(outFile) : outputNowhere(true);
  if (buffer != nullptr) {
    // A comment or descriptor is unpacked whole; its size comes from the header.
    if (header->unpSize < 0 || header->unpSize > MAX_SERVICE_DATA_IN_MEMORY) {
      errorStateRecord(EXIT_CRC_ERROR);
      return false;
    }
    // The check above keeps this cast exact: for example, an unpSize of 0x80000000 is refused
    // rather than wrapped.
    arrayResize(buffer, uint32_t(header->unpSize));
    output = outputToMemory(buffer->data, buffer->size);
  }
  PackedStream* const stream = &unpacker->stream;
  stream->beginEntry(reader, header, output);
  // A failed decryption setup returns false without recording an exit code here.
  if ((header->block.flags & FILE_ENCRYPTED) != 0 && !stream->setDecryption(reader->headerPassword())) return false;
  if (header->method != METHOD_STORE && unpacker->decoder == nullptr) unpacker->decoder = newDecoder(stream);
  // solid is false, so each service block is decoded on its own and is not continued from the last
  // entry's state.
  unpackData(stream, header, unpacker->decoder, false);
  // A cancel returns before the CRC check, so it is not recorded as damage.
  if (stream->cancelled) return false;
  if (!crcMatches(stream->unpackedCrc, header->fileCrc)) {
    errorStateRecord(EXIT_CRC_ERROR);
    // The buffer is emptied so the caller never sees data that failed its CRC.
    if (buffer != nullptr) arrayClear(buffer);
    return false;
  }
  return true;
}
