// Reading the archive comment from its service block.
#include "extract/comment_reader.h"

#include "archive/archive_reader.h"
#include "base/char_sets.h"
#include "base/message_pump.h"
#include "base/strings.h"
#include "extract/service_data.h"

// Comment attribute bit: the text is UTF-16LE instead of 8-bit ANSI.
const uint32_t COMMENT_IS_UTF16 = 0x1;
// A UTF-16 unit may take this many ANSI bytes.
const uint32_t MAX_ANSI_BYTES_PER_UNIT = 4;

static void convertUtf16Comment(GrowArray<uint8_t>* buffer) {
  const uint32_t units = buffer->size / 2;
  WideChar* const wide = static_cast<WideChar*>(memAlloc((units + 1) * sizeof(WideChar)));
  if (wide == nullptr) reportOutOfMemory();
  bytesLEToWide(buffer->data, wide, int(units));
  wide[units] = 0;
  const uint32_t capacity = MAX_ANSI_BYTES_PER_UNIT * units + 1;
  arrayResize(buffer, capacity);
  char* const text = reinterpret_cast<char*>(buffer->data);
  if (!toNarrow(wide, text, int(capacity))) text[0] = 0;
  text[capacity - 1] = 0;
  arrayResize(buffer, uint32_t(strLength(text)));
  memFree(wide);
}

static bool readCommentAtPosition(ArchiveReader* reader, ServiceUnpacker* unpacker, GrowArray<uint8_t>* buffer) {
  if ((reader->mainHeader().block.flags & MAIN_OLD_COMMENT) != 0) {
    // Old-style comments are not decoded: the archive counts as having none.
    reader->seekTo(int64_t(reader->archiveStart()) + FIRST_BLOCK_OFFSET);
    reader->nextBlock();
    return false;
  }
  reader->seekTo(int64_t(reader->archiveStart()) + ARCHIVE_MARKER_SIZE + reader->mainHeader().block.headSize);
  const ArchiveBlock* const found = reader->findService(SERVICE_COMMENT);
  if (found == nullptr) return false;
  const bool isUtf16 = (found->entry->attributes & COMMENT_IS_UTF16) != 0;
  if (!unpackServiceData(unpacker, reader, buffer, nullptr)) return false;
  if (isUtf16) convertUtf16Comment(buffer);
  return buffer->size != 0;
}

bool readComment(ArchiveReader* reader, GrowArray<uint8_t>* buffer) {
  if (!reader->hasComment()) return false;
  MessagePump pump;
  pumpReset(&pump);
  ServiceUnpacker unpacker;
  serviceUnpackerInit(&unpacker, &pump);
  // The reader goes back to where it was, unless a volume change closed the file.
  const int64_t position = reader->position();
  const bool found = readCommentAtPosition(reader, &unpacker, buffer);
  if (reader->isOpen()) reader->seekTo(position);
  serviceUnpackerRelease(&unpacker);
  return found;
}
