// The extraction loop over archives and their blocks.
#include "extract/extract_session.h"

#include "archive/archive_reader.h"
#include "archive/comment_reader.h"
#include "archive/volume_switch.h"
#include "base/char_sets.h"
#include "base/crc32.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/path_names.h"
#include "base/safe_path.h"
#include "base/strings.h"
#include "base/wildcards.h"
#include "extract/disk_file.h"
#include "extract/error_state.h"
#include "extract/file_services.h"
#include "extract/output_preparation.h"
#include "extract/time_conversion.h"
#include "extract/unpack_data.h"
#include "os/os.h"

// A file that is not a valid archive counts as a warning only when its name says it is one.
static const char ARCHIVE_EXTENSION[] = "tul";
// Preallocation is skipped for implausible sizes: a ratio beyond this cannot be real data.
const int64_t MAX_PLAUSIBLE_RATIO = 2048;
// Above this size the archive must at least be longer than the packed data to preallocate.
const int64_t PREALLOCATE_ALWAYS_BELOW = 100000000;

// What one file block is, as far as the steps after the selection need to know.
struct EntryState {
  char localName[NAME_CAPACITY];  // ANSI, reduced to a safe relative path
  WideChar wideName[NAME_CAPACITY];  // reduced wide name, empty when none
  bool selected;
  bool exactMatch;
};

void createSession(ExtractSession* session) {
  memFill(session, 0, sizeof(*session));
  session->stream.init();
  session->decoder = createDecoder(&session->stream);
}

void destroySession(ExtractSession* session) {
  destroyDecoder(session->decoder);
  session->decoder = nullptr;
  aesWipe(&session->stream.cipher);
  memFill(session->password, 0, sizeof(session->password));
}

void run(ExtractSession* session, ExtractOptions* options) {
  session->stream.commandLetter = options->command;
  options->archives.rewind();
  char savedPassword[PASSWORD_CAPACITY];
  while (options->archives.nextInto(session->archiveName, session->archiveWideName, NAME_CAPACITY)) {
    session->archiveName[NAME_CAPACITY - 1] = 0;
    session->archiveWideName[NAME_CAPACITY - 1] = 0;
    memCopy(savedPassword, options->password, PASSWORD_CAPACITY);
    processArchive(session, options);
    memCopy(options->password, savedPassword, PASSWORD_CAPACITY);
  }
  memFill(savedPassword, 0, sizeof(savedPassword));
  if (session->filesDone == 0 && options->command != 'I') {
    if (!session->quietNoFiles) reportError(session->archiveName, loadText(MSG_NO_FILES));
    setCode(EXIT_WARNING);
  }
}

bool processArchive(ExtractSession* session, ExtractOptions* options) {
  ArchiveReader reader(options);
  const WideChar* const wide = session->archiveWideName[0] != 0 ? session->archiveWideName : nullptr;
  if (!reader.openFile(session->archiveName, wide)) {
    setCode(EXIT_OPEN_ERROR);
    return false;
  }
  if (!reader.checkArchive(true)) {
    if (hasExtension(session->archiveName, ARCHIVE_EXTENSION)) setCode(EXIT_WARNING);
    return false;
  }
  session->stream.volumeSize = reader.length();
  session->matchedCount = 0;
  session->onlyExactMatches = true;
  if (options->password[0] != 0) copyUpTo(session->password, options->password, PASSWORD_CAPACITY);
  session->stream.continuesInNextVolume = false;
  session->lastFileExtracted = false;
  session->avSeen = false;
  for (;;) {
    const int32_t size = reader.readHeader();
    if (!processBlock(session, options, &reader, size)) break;
  }
  return true;
}

static bool processFileBlock(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader);

bool processBlock(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader, int32_t headerSize) {
  if (headerSize <= 0) {
    if (!session->stream.continuesInNextVolume) return false;
    if (!switchToNextVolume(reader, nullptr, session->stream.commandLetter)) {
      setCode(EXIT_WARNING);
      return false;
    }
    session->avSeen = false;
  }
  switch (reader->lastBlockType) {
    case FILE_BLOCK: return processFileBlock(session, options, reader);
    case AV_BLOCK_76:
    case AV_BLOCK_79: session->avSeen = true; break;
    case SERVICE_BLOCK: {
      if (strEqual(reader->serviceHeader.name, SERVICE_AV) == 0) session->avSeen = true;
      if (session->lastFileExtracted) {
        applyServiceBlock(options, reader, session->outputName,
                          session->outputWideName[0] != 0 ? session->outputWideName : nullptr);
      }
      break;
    }
    case END_BLOCK: {
      if ((reader->endHeader.block.flags & END_NEXT_VOLUME) == 0) return false;
      if (!switchToNextVolume(reader, nullptr, session->stream.commandLetter)) {
        setCode(EXIT_WARNING);
        return false;
      }
      session->avSeen = false;
      reader->seek(reader->curBlockPos, SEEK_FROM_START);
      return true;
    }
    default: break;
  }
  if (reader->isOpen()) reader->seekToNextBlock();
  return true;
}

// ---- Selection and names --------------------------------------------------------------

static void selectEntry(ExtractSession* session, ExtractOptions* options, const char* name, EntryState* entry) {
  entry->selected = false;
  entry->exactMatch = false;
  const char* mask = nullptr;
  const WideChar* unusedWide = nullptr;
  options->exclusions.rewind();
  while (options->exclusions.next(&mask, &unusedWide)) {
    if (matchMask(mask, name, EXTRACT_MASK_MODE)) return;
  }
  options->masks.rewind();
  while (options->masks.next(&mask, &unusedWide)) {
    if (!matchMask(mask, name, EXTRACT_MASK_MODE)) continue;
    entry->selected = true;
    entry->exactMatch = compareNoCase(mask, name) == 0;
    if (!entry->exactMatch) session->onlyExactMatches = false;
    return;
  }
}

// The wide name, reduced to a safe relative path, replaces the narrow one when it converts
// to a valid ANSI name (the narrow form may have lost characters of the OEM code page).
static void applyWideName(FileHeader* header, EntryState* entry) {
  entry->wideName[0] = 0;
  if ((header->block.flags & FILE_UNICODE_NAME) == 0) return;
  safePathW(header->wideName, entry->wideName);
  char converted[NAME_CAPACITY];
  if (toNarrow(entry->wideName, converted, NAME_CAPACITY) && isValidName(converted)) {
    copyUpTo(entry->localName, converted, NAME_CAPACITY);
  }
}

// Versioned names ("name;n"): kept only as the mode asks, with the suffix cut.
static void applyVersionRule(const ExtractOptions* options, FileHeader* header, EntryState* entry) {
  if ((header->block.flags & FILE_VERSIONED) != 0) {
    if (options->versionMode == 1 || entry->exactMatch) return;
    if (options->versionMode == 0) {
      entry->selected = false;
    } else if (parseVersionSuffix(entry->localName, entry->wideName, false) == uint32_t(options->versionMode - 1)) {
      parseVersionSuffix(entry->localName, entry->wideName, true);
    } else {
      entry->selected = false;
    }
  } else if (!isDirectoryEntry(header) && options->versionMode > 1) {
    entry->selected = false;
  }
}

// Builds outputName/outputWideName; false when the prefix and name do not fit.
static bool buildOutputNames(ExtractSession* session, const ExtractOptions* options, const EntryState* entry) {
  if (strLength(options->outputPrefix) + strLength(entry->localName) >= NAME_CAPACITY) return false;
  strCopy(session->outputName, options->outputPrefix);
  strAppend(session->outputName, entry->localName);
  session->outputWideName[0] = 0;
  if (entry->wideName[0] == 0) return true;
  WideChar prefix[NAME_CAPACITY];
  if (options->outputWidePrefix[0] != 0) {
    wstrCopy(prefix, options->outputWidePrefix);
  } else if (!toWide(options->outputPrefix, prefix, NAME_CAPACITY)) {
    prefix[0] = 0;
  }
  if (wstrLength(prefix) + wstrLength(entry->wideName) >= NAME_CAPACITY) return false;
  wstrCopy(session->outputWideName, prefix);
  wstrAppend(session->outputWideName, entry->wideName);
  return true;
}

// Steps 29-33: count the selection and decide whether the archive goes on.
static bool finishBlock(ExtractSession* session, ArchiveReader* reader, bool selected, bool extracted,
                        bool solidSkip) {
  if (selected) ++session->matchedCount;
  if (session->stream.volumeChangeFailed || !reader->isOpen()) return false;
  if (extracted) return true;
  if (!reader->solid) {
    reader->seekToNextBlock();
    return true;
  }
  return solidSkip;
}

// A folder entry: counted, then created with its attributes and times unless only testing.
static bool extractFolder(ExtractSession* session, const ExtractOptions* options, ArchiveReader* reader,
                          bool extract) {
  FileHeader* const header = &reader->fileHeader;
  reader->seekToNextBlock();
  if (!extract || options->command == 'E' || options->command == 'P') return true;
  ++session->filesDone;
  if (options->testOnly) return true;
  session->lastFileExtracted =
      createFolderEntry(options, session->outputName, session->outputWideName, header->attributes, &header->mtime,
                        &header->ctime, &header->atime);
  return true;
}

// ---- One file block -----------------------------------------------------------------------

static bool askFilePassword(ExtractSession* session, const char* localName) {
  if (askPassword(1, localName, session->password, PASSWORD_CAPACITY)) return true;
  logError(nullptr);
  logError(loadText(MSG_WRONG_PASSWORD), localName);
  session->quietNoFiles = true;
  return false;
}

static bool isOlderThanOutput(const ExtractSession* session, const FileHeader* header) {
  TimeRecord existing;
  uint64_t fileTime = 0;
  if (!osGetModificationTime(session->outputName, session->outputWideName, &fileTime)) return false;
  fromFileTime(&existing, fileTime);
  return isNewerOrEqual(&existing, &header->mtime);
}

// Update and freshen: an output that is not older than the entry stays.
static bool passesUpdateRules(const ExtractSession* session, const ExtractOptions* options, const FileHeader* header) {
  if (!(options->updateOnly || options->freshenOnly)) return true;
  if (options->command != 'E' && options->command != 'X') return true;
  if (fileExists(session->outputName, session->outputWideName)) return !isOlderThanOutput(session, header);
  return !options->freshenOnly;
}

// Creates the output file; on failure repairs the name and tries once more without the
// wide name. False when no output could be created (or the user chose to skip).
static bool createOutput(ExtractSession* session, const ExtractOptions* options, const FileHeader* header,
                         DiskFile* outFile) {
  OutputRequest request = {session->outputName, session->outputWideName, &header->mtime, header->unpSize, false};
  if (prepareOutput(options, outFile, &request)) return true;
  if (request.skipped) return false;
  reportError(session->archiveName, loadText(MSG_CANNOT_CREATE), session->outputName);
  setCode(EXIT_CREATE_ERROR);
  if (isValidName(session->outputName)) return false;
  replaceInvalidChars(session->outputName, true);
  session->outputWideName[0] = 0;
  createFolderPath(session->outputName, nullptr, true);
  if (prepareOutput(options, outFile, &request)) return true;
  if (!request.skipped) reportError(session->archiveName, loadText(MSG_CANNOT_CREATE), session->outputName);
  return false;
}

static void setUpStream(ExtractSession* session, ArchiveReader* reader, const FileHeader* header, DiskFile* outFile,
                        bool noWrite, bool solidSkip) {
  PackedStream* const stream = &session->stream;
  stream->packedRead = 0;
  stream->unpackedWritten = 0;
  stream->unpackedCrc = CRC32_START;
  stream->packedCrc = CRC32_START;
  if ((header->block.flags & FILE_ENCRYPTED) != 0) {
    setStreamDecryption(stream, header, session->password);
  } else {
    stream->decryptVersion = 0;
  }
  stream->packedLeft = header->packSize;
  // Set directly: a file that is not written must not leave the previous output attached.
  stream->archive = reader;
  stream->outFile = outFile;
  stream->noWrite = noWrite;
  stream->noCrc = solidSkip;
}

static bool shouldPreallocate(ArchiveReader* reader, const FileHeader* header) {
  if (reader->brokenHeader || header->unpSize <= 0) return false;
  if (header->packSize <= header->unpSize / MAX_PLAUSIBLE_RATIO) return false;
  return header->unpSize < PREALLOCATE_ALWAYS_BELOW || reader->fileLength() > header->packSize;
}

static void reportCrcFailure(const ExtractSession* session, const FileHeader* header, const char* localName) {
  const bool encrypted = (header->block.flags & FILE_ENCRYPTED) != 0;
  reportError(session->archiveName, loadText(encrypted ? MSG_CRC_FAILED_ENCRYPTED : MSG_CRC_FAILED), localName);
  setCode(EXIT_CRC_ERROR);
}

// Times, the end of the data (a preallocated file may be longer than what arrived), close
// and attributes of a good (or kept damaged) output.
static void finishOutput(ExtractSession* session, const ExtractOptions* options, const FileHeader* header,
                         DiskFile* outFile) {
  outFile->truncate();
  outFile->setTimes(options->setModTime != 0 ? &header->mtime : nullptr,
                    options->setCreateTime != 0 ? &header->ctime : nullptr,
                    options->setAccessTime != 0 ? &header->atime : nullptr);
  outFile->close();
  outFile->setAttributes(header->attributes);
  session->lastFileExtracted = true;
}

// Steps after the entry is known: decide, create the output, move the data, check it and
// finish the output.
static bool extractEntry(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader,
                         const EntryState* entry) {
  FileHeader* const header = &reader->fileHeader;
  const bool solidArchive = reader->solid;
  bool solidSkip = false;
  if (!entry->selected) {
    if (!solidArchive) return finishBlock(session, reader, false, false, false);
    solidSkip = true;
  }
  if (!reportFileStart(entry->localName, solidSkip)) return false;
  if ((header->block.flags & FILE_ENCRYPTED) != 0 && session->password[0] == 0 &&
      !askFilePassword(session, entry->localName)) {
    return false;
  }
  const bool namesFit = buildOutputNames(session, options, entry);
  bool extract = !solidSkip && (header->block.flags & FILE_FROM_PREVIOUS) == 0;
  if (extract && !passesUpdateRules(session, options, header)) extract = false;
  if (header->unpVer != UNPACK_VERSION_29 && header->unpVer != UNPACK_VERSION_36 && header->method != METHOD_STORE) {
    reportError(session->archiveName, loadText(MSG_UNKNOWN_METHOD), entry->localName);
    setCode(EXIT_WARNING);
    extract = false;
  }
  if (isDirectoryEntry(header)) return extractFolder(session, options, reader, extract && namesFit);
  const bool writesOutput = (options->command == 'X' || options->command == 'E') && !options->testOnly;
  bool noWrite = options->testOnly;
  DiskFile outFile;
  if (extract && writesOutput) {
    if (!namesFit) {
      reportError(session->archiveName, loadText(MSG_CANNOT_CREATE), entry->localName);
      setCode(EXIT_CREATE_ERROR);
      extract = false;
    } else {
      extract = createOutput(session, options, header, &outFile);
    }
  }
  if (!extract && solidArchive) {
    solidSkip = true;
    noWrite = true;
    extract = true;
  }
  if (!extract) return finishBlock(session, reader, entry->selected, false, false);
  if (!solidSkip) {
    if (!noWrite && options->command != 'P' && outFile.isDevice()) reportWriteError(session->outputName);
    ++session->filesDone;
  }
  const bool writing = !noWrite && outFile.isOpen();
  setUpStream(session, reader, header, writing ? &outFile : nullptr, !writing, solidSkip);
  if (writing && shouldPreallocate(reader, header)) outFile.setLength(header->unpSize);
  outFile.deleteAllowed = !options->keepBroken;
  if ((header->block.flags & FILE_FROM_PREVIOUS) == 0) {
    unpackData(&session->stream, header, session->decoder, (header->block.flags & FILE_SOLID) != 0);
  }
  if (reader->isOpen()) reader->seekToNextBlock();
  const FileHeader* const last = &reader->fileHeader;
  const bool good = solidSkip || crcMatches(session->stream.unpackedCrc, last->fileCrc);
  if (!good) reportCrcFailure(session, last, entry->localName);
  if (writing && (good || options->keepBroken)) finishOutput(session, options, last, &outFile);
  return finishBlock(session, reader, entry->selected, true, solidSkip);
}

static bool processFileBlock(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader) {
  FileHeader* const header = &reader->fileHeader;
  session->lastFileExtracted = false;
  if (session->avSeen) return false;
  if (options->scanAll == 0 && options->masks.count <= uint32_t(session->matchedCount) && session->onlyExactMatches) {
    return false;
  }
  EntryState entry;
  oemToAnsi(header->name, header->name, NAME_CAPACITY);
  copyUpTo(entry.localName, header->name, NAME_CAPACITY);
  selectEntry(session, options, entry.localName, &entry);
  applyWideName(header, &entry);
  safePath(entry.localName, entry.localName);
  if (header->hostOs <= LAST_DOS_ATTRIBUTE_HOST && (header->attributes & DOS_ATTRIBUTE_VOLUME_LABEL) != 0) {
    reader->seekToNextBlock();
    return true;
  }
  applyVersionRule(options, header, &entry);
  if (header->hostOs >= HOST_UNIX) {
    header->attributes = isDirectoryEntry(header) ? DOS_ATTRIBUTE_DIRECTORY : DOS_ATTRIBUTE_ARCHIVE;
  }
  session->stream.continuesInNextVolume = (header->block.flags & FILE_TO_NEXT) != 0;
  session->stream.volumeChangeFailed = false;
  reader->seek(reader->dataStart(), SEEK_FROM_START);
  return extractEntry(session, options, reader, &entry);
}
