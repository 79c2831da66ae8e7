// ArchiveReader: an open archive (or volume) and the block read last. It finds the marker
// (also behind a self-extracting module), checks the main block and reads one block header
// at a time, verifying its check value and keeping the parsed record for the callers. It
// never reads data areas itself.
#pragma once

#include "archive/block_records.h"
#include "base/memory.h"
#include "base/types.h"
#include "crypt/aes_decryptor.h"
#include "crypt/key_derivation.h"
#include "files/disk_file.h"

class ArchiveReader : public DiskFile {
 public:
  // password (PASSWORD_CAPACITY bytes, owned by the caller) is the password of encrypted
  // headers; when it is empty there, the reader asks for one and stores it in it. Null
  // gives the reader an empty buffer of its own.
  explicit ArchiveReader(char* password = nullptr);
  ~ArchiveReader() override;

  // Opens the file for reading; logs "Cannot open %s" on failure.
  bool openFile(const char* fileName, const WideChar* fileWideName);
  // Finds the marker, reads the main block and sets the archive flags; leaves the file at
  // the first block after the main block. A main block that fails its check is reported
  // and refused unless tolerateBadMain.
  bool checkArchive(bool tolerateBadMain);
  // openFile and checkArchive; a failed check is reported and the file closed.
  bool openArchive(const char* fileName, const WideChar* fileWideName);
  // checkArchive; a failure is reported and stops the program with code 2.
  bool checkArchiveOrStop(bool tolerateBadMain);
  // Reads the block at the current position: the number of logical header bytes, or 0
  // when there is no further valid block.
  int32_t readHeader();
  void seekToNextBlock();
  // Reads blocks until one of the type; 0 at the end (or at an end block unless that is
  // the type searched).
  int32_t findBlock(uint8_t type);
  // Reads blocks until a service block of this name; 0 at the end block or the end.
  int32_t findService(const char* serviceName);
  // Where the current file's data area starts.
  int64_t dataStart() const { return nextBlockPos - fileHeader.packSize; }
  int64_t fileLength() { return length(); }

  char* password;
  AesDecryptor headerCipher;  // decrypts encrypted headers
  uint8_t headerSalt[CRYPT_SALT_SIZE];  // salt of the encrypted header being read
  uint8_t markerBytes[ARCHIVE_MARKER_SIZE];
  BlockHeader blockHeader;
  MainHeader mainHeader;
  FileHeader fileHeader;
  FileHeader serviceHeader;
  GrowArray<uint8_t> serviceExtra;  // extraData of the last service block
  EndHeader endHeader;
  uint32_t lastBlockType;
  int64_t curBlockPos;
  int64_t nextBlockPos;
  uint32_t archiveStart;
  bool solid;
  bool hasComment;
  bool encryptedHeaders;
  bool brokenHeader;  // a header problem was reported
  uint16_t lastHeaderCheck;
  // While set, header problems are neither reported nor recorded (the comment scan reads
  // the first blocks ahead of the real pass, which reports them).
  bool quietHeaders;
  // A missing next volume is not asked for (the run's neverAsk).
  bool neverAsk;

 private:
  bool findMarker();
  bool readMainAndFlags(bool tolerateBadMain);
  void scanForComment();
  bool beginEncryptedHeader(struct HeaderBuffer* header);
  bool acceptEncryptedHeader(struct HeaderBuffer* header);
  bool isZeroTailEnd();
  int32_t parseBlock(struct HeaderBuffer* header);
  void parseMain(struct HeaderBuffer* header);
  void parseFile(struct HeaderBuffer* header, FileHeader* record, bool isService);
  void parseNames(struct HeaderBuffer* header, FileHeader* record);
  void parseExtendedTime(struct HeaderBuffer* header, FileHeader* record);
  void normaliseFile(FileHeader* record);
  void reportCorrupt(const char* entryName, int code);
  char ownPassword[PASSWORD_CAPACITY];
};
