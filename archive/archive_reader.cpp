// Finding an archive, checking its main block and reading block headers.
#include "archive/archive_reader.h"

#include "archive/header_buffer.h"
#include "archive/unicode_name.h"
#include "base/char_sets.h"
#include "base/front_end.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/strings.h"
#include "files/error_state.h"
#include "files/time_conversion.h"

// The reader keeps looking at the window while scanning long archives.
const int PUMP_EVERY_BLOCKS = 128;
// A wide name decoded from UTF-8 keeps one unit in reserve besides its terminator.
const int UTF8_NAME_UNITS = NAME_CAPACITY - 1;
// Shown for blocks whose name is not known.
static const char UNKNOWN_NAME[] = "???";
// Appended to the name of a service block whose header is damaged.
static const char DAMAGED_SERVICE_SUFFIX[] = "- ???";
// Old hosts marked folders only by the attribute.
const uint8_t FIRST_VERSION_WITH_FOLDER_FLAGS = 20;

ArchiveReader::ArchiveReader(char* headerPassword) {
  memFill(ownPassword, 0, sizeof(ownPassword));
  password = headerPassword != nullptr ? headerPassword : ownPassword;
  aesInit(&headerCipher);
  memFill(markerBytes, 0, sizeof(markerBytes));
  memFill(&blockHeader, 0, sizeof(blockHeader));
  memFill(&mainHeader, 0, sizeof(mainHeader));
  mainHeader.block.headType = MAIN_BLOCK;
  mainHeader.block.headSize = MAIN_HEADER_SIZE;
  memFill(&fileHeader, 0, sizeof(fileHeader));
  memFill(&serviceHeader, 0, sizeof(serviceHeader));
  memFill(&endHeader, 0, sizeof(endHeader));
  arrayInit(&serviceExtra);
  lastBlockType = 0;
  curBlockPos = 0;
  nextBlockPos = 0;
  archiveStart = 0;
  solid = false;
  hasComment = false;
  encryptedHeaders = false;
  brokenHeader = false;
  lastHeaderCheck = 0;
  quietHeaders = false;
  neverAsk = false;
}

ArchiveReader::~ArchiveReader() {
  aesWipe(&headerCipher);
  arrayClear(&serviceExtra);
  memFill(ownPassword, 0, sizeof(ownPassword));
}

bool ArchiveReader::openFile(const char* fileName, const WideChar* fileWideName) {
  return openOrReport(fileName, fileWideName);
}

bool ArchiveReader::findMarker() {
  archiveStart = 0;
  if (isArchiveMarker(markerBytes)) return true;
  uint8_t* const buffer = static_cast<uint8_t*>(memAlloc(MARKER_SEARCH_BUFFER));
  if (buffer == nullptr) reportOutOfMemory();
  const int64_t base = tell();
  const int32_t got = read(buffer, int32_t(MARKER_SEARCH_READ));
  bool found = false;
  for (int32_t i = 0; i + ARCHIVE_MARKER_SIZE <= got; ++i) {
    if (isArchiveMarker(buffer + i)) {
      archiveStart = uint32_t(base + i);
      found = true;
      break;
    }
  }
  memFree(buffer);
  if (!found) return false;
  seek(archiveStart, SEEK_FROM_START);
  return read(markerBytes, ARCHIVE_MARKER_SIZE) == ARCHIVE_MARKER_SIZE;
}

bool ArchiveReader::checkArchive(bool tolerateBadMain) {
  encryptedHeaders = false;
  if (read(markerBytes, ARCHIVE_MARKER_SIZE) != ARCHIVE_MARKER_SIZE) return false;
  if (!findMarker()) return false;
  return readMainAndFlags(tolerateBadMain);
}

bool ArchiveReader::readMainAndFlags(bool tolerateBadMain) {
  readHeader();
  seekToNextBlock();
  if (lastHeaderCheck != mainHeader.block.headCrc) {
    reportError(name, loadText(MSG_ARCHIVE_HEADER_CORRUPT));
    if (!tolerateBadMain) return false;
  }
  const uint16_t flags = mainHeader.block.flags;
  solid = (flags & MAIN_SOLID) != 0;
  hasComment = (flags & MAIN_OLD_COMMENT) != 0;
  encryptedHeaders = (flags & MAIN_ENCRYPTED_HEADERS) != 0;
  if (mainHeader.cryptVersion > NEWEST_CRYPT_VERSION) {
    setCode(EXIT_WARNING);
    return false;
  }
  scanForComment();
  return true;
}

// A "CMT" service block before the first file block means the archive has a comment. The
// blocks are read quietly: the real pass reads them again and reports their problems once.
void ArchiveReader::scanForComment() {
  const int64_t savedPosition = tell();
  const int64_t savedCur = curBlockPos;
  const int64_t savedNext = nextBlockPos;
  const bool savedBroken = brokenHeader;
  quietHeaders = true;
  while (readHeader() > 0) {
    if (lastBlockType != SERVICE_BLOCK) break;
    if (strEqual(serviceHeader.name, SERVICE_COMMENT)) hasComment = true;
    seekToNextBlock();
  }
  quietHeaders = false;
  brokenHeader = savedBroken;
  curBlockPos = savedCur;
  nextBlockPos = savedNext;
  if (isOpen()) seek(savedPosition, SEEK_FROM_START);
}

bool ArchiveReader::openArchive(const char* fileName, const WideChar* fileWideName) {
  if (!openFile(fileName, fileWideName)) return false;
  if (checkArchive(false)) return true;
  reportError(name, loadText(MSG_NOT_AN_ARCHIVE));
  close();
  return false;
}

bool ArchiveReader::checkArchiveOrStop(bool tolerateBadMain) {
  if (checkArchive(tolerateBadMain)) return true;
  reportError(name, loadText(MSG_NOT_AN_ARCHIVE));
  stop(EXIT_FATAL);
  return false;
}

void ArchiveReader::reportCorrupt(const char* entryName, int code) {
  brokenHeader = true;
  if (quietHeaders) return;
  reportError(name, loadText(MSG_HEADER_CORRUPT), entryName);
  setCode(code);
}

int32_t ArchiveReader::readHeader() {
  curBlockPos = tell();
  HeaderBuffer header;
  header.init(this);
  const bool decrypting = encryptedHeaders && curBlockPos >= int64_t(archiveStart) + FIRST_BLOCK_OFFSET;
  int32_t result = 0;
  if (!decrypting || beginEncryptedHeader(&header)) {
    result = parseBlock(&header);
    if (result > 0 && decrypting && !acceptEncryptedHeader(&header)) result = 0;
  }
  // Every block must move forward; this ends loops on damaged sizes.
  if (result > 0 && nextBlockPos <= curBlockPos) {
    reportCorrupt(UNKNOWN_NAME, EXIT_CRC_ERROR);
    result = 0;
  }
  header.destroy();
  return result;
}

// Every encrypted header starts with its own salt; the key comes from the password (asked
// for once when the run has none) and that salt.
bool ArchiveReader::beginEncryptedHeader(HeaderBuffer* header) {
  if (read(headerSalt, CRYPT_SALT_SIZE) != CRYPT_SALT_SIZE) return false;
  if (password[0] == 0 && !askPassword(PASSWORD_FOR_HEADERS, name, password, PASSWORD_CAPACITY)) {
    close();
    stop(EXIT_USER_BREAK);
    return false;
  }
  setCipherKey(&headerCipher, password, headerSalt, mainHeader.cryptVersion >= NEWER_CRYPT_VERSION, false);
  header->cipher = &headerCipher;
  return true;
}

// The end block of an archive whose tail was zero-filled may fail its check value.
bool ArchiveReader::isZeroTailEnd() {
  if (blockHeader.headType != END_BLOCK || (blockHeader.flags & END_ZERO_TAIL) == 0) return false;
  uint8_t tail[BLOCK_HEADER_SIZE];
  FilePositionGuard guard;
  guard.begin(this);
  const int64_t position = tell();
  bool zero = position >= BLOCK_HEADER_SIZE && seekRaw(position - BLOCK_HEADER_SIZE, SEEK_FROM_START) &&
              read(tail, BLOCK_HEADER_SIZE) == BLOCK_HEADER_SIZE;
  for (int i = 0; zero && i < BLOCK_HEADER_SIZE; ++i) zero = tail[i] == 0;
  guard.end();
  return zero;
}

// Accounts for the salt and padding, then checks the decrypted header: a mismatch means a
// wrong password (or damage) and ends reading this archive.
bool ArchiveReader::acceptEncryptedHeader(HeaderBuffer* header) {
  nextBlockPos += int64_t(header->bytes.size) - blockHeader.headSize + CRYPT_SALT_SIZE;
  if (blockHeader.headCrc == lastHeaderCheck || isZeroTailEnd()) return true;
  brokenHeader = true;
  if (quietHeaders) return false;
  reportError(name, loadText(MSG_CRC_FAILED_ENCRYPTED), name);
  close();
  setCode(EXIT_CRC_ERROR);
  return false;
}

int32_t ArchiveReader::parseBlock(HeaderBuffer* buffer) {
  HeaderBuffer& header = *buffer;
  if (header.load(BLOCK_HEADER_SIZE) == 0) {
    const int64_t total = fileLength();
    if ((curBlockPos > total || nextBlockPos > total) && !quietHeaders) {
      reportError(name, loadText(MSG_UNEXPECTED_END));
      setCode(EXIT_WARNING);
    }
    return 0;
  }
  blockHeader.headCrc = header.readU16();
  blockHeader.headType = header.readU8();
  blockHeader.flags = header.readU16();
  blockHeader.headSize = header.readU16();
  if (blockHeader.headSize < BLOCK_HEADER_SIZE) {
    reportCorrupt(UNKNOWN_NAME, EXIT_CRC_ERROR);
    return 0;
  }
  const bool shortMain = blockHeader.headType == MAIN_BLOCK && (blockHeader.flags & MAIN_OLD_COMMENT) != 0;
  if (blockHeader.headType == OLD_COMMENT_BLOCK || shortMain) {
    header.load(OLD_COMMENT_HEADER_SIZE - BLOCK_HEADER_SIZE);
  } else {
    header.load(blockHeader.headSize - BLOCK_HEADER_SIZE);
  }
  nextBlockPos = curBlockPos + blockHeader.headSize;
  switch (blockHeader.headType) {
    case MAIN_BLOCK: parseMain(&header); break;
    case FILE_BLOCK: parseFile(&header, &fileHeader, false); break;
    case SERVICE_BLOCK: parseFile(&header, &serviceHeader, true); break;
    case END_BLOCK:
      endHeader.block = blockHeader;
      endHeader.dataCrc = (blockHeader.flags & END_HAS_DATA_CRC) != 0 ? header.readU32() : 0;
      endHeader.volumeNumber = (blockHeader.flags & END_HAS_VOLUME_NUMBER) != 0 ? header.readU16() : 0;
      break;
    default:
      if ((blockHeader.flags & HAS_DATA_SIZE) != 0) nextBlockPos += header.readU32();
      break;
  }
  lastHeaderCheck = header.checkValue(header.loaded);
  lastBlockType = blockHeader.headType;
  return int32_t(header.loaded);
}

void ArchiveReader::parseMain(HeaderBuffer* header) {
  mainHeader.block = blockHeader;
  mainHeader.mainReserved1 = header->readU16();
  mainHeader.mainReserved2 = header->readU32();
  mainHeader.cryptVersion = (blockHeader.flags & MAIN_HAS_CRYPT_VERSION) != 0 ? header->readU8() : 0;
}

void ArchiveReader::parseFile(HeaderBuffer* header, FileHeader* record, bool isService) {
  record->block = blockHeader;
  const uint32_t lowPack = header->readU32();
  const uint32_t lowUnp = header->readU32();
  record->hostOs = header->readU8();
  record->fileCrc = header->readU32();
  record->fileTime = header->readU32();
  record->unpVer = header->readU8();
  record->method = header->readU8();
  record->nameSize = header->readU16();
  record->attributes = header->readU32();
  const bool large = (blockHeader.flags & FILE_LARGE) != 0;
  uint32_t highPack = 0;
  uint32_t highUnp = 0;
  if (large) {
    highPack = header->readU32();
    highUnp = header->readU32();
  }
  record->packSize = int64_t(uint64_t(highPack) << 32 | lowPack);
  record->unpSize = !large && lowUnp == 0xFFFFFFFF ? UNKNOWN_UNPACKED_SIZE : int64_t(uint64_t(highUnp) << 32 | lowUnp);
  parseNames(header, record);
  if (isService) {
    // The extra data sits between the name and the optional salt and times; it is what
    // the header holds beyond the fixed fields, the name and the salt.
    int32_t extra = int32_t(blockHeader.headSize) - record->nameSize - FILE_HEADER_FIXED_SIZE;
    if ((blockHeader.flags & FILE_SALT) != 0) extra -= CRYPT_SALT_SIZE;
    if (large) extra -= 8;
    arrayResize(&serviceExtra, 0);
    if (extra > 0) {
      arrayResize(&serviceExtra, uint32_t(extra));
      header->readBytes(serviceExtra.data, uint32_t(extra));
    }
  }
  if ((blockHeader.flags & FILE_SALT) != 0) header->readBytes(record->salt, CRYPT_SALT_SIZE);
  fromDosTime(&record->mtime, record->fileTime);
  timeClear(&record->ctime);
  timeClear(&record->atime);
  timeClear(&record->arctime);
  if ((blockHeader.flags & FILE_EXT_TIME) != 0) parseExtendedTime(header, record);
  if (!isService) normaliseFile(record);
  // A size that points backwards or past the largest position fails the forward check.
  const bool sizeFits = record->packSize >= 0 && record->packSize <= INT64_MAX - nextBlockPos;
  nextBlockPos = sizeFits ? nextBlockPos + record->packSize : curBlockPos;
  const bool oldComment = !isService && (blockHeader.flags & FILE_OLD_COMMENT) != 0;
  const uint16_t check = header->checkValue(oldComment ? header->pos : header->loaded);
  // Encrypted headers are checked as a whole afterwards, with the wrong-password message.
  if (check != blockHeader.headCrc && header->cipher == nullptr) {
    if (isService) strAppend(record->name, DAMAGED_SERVICE_SUFFIX);
    reportCorrupt(isService ? record->name : oemToAnsiStatic(record->name), EXIT_WARNING);
  }
}

void ArchiveReader::parseNames(HeaderBuffer* header, FileHeader* record) {
  // At most this much of the name field is read; the rest of a longer field is skipped.
  char field[NAME_FIELD_READ_LIMIT + 1];
  const uint32_t fieldSize = record->nameSize < NAME_FIELD_READ_LIMIT ? record->nameSize : NAME_FIELD_READ_LIMIT;
  header->readBytes(reinterpret_cast<uint8_t*>(field), fieldSize);
  field[fieldSize] = 0;
  if (record->nameSize > fieldSize) header->pos += record->nameSize - fieldSize;
  copyUpTo(record->name, field, NAME_CAPACITY);
  record->wideName[0] = 0;
  if (blockHeader.headType != FILE_BLOCK || (blockHeader.flags & FILE_UNICODE_NAME) == 0) return;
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

void ArchiveReader::parseExtendedTime(HeaderBuffer* header, FileHeader* record) {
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

void ArchiveReader::normaliseFile(FileHeader* record) {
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

// A block that claims to end beyond what the system can address is taken as running past
// the end of the file: the next read finds nothing and reports the unexpected end, instead
// of the seek failing as a fatal error.
void ArchiveReader::seekToNextBlock() {
  if (!seekRaw(nextBlockPos, SEEK_FROM_START)) seek(0, SEEK_FROM_END);
}

int32_t ArchiveReader::findBlock(uint8_t type) {
  for (int count = 1;; ++count) {
    const int32_t size = readHeader();
    if (size <= 0) return 0;
    if (lastBlockType == type) return size;
    if (lastBlockType == END_BLOCK) return 0;
    seekToNextBlock();
    if (count % PUMP_EVERY_BLOCKS == 0) pumpOneMessage();
  }
}

int32_t ArchiveReader::findService(const char* serviceName) {
  for (;;) {
    const int32_t size = readHeader();
    if (size <= 0 || lastBlockType == END_BLOCK) return 0;
    if (lastBlockType == SERVICE_BLOCK && strEqual(serviceHeader.name, serviceName)) return size;
    seekToNextBlock();
  }
}
