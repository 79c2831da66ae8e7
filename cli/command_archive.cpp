// Opening the archive a reading command names, with tul's own messages: the core's are
// held back while the archive is looked at, so a command that then runs the extraction loop
// does not show them twice.
#include "archive/archive_reader.h"
#include "extract/header_password.h"
#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "files/error_state.h"

namespace {

std::string messageWithName(uint32_t id, const std::string& name) {
  char text[FORMAT_CAPACITY];
  formatText(text, sizeof(text), loadText(id), name.c_str());
  return text;
}

}  // namespace

int openArchiveForCommand(const CommandLine& line, ArchiveReader* reader, CoreName* name,
                          bool* mainDamaged) {
  *mainDamaged = false;
  if (!coreNameOf(line.archive, name)) {
    printError(messageWithName(MSG_CANNOT_OPEN, line.archive));
    return EXIT_OPEN_ERROR;
  }
  ConsoleSettings& console = consoleSettings();
  console.muted = true;
  console.mutedErrors = 0;
  const bool opened = reader->openFile(name->narrow.c_str(), name->widePointer());
  const ArchiveCheck check = opened ? checkArchiveAskingPassword(reader, true) : ARCHIVE_NOT_FOUND;
  console.muted = false;
  if (!opened) {
    printError(messageWithName(MSG_CANNOT_OPEN, line.archive));
    return EXIT_OPEN_ERROR;
  }
  // No password for encrypted headers: the user declined, as with Ctrl+C.
  if (check == ARCHIVE_NEEDS_PASSWORD) return EXIT_USER_BREAK;
  if (check != ARCHIVE_FOUND) {
    printError(line.archive + ": " + loadText(MSG_NOT_AN_ARCHIVE));
    return EXIT_OPEN_ERROR;
  }
  // A successful check reports only a damaged main block; the blocks it reads ahead it
  // reads quietly.
  *mainDamaged = console.mutedErrors > 0;
  return 0;
}
