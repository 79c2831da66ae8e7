// "tul c": the archive comment on standard output, as it is stored (8-bit text), converted
// from the system's code page for the console.
#include <string>

#include "archive/archive_reader.h"
#include "extract/comment_reader.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/password_input.h"
#include "base/strings.h"
#include "files/error_state.h"

namespace {

// Opens through openArchiveForCommand, so an open failure returns before any comment is read. A
// damaged main block is reported and recorded as EXIT_CRC_ERROR, but the comment is still read.
// The result is errorStateCode(), so it carries any code recorded while reading as well.
int printArchiveComment(const CommandLine& line, char* password) {
  ArchiveReader reader(password);
  CoreName name;
  bool mainDamaged = false;
  const int code = openArchiveForCommand(line, &reader, &name, &mainDamaged);
  if (code != 0) return code;
  if (mainDamaged) {
    printError(loadText(MSG_ARCHIVE_HEADER_CORRUPT));
    errorStateRecord(EXIT_CRC_ERROR);
  }
  GrowArray<uint8_t> comment;
  arrayInit(&comment);
  if (readComment(&reader, &comment)) {
    std::string text =
        ansiToUtf8(std::string(reinterpret_cast<const char*>(comment.data), comment.size).c_str());
    if (text.back() != '\n') text += '\n';
    printOutput(text);
  } else if (errorStateCode() == 0) {
    printNote(line.archive + " has no comment");
  }
  arrayClear(&comment);
  return errorStateCode();
}

}  // namespace

int runComment(const CommandLine& line) {
  char password[PASSWORD_CAPACITY];
  copyReadingPassword(line.password, password);
  const int code = printArchiveComment(line, password);
  // The buffer is cleared on every path, whatever code printArchiveComment returned.
  memFill(password, 0, sizeof(password));
  return code;
}
