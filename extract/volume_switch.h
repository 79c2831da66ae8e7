// Moving an open archive to its next volume when an entry's data or the block chain goes
// on there.
#pragma once

#include "base/types.h"

class ArchiveReader;
struct PackedStream;

// How a volume switch ended.
enum VolumeSwitch : uint8_t {
  VOLUME_SWITCHED,
  VOLUME_MISSING,  // no next volume could be opened ("The required volume is absent")
  VOLUME_NOT_AN_ARCHIVE,  // the next volume is no archive (reported): the run cannot go on
};

// Closes the current volume and opens the next one in the reader's place: the name comes
// from the current one (the main block's flag chooses the scheme), a missing volume is
// asked for through the front end unless neverAsk. When the block left was a file or
// service block whose data goes on, the reader ends on its continuation with the file at
// that block's data; otherwise it has read the first block of the new volume.
//
// stream (may be null) is the data pump whose entry continues: the packed CRC of the part
// left is checked (a mismatch is reported, nothing more), and the stream is set up for the
// continuation, or for no more data when the new volume has none for it. testing tells a
// test run's volume change from an extraction's.
//
// When no next volume could be opened, the previous volume is open again at the position
// it had.
VolumeSwitch switchToNextVolume(ArchiveReader* reader, PackedStream* stream, bool testing, bool neverAsk);
