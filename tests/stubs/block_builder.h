// Hand-built archive bytes for reader and extraction tests. Each helper lays out one block
// field by field as the format defines it, independently of the archive writer, so a test
// fails when reader and writer share a misunderstanding.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

void putU8(Bytes* out, uint32_t value);
void putU16(Bytes* out, uint32_t value);
void putU32(Bytes* out, uint32_t value);
void putBytes(Bytes* out, const std::string& text);

// Low 16 bits of the CRC-32 of header bytes 2 .. end (the stored check value).
uint16_t headerCheck(const Bytes& header, size_t checkedSize);
// Fills the first two bytes of a header with its check value over checkedSize bytes
// (default: all of it).
void sealHeader(Bytes* header, size_t checkedSize = 0);
uint32_t crc32Of(const std::string& data);

Bytes markerBytes();
Bytes mainBlock(uint16_t flags = 0);

// A file block with everything a test may want to vary; `data` is appended as data area.
// The defaults are the format's numbers written out, not the names of
// archive/block_records.h, so that every test checks the reader's names for them.
struct FileBlock {
  uint8_t type = 0x74;  // a file block
  uint16_t flags = 0x8000;  // the data-size bit, which file blocks may carry and the reader ignores
  std::string name;  // the raw name field
  std::string data;  // the data area as stored
  uint32_t unpSize = 0xFFFFFFFE;  // 0xFFFFFFFE: use data.size()
  uint32_t crc = 0;  // 0: CRC-32 of data
  uint8_t hostOs = 2;
  uint32_t fileTime = 0x5A8C4B22;  // 2025-04-12 09:25:04
  uint8_t unpVer = 20;
  uint8_t method = '0';
  uint32_t attributes = 0x20;  // the archive bit
  Bytes extra;  // bytes after the name (salt, extended time, service extra data)
  bool breakCrc = false;
};
Bytes fileBlock(const FileBlock& block);
Bytes endBlock(uint16_t flags = 0);

// marker + main block + the given blocks + end block.
Bytes archiveOf(const std::vector<Bytes>& blocks, uint16_t mainFlags = 0);

// Writes bytes to a file; true on success.
bool writeFileBytes(const std::string& path, const Bytes& bytes);
std::string readFileText(const std::string& path);
