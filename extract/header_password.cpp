// Asking for the password of encrypted headers.
#include "extract/header_password.h"

#include "base/front_end.h"

ArchiveCheck checkArchiveAskingPassword(ArchiveReader* reader, bool tolerateBadMain) {
  const ArchiveCheck check = reader->checkArchive(tolerateBadMain);
  if (check != ARCHIVE_NEEDS_PASSWORD) return check;
  // The answer goes into the reader's own password buffer before the second check; when the user
  // gives none, the first result stands.
  if (!askPassword(PASSWORD_FOR_HEADERS, reader->name(), reader->passwordBuffer(), PASSWORD_CAPACITY)) return check;
  return reader->checkArchive(tolerateBadMain);
}
