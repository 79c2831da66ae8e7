// "tul l": the comment, then one line per file or folder block with its sizes, ratio,
// modification time, attributes, method and flags, then the totals. Only headers are
// read; the data is not checked (that is "tul t").
#include <cstdarg>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "extract/comment_reader.h"
#include "extract/volume_switch.h"
#include "base/char_sets.h"
#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/password_input.h"
#include "cli/platform.h"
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
  const std::string name = shownEntryName(entryName(header) + (isDirectoryEntry(&header) ? "\\" : ""));
  return formatted(COLUMNS, attributeText(header.attributes).c_str(),
                   sizeText(header.unpSize).c_str(), sizeText(header.packSize).c_str(),
                   ratioText(header.packSize, header.unpSize).c_str(),
                   timeText(header.mtime).c_str(), methodText(header.method).c_str(),
                   flagText(header.block.flags).c_str(), name.c_str());
}

// A stored alternate data stream of the file listed before it: its name (kept in the
// block's extra data as UTF-16) under the file's line.
std::string streamLine(const ArchiveReader* reader) {
  const GrowArray<uint8_t>& extra = reader->serviceExtra();
  std::u16string streamName;
  for (uint32_t i = 0; i + 1 < extra.size; i += 2) streamName += char16_t(extra.data[i] | extra.data[i + 1] << 8);
  std::vector<WideChar> units(streamName.begin(), streamName.end());
  units.push_back(0);
  const FileHeader& header = reader->serviceHeader();
  return formatted(COLUMNS, "", sizeText(header.unpSize).c_str(), sizeText(header.packSize).c_str(),
                   ratioText(header.packSize, header.unpSize).c_str(), "", methodText(header.method).c_str(),
                   flagText(header.block.flags).c_str(), ("  stream " + wideToUtf8(units.data())).c_str());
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

void countEntry(const FileHeader& header, Totals* totals) {
  if (isDirectoryEntry(&header)) {
    ++totals->folders;
    return;
  }
  // A file cut over volumes counts once, with the packed bytes of all its parts.
  totals->packed += header.packSize;
  if ((header.block.flags & FILE_FROM_PREVIOUS) != 0) return;
  ++totals->files;
  totals->unpacked += header.unpSize;
}

// Moves on to the next volume at an end block that announces one; false at the last one,
// or when the next cannot be opened (which the switch has reported).
bool listNextVolume(ArchiveReader* reader, const EndHeader& end) {
  if ((end.block.flags & END_NEXT_VOLUME) == 0) return false;
  const VolumeSwitch switched = switchToNextVolume(reader, nullptr, true, false);
  if (switched != VOLUME_SWITCHED) {
    errorStateRecord(switched == VOLUME_NOT_AN_ARCHIVE ? EXIT_FATAL : EXIT_WARNING);
    return false;
  }
  printOutput("Volume: " + ansiToUtf8(reader->name()) + "\n");
  // The block the switch has read is listed by the loop.
  reader->seekTo(reader->block().position);
  return true;
}

void listBlocks(ArchiveReader* reader, Totals* totals) {
  while (const ArchiveBlock* const block = reader->nextBlock()) {
    if (block->type == END_BLOCK) {
      if (!listNextVolume(reader, *block->end)) break;
      continue;
    }
    if (block->type == FILE_BLOCK) {
      printOutput(entryLine(*block->entry));
      countEntry(*block->entry, totals);
    }
    if (block->type == SERVICE_BLOCK && strEqual(block->entry->name, SERVICE_STREAM)) {
      printOutput(streamLine(reader));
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
        errorStateRecord(EXIT_CRC_ERROR);
      }
      const bool isVolume = (reader.mainHeader().block.flags & MAIN_VOLUME) != 0;
      printOutput("Archive: " + line.archive + (reader.isSolid() ? " (solid)" : "") + (isVolume ? " (volume set)" : "") + "\n");
      // Volumes are named by the listing itself, on standard output.
      consoleSettings().quiet = true;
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
