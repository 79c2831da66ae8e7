// The archive block format: the marker, the common block header, and the main, file/service
// and end records with their flag bits. Shared by the reader and by the writer of tul, so
// both sides use one definition of every field and flag.
#pragma once

#include "base/format_versions.h"
#include "base/time_record.h"
#include "crypt/key_derivation.h"
#include "base/types.h"

// "Tul!" 0x1A 0x07 0x00: the only thing that marks an archive. The writer uses it as is.
const uint8_t ARCHIVE_MARKER[7] = {'T', 'u', 'l', '!', 0x1A, 0x07, 0x00};
const int ARCHIVE_MARKER_SIZE = 7;

// The reader compares against a masked copy: a self-extracting module searches its own file
// for the marker, so the marker's bytes must not appear in the module's own code or data.
const uint8_t MARKER_MASK = 0xA5;
const uint8_t MASKED_ARCHIVE_MARKER[7] = {'T' ^ MARKER_MASK, 'u' ^ MARKER_MASK, 'l' ^ MARKER_MASK, '!' ^ MARKER_MASK,
                                          0x1A ^ MARKER_MASK, 0x07 ^ MARKER_MASK, 0x00 ^ MARKER_MASK};

inline bool isArchiveMarker(const uint8_t* bytes) {
  for (int i = 0; i < ARCHIVE_MARKER_SIZE; ++i) {
    if ((bytes[i] ^ MARKER_MASK) != MASKED_ARCHIVE_MARKER[i]) return false;
  }
  return true;
}

// The marker may start this far into a file behind a self-extracting module: the search
// reads one block of this size after the first 7 bytes.
const uint32_t MARKER_SEARCH_BUFFER = 524288;
const uint32_t MARKER_SEARCH_READ = MARKER_SEARCH_BUFFER - 16;

// Block types (headType).
const uint8_t MAIN_BLOCK = 0x73;
const uint8_t FILE_BLOCK = 0x74;
const uint8_t OLD_COMMENT_BLOCK = 0x75;
const uint8_t AV_BLOCK_76 = 0x76;
const uint8_t AV_BLOCK_79 = 0x79;
const uint8_t SERVICE_BLOCK = 0x7A;
const uint8_t END_BLOCK = 0x7B;

// Sizes of the fixed parts.
const uint16_t BLOCK_HEADER_SIZE = 7;
const uint16_t MAIN_HEADER_SIZE = 13;
const uint16_t OLD_COMMENT_HEADER_SIZE = 13;
const uint16_t FILE_HEADER_FIXED_SIZE = 32;
// Marker and main block: where the first encrypted block may start.
const uint32_t FIRST_BLOCK_OFFSET = ARCHIVE_MARKER_SIZE + MAIN_HEADER_SIZE;

// Common flag: blocks other than main, file, service and end carry a u32 dataSize.
const uint16_t HAS_DATA_SIZE = 0x8000;

// Main block flags.
const uint16_t MAIN_VOLUME = 0x0001;
const uint16_t MAIN_OLD_COMMENT = 0x0002;
const uint16_t MAIN_SOLID = 0x0008;
const uint16_t MAIN_NUMBERED_VOLUMES = 0x0010;
const uint16_t MAIN_ENCRYPTED_HEADERS = 0x0080;
const uint16_t MAIN_FIRST_VOLUME = 0x0100;
const uint16_t MAIN_HAS_CRYPT_VERSION = 0x0200;

// File and service block flags.
const uint16_t FILE_FROM_PREVIOUS = 0x0001;
const uint16_t FILE_TO_NEXT = 0x0002;
const uint16_t FILE_ENCRYPTED = 0x0004;
const uint16_t FILE_OLD_COMMENT = 0x0008;
const uint16_t FILE_SOLID = 0x0010;
const uint16_t FILE_DIRECTORY = 0x00E0;
const uint16_t FILE_LARGE = 0x0100;
const uint16_t FILE_UNICODE_NAME = 0x0200;
const uint16_t FILE_SALT = 0x0400;
const uint16_t FILE_VERSIONED = 0x0800;
const uint16_t FILE_EXT_TIME = 0x1000;

// End block flags.
const uint16_t END_NEXT_VOLUME = 0x0001;
const uint16_t END_HAS_DATA_CRC = 0x0002;
const uint16_t END_ZERO_TAIL = 0x0004;
const uint16_t END_HAS_VOLUME_NUMBER = 0x0008;

// Extended time: one 4-bit group per time, modification in the top bits.
const uint16_t EXT_TIME_PRESENT = 0x8;
const uint16_t EXT_TIME_ODD_SECOND = 0x4;
const uint16_t EXT_TIME_BYTES_MASK = 0x3;
const int EXT_TIME_COUNT = 4;  // modification, creation, access, archiving

// Host systems (hostOs). Entries of the first three carry Windows/DOS attribute bits; the
// reader replaces the attributes of every other host by the folder or archive bit alone.
// tul writes HOST_WIN32 on every system, since its archives are extracted on Windows.
const uint8_t HOST_MSDOS = 0;
const uint8_t HOST_OS2 = 1;
const uint8_t HOST_WIN32 = 2;
const uint8_t HOST_UNIX = 3;
const uint8_t LAST_WINDOWS_ATTRIBUTE_HOST = HOST_WIN32;

inline bool hasWindowsAttributes(uint8_t hostOs) { return hostOs <= LAST_WINDOWS_ATTRIBUTE_HOST; }

const char METHOD_STORE = '0';
const char METHOD_FASTEST = '1';
const char METHOD_BEST = '5';

// Without FILE_LARGE an unpacked size of 0xFFFFFFFF means "unknown"; it is read as this.
const int64_t UNKNOWN_UNPACKED_SIZE = int64_t(0x7FFFFFFF) << 32;

// A part that goes on in the next volume stores the CRC-32 of its own packed bytes in
// fileCrc, checked when the volume is left; entries of older versions, and this value,
// carry none.
const uint8_t FIRST_PACKED_CRC_VERSION = 20;
const uint32_t UNKNOWN_PACKED_CRC = 0xFFFFFFFF;

// Attribute bits used by the extraction.
const uint32_t DOS_ATTRIBUTE_VOLUME_LABEL = 0x08;
const uint32_t DOS_ATTRIBUTE_DIRECTORY = 0x10;
const uint32_t DOS_ATTRIBUTE_ARCHIVE = 0x20;

// Limits kept when names are read.
const int NAME_FIELD_READ_LIMIT = 4095;

// Service block names.
#define SERVICE_COMMENT "CMT"
#define SERVICE_SECURITY "ACL"
#define SERVICE_STREAM "STM"
#define SERVICE_RECOVERY "RR"
#define SERVICE_AV "AV"

struct BlockHeader {
  uint16_t headCrc;
  uint8_t headType;
  uint16_t flags;
  uint16_t headSize;
};

struct MainHeader {
  BlockHeader block;
  uint16_t mainReserved1;
  uint32_t mainReserved2;
  uint8_t cryptVersion;
};

// A file block or a service block. Sizes are the joined 64-bit values.
struct FileHeader {
  BlockHeader block;
  int64_t packSize;
  int64_t unpSize;
  uint8_t hostOs;
  uint32_t fileCrc;
  uint32_t fileTime;
  uint8_t unpVer;
  uint8_t method;
  uint16_t nameSize;
  uint32_t attributes;
  char name[NAME_CAPACITY];  // OEM code page for files; the service name for service blocks
  WideChar wideName[NAME_CAPACITY];  // empty when the entry has no Unicode name
  uint8_t salt[CRYPT_SALT_SIZE];
  TimeRecord mtime;
  TimeRecord ctime;
  TimeRecord atime;
  TimeRecord arctime;
};

struct EndHeader {
  BlockHeader block;
  uint32_t dataCrc;
  uint16_t volumeNumber;
};

inline bool isDirectoryEntry(const FileHeader* header) {
  return (header->block.flags & FILE_DIRECTORY) == FILE_DIRECTORY;
}
