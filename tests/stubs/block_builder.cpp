// Field-by-field construction of archive blocks for tests.
#include "tests/stubs/block_builder.h"

#include <fstream>
#include <iterator>

#include "base/crc32.h"

void putU8(Bytes* out, uint32_t value) { out->push_back(uint8_t(value)); }
// Values are written low byte first: putU16 of 0x1234 appends 34 12, and putU32, built from two
// putU16 calls, turns 0x11223344 into 44 33 22 11.
void putU16(Bytes* out, uint32_t value) {
  putU8(out, value);
  putU8(out, value >> 8);
}
void putU32(Bytes* out, uint32_t value) {
  putU16(out, value);
  putU16(out, value >> 16);
}
void putBytes(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

// The CRC starts at byte 2, so the check field is left out, and covers checkedSize - 2 bytes; the
// complemented CRC is cut to its low 16 bits. checkedSize must be at least 2.
uint16_t headerCheck(const Bytes& header, size_t checkedSize) {
  return uint16_t(~crcUpdate(0xFFFFFFFF, header.data() + 2, checkedSize - 2));
}

void sealHeader(Bytes* header, size_t checkedSize) {
  // A checkedSize of 0 checks the whole header; a smaller value leaves the bytes after it out of
  // the check.
  const uint16_t check = headerCheck(*header, checkedSize == 0 ? header->size() : checkedSize);
  (*header)[0] = uint8_t(check);
  (*header)[1] = uint8_t(check >> 8);
}

uint32_t crc32Of(const std::string& data) { return ~crcUpdate(0xFFFFFFFF, data.data(), data.size()); }

Bytes markerBytes() { return Bytes{'T', 'u', 'l', '!', 0x1A, 0x07, 0x00}; }

// The fields add up to 2 + 1 + 2 + 2 + 2 + 4 = 13 bytes, the size written into the header.
Bytes mainBlock(uint16_t flags) {
  Bytes header;
  putU16(&header, 0);  // check value, sealed below
  putU8(&header, 0x73);  // main block
  putU16(&header, flags);
  putU16(&header, 13);  // header size
  putU16(&header, 0);  // reserved
  putU32(&header, 0);  // reserved
  sealHeader(&header);
  return header;
}

Bytes fileBlock(const FileBlock& block) {
  Bytes header;
  putU16(&header, 0);
  putU8(&header, block.type);
  putU16(&header, block.flags);
  // The fixed fields below take 32 bytes (2+1+2+2+4+4+1+4+4+1+1+2+4); the size counts name and
  // extra but not the data area.
  putU16(&header, uint32_t(32 + block.name.size() + block.extra.size()));
  putU32(&header, uint32_t(block.data.size()));  // packed size
  putU32(&header, block.unpSize == 0xFFFFFFFE ? uint32_t(block.data.size()) : block.unpSize);
  putU8(&header, block.hostOs);
  // A crc of 0 means the CRC-32 of the data is written; any other value is written as given.
  putU32(&header, block.crc != 0 ? block.crc : crc32Of(block.data));
  putU32(&header, block.fileTime);
  putU8(&header, block.unpVer);
  putU8(&header, block.method);
  putU16(&header, uint32_t(block.name.size()));
  putU32(&header, block.attributes);
  putBytes(&header, block.name);
  header.insert(header.end(), block.extra.begin(), block.extra.end());
  // Sealing happens before the data is appended, so the check value covers only the header, name
  // and extra.
  sealHeader(&header);
  // Flipping the low check byte after sealing makes the header fail its check.
  if (block.breakCrc) header[0] ^= 0xFF;
  putBytes(&header, block.data);
  return header;
}

// The end block is 7 bytes: check, type, flags and size, with no further fields.
Bytes endBlock(uint16_t flags) {
  Bytes header;
  putU16(&header, 0);
  putU8(&header, 0x7B);
  putU16(&header, flags);
  putU16(&header, 7);
  sealHeader(&header);
  return header;
}

Bytes archiveOf(const std::vector<Bytes>& blocks, uint16_t mainFlags) {
  Bytes all = markerBytes();
  const Bytes main = mainBlock(mainFlags);
  all.insert(all.end(), main.begin(), main.end());
  for (const Bytes& block : blocks) all.insert(all.end(), block.begin(), block.end());
  const Bytes end = endBlock();
  all.insert(all.end(), end.begin(), end.end());
  return all;
}

bool writeFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Reads the whole file in binary mode; a missing file gives an empty string.
std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
