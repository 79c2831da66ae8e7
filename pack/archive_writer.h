// The archive writer of tul: the marker, the main block, an optional comment block, one
// block per file or folder with its data, and the end block, optionally behind a
// self-extracting module. File data is streamed in fixed-size pieces: each file header is
// written with placeholder sizes and CRC first and patched once the data is through, so
// memory use does not grow with the size of a file. With a password, file data is
// encrypted, and optionally every block header after the main block too.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/block_records.h"
#include "base/time_record.h"
#include "crypt/key_derivation.h"
#include "pack/pack_encoder.h"

struct AesEncryptor;

// One entry to store.
struct WriterEntry {
  // Path inside the archive: relative, '\' between folders, no "." or ".." elements.
  std::u16string name;
  bool isDirectory = false;
  uint32_t attributes = 0;  // Windows attribute bits
  uint8_t hostOs = HOST_WIN32;
  // Local times; a year of 0 means absent. The modification time should be present.
  TimeRecord mtime{};
  TimeRecord ctime{};
  TimeRecord atime{};
  // The size the file is expected to have. It decides before the data is read whether the
  // header carries 64-bit sizes, because the header is written before its sizes are known.
  uint64_t expectedSize = 0;
};

// Which encrypted items share a salt. The key and the IV both come from the password and
// the salt, so items under one salt also share their IV: two files whose first 16-byte
// blocks are equal encrypt to equal bytes there, and stay equal for as long as their
// blocks do. A salt of its own per item avoids that; one salt for the archive lets an
// extractor derive the key once instead of once per item.
enum class SaltScope {
  PER_FILE,     // every file's data and every encrypted header under a fresh salt
  PER_ARCHIVE,  // one random salt for every file's data and every header of the archive
};

struct WriterSettings {
  // 0 stores the data; 1 (fastest) to 5 (smallest) compress it.
  int level = 0;
  // The context model's use, order and memory; without a value the level decides
  // (defaultPpmChoice).
  std::optional<PpmChoice> ppm;
  // Compress the files as one stream, each continuing the state the previous one left
  // (needs a level above 0).
  bool solid = false;
  // Called after every piece of data with the number of input bytes just consumed; false
  // cancels the archive (the current call then fails with error() "cancelled").
  std::function<bool(uint64_t)> onProgress;
  // With a password (narrow text in the ANSI code page, 1 to 127 bytes) every file's data
  // is encrypted, under the salts saltScope says. The writer copies the text when it
  // is created and wipes its copy when it is destroyed; the caller wipes its own.
  const char* password = nullptr;
  // Also encrypt every block header after the main block (names, sizes, the comment); the
  // comment's data is then encrypted too. Needs a password.
  bool encryptHeaders = false;
  SaltScope saltScope = SaltScope::PER_FILE;
  // Derive keys in the older scheme (unpack version 29, no crypt version in the main block),
  // for readers that know only that one. The two give different keys only for passwords of
  // more than 28 characters.
  bool olderCryptScheme = false;
};

// Every field of a file or service block header, with the joined 64-bit sizes.
struct FileBlockFields {
  uint8_t headType = FILE_BLOCK;
  uint16_t flags = 0;  // FILE_LARGE is added when either size needs it or large is set
  bool large = false;
  uint64_t packSize = 0;
  uint64_t unpSize = 0;
  uint8_t hostOs = HOST_WIN32;
  uint32_t fileCrc = 0;
  uint32_t fileTime = 0;
  uint8_t unpVer = STORED_UNPACK_VERSION;
  uint8_t method = METHOD_STORE;
  uint32_t attributes = 0;
  std::vector<uint8_t> name;          // the name field as stored
  std::vector<uint8_t> extra;         // service blocks: the bytes between the name and the salt
  std::vector<uint8_t> salt;          // with FILE_SALT in flags, the 8 bytes after the name
  std::vector<uint8_t> extendedTime;  // with FILE_EXT_TIME in flags, the bytes after the salt
};

// ---- Pure encoders (used by the writer, open to tests) ----------------------------------

// The low 16 bits of the CRC-32 of header bytes 2 to size - 1, as headCrc holds it.
uint16_t headerCheck(const uint8_t* header, size_t size);
// A complete file or service block header with its headCrc filled in. Empty when the header
// would exceed the 16-bit headSize, or when FILE_SALT is set without an 8-byte salt.
std::vector<uint8_t> buildFileBlockHeader(const FileBlockFields& fields);
// The marker followed by the main block with the given flags: 13 bytes, or 14 with
// MAIN_HAS_CRYPT_VERSION, whose cryptVersion byte then ends the block.
std::vector<uint8_t> buildArchiveStart(uint16_t mainFlags, uint8_t cryptVersion = 0);
// The end block: 7 bytes without optional fields; with END_HAS_VOLUME_NUMBER in flags the
// volume number follows (the data CRC is never written).
std::vector<uint8_t> buildEndBlock(uint16_t flags = 0, uint16_t volumeNumber = 0);

// A block header as it is stored in an archive with encrypted headers: the salt, then the
// header encrypted in CBC mode under the key of (password, salt, scheme), zero-padded to
// whole cipher blocks. Its length is CRYPT_SALT_SIZE + paddedCipherSize(header size).
std::vector<uint8_t> encryptBlockHeader(const std::vector<uint8_t>& header, const char* password,
                                        const uint8_t salt[CRYPT_SALT_SIZE], bool newScheme);

// Whether a name may be stored: non-empty, relative (no leading separator, no drive
// letter), every element non-empty and neither "." nor "..", no '/' (the separator is '\'),
// no zero unit and at most MAX_STORED_NAME_UNITS units.
bool isSafeArchiveName(const std::u16string& name);
// Longest stored name: the reader decodes at most this many units of a UTF-8 name.
const size_t MAX_STORED_NAME_UNITS = 1022;

// UTF-16 to UTF-8. A surrogate without its partner is encoded on its own (three bytes), so
// that the reader's decoder, which passes encoded surrogates through, gives it back.
std::string utf16ToUtf8(const std::u16string& text);
// The compact Unicode encoding of wide against the 8-bit name oem (the bytes that follow the
// zero after the 8-bit name in the name field).
std::vector<uint8_t> encodeCompactName(const std::u16string& wide, const std::string& oem);
// The name field for an entry and whether it needs FILE_UNICODE_NAME: plain ASCII names are
// stored as they are; other names as UTF-8 or as 8-bit name, zero and compact encoding,
// whichever is shorter (UTF-8 on a tie). The compact form is considered only when oem is
// non-empty and at most 1023 bytes.
std::vector<uint8_t> encodeNameField(const std::u16string& name, const std::string& oem,
                                     bool* isUnicode);
// The extended time field for a modification, creation and access time (absent ones are
// left out; the archiving time is never written) and, in *dosTime, the DOS form of the
// modification time for the fixed part. Times outside the DOS range 1980-2107 are clamped.
std::vector<uint8_t> encodeExtendedTime(const TimeRecord& mtime, const TimeRecord& ctime,
                                        const TimeRecord& atime, uint32_t* dosTime);

// ---- The writer -----------------------------------------------------------------------------

// Why a writer call failed.
enum class WriterFailure { NONE, WRITE, READ, CANCELLED, REFUSED };

class ArchiveWriter {
 public:
  // Writes to out, which must be seekable for the data headers to be patched. Nothing is
  // written before the first call.
  ArchiveWriter(std::ostream& out, WriterSettings settings);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Copies a self-extracting module before the archive. Refused when the module is larger
  // than the reader searches for the marker, or contains the marker itself (the reader
  // would stop there). Call before begin().
  bool writeModule(std::istream& module);
  // The marker and the main block. Refused for a level outside 0 to 5, solid at level 0,
  // encrypted headers without a password, or a password longer than 127 bytes.
  bool begin();
  // The archive comment: a "CMT" service block with 8-bit text, compressed when a level is
  // set and that makes it smaller. Call after begin() and before the first entry.
  bool writeComment(const std::string& text);
  // A file (data non-null: its bytes up to the end of the stream) or a folder (data null).
  // Files expected to be empty are stored whatever the level; outside a solid archive so
  // are files of up to 1 MiB that packing does not make smaller. With a password the data
  // (packed or stored, then zero-padded to whole cipher blocks) is encrypted.
  bool addEntry(const WriterEntry& entry, std::istream* data);
  // A service block for the file added last, which the extractor applies to it: its
  // security descriptor (SERVICE_SECURITY, no extra bytes) or one of its alternate data
  // streams (SERVICE_STREAM, extra = the stream's name in UTF-16LE, ':' first). The data is
  // held whole; it is compressed like a file's outside solid archives (where packing it
  // would disturb the shared stream) and encrypted with a password.
  bool addService(const char* serviceName, const std::vector<uint8_t>& extra, const std::vector<uint8_t>& data);
  // The end block. The output is complete after this; flushing it is the caller's job.
  bool finish();

  // Why the last call failed. After a failure the archive is unusable and every further
  // call fails.
  const std::string& error() const { return lastError; }
  WriterFailure failure() const { return failureKind; }
  // Bytes written since the writer was created.
  uint64_t bytesWritten() const { return position; }
  // What splitting the finished archive into volumes needs to know of it: where the marker
  // starts (after a module), the main block's flags and, in order, every block header after
  // the main block but the end block, as built before any encryption. Each header's data
  // area (its packSize bytes) follows the header directly.
  uint64_t archiveOffset() const { return archiveStart; }
  uint16_t mainFlags() const { return writtenMainFlags; }
  const std::vector<std::vector<uint8_t>>& blockHeaders() const { return headersWritten; }
  // The salt every item shares (SaltScope::PER_ARCHIVE, once begun with a password), else
  // null; headers that splitting into volumes seals again take it too.
  const uint8_t* sharedSalt() const { return hasSharedSalt ? archiveSalt : nullptr; }

 private:
  bool fail(WriterFailure kind, const std::string& message);
  bool writeBytes(const void* data, size_t size);
  bool patchHeader(std::streampos headerPosition, const std::vector<uint8_t>& header);
  // Moves the data into the archive, through the encoder when compress is set, and fills
  // the sizes, the CRC and (when storing proved smaller) the method of fields.
  bool copyData(std::istream& data, const std::string& displayName, bool compress,
                FileBlockFields* fields);
  // Writes bytes through the encoder or as they are, counting the packed bytes.
  bool passOn(const char* bytes, size_t size, bool compress, uint64_t* packed);
  // A file held whole in memory: packed when that makes it smaller, else stored.
  bool finishHeld(const std::vector<char>& held, FileBlockFields* fields);
  // Bytes packed as a stream of their own.
  std::vector<uint8_t> packWhole(const uint8_t* bytes, size_t size);

  // The salt of the next encrypted item: the archive's one, or a fresh one.
  bool takeSalt(uint8_t salt[CRYPT_SALT_SIZE]);
  // A header as it goes into the archive: as built, or encrypted under its salt.
  bool sealHeaderForOutput(const std::vector<uint8_t>& header, std::vector<uint8_t>* stored);
  bool writeHeader(const std::vector<uint8_t>& header);
  // The data area of one item: startData with encrypt marks fields encrypted under its salt
  // and keys the cipher; putData passes bytes on (adding the bytes written to
  // *packed), encrypting whole buffers; endData pads and writes the last blocks.
  bool startData(FileBlockFields* fields, bool encrypt);
  bool putData(const void* bytes, size_t size, uint64_t* packed);
  bool endData(uint64_t* packed);
  // The unpack version of an entry's data: what the decoder needs, or what selects the key
  // derivation when the data is encrypted.
  uint8_t dataVersion(bool packed, bool encrypted) const;
  bool isEncrypting() const { return password[0] != 0; }
  std::ostream& out;
  WriterSettings settings;
  std::string lastError;
  WriterFailure failureKind = WriterFailure::NONE;
  uint64_t position = 0;
  bool started = false;
  bool failed = false;
  bool hasEntries = false;
  std::unique_ptr<PackEncoder> encoder;  // with a level above 0
  bool solidStarted = false;           // a compressed file has set up the solid stream
  // Empty when nothing is encrypted; wiped by the destructor.
  char password[PASSWORD_CAPACITY] = {};
  bool passwordTooLong = false;
  uint8_t archiveSalt[CRYPT_SALT_SIZE] = {};
  bool hasSharedSalt = false;
  std::unique_ptr<AesEncryptor> dataCipher;  // keyed per item while its data is written
  bool dataEncrypted = false;                // the current item's data goes through it
  std::vector<uint8_t> cipherBuffer;         // a whole number of blocks, then what is left over
  size_t cipherPending = 0;                  // bytes waiting for a whole block
  uint64_t archiveStart = 0;
  uint16_t writtenMainFlags = 0;
  std::vector<std::vector<uint8_t>> headersWritten;
};

// Largest module the reader finds an archive behind: it searches one buffer of this size
// that starts 7 bytes into the file.
const uint64_t MAX_MODULE_SIZE = MARKER_SEARCH_READ;
