// Volume switching. Multi-volume sets are not read yet: an entry or block chain that goes on
// in a next volume ends here, with the message the user would see for a missing volume.
#include "extract/volume_switch.h"

#include "archive/archive_reader.h"
#include "base/front_end.h"
#include "base/messages.h"

bool switchToNextVolume(ArchiveReader* reader, PackedStream*, bool) {
  reportError(reader->name, loadText(MSG_VOLUME_ABSENT));
  return false;
}
