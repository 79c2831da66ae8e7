// Comment reading and service-data unpacking.
#include "archive/comment_reader.h"

#include "archive/archive_reader.h"
#include "extract/service_handlers.h"
#include "base/char_sets.h"
#include "base/memory.h"
#include "base/strings.h"
#include "extract/error_state.h"
#include "extract/extract_options.h"
#include "extract/packed_stream.h"
#include "extract/unpack_data.h"

// Comment attribute bit: the text is UTF-16LE instead of 8-bit ANSI.
const uint32_t COMMENT_IS_UTF16 = 0x1;
// A UTF-16 unit may take this many ANSI bytes.
const uint32_t MAX_ANSI_BYTES_PER_UNIT = 4;

// Reads the buffer as little-endian UTF-16 units, converts them to ANSI text in the same buffer,
// and sizes the buffer to the text length with no terminator. An odd trailing byte is dropped: 11
// bytes give 5 units and a capacity of 4*5+1 = 21 bytes.
static void convertUtf16Comment(ByteBuffer* buffer) {
  const uint32_t units = buffer->size / 2;
  WideChar* const wide = static_cast<WideChar*>(memAlloc((units + 1) * sizeof(WideChar)));
  if (wide == nullptr) reportOutOfMemory();
  bytesLEToWide(buffer->data, wide, int(units));
  wide[units] = 0;
  const uint32_t capacity = MAX_ANSI_BYTES_PER_UNIT * units + 1;
  byteBufferSetSize(buffer, capacity);
  char* const text = reinterpret_cast<char*>(buffer->data);
  // A failed conversion leaves an empty comment rather than partial text.
  if (!toNarrow(wide, text, int(capacity))) text[0] = 0;
  // Forces a terminator even when the conversion filled the whole capacity, so strLength stays
  // inside the buffer.
  text[capacity - 1] = 0;
  byteBufferSetSize(buffer, uint32_t(strLength(text)));
  memFree(wide);
}

static bool readCommentAtPosition(ArchiveReader* reader, ByteBuffer* buffer) {
  // Expects the reader to be positioned anywhere; each path seeks explicitly before reading.
  if ((reader->mainHeader.block.flags & MAIN_OLD_COMMENT) != 0) {
    // Old-style comments are not decoded: the archive counts as having none.
    reader->seek(int64_t(reader->archiveStart) + FIRST_BLOCK_OFFSET, SEEK_FROM_START);
    reader->readHeader();
    return false;
  }
  // The comment service block is searched from the first block after the marker and main header.
  reader->seek(int64_t(reader->archiveStart) + ARCHIVE_MARKER_SIZE + reader->mainHeader.block.headSize,
               SEEK_FROM_START);
  if (reader->findService(SERVICE_COMMENT) == 0) return false;
  const bool isUtf16 = (reader->serviceHeader.attributes & COMMENT_IS_UTF16) != 0;
  if (!unpackServiceData(reader, buffer, nullptr)) return false;
  if (isUtf16) convertUtf16Comment(buffer);
  // An empty comment counts the same as no comment.
  return buffer->size != 0;
}

bool readComment(ArchiveReader* reader, ByteBuffer* buffer) {
  if (!reader->hasComment) return false;
  // The guard restores the file position that the seeks below change, so callers continue reading
  // where they were.
  FilePositionGuard guard;
  guard.begin(reader);
  const bool found = readCommentAtPosition(reader, buffer);
  guard.end();
  return found;
}

static bool isUnpackableService(const FileHeader* header) {
  // Only storing and packing methods in the store..best range, with an unpack version up to
  // UNPACK_VERSION_36, are accepted.
  return header->method >= METHOD_STORE && header->method <= METHOD_BEST && header->unpVer <= UNPACK_VERSION_36;
}

bool unpackServiceData(ArchiveReader* reader, ByteBuffer* buffer, DiskFile* outFile) {
  FileHeader* const header = &reader->serviceHeader;
  // The header's own check value must match, or its sizes and flags cannot be relied on.
  if (reader->lastHeaderCheck != header->block.headCrc) {
    setCode(EXIT_CRC_ERROR);
    return false;
  }
  if (!isUnpackableService(header)) return false;
  // Empty data that does not continue into the next volume succeeds without resizing the buffer.
  if (header->packSize == 0 && (header->block.flags & FILE_TO_NEXT) == 0) return true;
  PackedStream* const stream = &reader->dataStream;
  stream->reset();
  if (buffer != nullptr) {
    // A comment or descriptor is unpacked whole; its size comes from the header.
    if (header->unpSize < 0 || header->unpSize > int64_t(0x7FFFFFFF)) {
      setCode(EXIT_CRC_ERROR);
      return false;
    }
    byteBufferSetSize(buffer, uint32_t(header->unpSize));
    stream->setMemoryTarget(buffer->data, uint32_t(header->unpSize));
  }
  if ((header->block.flags & FILE_ENCRYPTED) != 0 && !setStreamDecryption(stream, header, reader->settings->password)) {
    return false;
  }
  stream->packedLeft = header->packSize;
  stream->setFiles(reader, outFile);
  stream->continuesInNextVolume = (header->block.flags & FILE_TO_NEXT) != 0;
  stream->crcHeader = header;
  unpackData(stream, header, nullptr, false);
  // On a mismatch the buffer is emptied so no damaged data reaches the caller.
  if (!crcMatches(stream->unpackedCrc, header->fileCrc)) {
    setCode(EXIT_CRC_ERROR);
    if (buffer != nullptr) byteBufferClear(buffer);
    return false;
  }
  return true;
}

void applyServiceBlock(const ExtractOptions* options, ArchiveReader* reader, const char* outputName,
                       const WideChar* outputWideName) {
  const char* const serviceName = reader->serviceHeader.name;
  // strEqual returns 0 on a match; security data is applied only when the options ask for it, and
  // other service names are ignored.
  if (options->restoreSecurity && strEqual(serviceName, SERVICE_SECURITY) == 0) {
    applySecurity(reader, outputName, outputWideName);
  } else if (strEqual(serviceName, SERVICE_STREAM) == 0) {
    writeStream(reader, outputName, outputWideName);
  }
}
