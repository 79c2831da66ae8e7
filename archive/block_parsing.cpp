// Parsing the fields of block headers from their bytes.
#include "archive/block_parsing.h"

#include "archive/entry_names.h"
#include "base/char_sets.h"
#include "base/strings.h"
#include "files/time_conversion.h"

// Old hosts marked folders only by the attribute.
const uint8_t FIRST_VERSION_WITH_FOLDER_FLAGS = 20;

// Flags holds four 4-bit groups: modification in bits 12-15, then creation, access and archiving.
// The modification time reuses fileTime, and each other present time reads its own u32. Up to
// three fraction bytes fill the top of a 24-bit value: with count 1 the byte is shifted by 16, and
// with count 3 the bytes are shifted by 0, 8 and 16.
static void parseExtendedTime(HeaderBuffer* header, FileHeader* record) {
  const uint16_t flags = header->readU16();
  TimeRecord* const times[EXT_TIME_COUNT] = {&record->mtime, &record->ctime, &record->atime, &record->arctime};
  for (int i = 0; i < EXT_TIME_COUNT; ++i) {
    const uint32_t group = (flags >> (12 - 4 * i)) & 0xF;
    if ((group & EXT_TIME_PRESENT) == 0) continue;
    fromDosTime(times[i], i == 0 ? record->fileTime : header->readU32());
    if ((group & EXT_TIME_ODD_SECOND) != 0) times[i]->second += 1;
    const uint32_t count = group & EXT_TIME_BYTES_MASK;
    uint32_t fraction = 0;
    for (uint32_t j = 0; j < count; ++j) fraction |= uint32_t(header->readU8()) << (8 * (j + 3 - count));
    times[i]->fraction = fraction;
  }
}

// Entries older than version 20 that carry the folder attribute get all FILE_DIRECTORY bits, so
// isDirectoryEntry holds for them. The narrow name is stepped with nextChar, the wide one unit by
// unit.
static void normaliseFile(FileHeader* record) {
  if (record->unpVer < FIRST_VERSION_WITH_FOLDER_FLAGS && (record->attributes & DOS_ATTRIBUTE_DIRECTORY) != 0) {
    record->block.flags |= FILE_DIRECTORY;
  }
  if (!hasWindowsAttributes(record->hostOs)) {
    record->attributes = isDirectoryEntry(record) ? DOS_ATTRIBUTE_DIRECTORY : DOS_ATTRIBUTE_ARCHIVE;
  }
  for (char* p = record->name; *p != 0; p = nextChar(p)) {
    if (*p == '/') *p = '\\';
  }
  for (WideChar* p = record->wideName; *p != 0; ++p) {
    if (*p == '/') *p = '\\';
  }
}

void parseEntryFields(HeaderBuffer* header, const BlockHeader& block, FileHeader* record,
                      GrowArray<uint8_t>* serviceExtra) {
  record->block = block;
  const uint32_t lowPack = header->readU32();
  const uint32_t lowUnp = header->readU32();
  record->hostOs = header->readU8();
  record->fileCrc = header->readU32();
  record->fileTime = header->readU32();
  record->unpVer = header->readU8();
  record->method = header->readU8();
  record->nameSize = header->readU16();
  record->attributes = header->readU32();
  const bool large = (block.flags & FILE_LARGE) != 0;
  uint32_t highPack = 0;
  uint32_t highUnp = 0;
  if (large) {
    highPack = header->readU32();
    highUnp = header->readU32();
  }
  // Example: highPack 1 and lowPack 16 give 4294967312. Without FILE_LARGE the high halves stay 0.
  record->packSize = int64_t(uint64_t(highPack) << 32 | lowPack);
  record->unpSize = !large && lowUnp == 0xFFFFFFFF ? UNKNOWN_UNPACKED_SIZE : int64_t(uint64_t(highUnp) << 32 | lowUnp);
  parseEntryNames(header, block, record);
  if (serviceExtra != nullptr) {
    // The extra data sits between the name and the optional salt and times; it is what
    // the header holds beyond the fixed fields, the name and the salt.
    int32_t extra = int32_t(block.headSize) - record->nameSize - FILE_HEADER_FIXED_SIZE;
    // Example: headSize 60 and nameSize 3 leave 25 bytes. A salt, and the two high size words of
    // FILE_LARGE, come off that.
    if ((block.flags & FILE_SALT) != 0) extra -= CRYPT_SALT_SIZE;
    if (large) extra -= 8;
    // Emptied first, so the extra data of an earlier service block does not remain when this one
    // has none.
    arrayResize(serviceExtra, 0);
    if (extra > 0) {
      arrayResize(serviceExtra, uint32_t(extra));
      header->readBytes(serviceExtra->data, uint32_t(extra));
    }
  }
  if ((block.flags & FILE_SALT) != 0) header->readBytes(record->salt, CRYPT_SALT_SIZE);
  fromDosTime(&record->mtime, record->fileTime);
  timeClear(&record->ctime);
  timeClear(&record->atime);
  timeClear(&record->arctime);
  if ((block.flags & FILE_EXT_TIME) != 0) parseExtendedTime(header, record);
  // Service names are left as read.
  if (serviceExtra == nullptr) normaliseFile(record);
}
