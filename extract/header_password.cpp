// Asking for the password of encrypted headers.
#include "extract/header_password.h"

#include "base/front_end.h"
#include "base/strings.h"

ArchiveCheck checkArchiveAskingPassword(ArchiveReader* reader, bool tolerateBadMain) {
  const ArchiveCheck check = reader->checkArchive(tolerateBadMain);
  if (check != ARCHIVE_NEEDS_PASSWORD) return check;
  char password[PASSWORD_CAPACITY];
  password[0] = 0;
  const bool given = askPassword(PASSWORD_FOR_HEADERS, reader->name(), password, PASSWORD_CAPACITY);
  if (given) reader->setHeaderPassword(password);
  memFill(password, 0, sizeof(password));
  return given ? reader->checkArchive(tolerateBadMain) : ARCHIVE_NEEDS_PASSWORD;
}
