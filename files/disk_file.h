// DiskFile, the one wrapper through which the archive is read and every output file is
// written, and the process-wide table of open files that lets a program that ends on a
// fatal error close and delete half-written outputs. A failed operation returns its failure
// and records what failed (problem); it never reports and never ends the process: the
// caller decides.
#pragma once

#include "base/time_record.h"
#include "base/types.h"
#include "os/os.h"

// Seek origins.
const int SEEK_FROM_START = 0;
const int SEEK_FROM_CURRENT = 1;
const int SEEK_FROM_END = 2;

// Size of the open-files table; files opened beyond it work but are not closed by
// closeAllFiles.
const int OPEN_FILES_CAPACITY = 256;

// The operation of a file that failed first.
enum FileProblem : uint8_t {
  FILE_NO_PROBLEM,
  FILE_READ_FAILED,
  FILE_WRITE_FAILED,
  FILE_SEEK_FAILED,  // a seek or a position query
  FILE_CLOSE_FAILED,
};

// An open file (or none) with its narrow and wide name. Objects are registered by address
// in the open-files table while open, so they are neither copied nor moved.
class DiskFile {
 public:
  // Closed: invalid handle, deleteAllowed on, names empty, no problem.
  DiskFile();
  // Closes an open file; one made by create and still open is closed and deleted.
  ~DiskFile();
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  // Opens an existing file for reading (and writing with forUpdate); shareWrite lets other
  // writers in. wideName may be null or empty; when name is null it is made from wideName.
  // Clears createdForWriting either way. On failure returns false, reports nothing and
  // keeps the previous handle and names.
  bool open(const char* name, const WideChar* wideName, bool forUpdate, bool shareWrite);
  // open for reading without write sharing; on failure logs "Cannot open %s" (no exit
  // code: the caller decides) and returns false.
  bool openOrReport(const char* name, const WideChar* wideName);
  // Creates or truncates a file for reading and writing (shared for reading only). Sets
  // createdForWriting and stores handle and names even when the creation fails.
  bool create(const char* name, const WideChar* wideName);
  // create, but only where the name is free: an existing file, folder, device or link of
  // that name is never opened. On success sets createdForWriting and createdNew and stores
  // the names; on failure returns false, reports nothing and changes nothing.
  bool createNew(const char* name, const WideChar* wideName);
  // create; on failure records exit code 9, logs "Cannot create %s" and returns false.
  bool createOrReport(const char* name, const WideChar* wideName);
  // Closes the file (true when none is open) and counts the call in closeCount.
  bool close();
  // Closes the file if open; then, when deleteAllowed, deletes it by its stored names and
  // returns the deletion's success; else returns false.
  bool closeAndDelete();

  // Bytes read (0 at the end), or -1 on failure. A failed large read from a console or
  // pipe is tried once more with a smaller request.
  int32_t read(void* buffer, int32_t count);
  // One byte; 0 when nothing could be read.
  uint8_t readByte();
  // Writes all of buffer in one request. A write that put out only part of it moves back
  // over that part, so a retry leaves exactly one copy in the file.
  bool write(const void* buffer, int32_t count);

  // Moves the file pointer (origin SEEK_FROM_*); true when no file is open.
  bool seek(int64_t offset, int origin);
  // The same for a move that may fail without anything being wrong with the file: a
  // failure is not recorded.
  bool seekRaw(int64_t offset, int origin);
  // Current position, or -1 on failure.
  int64_t tell();
  // Size of the file, or -1 on failure; the position is kept.
  int64_t length();
  // Ends the file at the current position.
  bool truncate();
  // Preallocates size bytes and goes back to the start; does nothing when the size cannot
  // be reached.
  bool setLength(int64_t size);
  // Sets the times given (non-null with a year); absent ones stay as they are.
  void setTimes(const TimeRecord* mtime, const TimeRecord* ctime, const TimeRecord* atime);
  // Sets the attributes by the stored names; for use after close. A file made by createNew
  // is not looked up first.
  bool setAttributes(uint32_t attributes);
  // True when the open file is a console or a pipe; false when none is open.
  bool isDevice() const;
  // True when the open handle is a file on a disk (not a console, port, pipe or unknown);
  // known without asking the system for a file made by createNew.
  bool isDiskFile() const;
  bool isOpen() const { return handle != OS_INVALID_HANDLE; }

  OsHandle handle;
  // Set by create (even a failed one), cleared by open: an open file with it set is
  // deleted on destruction and by closeAllFiles.
  bool createdForWriting;
  // Set by createNew, cleared by open and create: a new disk file whose attributes are still
  // those the system gave it.
  bool createdNew;
  // When false, closeAndDelete only closes (kept damaged outputs).
  bool deleteAllowed;
  // The first operation that failed since the file was opened or created.
  FileProblem problem;
  // The name shown in every message about the file.
  char name[NAME_CAPACITY];
  // Empty when the file was opened by narrow name only.
  WideChar wideName[NAME_CAPACITY];
  // Counts every close call, so a position guard can tell the file was reopened.
  uint32_t closeCount;

 private:
  void storeNames(const char* newName, const WideChar* newWideName);
  // Records the problem unless an earlier one is recorded; false.
  bool fail(FileProblem failed);
};

// Keeps a file's position across a piece of work: end seeks back to the position saved by
// begin, unless the file was closed (or closed and reopened) in between.
struct FilePositionGuard {
  DiskFile* file;
  int64_t position;
  uint32_t closeCount;

  void begin(DiskFile* guarded);
  void end();
};

// The registered open files (null slots are free).
extern DiskFile* openFiles[OPEN_FILES_CAPACITY];

// Closes every registered file; files created for writing are deleted unless their
// deleteAllowed is off. Called by a program before it ends on a fatal error.
void closeAllFiles();
