// The name field of file and service blocks.
#include "archive/entry_names.h"

#include "archive/unicode_name.h"
#include "base/char_sets.h"
#include "base/strings.h"

// A wide name decoded from UTF-8 keeps one unit in reserve besides its terminator.
const int UTF8_NAME_UNITS = NAME_CAPACITY - 1;

void parseEntryNames(HeaderBuffer* header, const BlockHeader& block, FileHeader* record) {
  // At most this much of the name field is read; the rest of a longer field is skipped.
  char field[NAME_FIELD_READ_LIMIT + 1];
  const uint32_t fieldSize = record->nameSize < NAME_FIELD_READ_LIMIT ? record->nameSize : NAME_FIELD_READ_LIMIT;
  header->readBytes(reinterpret_cast<uint8_t*>(field), fieldSize);
  field[fieldSize] = 0;
  if (record->nameSize > fieldSize) header->pos += record->nameSize - fieldSize;
  copyUpTo(record->name, field, NAME_CAPACITY);
  record->wideName[0] = 0;
  if (block.headType != FILE_BLOCK || (block.flags & FILE_UNICODE_NAME) == 0) return;
  const uint32_t narrowLength = uint32_t(strLength(field));
  if (narrowLength < fieldSize) {
    decodeCompactName(reinterpret_cast<const uint8_t*>(field), narrowLength,
                      reinterpret_cast<const uint8_t*>(field) + narrowLength + 1,
                      fieldSize - narrowLength - 1, record->wideName, NAME_CAPACITY);
  } else {
    utf8ToWide(field, record->wideName, UTF8_NAME_UNITS);
    char ansi[NAME_CAPACITY];
    if (!toNarrow(record->wideName, ansi, NAME_CAPACITY)) ansi[0] = 0;
    ansiToOem(ansi, record->name, NAME_CAPACITY);
  }
  if (record->wideName[0] == 0) record->block.flags &= uint16_t(~FILE_UNICODE_NAME);
}
