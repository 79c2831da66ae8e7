// Finding an archive, checking its main block and reading block headers.
#include "archive/archive_reader.h"

#include "archive/block_parsing.h"
#include "archive/header_buffer.h"
#include "base/char_sets.h"
#include "base/front_end.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/strings.h"
#include "files/error_state.h"

// The reader keeps looking at the window while scanning long archives.
const int PUMP_EVERY_BLOCKS = 128;
// Shown for blocks whose name is not known.
static const char UNKNOWN_NAME[] = "???";
// Appended to the name of a service block whose header is damaged.
static const char DAMAGED_SERVICE_SUFFIX[] = "- ???";

ArchiveReader::ArchiveReader(char* headerPassword) {
  memFill(ownPassword_, 0, sizeof(ownPassword_));
  password_ = headerPassword != nullptr ? headerPassword : ownPassword_;
  aesInit(&headerCipher_);
  memFill(headerSalt_, 0, sizeof(headerSalt_));
  memFill(markerBytes_, 0, sizeof(markerBytes_));
  memFill(&blockHeader_, 0, sizeof(blockHeader_));
  memFill(&mainHeader_, 0, sizeof(mainHeader_));
  mainHeader_.block.headType = MAIN_BLOCK;
  mainHeader_.block.headSize = MAIN_HEADER_SIZE;
  memFill(&fileHeader_, 0, sizeof(fileHeader_));
  memFill(&serviceHeader_, 0, sizeof(serviceHeader_));
  memFill(&endHeader_, 0, sizeof(endHeader_));
  memFill(&current_, 0, sizeof(current_));
  arrayInit(&serviceExtra_);
  lastHeaderCheck_ = 0;
  archiveStart_ = 0;
  solid_ = false;
  hasComment_ = false;
  encryptedHeaders_ = false;
  brokenHeader_ = false;
  quietHeaders_ = false;
  passwordMissing_ = false;
}

ArchiveReader::~ArchiveReader() {
  aesWipe(&headerCipher_);
  arrayClear(&serviceExtra_);
  memFill(ownPassword_, 0, sizeof(ownPassword_));
}

bool ArchiveReader::openFile(const char* fileName, const WideChar* fileWideName) {
  return file_.openOrReport(fileName, fileWideName);
}

bool ArchiveReader::reopen(const char* fileName, const WideChar* fileWideName) {
  return file_.open(fileName, fileWideName, false, false);
}

bool ArchiveReader::findMarker() {
  archiveStart_ = 0;
  if (isArchiveMarker(markerBytes_)) return true;
  uint8_t* const buffer = static_cast<uint8_t*>(memAlloc(MARKER_SEARCH_BUFFER));
  if (buffer == nullptr) reportOutOfMemory();
  const int64_t base = file_.tell();
  const int32_t got = file_.read(buffer, int32_t(MARKER_SEARCH_READ));
  bool found = false;
  for (int32_t i = 0; i + ARCHIVE_MARKER_SIZE <= got; ++i) {
    if (isArchiveMarker(buffer + i)) {
      archiveStart_ = uint32_t(base + i);
      found = true;
      break;
    }
  }
  memFree(buffer);
  if (!found) return false;
  file_.seek(archiveStart_, SEEK_FROM_START);
  return file_.read(markerBytes_, ARCHIVE_MARKER_SIZE) == ARCHIVE_MARKER_SIZE;
}

ArchiveCheck ArchiveReader::checkArchive(bool tolerateBadMain) {
  encryptedHeaders_ = false;
  passwordMissing_ = false;
  file_.seekRaw(0, SEEK_FROM_START);
  if (file_.read(markerBytes_, ARCHIVE_MARKER_SIZE) != ARCHIVE_MARKER_SIZE) return ARCHIVE_NOT_FOUND;
  if (!findMarker()) return ARCHIVE_NOT_FOUND;
  return readMainAndFlags(tolerateBadMain);
}

ArchiveCheck ArchiveReader::readMainAndFlags(bool tolerateBadMain) {
  readHeader();
  seekToNextBlock();
  if (lastHeaderCheck_ != mainHeader_.block.headCrc) {
    reportError(name(), loadText(MSG_ARCHIVE_HEADER_CORRUPT));
    if (!tolerateBadMain) return ARCHIVE_NOT_FOUND;
  }
  const uint16_t flags = mainHeader_.block.flags;
  solid_ = (flags & MAIN_SOLID) != 0;
  hasComment_ = (flags & MAIN_OLD_COMMENT) != 0;
  encryptedHeaders_ = (flags & MAIN_ENCRYPTED_HEADERS) != 0;
  if (mainHeader_.cryptVersion > NEWEST_CRYPT_VERSION) {
    errorStateRecord(EXIT_WARNING);
    return ARCHIVE_NOT_FOUND;
  }
  scanForComment();
  return passwordMissing_ ? ARCHIVE_NEEDS_PASSWORD : ARCHIVE_FOUND;
}

// A "CMT" service block before the first file block means the archive has a comment. The
// blocks are read quietly: the real pass reads them again and reports their problems once.
void ArchiveReader::scanForComment() {
  const int64_t savedPosition = file_.tell();
  const ArchiveBlock saved = current_;
  const bool savedBroken = brokenHeader_;
  quietHeaders_ = true;
  while (readHeader() > 0) {
    if (current_.type != SERVICE_BLOCK) break;
    if (strEqual(serviceHeader_.name, SERVICE_COMMENT)) hasComment_ = true;
    seekToNextBlock();
  }
  quietHeaders_ = false;
  brokenHeader_ = savedBroken;
  current_ = saved;
  if (isOpen()) file_.seek(savedPosition, SEEK_FROM_START);
}

ArchiveCheck ArchiveReader::openArchive(const char* fileName, const WideChar* fileWideName) {
  if (!openFile(fileName, fileWideName)) return ARCHIVE_NOT_FOUND;
  const ArchiveCheck check = checkArchive(false);
  if (check != ARCHIVE_NOT_FOUND) return check;
  reportError(name(), loadText(MSG_NOT_AN_ARCHIVE));
  close();
  return check;
}

void ArchiveReader::reportCorrupt(const char* entryName, int code) {
  brokenHeader_ = true;
  if (quietHeaders_) return;
  reportError(name(), loadText(MSG_HEADER_CORRUPT), entryName);
  errorStateRecord(code);
}

const ArchiveBlock* ArchiveReader::nextBlock() { return readHeader() > 0 ? &current_ : nullptr; }

int32_t ArchiveReader::readHeader() {
  current_.position = file_.tell();
  current_.entry = nullptr;
  current_.end = nullptr;
  HeaderBuffer header;
  header.init(&file_);
  const bool decrypting =
      encryptedHeaders_ && current_.position >= int64_t(archiveStart_) + FIRST_BLOCK_OFFSET;
  int32_t result = 0;
  if (!decrypting || beginEncryptedHeader(&header)) {
    result = parseBlock(&header);
    if (result > 0 && decrypting && !acceptEncryptedHeader(&header)) result = 0;
  }
  // Every block must move forward; this ends loops on damaged sizes.
  if (result > 0 && current_.nextPosition <= current_.position) {
    reportCorrupt(UNKNOWN_NAME, EXIT_CRC_ERROR);
    result = 0;
  }
  header.release();
  current_.headerSize = result;
  current_.headerSound = lastHeaderCheck_ == blockHeader_.headCrc;
  return result;
}

// Every encrypted header starts with its own salt; the key comes from the password and that
// salt. Without a password the header is left unread, where it starts.
bool ArchiveReader::beginEncryptedHeader(HeaderBuffer* header) {
  if (password_[0] == 0) {
    passwordMissing_ = true;
    file_.seek(current_.position, SEEK_FROM_START);
    return false;
  }
  if (file_.read(headerSalt_, CRYPT_SALT_SIZE) != CRYPT_SALT_SIZE) return false;
  setCipherKey(&headerCipher_, password_, headerSalt_, mainHeader_.cryptVersion >= NEWER_CRYPT_VERSION, false);
  header->cipher = &headerCipher_;
  return true;
}

// The end block of an archive whose tail was zero-filled may fail its check value.
bool ArchiveReader::isZeroTailEnd() {
  if (blockHeader_.headType != END_BLOCK || (blockHeader_.flags & END_ZERO_TAIL) == 0) return false;
  uint8_t tail[BLOCK_HEADER_SIZE];
  FilePositionGuard guard;
  guard.begin(&file_);
  const int64_t position = file_.tell();
  bool zero = position >= BLOCK_HEADER_SIZE && file_.seekRaw(position - BLOCK_HEADER_SIZE, SEEK_FROM_START) &&
              file_.read(tail, BLOCK_HEADER_SIZE) == BLOCK_HEADER_SIZE;
  for (int i = 0; zero && i < BLOCK_HEADER_SIZE; ++i) zero = tail[i] == 0;
  guard.end();
  return zero;
}

// Accounts for the salt and padding, then checks the decrypted header: a mismatch means a
// wrong password (or damage) and ends reading this archive.
bool ArchiveReader::acceptEncryptedHeader(HeaderBuffer* header) {
  current_.nextPosition += int64_t(header->bytes.size) - blockHeader_.headSize + CRYPT_SALT_SIZE;
  if (blockHeader_.headCrc == lastHeaderCheck_ || isZeroTailEnd()) return true;
  brokenHeader_ = true;
  if (quietHeaders_) return false;
  reportError(name(), loadText(MSG_CRC_FAILED_ENCRYPTED), name());
  close();
  errorStateRecord(EXIT_CRC_ERROR);
  return false;
}

int32_t ArchiveReader::parseBlock(HeaderBuffer* buffer) {
  HeaderBuffer& header = *buffer;
  if (header.load(BLOCK_HEADER_SIZE) == 0) {
    const int64_t total = fileLength();
    if ((current_.position > total || current_.nextPosition > total) && !quietHeaders_) {
      reportError(name(), loadText(MSG_UNEXPECTED_END));
      errorStateRecord(EXIT_WARNING);
    }
    return 0;
  }
  if (!parseBlockHeader(&header, &blockHeader_)) {
    reportCorrupt(UNKNOWN_NAME, EXIT_CRC_ERROR);
    return 0;
  }
  const bool shortMain = blockHeader_.headType == MAIN_BLOCK && (blockHeader_.flags & MAIN_OLD_COMMENT) != 0;
  if (blockHeader_.headType == OLD_COMMENT_BLOCK || shortMain) {
    header.load(OLD_COMMENT_HEADER_SIZE - BLOCK_HEADER_SIZE);
  } else {
    header.load(blockHeader_.headSize - BLOCK_HEADER_SIZE);
  }
  current_.type = blockHeader_.headType;
  current_.nextPosition = current_.position + blockHeader_.headSize;
  switch (blockHeader_.headType) {
    case MAIN_BLOCK: parseMainFields(&header, blockHeader_, &mainHeader_); break;
    case FILE_BLOCK:
    case SERVICE_BLOCK: {
      const bool isService = blockHeader_.headType == SERVICE_BLOCK;
      FileHeader* const record = isService ? &serviceHeader_ : &fileHeader_;
      parseEntryFields(&header, blockHeader_, record, isService ? &serviceExtra_ : nullptr);
      checkEntryHeader(&header, record, isService);
      break;
    }
    case END_BLOCK:
      parseEndFields(&header, blockHeader_, &endHeader_);
      current_.end = &endHeader_;
      break;
    default:
      if ((blockHeader_.flags & HAS_DATA_SIZE) != 0) current_.nextPosition += header.readU32();
      break;
  }
  lastHeaderCheck_ = header.checkValue(header.loaded);
  return int32_t(header.loaded);
}

// Places the data area after a file or service header and checks the header's check value.
void ArchiveReader::checkEntryHeader(HeaderBuffer* header, FileHeader* record, bool isService) {
  current_.entry = record;
  // A size that points backwards or past the largest position fails the forward check.
  const int64_t next = current_.nextPosition;
  const bool sizeFits = record->packSize >= 0 && record->packSize <= INT64_MAX - next;
  current_.nextPosition = sizeFits ? next + record->packSize : current_.position;
  const bool oldComment = !isService && (blockHeader_.flags & FILE_OLD_COMMENT) != 0;
  const uint16_t check = header->checkValue(oldComment ? header->pos : header->loaded);
  // Encrypted headers are checked as a whole afterwards, with the wrong-password message.
  if (check != blockHeader_.headCrc && header->cipher == nullptr) {
    if (isService) strAppend(record->name, DAMAGED_SERVICE_SUFFIX);
    reportCorrupt(isService ? record->name : oemToAnsiStatic(record->name), EXIT_WARNING);
  }
}

// A block that claims to end beyond what the system can address is taken as running past
// the end of the file: the next read finds nothing and reports the unexpected end, instead
// of the seek failing as a fatal error.
void ArchiveReader::seekToNextBlock() {
  if (!file_.seekRaw(current_.nextPosition, SEEK_FROM_START)) file_.seek(0, SEEK_FROM_END);
}

const ArchiveBlock* ArchiveReader::findBlock(uint8_t type) {
  for (int count = 1;; ++count) {
    const ArchiveBlock* const found = nextBlock();
    if (found == nullptr) return nullptr;
    if (found->type == type) return found;
    if (found->type == END_BLOCK) return nullptr;
    seekToNextBlock();
    if (count % PUMP_EVERY_BLOCKS == 0) pumpOneMessage();
  }
}

const ArchiveBlock* ArchiveReader::findService(const char* serviceName) {
  for (;;) {
    const ArchiveBlock* const found = nextBlock();
    if (found == nullptr || found->type == END_BLOCK) return nullptr;
    if (found->type == SERVICE_BLOCK && strEqual(serviceHeader_.name, serviceName)) return found;
    seekToNextBlock();
  }
}
