// Following a set of volumes: the next name, opening it (or asking for it), checking it is
// an archive, and placing the reader and the stream on the data that continues there.
#include "extract/volume_switch.h"

#include "archive/archive_reader.h"
#include "archive/volume_names.h"
#include "base/crc32.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/char_sets.h"
#include "base/strings.h"
#include "extract/packed_stream.h"
#include "extract/header_password.h"

namespace {

// The name of the volume being left, kept while the reader moves on.
struct VolumeNames {
  char name[NAME_CAPACITY];
  WideChar wideName[NAME_CAPACITY];
};

// The part's own stored CRC covers its packed bytes; a mismatch is worth a line, but the
// file's CRC decides about the data.
void checkPackedCrc(const ArchiveReader* reader, const PackedStream* stream, const FileHeader* left) {
  if (left->unpVer < FIRST_PACKED_CRC_VERSION || left->fileCrc == UNKNOWN_PACKED_CRC) return;
  if (crcMatches(stream->volumes.packedCrc, left->fileCrc)) return;
  const bool isFile = left->block.headType == FILE_BLOCK;
  reportError(reader->name(), loadText(MSG_PACKED_CRC_FAILED), isFile ? oemToAnsiStatic(left->name) : left->name);
}

// Tries the derived names, then the user's; true with the reader open on the new volume.
bool openNextVolume(ArchiveReader* reader, const VolumeNames& current, bool extensionScheme, bool neverAsk) {
  char next[NAME_CAPACITY];
  copyUpTo(next, current.name, NAME_CAPACITY);
  if (!nextVolumeName(next, NAME_CAPACITY, extensionScheme)) return false;
  WideChar nextWide[NAME_CAPACITY];
  wstrCopy(nextWide, current.wideName);
  if (nextWide[0] != 0 && !nextVolumeNameW(nextWide, NAME_CAPACITY, extensionScheme)) nextWide[0] = 0;
  // A set whose numbered names were changed to counted ones is still found.
  char counted[NAME_CAPACITY];
  copyUpTo(counted, current.name, NAME_CAPACITY);
  const bool tryCounted = !extensionScheme && nextVolumeName(counted, NAME_CAPACITY, true);
  for (bool first = true;; first = false) {
    if (reader->reopen(next, nextWide)) return true;
    if (first && tryCounted && reader->reopen(counted, nullptr)) return true;
    if (neverAsk || !askNextVolume(next)) return false;
    nextWide[0] = 0;
  }
}

void reopenPrevious(ArchiveReader* reader, const VolumeNames& previous, int64_t position) {
  if (!reader->reopen(previous.name, previous.wideName)) return;
  reader->seekTo(position);
}

// Sets the stream up for the part that continues in the reader's current block, or for no
// more data when the new volume holds none for the entry.
void continueStream(ArchiveReader* reader, PackedStream* stream, const FileHeader* continuation) {
  if (continuation != nullptr) {
    stream->volumes.continuesInNextVolume = (continuation->block.flags & FILE_TO_NEXT) != 0;
    stream->packedLeft = continuation->packSize;
  } else {
    stream->volumes.continuesInNextVolume = false;
    stream->packedLeft = 0;
  }
  stream->volumeSize = reader->fileLength();
  stream->packedRead = 0;
  stream->volumes.packedCrc = CRC32_START;
}

}  // namespace

VolumeSwitch switchToNextVolume(ArchiveReader* reader, PackedStream* stream, bool testing, bool neverAsk) {
  const uint8_t leftType = reader->block().type;
  const bool leftData = leftType == FILE_BLOCK || leftType == SERVICE_BLOCK;
  const FileHeader& left = leftType == SERVICE_BLOCK ? reader->serviceHeader() : reader->fileHeader();
  const bool splitAfter = leftData && (left.block.flags & FILE_TO_NEXT) != 0;
  if (stream != nullptr && splitAfter) checkPackedCrc(reader, stream, &left);
  const int64_t position = reader->position();
  VolumeNames previous;
  copyUpTo(previous.name, reader->name(), NAME_CAPACITY);
  wstrCopy(previous.wideName, reader->wideName());
  const bool extensionScheme = (reader->mainHeader().block.flags & MAIN_NUMBERED_VOLUMES) == 0;
  reader->close();
  if (!openNextVolume(reader, previous, extensionScheme, neverAsk)) {
    reportError(previous.name, loadText(MSG_VOLUME_ABSENT));
    reopenPrevious(reader, previous, position);
    return VOLUME_MISSING;
  }
  if (checkArchiveAskingPassword(reader, true) != ARCHIVE_FOUND) {
    reportError(reader->name(), loadText(MSG_NOT_AN_ARCHIVE));
    reader->close();
    return VOLUME_NOT_AN_ARCHIVE;
  }
  reportVolume(reader->name(), testing);
  const ArchiveBlock* const found = splitAfter ? reader->findBlock(leftType) : reader->nextBlock();
  const bool onData = found != nullptr && (found->type == FILE_BLOCK || found->type == SERVICE_BLOCK);
  if (onData) reader->seekToData();
  if (stream != nullptr) continueStream(reader, stream, splitAfter && found != nullptr ? found->entry : nullptr);
  return VOLUME_SWITCHED;
}
