// The extraction loop over archives and their blocks. Each file block is looked at once to
// decide its fate (extract, test, decode for a solid run's sake, or skip); a small function
// per fate then does the work.
#include "extract/extract_session.h"

#include "archive/archive_reader.h"
#include "base/char_sets.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/path_names.h"
#include "base/safe_path.h"
#include "base/strings.h"
#include "base/wildcards.h"
#include "base/windows_names.h"
#include "extract/header_password.h"
#include "extract/output_preparation.h"
#include "extract/service_handlers.h"
#include "extract/unpack_data.h"
#include "extract/volume_switch.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "files/file_services.h"
#include "os/os.h"

// A file that is not a valid archive counts as a warning only when its name says it is one.
static const char ARCHIVE_EXTENSION[] = "tul";
// Preallocation is skipped for implausible sizes: a ratio beyond this cannot be real data.
const int64_t MAX_PLAUSIBLE_RATIO = 2048;
// Above this size the archive must at least be longer than the packed data to preallocate.
const int64_t PREALLOCATE_ALWAYS_BELOW = 100000000;
// Smaller files arrive in a few writes and are not worth the calls that reserve their size
// first and cut it back at the end.
const int64_t PREALLOCATE_FROM = 1 << 20;

// What becomes of a file block.
enum EntryFate : uint8_t {
  FATE_SKIP,  // passed over: not selected (or not producible) in a non-solid archive
  FATE_DISCARD,  // decoded and dropped: a solid run's later files need the decoder's state
  FATE_TEST,  // decoded and checked, nothing written
  FATE_EXTRACT,  // decoded, checked and written to outFile
};

// One file block as the steps after the selection see it.
struct Entry {
  FileHeader* header;
  char localName[NAME_CAPACITY];  // ANSI, reduced to a safe relative path
  WideChar wideName[NAME_CAPACITY];  // reduced wide name, empty when none
  bool selected;
  bool exactMatch;
  bool namesFit;  // prefix and name fit the output name buffers
  bool nameRefused;  // this system cannot create the name as a plain file
  EntryFate fate;
  DiskFile* outFile;  // FATE_EXTRACT: the created output
};

static bool processArchive(ExtractSession* session, ExtractOptions* options);
static bool processBlock(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader,
                         const ArchiveBlock* block);

// Ends the run on a failure about the file `name` (null: none); the first failure stays.
static void failRun(ExtractSession* session, RunFailure failure, const char* name) {
  if (session->failure != RUN_NOT_FAILED) return;
  session->failure = failure;
  copyUpTo(session->failureName, name != nullptr ? name : "", NAME_CAPACITY);
}

// A failed read or move on the archive ends the run: what the reader says after it cannot
// be trusted.
static bool archiveFailed(ExtractSession* session, const ArchiveReader* reader) {
  if (reader->fileProblem() == FILE_NO_PROBLEM) return false;
  failRun(session, runFailureOf(reader->fileProblem()), reader->name());
  return true;
}

void extractSessionInit(ExtractSession* session) {
  memFill(session, 0, sizeof(*session));
  pumpReset(&session->pump);
  session->stream.init(&session->pump);
  session->decoder = newDecoder(&session->stream);
  serviceUnpackerInit(&session->services, &session->pump);
}

void extractSessionRelease(ExtractSession* session) {
  deleteDecoder(session->decoder);
  session->decoder = nullptr;
  serviceUnpackerRelease(&session->services);
  session->stream.release();
  memFill(session->password, 0, sizeof(session->password));
}

void extractSessionRun(ExtractSession* session, ExtractOptions* options) {
  session->stream.testing = options->action == ACTION_TEST;
  session->stream.neverAsk = options->neverAsk;
  session->services.stream.testing = session->stream.testing;
  session->services.stream.neverAsk = options->neverAsk;
  options->archives.rewind();
  char savedPassword[PASSWORD_CAPACITY];
  while (!session->cancelled && session->failure == RUN_NOT_FAILED &&
         options->archives.nextInto(session->archiveName, session->archiveWideName, NAME_CAPACITY)) {
    session->archiveName[NAME_CAPACITY - 1] = 0;
    session->archiveWideName[NAME_CAPACITY - 1] = 0;
    memCopy(savedPassword, options->password, PASSWORD_CAPACITY);
    processArchive(session, options);
    memCopy(options->password, savedPassword, PASSWORD_CAPACITY);
  }
  memFill(savedPassword, 0, sizeof(savedPassword));
  if (session->cancelled) {
    errorStateRecord(EXIT_USER_BREAK);
  } else if (session->failure != RUN_NOT_FAILED) {
    errorStateRecord(runFailureExitCode(session->failure));
  } else if (session->filesDone == 0) {
    if (!session->quietNoFiles) reportError(session->archiveName, loadText(MSG_NO_FILES));
    errorStateRecord(EXIT_WARNING);
  }
}

// One archive and its volumes.
static bool processArchive(ExtractSession* session, ExtractOptions* options) {
  ArchiveReader reader(options->password);
  const WideChar* const wide = session->archiveWideName[0] != 0 ? session->archiveWideName : nullptr;
  if (!reader.openFile(session->archiveName, wide)) {
    errorStateRecord(EXIT_OPEN_ERROR);
    return false;
  }
  const ArchiveCheck check = checkArchiveAskingPassword(&reader, true);
  if (check == ARCHIVE_NEEDS_PASSWORD) session->cancelled = true;
  if (check != ARCHIVE_FOUND) {
    if (check == ARCHIVE_NOT_FOUND && hasExtension(session->archiveName, ARCHIVE_EXTENSION)) errorStateRecord(EXIT_WARNING);
    return false;
  }
  session->stream.volumeSize = reader.fileLength();
  session->matchedCount = 0;
  session->onlyExactMatches = true;
  if (options->password[0] != 0) copyUpTo(session->password, options->password, PASSWORD_CAPACITY);
  session->stream.resetVolumes();
  session->lastFileExtracted = false;
  session->lastFileTested = false;
  session->avSeen = false;
  while (processBlock(session, options, &reader, reader.nextBlock())) {
  }
  return true;
}

static bool processFileBlock(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader);

static bool moveToNextVolume(ExtractSession* session, ArchiveReader* reader) {
  const VolumeSwitch switched = switchToNextVolume(reader, nullptr, session->stream.testing, session->stream.neverAsk);
  if (switched == VOLUME_NOT_AN_ARCHIVE) failRun(session, RUN_VOLUME_NOT_AN_ARCHIVE, nullptr);
  if (switched == VOLUME_MISSING) errorStateRecord(EXIT_WARNING);
  if (switched != VOLUME_SWITCHED) return false;
  session->stream.volumeSize = reader->fileLength();
  session->avSeen = false;
  return true;
}

static void applyFollowingService(ExtractSession* session, const ExtractOptions* options, ArchiveReader* reader) {
  const WideChar* const wide = session->outputWideName[0] != 0 ? session->outputWideName : nullptr;
  applyServiceBlock(options, &session->services, reader, session->outputName, wide);
  const PackedStream* const stream = &session->services.stream;
  if (stream->cancelled) session->cancelled = true;
  if (stream->writeFailed) failRun(session, RUN_WRITE_FAILED, stream->output.file->name);
  archiveFailed(session, reader);
}

// One block read by the reader (null: none could be read); false ends the archive.
static bool processBlock(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader,
                         const ArchiveBlock* block) {
  if (archiveFailed(session, reader)) return false;
  // Blocks that run out while the last file's data goes on, or an end block that announces
  // a next volume: the archive continues there. The block the switch has read is read again
  // by the archive's loop, so a volume without one ends the same way as any other read.
  if (block == nullptr || block->type == END_BLOCK) {
    const bool goesOn = block == nullptr ? (reader->fileHeader().block.flags & FILE_TO_NEXT) != 0
                                         : (block->end->block.flags & END_NEXT_VOLUME) != 0;
    if (!goesOn || !moveToNextVolume(session, reader)) return false;
    reader->seekTo(reader->block().position);
    return true;
  }
  switch (block->type) {
    case FILE_BLOCK: return processFileBlock(session, options, reader);
    case AV_BLOCK_76:
    case AV_BLOCK_79: session->avSeen = true; break;
    case SERVICE_BLOCK:
      if (strEqual(block->entry->name, SERVICE_AV)) session->avSeen = true;
      if (session->lastFileExtracted || session->lastFileTested) applyFollowingService(session, options, reader);
      if (session->cancelled || session->failure != RUN_NOT_FAILED) return false;
      break;
    default: break;
  }
  if (reader->isOpen()) reader->seekToNextBlock();
  return true;
}

// ---- Selection and names --------------------------------------------------------------

static void selectEntry(ExtractSession* session, ExtractOptions* options, Entry* entry) {
  entry->selected = false;
  entry->exactMatch = false;
  const char* mask = nullptr;
  const WideChar* unusedWide = nullptr;
  options->exclusions.rewind();
  while (options->exclusions.next(&mask, &unusedWide)) {
    if (matchMask(mask, entry->localName, EXTRACT_MASK_MODE)) return;
  }
  options->masks.rewind();
  while (options->masks.next(&mask, &unusedWide)) {
    if (!matchMask(mask, entry->localName, EXTRACT_MASK_MODE)) continue;
    entry->selected = true;
    entry->exactMatch = compareNoCase(mask, entry->localName) == 0;
    if (!entry->exactMatch) session->onlyExactMatches = false;
    return;
  }
}

// The wide name, reduced to a safe relative path, replaces the narrow one when it converts
// to a valid ANSI name (the narrow form may have lost characters of the OEM code page).
static void applyWideName(Entry* entry) {
  entry->wideName[0] = 0;
  if ((entry->header->block.flags & FILE_UNICODE_NAME) == 0) return;
  safePathW(entry->header->wideName, entry->wideName);
  char converted[NAME_CAPACITY];
  if (toNarrow(entry->wideName, converted, NAME_CAPACITY) && isValidName(converted)) {
    copyUpTo(entry->localName, converted, NAME_CAPACITY);
  }
}

// Builds outputName/outputWideName; false when the prefix and name do not fit.
static bool buildOutputNames(ExtractSession* session, const ExtractOptions* options, const Entry* entry) {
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

// ---- Deciding the fate ---------------------------------------------------------------------

// The fate of an entry that cannot be produced: a solid archive still decodes it for the
// sake of the files after it.
static EntryFate notProduced(const ArchiveReader* reader) { return reader->isSolid() ? FATE_DISCARD : FATE_SKIP; }

static bool askFilePassword(ExtractSession* session, const char* localName) {
  if (askPassword(PASSWORD_FOR_FILE, localName, session->password, PASSWORD_CAPACITY)) return true;
  logError(nullptr);
  logError(loadText(MSG_WRONG_PASSWORD), localName);
  session->quietNoFiles = true;
  // A prompt the user cancelled (or that a run without boxes could not show) ends the run
  // as cancelled, not as an archive without files.
  if (cancelState() != 0) session->cancelled = true;
  return false;
}

static bool isDecodable(const FileHeader* header) {
  return header->unpVer == UNPACK_VERSION_29 || header->unpVer == UNPACK_VERSION_36 || header->method == METHOD_STORE;
}

// Creates the output file; on failure repairs the name and tries once more without the
// wide name. False when no output could be created, the user chose to skip or to cancel.
static bool createOutput(ExtractSession* session, const ExtractOptions* options, const FileHeader* header,
                         DiskFile* outFile) {
  OutputRequest request = {session->outputName, session->outputWideName, &header->mtime, header->unpSize, false, false};
  bool created = prepareOutput(options, outFile, &request);
  if (!created && !request.skipped && !request.cancelled) {
    reportError(session->archiveName, loadText(MSG_CANNOT_CREATE), session->outputName);
    errorStateRecord(EXIT_CREATE_ERROR);
    if (isValidName(session->outputName)) return false;
    replaceInvalidChars(session->outputName, true);
    session->outputWideName[0] = 0;
    createFolderPath(session->outputName, nullptr, true);
    created = prepareOutput(options, outFile, &request);
    if (!created && !request.skipped && !request.cancelled) {
      reportError(session->archiveName, loadText(MSG_CANNOT_CREATE), session->outputName);
    }
  }
  if (request.cancelled) session->cancelled = true;
  return created;
}

static void reportCannotCreate(const ExtractSession* session, MessageId message) {
  reportError(session->archiveName, loadText(message), session->outputName);
  errorStateRecord(EXIT_CREATE_ERROR);
}

// The fate of a selected file (not a folder) whose data can be decoded.
static EntryFate decideFileFate(ExtractSession* session, const ExtractOptions* options, ArchiveReader* reader,
                                Entry* entry) {
  if (options->action == ACTION_TEST) return FATE_TEST;
  if (!entry->namesFit) {
    reportError(session->archiveName, loadText(MSG_CANNOT_CREATE), entry->localName);
    errorStateRecord(EXIT_CREATE_ERROR);
    return notProduced(reader);
  }
  if (entry->nameRefused) {
    reportCannotCreate(session, MSG_CANNOT_CREATE);
    return notProduced(reader);
  }
  if (!createOutput(session, options, entry->header, entry->outFile)) return notProduced(reader);
  // A name that still reached a console, a port or a pipe would pass for success without
  // keeping anything: the handle is closed unwritten (never deleted by that name) and the
  // entry reported like any output that cannot be created.
  if (!entry->outFile->isDiskFile()) {
    entry->outFile->close();
    reportCannotCreate(session, MSG_CANNOT_CREATE);
    return notProduced(reader);
  }
  return FATE_EXTRACT;
}

// ---- The fates -----------------------------------------------------------------------------

// A folder entry: counted, then created with its attributes and times unless only testing.
static bool handleFolder(ExtractSession* session, const ExtractOptions* options, ArchiveReader* reader,
                         const Entry* entry) {
  FileHeader* const header = entry->header;
  reader->seekToNextBlock();
  ++session->filesDone;
  if (options->action == ACTION_TEST) {
    session->lastFileTested = true;
    return true;
  }
  bool cancelled = false;
  session->lastFileExtracted =
      createFolderEntry(options, session->outputName, session->outputWideName, header->attributes, &header->mtime,
                        &header->ctime, &header->atime, &cancelled);
  session->cancelled = cancelled;
  return !cancelled;
}

static bool shouldPreallocate(ArchiveReader* reader, const FileHeader* header) {
  if (reader->hasBrokenHeader() || header->unpSize < PREALLOCATE_FROM) return false;
  if (header->packSize <= header->unpSize / MAX_PLAUSIBLE_RATIO) return false;
  return header->unpSize < PREALLOCATE_ALWAYS_BELOW || reader->fileLength() > header->packSize;
}

// Where a fate sends the decoded bytes.
static StreamOutput outputOf(const Entry* entry) {
  switch (entry->fate) {
    case FATE_EXTRACT: return outputToFile(entry->outFile);
    case FATE_TEST: return outputNowhere(true);
    default: return outputNowhere(false);
  }
}

// Moves the entry's data through the stream into its output. False when the user
// cancelled on the way.
static bool decodeEntry(ExtractSession* session, ArchiveReader* reader, const Entry* entry) {
  FileHeader* const header = entry->header;
  PackedStream* const stream = &session->stream;
  stream->beginEntry(reader, header, outputOf(entry));
  if ((header->block.flags & FILE_ENCRYPTED) != 0) stream->setDecryption(session->password);
  session->outputPreallocated = entry->fate == FATE_EXTRACT && shouldPreallocate(reader, header);
  if (session->outputPreallocated && !entry->outFile->setLength(header->unpSize)) {
    failRun(session, RUN_SEEK_FAILED, entry->outFile->name);
    return true;
  }
  unpackData(stream, header, session->decoder, (header->block.flags & FILE_SOLID) != 0);
  return !stream->cancelled;
}

static void reportCrcFailure(const ExtractSession* session, const FileHeader* header, const char* localName) {
  const bool encrypted = (header->block.flags & FILE_ENCRYPTED) != 0;
  reportError(session->archiveName, loadText(encrypted ? MSG_CRC_FAILED_ENCRYPTED : MSG_CRC_FAILED), localName);
  errorStateRecord(EXIT_CRC_ERROR);
}

// Times, the end of the data (a preallocated file may be longer than what arrived; any
// other was created empty), close and attributes of a good (or kept damaged) output. False
// (the run failed) when the output could not be closed.
static bool finishOutput(ExtractSession* session, const ExtractOptions* options, const FileHeader* header,
                         DiskFile* outFile) {
  if (session->outputPreallocated) outFile->truncate();
  outFile->setTimes(options->setModTime ? &header->mtime : nullptr, options->setCreateTime ? &header->ctime : nullptr,
                    options->setAccessTime ? &header->atime : nullptr);
  if (!outFile->close()) {
    failRun(session, RUN_CLOSE_FAILED, outFile->name);
    return false;
  }
  outFile->setAttributes(header->attributes);
  session->lastFileExtracted = true;
  return true;
}

static bool skipEntry(ArchiveReader* reader) {
  if (reader->isOpen()) reader->seekToNextBlock();
  return true;
}

// Moves the entry's data through the stream and the reader on to the next block; false
// when the user cancelled on the way (the run cancelled) or the data went on into a file that
// is no archive (the run failed).
static bool decodeAndMoveOn(ExtractSession* session, ArchiveReader* reader, const Entry* entry) {
  if (!decodeEntry(session, reader, entry)) {
    session->cancelled = true;
    return false;
  }
  const PackedStream* const stream = &session->stream;
  if (stream->volumes.notAnArchive) failRun(session, RUN_VOLUME_NOT_AN_ARCHIVE, nullptr);
  if (stream->writeFailed) failRun(session, RUN_WRITE_FAILED, stream->output.file->name);
  if (archiveFailed(session, reader) || session->failure != RUN_NOT_FAILED) return false;
  return skipEntry(reader);
}

// Whether the decoded data is the file's; a mismatch is reported. The check uses the header
// in the reader now: that of the file's last part.
static bool checkEntry(ExtractSession* session, ArchiveReader* reader, const Entry* entry) {
  const FileHeader* const last = &reader->fileHeader();
  const bool good = crcMatches(session->stream.unpackedCrc, last->fileCrc);
  if (!good) reportCrcFailure(session, last, entry->localName);
  return good;
}

static bool discardEntry(ExtractSession* session, ArchiveReader* reader, const Entry* entry) {
  return decodeAndMoveOn(session, reader, entry);
}

// The service blocks after a good file are checked as an extraction would check them.
static bool testEntry(ExtractSession* session, ArchiveReader* reader, const Entry* entry) {
  ++session->filesDone;
  if (!decodeAndMoveOn(session, reader, entry)) return false;
  session->lastFileTested = checkEntry(session, reader, entry);
  return true;
}

// A damaged output stays open here and is deleted with its DiskFile unless broken files
// are kept; a cancelled one is deleted in any case.
static bool extractFile(ExtractSession* session, const ExtractOptions* options, ArchiveReader* reader,
                        const Entry* entry) {
  ++session->filesDone;
  DiskFile* const outFile = entry->outFile;
  outFile->deleteAllowed = !options->keepBroken;
  const bool goesOn = decodeAndMoveOn(session, reader, entry) &&
                    (!(checkEntry(session, reader, entry) || options->keepBroken) ||
                     finishOutput(session, options, &reader->fileHeader(), outFile));
  if (!goesOn) {
    outFile->deleteAllowed = true;
    outFile->closeAndDelete();
  }
  return goesOn;
}

static bool runFate(ExtractSession* session, const ExtractOptions* options, ArchiveReader* reader,
                    const Entry* entry) {
  switch (entry->fate) {
    case FATE_SKIP: return skipEntry(reader);
    case FATE_DISCARD: return discardEntry(session, reader, entry);
    case FATE_TEST: return testEntry(session, reader, entry);
    case FATE_EXTRACT: return extractFile(session, options, reader, entry);
  }
  return false;
}

// Whether the archive goes on after an entry.
static bool archiveGoesOn(const ExtractSession* session, ArchiveReader* reader) {
  return !session->cancelled && !session->stream.volumes.changeFailed && reader->isOpen();
}

// The steps once the entry's name and selection are known: the start line, the password,
// the fate, and the work of that fate.
static bool extractEntry(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader, Entry* entry) {
  FileHeader* const header = entry->header;
  if (!entry->selected && !reader->isSolid()) {
    reader->seekToNextBlock();
    return true;
  }
  if (!reportFileStart(entry->localName, !entry->selected)) {
    session->cancelled = true;
    return false;
  }
  if ((header->block.flags & FILE_ENCRYPTED) != 0 && session->password[0] == 0 &&
      !askFilePassword(session, entry->localName)) {
    return false;
  }
  entry->namesFit = buildOutputNames(session, options, entry);
  const bool continued = (header->block.flags & FILE_FROM_PREVIOUS) != 0;
  bool producible = entry->selected && !continued;
  if (!isDecodable(header)) {
    reportError(session->archiveName, loadText(MSG_UNKNOWN_METHOD), entry->localName);
    errorStateRecord(EXIT_WARNING);
    producible = false;
  }
  // Folders are not counted as found: a name that matches a folder exactly also selects
  // the files inside it, so finding the folder must not end the archive.
  if (isDirectoryEntry(header)) {
    const bool refused = producible && entry->namesFit && entry->nameRefused && options->action != ACTION_TEST;
    if (refused) reportCannotCreate(session, MSG_CANNOT_CREATE_FOLDER);
    if (!producible || !entry->namesFit || refused) {
      reader->seekToNextBlock();
      return true;
    }
    return handleFolder(session, options, reader, entry);
  }
  if (entry->selected) ++session->matchedCount;
  entry->fate = producible ? decideFileFate(session, options, reader, entry) : notProduced(reader);
  if (session->cancelled) return false;
  // A file that starts in an earlier volume cannot be decoded from the middle of its data.
  if (continued) entry->fate = FATE_SKIP;
  return runFate(session, options, reader, entry) && archiveGoesOn(session, reader);
}

// Entries of versioned names ("name;n") are old versions of a file: they are extracted only
// when named exactly.
static bool isOldVersion(const Entry* entry) {
  return (entry->header->block.flags & FILE_VERSIONED) != 0 && !entry->exactMatch;
}

static bool isVolumeLabel(const FileHeader* header) {
  return hasWindowsAttributes(header->hostOs) && (header->attributes & DOS_ATTRIBUTE_VOLUME_LABEL) != 0;
}

static bool processFileBlock(ExtractSession* session, ExtractOptions* options, ArchiveReader* reader) {
  // The entry's own copy: its name is turned into the ANSI code page below.
  FileHeader own = reader->fileHeader();
  FileHeader* const header = &own;
  session->lastFileExtracted = false;
  session->lastFileTested = false;
  if (session->avSeen) return false;
  // Every named file has been found: the rest of the archive need not be read.
  if (!options->scanAll && options->masks.count <= uint32_t(session->matchedCount) && session->onlyExactMatches) {
    return false;
  }
  Entry entry;
  entry.header = header;
  oemToAnsi(header->name, header->name, NAME_CAPACITY);
  copyUpTo(entry.localName, header->name, NAME_CAPACITY);
  selectEntry(session, options, &entry);
  applyWideName(&entry);
  safePath(entry.localName, entry.localName);
  // Without the prefixed wide calls (the 95 family) the plain path rules apply to the name.
  entry.nameRefused = decideEntryName(entry.localName, entry.wideName, !osUseWideCalls()) == ENTRY_NAME_REFUSED;
  if (isVolumeLabel(header)) {
    reader->seekToNextBlock();
    return true;
  }
  if (isOldVersion(&entry)) entry.selected = false;
  entry.fate = FATE_SKIP;
  DiskFile outFile;
  entry.outFile = &outFile;
  reader->seekToData();
  return extractEntry(session, options, reader, &entry);
}
