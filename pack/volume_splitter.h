// Splitting a finished archive into volumes of at most a given size. The archive is written
// whole first (its headers are patched in place once the data is through), then copied
// block by block into the volumes: each volume gets its own marker, main block and end
// block, and a data area that does not fit is cut, the part in one volume flagged to go on
// in the next and carrying the CRC-32 of its own packed bytes, the part in the next flagged
// to come from the previous one. Headers are never cut: one that does not fit moves on to
// the next volume whole. Encrypted data and solid streams are cut as bytes, so the reader
// joins them exactly as they were written.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

struct VolumeLayout {
  // Largest size of a volume file; the first one's includes the module.
  uint64_t volumeSize = 0;
  // The volumes are named with a number before the extension (arc.part2.tul); else the
  // extension counts (arc.t00). Stored in every main block for the reader.
  bool numberedNames = false;
  // What the writer tells of the whole archive (ArchiveWriter::archiveOffset, mainFlags,
  // blockHeaders).
  uint64_t archiveOffset = 0;
  uint16_t mainFlags = 0;
  const std::vector<std::vector<uint8_t>>* headers = nullptr;
  // With encrypted headers: the archive's password and scheme; every header, the cut ones
  // and the new end blocks included, is sealed again, under sharedSalt when the archive
  // has one (ArchiveWriter::sharedSalt), else under a fresh salt each.
  const char* password = nullptr;
  bool olderCryptScheme = false;
  const uint8_t* sharedSalt = nullptr;
};

// Gives the output of volume `index` (0 first) or null when it cannot be made. It must be
// seekable and stay usable until the next call.
typedef std::function<std::ostream*(int index)> VolumeOpener;

// Why splitting failed.
enum class SplitFailure {
  NONE,
  TOO_SMALL,  // volumeSize cannot hold a volume's frame with a block header (and a byte)
  CREATE,     // the opener gave no volume
  WRITE,
  READ,  // the source is not what the layout says
};

// Copies the archive that source holds into volumes. On failure *error tells why; *count
// is the number of volumes begun either way.
SplitFailure splitIntoVolumes(std::istream& source, const VolumeLayout& layout, const VolumeOpener& openVolume,
                              int* count, std::string* error);
