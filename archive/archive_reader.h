// ArchiveReader: an open archive (or volume) and the block read last. It finds the marker
// (also behind a self-extracting module), checks the main block and reads one block header
// at a time, verifying its check value, and hands out a read-only record of that block. It
// owns its file and its state; the data areas are read through readData. It never asks the
// user anything: encrypted headers without a password are reported as such.
#pragma once

#include "archive/block_records.h"
#include "base/memory.h"
#include "base/types.h"
#include "crypt/aes_decryptor.h"
#include "crypt/key_derivation.h"
#include "files/disk_file.h"

struct HeaderBuffer;

// What checkArchive found.
enum ArchiveCheck : uint8_t {
  ARCHIVE_FOUND,  // the marker and a main block that passed (or was tolerated)
  ARCHIVE_NOT_FOUND,  // no marker, an untolerated bad main block, or a newer encryption
  ARCHIVE_NEEDS_PASSWORD,  // the headers are encrypted and no password is set: set one and check again
};

// The block read last, valid until the next read.
struct ArchiveBlock {
  uint8_t type;
  int32_t headerSize;  // logical header bytes read
  int64_t position;  // where its header starts
  int64_t nextPosition;  // where the block after it starts
  bool headerSound;  // its check value matched
  const FileHeader* entry;  // file and service blocks; null for the others
  const EndHeader* end;  // end blocks; null for the others
};

class ArchiveReader {
 public:
  // password (PASSWORD_CAPACITY bytes, owned by the caller) is the password of encrypted
  // headers; while it is empty there, such headers are not read. Null gives the reader an
  // empty buffer of its own.
  explicit ArchiveReader(char* password = nullptr);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens the file for reading; logs "Cannot open %s" on failure.
  bool openFile(const char* fileName, const WideChar* fileWideName);
  // Opens another file (the next volume) in place of the current one; reports nothing.
  bool reopen(const char* fileName, const WideChar* fileWideName);
  void close() { file_.close(); }
  bool isOpen() const { return file_.isOpen(); }
  const char* name() const { return file_.name; }
  const WideChar* wideName() const { return file_.wideName; }
  int64_t fileLength() { return file_.length(); }
  int64_t position() { return file_.tell(); }
  void seekTo(int64_t position) { file_.seek(position, SEEK_FROM_START); }

  // Finds the marker from the start of the file, reads the main block and sets the archive
  // flags; leaves the file at the first block after the main block. A main block that
  // fails its check is reported and refused unless tolerateBadMain.
  ArchiveCheck checkArchive(bool tolerateBadMain);
  // openFile and checkArchive; a failed check is reported and the file closed.
  ArchiveCheck openArchive(const char* fileName, const WideChar* fileWideName);
  // Where the password of encrypted headers is kept (PASSWORD_CAPACITY bytes): the buffer
  // the caller handed in, or the reader's own. A password asked for after
  // ARCHIVE_NEEDS_PASSWORD goes here.
  char* passwordBuffer() { return password_; }

  // Reads the block at the current position; null when there is no further valid block.
  const ArchiveBlock* nextBlock();
  void seekToNextBlock();
  // Puts the file at the data area of the file or service block read last.
  void seekToData() { file_.seek(dataStart(), SEEK_FROM_START); }
  // Where the data area of the file or service block read last starts.
  int64_t dataStart() const { return current_.nextPosition - current_.entry->packSize; }
  // Reads blocks until one of the type; null at the end (or at an end block unless that
  // is the type searched).
  const ArchiveBlock* findBlock(uint8_t type);
  // Reads blocks until a service block of this name; null at the end block or the end.
  const ArchiveBlock* findService(const char* serviceName);
  // Reads up to count bytes of a data area at the current position: the count read, 0 at
  // the end of the file, -1 when the system could not read.
  int32_t readData(void* buffer, int32_t count) { return file_.read(buffer, count); }
  // What failed first on the file (a read or a move the system refused), if anything: the
  // reader's answers after it are unreliable, and the caller ends the run.
  FileProblem fileProblem() const { return file_.problem; }

  const ArchiveBlock& block() const { return current_; }
  const MainHeader& mainHeader() const { return mainHeader_; }
  // The file block read last: after a volume change, the header of the part that continues.
  const FileHeader& fileHeader() const { return fileHeader_; }
  const FileHeader& serviceHeader() const { return serviceHeader_; }
  // The extra data of the service block read last.
  const GrowArray<uint8_t>& serviceExtra() const { return serviceExtra_; }
  const uint8_t* headerSalt() const { return headerSalt_; }
  const char* headerPassword() const { return password_; }
  uint32_t archiveStart() const { return archiveStart_; }
  bool isSolid() const { return solid_; }
  bool hasComment() const { return hasComment_; }
  bool hasEncryptedHeaders() const { return encryptedHeaders_; }
  // A header problem was reported in this archive.
  bool hasBrokenHeader() const { return brokenHeader_; }

 private:
  bool findMarker();
  ArchiveCheck readMainAndFlags(bool tolerateBadMain);
  void scanForComment();
  int32_t readHeader();
  bool beginEncryptedHeader(HeaderBuffer* header);
  bool acceptEncryptedHeader(HeaderBuffer* header);
  bool isZeroTailEnd();
  int32_t parseBlock(HeaderBuffer* header);
  void checkEntryHeader(HeaderBuffer* header, FileHeader* record, bool isService);
  void reportCorrupt(const char* entryName, int code);

  DiskFile file_;
  char* password_;
  AesDecryptor headerCipher_;  // decrypts encrypted headers
  uint8_t headerSalt_[CRYPT_SALT_SIZE];  // salt of the encrypted header being read
  uint8_t markerBytes_[ARCHIVE_MARKER_SIZE];
  BlockHeader blockHeader_;
  MainHeader mainHeader_;
  FileHeader fileHeader_;
  FileHeader serviceHeader_;
  GrowArray<uint8_t> serviceExtra_;
  EndHeader endHeader_;
  ArchiveBlock current_;
  uint16_t lastHeaderCheck_;
  uint32_t archiveStart_;
  bool solid_;
  bool hasComment_;
  bool encryptedHeaders_;
  bool brokenHeader_;
  // While set, header problems are neither reported nor recorded (the comment scan reads
  // the first blocks ahead of the real pass, which reports them).
  bool quietHeaders_;
  // Encrypted headers were met with no password set.
  bool passwordMissing_;
  char ownPassword_[PASSWORD_CAPACITY];
};
