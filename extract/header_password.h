// The password of encrypted headers: the reader only says that it needs one; this asks.
#pragma once

#include "archive/archive_reader.h"

// Checks the archive the reader has open (see ArchiveReader::checkArchive); when its
// headers are encrypted and no password is set, asks for one and checks again.
// ARCHIVE_NEEDS_PASSWORD when the user gave none.
ArchiveCheck checkArchiveAskingPassword(ArchiveReader* reader, bool tolerateBadMain);
