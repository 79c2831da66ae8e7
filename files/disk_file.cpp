// DiskFile over the platform layer's open-file calls, and the table of open files that a
// program ending on a fatal error walks to close them and delete half-written outputs.
#include "files/disk_file.h"

#include "base/char_sets.h"
#include "base/strings.h"
#include "files/error_state.h"
#include "files/file_services.h"
#include "files/time_conversion.h"

DiskFile* openFiles[OPEN_FILES_CAPACITY];
// The depth of closeAllFiles, which clears the slot of a failed close itself.
static int closingAll = 0;

namespace {

// Consoles and pipes may refuse large reads; a failed one is tried again with this many bytes.
const int32_t DEVICE_READ_LIMIT = 20000;

// Enters a file in the first free slot (once); a full table leaves it out.
void registerFile(DiskFile* file) {
  int freeSlot = -1;
  for (int i = 0; i < OPEN_FILES_CAPACITY; ++i) {
    if (openFiles[i] == file) return;
    if (openFiles[i] == nullptr && freeSlot < 0) freeSlot = i;
  }
  if (freeSlot >= 0) openFiles[freeSlot] = file;
}

void unregisterFile(const DiskFile* file) {
  for (int i = 0; i < OPEN_FILES_CAPACITY; ++i) {
    if (openFiles[i] == file) openFiles[i] = nullptr;
  }
}

// The narrow form of a name pair: name itself, or wideName converted into buffer (empty
// when both are absent).
const char* narrowNameOf(const char* name, const WideChar* wideName, char* buffer) {
  if (name != nullptr) return name;
  buffer[0] = 0;
  if (wideName != nullptr) toNarrow(wideName, buffer, NAME_CAPACITY);
  return buffer;
}

}  // namespace

DiskFile::DiskFile()
    : handle(OS_INVALID_HANDLE),
      createdForWriting(false),
      createdNew(false),
      deleteAllowed(true),
      problem(FILE_NO_PROBLEM),
      closeCount(0) {
  name[0] = 0;
  wideName[0] = 0;
}

DiskFile::~DiskFile() {
  if (isOpen()) {
    if (createdForWriting) {
      closeAndDelete();
    } else {
      close();
    }
  }
  // A close that failed inside closeAllFiles leaves the slot; a destroyed object must not stay.
  unregisterFile(this);
}

bool DiskFile::fail(FileProblem failed) {
  if (problem == FILE_NO_PROBLEM) problem = failed;
  return false;
}

void DiskFile::storeNames(const char* newName, const WideChar* newWideName) {
  if (newWideName != nullptr) {
    copyUpToW(wideName, newWideName, NAME_CAPACITY);
    wideName[NAME_CAPACITY - 1] = 0;
  } else {
    wideName[0] = 0;
  }
  if (newName != nullptr) {
    copyUpTo(name, newName, NAME_CAPACITY);
  } else {
    name[0] = 0;
    if (newWideName != nullptr) toNarrow(newWideName, name, NAME_CAPACITY);
  }
}

bool DiskFile::open(const char* newName, const WideChar* newWideName, bool forUpdate,
                    bool shareWrite) {
  char converted[NAME_CAPACITY];
  const char* const narrow = narrowNameOf(newName, newWideName, converted);
  const OsHandle opened = osOpenFile(narrow, newWideName, forUpdate, shareWrite);
  createdForWriting = false;
  createdNew = false;
  if (opened == OS_INVALID_HANDLE) return false;
  handle = opened;
  problem = FILE_NO_PROBLEM;
  storeNames(narrow, newWideName);
  registerFile(this);
  return true;
}

bool DiskFile::openOrReport(const char* newName, const WideChar* newWideName) {
  if (open(newName, newWideName, false, false)) return true;
  char converted[NAME_CAPACITY];
  reportOpenError(narrowNameOf(newName, newWideName, converted));
  return false;
}

bool DiskFile::create(const char* newName, const WideChar* newWideName) {
  char converted[NAME_CAPACITY];
  const char* const narrow = narrowNameOf(newName, newWideName, converted);
  handle = osCreateFile(narrow, newWideName);
  createdForWriting = true;
  createdNew = false;
  problem = FILE_NO_PROBLEM;
  storeNames(narrow, newWideName);
  if (!isOpen()) return false;
  registerFile(this);
  return true;
}

bool DiskFile::createNew(const char* newName, const WideChar* newWideName) {
  char converted[NAME_CAPACITY];
  const char* const narrow = narrowNameOf(newName, newWideName, converted);
  const OsHandle created = osCreateNewFile(narrow, newWideName);
  if (created == OS_INVALID_HANDLE) return false;
  handle = created;
  createdForWriting = true;
  createdNew = true;
  problem = FILE_NO_PROBLEM;
  storeNames(narrow, newWideName);
  registerFile(this);
  return true;
}

bool DiskFile::createOrReport(const char* newName, const WideChar* newWideName) {
  if (create(newName, newWideName)) return true;
  errorStateRecord(EXIT_CREATE_ERROR);
  reportCreateError(name);
  return false;
}

bool DiskFile::close() {
  bool closed = true;
  if (isOpen()) {
    closed = osCloseHandle(handle);
    // closeAllFiles clears the slot of a failed close itself (or keeps it).
    if (closed || closingAll == 0) unregisterFile(this);
    handle = OS_INVALID_HANDLE;
    if (!closed) fail(FILE_CLOSE_FAILED);
  }
  ++closeCount;
  return closed;
}

bool DiskFile::closeAndDelete() {
  if (isOpen()) close();
  if (!deleteAllowed) return false;
  return deleteFile(name, wideName);
}

int32_t DiskFile::read(void* buffer, int32_t count) {
  const int32_t got = osReadFile(handle, buffer, count);
  if (got >= 0) return got;
  if (isDevice() && count > DEVICE_READ_LIMIT) return read(buffer, DEVICE_READ_LIMIT);
  fail(FILE_READ_FAILED);
  return -1;
}

uint8_t DiskFile::readByte() {
  uint8_t byte = 0;
  return read(&byte, 1) == 1 ? byte : 0;
}

bool DiskFile::write(const void* buffer, int32_t count) {
  if (count == 0) return true;
  int32_t written = 0;
  if (osWriteFile(handle, buffer, count, &written)) return true;
  // The bytes the failed request put out are stepped back over (a failed move is recorded
  // as well): a retry writes the buffer once more in their place.
  if (written > 0 && written < count) {
    const int64_t position = tell();
    if (position >= 0) seek(position - written, SEEK_FROM_START);
  }
  return fail(FILE_WRITE_FAILED);
}

bool DiskFile::seek(int64_t offset, int origin) { return seekRaw(offset, origin) || fail(FILE_SEEK_FAILED); }

// A negative offset from the current position or the end becomes an absolute one first;
// one from the start is passed on and fails.
bool DiskFile::seekRaw(int64_t offset, int origin) {
  if (!isOpen()) return true;
  if (offset < 0 && origin != SEEK_FROM_START) {
    offset += origin == SEEK_FROM_CURRENT ? tell() : length();
    origin = SEEK_FROM_START;
  }
  return osSeekFile(handle, offset, origin, nullptr);
}

int64_t DiskFile::tell() {
  int64_t position;
  if (osSeekFile(handle, 0, SEEK_FROM_CURRENT, &position)) return position;
  fail(FILE_SEEK_FAILED);
  return -1;
}

int64_t DiskFile::length() {
  FilePositionGuard guard;
  guard.begin(this);
  const int64_t size = seek(0, SEEK_FROM_END) ? tell() : -1;
  guard.end();
  return size;
}

bool DiskFile::truncate() { return osTruncateFile(handle); }

bool DiskFile::setLength(int64_t size) {
  if (!seekRaw(size, SEEK_FROM_START)) return true;
  truncate();
  return seek(0, SEEK_FROM_START);
}

void DiskFile::setTimes(const TimeRecord* mtime, const TimeRecord* ctime, const TimeRecord* atime) {
  uint64_t modified;
  uint64_t created;
  uint64_t accessed;
  osSetFileTimes(handle, presentFileTime(ctime, &created), presentFileTime(atime, &accessed),
                 presentFileTime(mtime, &modified));
}

bool DiskFile::setAttributes(uint32_t attributes) {
  if (createdNew) return osSetNewFileAttributes(name, wideName, attributes);
  return ::setAttributes(name, wideName, attributes);
}

bool DiskFile::isDevice() const {
  if (!isOpen()) return false;
  const int type = osFileType(handle);
  return type == OS_FILE_TYPE_CHAR || type == OS_FILE_TYPE_PIPE;
}

bool DiskFile::isDiskFile() const {
  return isOpen() && (createdNew || osFileType(handle) == OS_FILE_TYPE_DISK);
}

void FilePositionGuard::begin(DiskFile* guarded) {
  file = guarded;
  position = guarded->tell();
  closeCount = guarded->closeCount;
}

void FilePositionGuard::end() {
  if (file->closeCount == closeCount) file->seek(position, SEEK_FROM_START);
}

void closeAllFiles() {
  ++closingAll;
  for (int i = 0; i < OPEN_FILES_CAPACITY; ++i) {
    DiskFile* const file = openFiles[i];
    if (file == nullptr) continue;
    const bool done = file->createdForWriting ? file->closeAndDelete() : file->close();
    if (done) openFiles[i] = nullptr;
  }
  --closingAll;
}
