// The archive writer: block headers built byte by byte in the order the format lays them
// out, file data streamed through in pieces (and through the cipher when there is a
// password), and each data header patched in place once its sizes and CRC are known.
#include "pack/archive_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "base/char_sets.h"
#include "base/crc32.h"
#include "crypt/crypt_common.h"
#include "files/time_conversion.h"
#include "pack/aes_encryptor.h"
#include "pack/lz_encoder.h"

namespace {

// Data is moved in pieces of this size: large enough for few system calls, small enough
// that memory use stays flat whatever the file size.
const size_t COPY_PIECE_SIZE = 1 << 16;

// Header offsets shared by every block type.
const size_t HEAD_CRC_OFFSET = 0;
const size_t HEAD_SIZE_OFFSET = 5;
// The CRC covers a header from its type byte on.
const size_t CHECKED_FROM = 2;

// Sizes that do not fit the 32-bit fields; 0xFFFFFFFF is itself taken, it marks an unknown
// unpacked size when the high parts are absent.
const uint64_t LARGEST_SMALL_SIZE = 0xFFFFFFFEull;
// Compressed data of incompressible input comes out somewhat larger than the input; files
// above this size get 64-bit sizes in case their packed size passes LARGEST_SMALL_SIZE.
const uint64_t LARGEST_SMALL_COMPRESSED_SIZE = 0xE0000000ull;
// Files up to this size are packed in memory first, so that one that packing does not make
// smaller can be stored instead (outside solid archives, where each file starts afresh).
const size_t HELD_FILE_LIMIT = 1 << 20;

// nameSize and headSize are 16-bit fields.
const size_t MAX_FIELD_VALUE = 0xFFFF;

// DOS times cover the years 1980 to 2107.
const uint32_t DOS_FIRST_YEAR = 1980;
const uint32_t DOS_LAST_YEAR = 2107;

// The reader keeps at most this many bytes of an 8-bit name.
const size_t MAX_NARROW_NAME_BYTES = NAME_CAPACITY - 1;

// Compact name encoding: the two-bit operations of a flag byte, highest bits first.
const int OP_LOW_BYTE = 0;   // one byte, high byte 0
const int OP_HIGH_BYTE = 1;  // one byte, high byte from the first encoded byte
const int OP_FULL_UNIT = 2;  // two bytes, low then high
const int OP_RUN = 3;        // a run taken from the 8-bit name
const size_t RUN_MIN = 2;    // a run length byte counts from 2
const size_t RUN_MAX = 0x7F + RUN_MIN;
const uint8_t RUN_CORRECTED = 0x80;
// A plain run already pays for itself at its shortest; a corrected run costs a correction
// byte more, and single characters cost one byte each.
const size_t CORRECTED_RUN_MIN = 3;

// The unpack version of encrypted data names the key derivation: the newer scheme from 36
// on. The decoder reads packed data of both versions alike, and stored data needs one of
// them to be keyed at all.
const uint8_t NEWER_SCHEME_VERSION = UNPACK_VERSION_36;
const uint8_t OLDER_SCHEME_VERSION = UNPACK_VERSION_29;
static_assert(NEWER_SCHEME_VERSION >= NEWER_CRYPT_VERSION, "36 selects the newer derivation");
static_assert(OLDER_SCHEME_VERSION < NEWER_CRYPT_VERSION, "29 selects the older derivation");

void putU16(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
}

void appendU16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(uint8_t(value));
  out->push_back(uint8_t(value >> 8));
}

void appendU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(value >> shift));
}

// Fills in headSize and headCrc of a complete header.
void sealHeader(std::vector<uint8_t>* header) {
  putU16(header->data() + HEAD_SIZE_OFFSET, uint32_t(header->size()));
  putU16(header->data() + HEAD_CRC_OFFSET, headerCheck(header->data(), header->size()));
}

std::vector<WideChar> toWideUnits(const std::u16string& text) {
  std::vector<WideChar> units(text.begin(), text.end());
  units.push_back(0);
  return units;
}

// The common high byte of a name: the one most of its non-Latin-1 units share.
uint8_t commonHighByte(const std::u16string& wide) {
  std::array<size_t, 256> counts{};
  for (const char16_t unit : wide) {
    if ((unit >> 8) != 0) ++counts[unit >> 8];
  }
  const auto most = std::max_element(counts.begin() + 1, counts.end());
  return *most == 0 ? 0 : uint8_t(most - counts.begin());
}

// Collects the two-bit operations into flag bytes, each placed before the data of its first
// operation, as the decoder reads them.
class CompactNameBuilder {
 public:
  explicit CompactNameBuilder(uint8_t highByte) { bytes.push_back(highByte); }
  void addOperation(int operation) {
    if (freeBits == 0) {
      flagPosition = bytes.size();
      bytes.push_back(0);
      freeBits = 8;
    }
    freeBits -= 2;
    bytes[flagPosition] = uint8_t(bytes[flagPosition] | operation << freeBits);
  }
  void addByte(uint32_t value) { bytes.push_back(uint8_t(value)); }
  std::vector<uint8_t> bytes;

 private:
  size_t flagPosition = 0;
  int freeBits = 0;
};

// Units from `start` that equal the 8-bit name's bytes at the same positions.
size_t plainRunLength(const std::u16string& wide, const std::string& oem, size_t start) {
  size_t length = 0;
  while (start + length < wide.size() && start + length < oem.size() && length < RUN_MAX &&
         wide[start + length] == uint8_t(oem[start + length])) {
    ++length;
  }
  return length;
}

// Units from `start` that are the 8-bit name's bytes plus *correction, in the high byte's
// range. The correction is the one the first unit needs.
size_t correctedRunLength(const std::u16string& wide, const std::string& oem, size_t start,
                          uint8_t highByte, uint8_t* correction) {
  if (start >= oem.size() || (wide[start] >> 8) != highByte) return 0;
  *correction = uint8_t(wide[start] - uint8_t(oem[start]));
  size_t length = 0;
  while (start + length < wide.size() && start + length < oem.size() && length < RUN_MAX) {
    const char16_t unit = wide[start + length];
    const uint8_t expected = uint8_t(uint8_t(oem[start + length]) + *correction);
    if ((unit >> 8) != highByte || (unit & 0xFF) != expected) break;
    ++length;
  }
  return length;
}

uint8_t extendedTimeGroup(const TimeRecord& time, int fractionBytes) {
  if (!timeIsPresent(&time)) return 0;
  return uint8_t(EXT_TIME_PRESENT | (time.second % 2 != 0 ? EXT_TIME_ODD_SECOND : 0) |
                 fractionBytes);
}

// The fewest leading bytes of the 24-bit fraction that hold all of its set bits.
int fractionByteCount(uint32_t fraction) {
  if (fraction == 0) return 0;
  if ((fraction & 0xFFFF) == 0) return 1;
  if ((fraction & 0xFF) == 0) return 2;
  return 3;
}

// A copy of time inside the DOS range (whole seconds at the ends of the range).
TimeRecord clampToDosRange(const TimeRecord& time) {
  TimeRecord clamped = time;
  if (time.year < DOS_FIRST_YEAR) {
    clamped = TimeRecord{DOS_FIRST_YEAR, 1, 1, 0, 0, 0, 0, 0, 0};
  } else if (time.year > DOS_LAST_YEAR) {
    clamped = TimeRecord{DOS_LAST_YEAR, 12, 31, 23, 59, 59, 0, 0, 0};
  }
  return clamped;
}

// The fraction bytes of a time, most significant fractionBytes bytes, lowest first.
void appendFraction(std::vector<uint8_t>* out, uint32_t fraction, int fractionBytes) {
  for (int j = 0; j < fractionBytes; ++j) {
    out->push_back(uint8_t(fraction >> (8 * (j + 3 - fractionBytes))));
  }
}

}  // namespace

// ---- Pure encoders ----------------------------------------------------------------------------

uint16_t headerCheck(const uint8_t* header, size_t size) {
  if (size <= CHECKED_FROM) return 0;
  return uint16_t(~crcUpdate(CRC32_START, header + CHECKED_FROM, size - CHECKED_FROM));
}

std::vector<uint8_t> buildFileBlockHeader(const FileBlockFields& fields) {
  const bool large =
      fields.large || fields.packSize > LARGEST_SMALL_SIZE || fields.unpSize > LARGEST_SMALL_SIZE;
  uint16_t flags = fields.flags;
  if (large) flags |= FILE_LARGE;
  std::vector<uint8_t> header;
  appendU16(&header, 0);  // headCrc, sealed below
  header.push_back(fields.headType);
  appendU16(&header, flags);
  appendU16(&header, 0);  // headSize, sealed below
  appendU32(&header, uint32_t(fields.packSize));
  appendU32(&header, uint32_t(fields.unpSize));
  header.push_back(fields.hostOs);
  appendU32(&header, fields.fileCrc);
  appendU32(&header, fields.fileTime);
  header.push_back(fields.unpVer);
  header.push_back(fields.method);
  appendU16(&header, uint32_t(fields.name.size()));
  appendU32(&header, fields.attributes);
  static_assert(FILE_HEADER_FIXED_SIZE == 32, "the fixed part ends before the high sizes");
  if (large) {
    appendU32(&header, uint32_t(fields.packSize >> 32));
    appendU32(&header, uint32_t(fields.unpSize >> 32));
  }
  header.insert(header.end(), fields.name.begin(), fields.name.end());
  header.insert(header.end(), fields.extra.begin(), fields.extra.end());
  if ((flags & FILE_SALT) != 0) {
    if (fields.salt.size() != CRYPT_SALT_SIZE) return {};
    header.insert(header.end(), fields.salt.begin(), fields.salt.end());
  }
  if ((flags & FILE_EXT_TIME) != 0) {
    header.insert(header.end(), fields.extendedTime.begin(), fields.extendedTime.end());
  }
  if (fields.name.size() > MAX_FIELD_VALUE || header.size() > MAX_FIELD_VALUE) return {};
  sealHeader(&header);
  return header;
}

std::vector<uint8_t> buildArchiveStart(uint16_t mainFlags, uint8_t cryptVersion) {
  std::vector<uint8_t> bytes(ARCHIVE_MARKER, ARCHIVE_MARKER + ARCHIVE_MARKER_SIZE);
  std::vector<uint8_t> main;
  appendU16(&main, 0);
  main.push_back(MAIN_BLOCK);
  appendU16(&main, mainFlags);
  appendU16(&main, 0);
  appendU16(&main, 0);  // mainReserved1
  appendU32(&main, 0);  // mainReserved2
  static_assert(MAIN_HEADER_SIZE == 13, "main block without crypt version");
  if ((mainFlags & MAIN_HAS_CRYPT_VERSION) != 0) main.push_back(cryptVersion);
  sealHeader(&main);
  bytes.insert(bytes.end(), main.begin(), main.end());
  return bytes;
}

std::vector<uint8_t> buildEndBlock(uint16_t flags, uint16_t volumeNumber) {
  std::vector<uint8_t> end;
  appendU16(&end, 0);
  end.push_back(END_BLOCK);
  appendU16(&end, uint32_t(flags) & ~uint32_t(END_HAS_DATA_CRC));
  appendU16(&end, 0);
  if ((flags & END_HAS_VOLUME_NUMBER) != 0) appendU16(&end, volumeNumber);
  sealHeader(&end);
  return end;
}

std::vector<uint8_t> encryptBlockHeader(const std::vector<uint8_t>& header, const char* password,
                                        const uint8_t salt[CRYPT_SALT_SIZE], bool newScheme) {
  std::vector<uint8_t> stored(salt, salt + CRYPT_SALT_SIZE);
  // The reader decrypts whole blocks and takes headSize from inside; what fills the last
  // block is never looked at.
  stored.resize(CRYPT_SALT_SIZE + paddedCipherSize(header.size()), 0);
  std::copy(header.begin(), header.end(), stored.begin() + CRYPT_SALT_SIZE);
  AesEncryptor cipher;
  setEncryptionKey(&cipher, password, salt, newScheme);
  encryptInPlace(&cipher, stored.data() + CRYPT_SALT_SIZE, stored.size() - CRYPT_SALT_SIZE);
  wipeEncryptor(&cipher);
  return stored;
}

bool isSafeArchiveName(const std::u16string& name) {
  if (name.empty() || name.size() > MAX_STORED_NAME_UNITS) return false;
  // A drive letter would make the reader drop the first element.
  if (name.size() >= 2 && name[1] == u':') return false;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(name.find(u'\\', start), name.size());
    const std::u16string element = name.substr(start, end - start);
    if (element.empty() || element == u"." || element == u"..") return false;
    if (element.find(u'/') != std::u16string::npos) return false;
    if (element.find(char16_t(0)) != std::u16string::npos) return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

std::string utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    const bool isLead = code >= 0xD800 && code <= 0xDBFF;
    if (isLead && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | code >> 6);
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | code >> 12);
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | code >> 18);
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The 8-bit form of a name in the OEM code page: UTF-16 to the ANSI code page to OEM.
// Characters the code pages lack become '?'. Empty when the name does not convert.
static std::string oemNameOf(const std::u16string& name) {
  const std::vector<WideChar> wide = toWideUnits(name);
  // Each unit may take several bytes in the ANSI code page (UTF-8 on POSIX).
  std::vector<char> narrow(wide.size() * 4 + 1);
  if (!toNarrow(wide.data(), narrow.data(), int(narrow.size()))) return {};
  std::vector<char> oem(narrow.size());
  ansiToOem(narrow.data(), oem.data(), int(oem.size()));
  return std::string(oem.data());
}

std::vector<uint8_t> encodeCompactName(const std::u16string& wide, const std::string& oem) {
  const uint8_t highByte = commonHighByte(wide);
  CompactNameBuilder builder(highByte);
  size_t i = 0;
  while (i < wide.size()) {
    const size_t plainRun = plainRunLength(wide, oem, i);
    if (plainRun >= RUN_MIN) {
      builder.addOperation(OP_RUN);
      builder.addByte(uint32_t(plainRun - RUN_MIN));
      i += plainRun;
      continue;
    }
    uint8_t correction = 0;
    const size_t correctedRun = correctedRunLength(wide, oem, i, highByte, &correction);
    if (correctedRun >= CORRECTED_RUN_MIN) {
      builder.addOperation(OP_RUN);
      builder.addByte(RUN_CORRECTED | uint32_t(correctedRun - RUN_MIN));
      builder.addByte(correction);
      i += correctedRun;
      continue;
    }
    const char16_t unit = wide[i++];
    if ((unit >> 8) == 0) {
      builder.addOperation(OP_LOW_BYTE);
      builder.addByte(unit);
    } else if ((unit >> 8) == highByte) {
      builder.addOperation(OP_HIGH_BYTE);
      builder.addByte(unit);
    } else {
      builder.addOperation(OP_FULL_UNIT);
      builder.addByte(unit);
      builder.addByte(uint32_t(unit >> 8));
    }
  }
  return builder.bytes;
}

std::vector<uint8_t> encodeNameField(const std::u16string& name, const std::string& oem,
                                     bool* isUnicode) {
  if (isPlainAsciiW(toWideUnits(name).data())) {
    *isUnicode = false;
    return std::vector<uint8_t>(name.begin(), name.end());
  }
  *isUnicode = true;
  const std::string utf8 = utf16ToUtf8(name);
  std::vector<uint8_t> field(utf8.begin(), utf8.end());
  const bool compactPossible =
      !oem.empty() && oem.size() <= MAX_NARROW_NAME_BYTES && oem.find('\0') == std::string::npos;
  if (compactPossible) {
    const std::vector<uint8_t> encoded = encodeCompactName(name, oem);
    if (oem.size() + 1 + encoded.size() < field.size()) {
      field.assign(oem.begin(), oem.end());
      field.push_back(0);
      field.insert(field.end(), encoded.begin(), encoded.end());
    }
  }
  return field;
}

std::vector<uint8_t> encodeExtendedTime(const TimeRecord& mtime, const TimeRecord& ctime,
                                        const TimeRecord& atime, uint32_t* dosTime) {
  TimeRecord modification = timeIsPresent(&mtime) ? clampToDosRange(mtime) : TimeRecord{};
  if (!timeIsPresent(&modification)) modification = clampToDosRange(TimeRecord{});
  *dosTime = toDosTime(&modification);
  const TimeRecord others[] = {
      timeIsPresent(&ctime) ? clampToDosRange(ctime) : TimeRecord{},
      timeIsPresent(&atime) ? clampToDosRange(atime) : TimeRecord{},
  };
  const int modificationBytes = fractionByteCount(modification.fraction);
  uint16_t flags = uint16_t(extendedTimeGroup(modification, modificationBytes) << 12);
  std::vector<uint8_t> body;
  appendFraction(&body, modification.fraction, modificationBytes);
  int shift = 8;  // creation, then access
  for (const TimeRecord& time : others) {
    if (timeIsPresent(&time)) {
      const int count = fractionByteCount(time.fraction);
      flags = uint16_t(flags | extendedTimeGroup(time, count) << shift);
      appendU32(&body, toDosTime(&time));
      appendFraction(&body, time.fraction, count);
    }
    shift -= 4;
  }
  std::vector<uint8_t> field;
  appendU16(&field, flags);
  field.insert(field.end(), body.begin(), body.end());
  return field;
}

// ---- The writer -------------------------------------------------------------------------------

ArchiveWriter::ArchiveWriter(std::ostream& output, WriterSettings writerSettings)
    : out(output), settings(std::move(writerSettings)) {
  if (settings.password != nullptr) {
    const size_t length = strlen(settings.password);
    passwordTooLong = length >= sizeof(password);
    if (!passwordTooLong) memcpy(password, settings.password, length);
  }
  // Only the copy is used from here on; the caller's text may go.
  settings.password = nullptr;
}

ArchiveWriter::~ArchiveWriter() {
  wipeSecret(password, sizeof(password));
  if (dataCipher != nullptr) wipeEncryptor(dataCipher.get());
}

uint8_t ArchiveWriter::dataVersion(bool packed, bool encrypted) const {
  if (encrypted) return settings.olderCryptScheme ? OLDER_SCHEME_VERSION : NEWER_SCHEME_VERSION;
  return packed ? LzEncoder::UNPACK_VERSION : STORED_UNPACK_VERSION;
}

bool ArchiveWriter::takeSalt(uint8_t salt[CRYPT_SALT_SIZE]) {
  if (hasSharedSalt) {
    memcpy(salt, archiveSalt, CRYPT_SALT_SIZE);
    return true;
  }
  return makeRandomSalt(salt) || fail(WriterFailure::REFUSED, "no random source for salts");
}

bool ArchiveWriter::sealHeaderForOutput(const std::vector<uint8_t>& header,
                                        std::vector<uint8_t>* stored) {
  if (!settings.encryptHeaders) {
    *stored = header;
    return true;
  }
  uint8_t salt[CRYPT_SALT_SIZE];
  if (!takeSalt(salt)) return false;
  *stored = encryptBlockHeader(header, password, salt, !settings.olderCryptScheme);
  return true;
}

bool ArchiveWriter::writeHeader(const std::vector<uint8_t>& header) {
  std::vector<uint8_t> stored;
  return sealHeaderForOutput(header, &stored) && writeBytes(stored.data(), stored.size());
}

bool ArchiveWriter::startData(FileBlockFields* fields, bool encrypt) {
  dataEncrypted = encrypt;
  cipherPending = 0;
  if (!dataEncrypted) return true;
  fields->flags |= FILE_ENCRYPTED | FILE_SALT;
  fields->salt.resize(CRYPT_SALT_SIZE);
  if (!takeSalt(fields->salt.data())) return false;
  if (dataCipher == nullptr) dataCipher.reset(new AesEncryptor());
  setEncryptionKey(dataCipher.get(), password, fields->salt.data(), !settings.olderCryptScheme);
  cipherBuffer.resize(COPY_PIECE_SIZE);
  return true;
}

bool ArchiveWriter::putData(const void* bytes, size_t size, uint64_t* packed) {
  if (!dataEncrypted) {
    if (!writeBytes(bytes, size)) return false;
    *packed += size;
    return true;
  }
  static_assert(COPY_PIECE_SIZE % AES_BLOCK_SIZE == 0, "the buffer holds whole blocks");
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const size_t taken = std::min(size, cipherBuffer.size() - cipherPending);
    memcpy(cipherBuffer.data() + cipherPending, from, taken);
    cipherPending += taken;
    from += taken;
    size -= taken;
    // Only a full buffer goes out here; the last, partial block is padded by endData.
    if (cipherPending < cipherBuffer.size()) continue;
    encryptInPlace(dataCipher.get(), cipherBuffer.data(), cipherPending);
    if (!writeBytes(cipherBuffer.data(), cipherPending)) return false;
    *packed += cipherPending;
    cipherPending = 0;
  }
  return true;
}

bool ArchiveWriter::endData(uint64_t* packed) {
  if (!dataEncrypted || failed) return !failed;
  dataEncrypted = false;
  const size_t padded = paddedCipherSize(cipherPending);
  std::fill(cipherBuffer.begin() + long(cipherPending), cipherBuffer.begin() + long(padded), 0);
  encryptInPlace(dataCipher.get(), cipherBuffer.data(), padded);
  wipeEncryptor(dataCipher.get());
  if (!writeBytes(cipherBuffer.data(), padded)) return false;
  *packed += padded;
  return true;
}

bool ArchiveWriter::fail(WriterFailure kind, const std::string& message) {
  if (!failed) {
    lastError = message;
    failureKind = kind;
  }
  failed = true;
  return false;
}

bool ArchiveWriter::writeBytes(const void* data, size_t size) {
  if (failed) return false;
  out.write(static_cast<const char*>(data), std::streamsize(size));
  if (!out) return fail(WriterFailure::WRITE, "write error");
  position += size;
  return true;
}

bool ArchiveWriter::patchHeader(std::streampos headerPosition, const std::vector<uint8_t>& header) {
  const std::streampos end = out.tellp();
  out.seekp(headerPosition);
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  out.seekp(end);
  if (!out) return fail(WriterFailure::WRITE, "seek error while completing a header");
  return true;
}

bool ArchiveWriter::writeModule(std::istream& module) {
  if (failed) return false;
  if (started) return fail(WriterFailure::REFUSED, "the module must come before the archive");
  std::vector<char> piece(COPY_PIECE_SIZE);
  // The tail of the previous piece, so a marker across a piece boundary is seen too.
  std::string window;
  uint64_t size = 0;
  while (module) {
    module.read(piece.data(), std::streamsize(piece.size()));
    const size_t count = size_t(module.gcount());
    if (count == 0) break;
    size += count;
    if (size > MAX_MODULE_SIZE)
      return fail(WriterFailure::REFUSED, "the module is too large for the archive to be found");
    window.append(piece.data(), count);
    if (window.find(std::string(reinterpret_cast<const char*>(ARCHIVE_MARKER),
                                ARCHIVE_MARKER_SIZE)) != std::string::npos) {
      return fail(WriterFailure::REFUSED, "the module contains the archive marker");
    }
    window.erase(0, window.size() - std::min(window.size(), size_t(ARCHIVE_MARKER_SIZE - 1)));
    if (!writeBytes(piece.data(), count)) return false;
  }
  if (module.bad()) return fail(WriterFailure::READ, "read error in the module");
  // The reader looks for the marker at the very start, else from byte 7 on.
  if (size > 0 && size < ARCHIVE_MARKER_SIZE)
    return fail(WriterFailure::REFUSED, "the module is too small");
  return true;
}

bool ArchiveWriter::begin() {
  if (failed) return false;
  if (started) return fail(WriterFailure::REFUSED, "the archive was already started");
  started = true;
  if (settings.level < 0 || settings.level > LzEncoder::MAX_LEVEL) {
    return fail(WriterFailure::REFUSED, "no such compression level");
  }
  if (settings.solid && settings.level == 0) {
    return fail(WriterFailure::REFUSED, "a solid archive needs compression");
  }
  if (passwordTooLong) return fail(WriterFailure::REFUSED, "the password is longer than 127 bytes");
  if (settings.encryptHeaders && !isEncrypting()) {
    return fail(WriterFailure::REFUSED, "encrypted headers need a password");
  }
  if (settings.ppm.has_value() && !isValidPpmChoice(*settings.ppm)) {
    return fail(WriterFailure::REFUSED, "no such context model order or memory");
  }
  if (isEncrypting() && settings.saltScope == SaltScope::PER_ARCHIVE) {
    if (!makeRandomSalt(archiveSalt)) return fail(WriterFailure::REFUSED, "no random source for salts");
    hasSharedSalt = true;
  }
  if (settings.level > 0) {
    encoder.reset(new PackEncoder(settings.level, settings.ppm.value_or(defaultPpmChoice(settings.level))));
  }
  uint16_t mainFlags = settings.solid ? MAIN_SOLID : 0;
  if (settings.encryptHeaders) {
    mainFlags |= MAIN_ENCRYPTED_HEADERS;
    // Without a crypt version readers take the older scheme for headers.
    if (!settings.olderCryptScheme) mainFlags |= MAIN_HAS_CRYPT_VERSION;
  }
  const std::vector<uint8_t> start = buildArchiveStart(mainFlags, NEWER_CRYPT_VERSION);
  archiveStart = position;
  writtenMainFlags = mainFlags;
  return writeBytes(start.data(), start.size());
}

bool ArchiveWriter::writeComment(const std::string& text) {
  if (failed) return false;
  if (!started || hasEntries) {
    return fail(WriterFailure::REFUSED, "the comment must come before the first entry");
  }
  FileBlockFields fields;
  fields.headType = SERVICE_BLOCK;
  fields.unpSize = text.size();
  fields.hostOs = HOST_WIN32;
  fields.fileCrc = ~crcUpdate(CRC32_START, text.data(), text.size());
  fields.name.assign(SERVICE_COMMENT, SERVICE_COMMENT + strlen(SERVICE_COMMENT));
  std::vector<uint8_t> data(text.begin(), text.end());
  bool packed = false;
  if (encoder != nullptr && !text.empty()) {
    std::vector<uint8_t> packedData = packWhole(data.data(), data.size());
    if (packedData.size() < data.size()) {
      data.swap(packedData);
      fields.method = uint8_t(LzEncoder::methodOf(settings.level));
      packed = true;
    }
  }
  // The comment is an installer's script, shown before anything is extracted: with only
  // file data encrypted it stays readable without the password; with encrypted headers
  // reading it needs the password anyway, so its text is hidden as well.
  const bool encrypted = settings.encryptHeaders;
  if (!startData(&fields, encrypted)) return false;
  fields.unpVer = dataVersion(packed, encrypted);
  fields.packSize = encrypted ? paddedCipherSize(data.size()) : data.size();
  uint64_t written = 0;
  headersWritten.push_back(buildFileBlockHeader(fields));
  if (!writeHeader(headersWritten.back()) || !putData(data.data(), data.size(), &written) ||
      !endData(&written)) {
    return false;
  }
  assert(written == fields.packSize);
  return true;
}

std::vector<uint8_t> ArchiveWriter::packWhole(const uint8_t* bytes, size_t size) {
  std::vector<uint8_t> packed;
  const PackEncoder::Sink sink = [&packed](const uint8_t* piece, size_t count) {
    packed.insert(packed.end(), piece, piece + count);
  };
  encoder->beginFile(false);
  encoder->write(bytes, size, sink);
  encoder->finishFile(sink);
  return packed;
}

bool ArchiveWriter::passOn(const char* bytes, size_t size, bool compress, uint64_t* packed) {
  if (compress) {
    encoder->write(reinterpret_cast<const uint8_t*>(bytes), size,
                   [this, packed](const uint8_t* piece, size_t count) { putData(piece, count, packed); });
  } else {
    putData(bytes, size, packed);
  }
  return !failed;
}

bool ArchiveWriter::finishHeld(const std::vector<char>& held, FileBlockFields* fields) {
  const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(held.data());
  const std::vector<uint8_t> packed = packWhole(bytes, held.size());
  uint64_t written = 0;
  if (packed.size() < held.size()) {
    if (!putData(packed.data(), packed.size(), &written)) return false;
  } else {
    fields->method = METHOD_STORE;
    fields->unpVer = dataVersion(false, dataEncrypted);
    if (!putData(bytes, held.size(), &written)) return false;
  }
  if (!endData(&written)) return false;
  fields->packSize = written;
  return true;
}

bool ArchiveWriter::copyData(std::istream& data, const std::string& displayName, bool compress,
                             FileBlockFields* fields) {
  // Outside a solid stream a file may be stored when packing does not make it smaller; a
  // small one is held in memory until that is known.
  bool holding = compress && !settings.solid;
  std::vector<char> held;
  std::vector<char> piece(COPY_PIECE_SIZE);
  uint32_t running = CRC32_START;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  if (compress && !holding) encoder->beginFile(settings.solid && solidStarted);
  while (data) {
    data.read(piece.data(), std::streamsize(piece.size()));
    const size_t count = size_t(data.gcount());
    if (count == 0) break;
    running = crcUpdate(running, piece.data(), count);
    unpacked += count;
    if (!holding) {
      if (!passOn(piece.data(), count, compress, &packed)) return false;
    } else {
      held.insert(held.end(), piece.begin(), piece.begin() + long(count));
      if (held.size() > HELD_FILE_LIMIT) {
        holding = false;
        encoder->beginFile(false);
        if (!passOn(held.data(), held.size(), compress, &packed)) return false;
        std::vector<char>().swap(held);
      }
    }
    if (settings.onProgress && !settings.onProgress(count)) {
      return fail(WriterFailure::CANCELLED, "cancelled");
    }
  }
  if (data.bad()) return fail(WriterFailure::READ, "read error in " + displayName);
  fields->unpSize = unpacked;
  fields->fileCrc = ~running;
  if (holding) return finishHeld(held, fields);
  if (compress) {
    encoder->finishFile([this, &packed](const uint8_t* bytes, size_t count) { putData(bytes, count, &packed); });
    if (failed) return false;
    solidStarted = true;
  }
  if (!endData(&packed)) return false;
  fields->packSize = packed;
  return true;
}

bool ArchiveWriter::addEntry(const WriterEntry& entry, std::istream* data) {
  if (failed) return false;
  if (!started) return fail(WriterFailure::REFUSED, "the archive was not started");
  const std::string displayName = utf16ToUtf8(entry.name);
  if (!isSafeArchiveName(entry.name)) {
    return fail(WriterFailure::REFUSED, "unsafe name " + displayName);
  }
  hasEntries = true;
  const bool isFile = !entry.isDirectory && data != nullptr;
  const bool compress = isFile && encoder != nullptr && entry.expectedSize > 0;
  bool isUnicode = false;
  FileBlockFields fields;
  fields.name = encodeNameField(entry.name, oemNameOf(entry.name), &isUnicode);
  fields.extendedTime = encodeExtendedTime(entry.mtime, entry.ctime, entry.atime, &fields.fileTime);
  fields.flags = FILE_EXT_TIME;
  if (isUnicode) fields.flags |= FILE_UNICODE_NAME;
  if (entry.isDirectory) fields.flags |= FILE_DIRECTORY;
  if (compress) {
    fields.method = uint8_t(LzEncoder::methodOf(settings.level));
    if (settings.solid && solidStarted) fields.flags |= FILE_SOLID;
  }
  // Every file's data is encrypted, an empty one's too: whether a file is empty is
  // decided by what is read, after its header is laid out.
  const bool encrypted = isFile && isEncrypting();
  if (!startData(&fields, encrypted)) return false;
  fields.unpVer = dataVersion(compress, encrypted);
  fields.hostOs = entry.hostOs;
  fields.attributes = entry.attributes;
  // Decided from the expected size: the patched header must keep its length.
  // Encryption pads stored data by up to one cipher block.
  const uint64_t largestSmall = compress    ? LARGEST_SMALL_COMPRESSED_SIZE
                                : encrypted ? LARGEST_SMALL_SIZE - AES_BLOCK_SIZE
                                            : LARGEST_SMALL_SIZE;
  fields.large = isFile && entry.expectedSize > largestSmall;
  std::vector<uint8_t> header = buildFileBlockHeader(fields);
  if (header.empty()) {
    return fail(WriterFailure::REFUSED, "the header of " + displayName + " is too large");
  }
  if (!isFile) {
    headersWritten.push_back(header);
    return writeHeader(header);
  }
  const std::streampos headerPosition = out.tellp();
  if (headerPosition == std::streampos(-1)) {
    return fail(WriterFailure::WRITE, "the output cannot be repositioned");
  }
  // An encrypted header is written only once it is final (an encryption of placeholder
  // values would cost a key derivation for nothing); its stored length depends only on the
  // header's length, which patching keeps.
  const size_t storedSize = settings.encryptHeaders ? CRYPT_SALT_SIZE + paddedCipherSize(header.size())
                                                    : header.size();
  if (settings.encryptHeaders) header.assign(storedSize, 0);
  if (!writeBytes(header.data(), storedSize)) return false;

  if (!copyData(*data, displayName, compress, &fields)) return false;
  if (!fields.large &&
      (fields.packSize > LARGEST_SMALL_SIZE || fields.unpSize > LARGEST_SMALL_SIZE)) {
    return fail(WriterFailure::READ, displayName + " grew beyond 4 GiB while it was stored");
  }
  headersWritten.push_back(buildFileBlockHeader(fields));
  std::vector<uint8_t> stored;
  if (!sealHeaderForOutput(headersWritten.back(), &stored)) return false;
  assert(stored.size() == storedSize);
  return patchHeader(headerPosition, stored);
}

bool ArchiveWriter::addService(const char* serviceName, const std::vector<uint8_t>& extra,
                               const std::vector<uint8_t>& data) {
  if (failed) return false;
  if (!hasEntries) return fail(WriterFailure::REFUSED, "a service block needs a file before it");
  FileBlockFields fields;
  fields.headType = SERVICE_BLOCK;
  fields.unpSize = data.size();
  fields.fileCrc = ~crcUpdate(CRC32_START, data.data(), data.size());
  fields.name.assign(serviceName, serviceName + strlen(serviceName));
  fields.extra = extra;
  std::vector<uint8_t> stored = data;
  bool packed = false;
  if (encoder != nullptr && !settings.solid && !data.empty()) {
    std::vector<uint8_t> packedData = packWhole(data.data(), data.size());
    if (packedData.size() < data.size()) {
      stored.swap(packedData);
      fields.method = uint8_t(LzEncoder::methodOf(settings.level));
      packed = true;
    }
  }
  const bool encrypted = isEncrypting();
  if (!startData(&fields, encrypted)) return false;
  fields.unpVer = dataVersion(packed, encrypted);
  fields.packSize = encrypted ? paddedCipherSize(stored.size()) : stored.size();
  const std::vector<uint8_t> header = buildFileBlockHeader(fields);
  if (header.empty()) return fail(WriterFailure::REFUSED, "the service block's header is too large");
  headersWritten.push_back(header);
  uint64_t written = 0;
  if (!writeHeader(header) || !putData(stored.data(), stored.size(), &written) || !endData(&written)) return false;
  assert(written == fields.packSize);
  return true;
}

bool ArchiveWriter::finish() {
  if (failed) return false;
  if (!started) return fail(WriterFailure::REFUSED, "the archive was not started");
  return writeHeader(buildEndBlock());
}
