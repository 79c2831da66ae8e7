// "tul l": the comment, then one line per file or folder block with its sizes, ratio,
// modification time, attributes, method and flags, then the totals. Only headers are
// read; the data is not checked (that is "tul t").
#include <cstdarg>
#include <string>

#include "archive/archive_reader.h"
#include "extract/comment_reader.h"
#include "base/char_sets.h"
#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/password_input.h"
#include "files/error_state.h"
#include "os/os.h"

namespace {

const int PERCENT = 100;

struct Totals {
  int64_t unpacked = 0;
  int64_t packed = 0;
  int files = 0;
  int folders = 0;
};

std::string formatted(const char* format, ...) {
  char text[FORMAT_CAPACITY];
  va_list arguments;
  va_start(arguments, format);
  formatTextV(text, sizeof(text), format, arguments);
  va_end(arguments);
  return text;
}

std::string ratioText(int64_t packed, int64_t unpacked) {
  if (unpacked <= 0) return "-";
  return formatted("%d%%", int(packed * PERCENT / unpacked));
}

std::string timeText(const TimeRecord& time) {
  if (!timeIsPresent(&time)) return "";
  return formatted("%04u-%02u-%02u %02u:%02u:%02u", time.year, time.month, time.day, time.hour,
                   time.minute, time.second);
}

// The Windows attribute bits a listing shows, as letters in a fixed order.
std::string attributeText(uint32_t attributes) {
  const struct {
    uint32_t bit;
    char letter;
  } LETTERS[] = {{OS_ATTRIBUTE_DIRECTORY, 'D'},
                 {OS_ATTRIBUTE_READONLY, 'R'},
                 {OS_ATTRIBUTE_HIDDEN, 'H'},
                 {OS_ATTRIBUTE_SYSTEM, 'S'},
                 {OS_ATTRIBUTE_ARCHIVE, 'A'}};
  std::string text;
  for (const auto& entry : LETTERS) text += (attributes & entry.bit) != 0 ? entry.letter : '.';
  return text;
}

std::string methodText(uint8_t method) {
  static const char* const NAMES[] = {"store", "fastest", "fast", "normal", "good", "best"};
  if (method >= METHOD_STORE && method <= METHOD_BEST) return NAMES[method - METHOD_STORE];
  return formatted("?%u", unsigned(method));
}

// S solid, E encrypted, < continued from the previous volume, > continued in the next.
std::string flagText(uint16_t flags) {
  std::string text;
  text += (flags & FILE_SOLID) != 0 ? 'S' : '.';
  text += (flags & FILE_ENCRYPTED) != 0 ? 'E' : '.';
  text += (flags & FILE_FROM_PREVIOUS) != 0 ? '<' : '.';
  text += (flags & FILE_TO_NEXT) != 0 ? '>' : '.';
  return text;
}

std::string entryName(const FileHeader& header) {
  if (header.wideName[0] != 0) return wideToUtf8(header.wideName);
  return ansiToUtf8(oemToAnsiStatic(header.name));
}

// One format for the heading, the entries and the totals keeps the columns aligned.
const char* const COLUMNS = "%-5s %12s %12s %5s  %-19s  %-7s %-5s %s\n";

std::string countText(int count, const char* what) {
  return formatted("%d %s%s", count, what, count == 1 ? "" : "s");
}

std::string sizeText(int64_t size) { return formatted("%lld", static_cast<long long>(size)); }

std::string entryLine(const FileHeader& header) {
  const std::string name = entryName(header) + (isDirectoryEntry(&header) ? "\\" : "");
  return formatted(COLUMNS, attributeText(header.attributes).c_str(),
                   sizeText(header.unpSize).c_str(), sizeText(header.packSize).c_str(),
                   ratioText(header.packSize, header.unpSize).c_str(),
                   timeText(header.mtime).c_str(), methodText(header.method).c_str(),
                   flagText(header.block.flags).c_str(), name.c_str());
}

void printComment(ArchiveReader* reader) {
  GrowArray<uint8_t> comment;
  arrayInit(&comment);
  if (readComment(reader, &comment)) {
    std::string text(reinterpret_cast<const char*>(comment.data), comment.size);
    text = ansiToUtf8(text.c_str());
    if (text.back() != '\n') text += '\n';
    printOutput("Comment:\n" + text + "\n");
  }
  arrayClear(&comment);
}

void listBlocks(ArchiveReader* reader, Totals* totals) {
  while (reader->readHeader() > 0) {
    if (reader->lastBlockType == END_BLOCK) {
      if ((reader->endHeader.block.flags & END_NEXT_VOLUME) != 0) {
        printOutput("(the archive continues in the next volume)\n");
      }
      break;
    }
    if (reader->lastBlockType == FILE_BLOCK) {
      const FileHeader& header = reader->fileHeader;
      printOutput(entryLine(header));
      if (isDirectoryEntry(&header)) {
        ++totals->folders;
      } else {
        ++totals->files;
        totals->unpacked += header.unpSize;
        totals->packed += header.packSize;
      }
    }
    reader->seekToNextBlock();
  }
}

}  // namespace

int runList(const CommandLine& line) {
  char password[PASSWORD_CAPACITY];
  copyReadingPassword(line.password, password);
  int code = 0;
  {
    ArchiveReader reader(password);
    CoreName name;
    bool mainDamaged = false;
    code = openArchiveForCommand(line, &reader, &name, &mainDamaged);
    if (code == 0) {
      if (mainDamaged) {
        printError(loadText(MSG_ARCHIVE_HEADER_CORRUPT));
        setCode(EXIT_CRC_ERROR);
      }
      printOutput("Archive: " + line.archive + (reader.solid ? " (solid)" : "") + "\n");
      printComment(&reader);
      printOutput(
          "Attr          Size       Packed Ratio  Modified             Method  Flags Name\n");
      Totals totals;
      listBlocks(&reader, &totals);
      const std::string counts =
          countText(totals.files, "file") + ", " + countText(totals.folders, "folder");
      printOutput(
          formatted(COLUMNS, "", sizeText(totals.unpacked).c_str(), sizeText(totals.packed).c_str(),
                    ratioText(totals.packed, totals.unpacked).c_str(), "", "", "", counts.c_str()));
      code = errorStateCode();
    }
  }
  memFill(password, 0, sizeof(password));
  return code;
}
