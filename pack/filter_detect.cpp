// Header parsers. Each checks every field it relies on and gives up on anything unusual:
// a missed region costs some ratio, a wrong one only the time to try it, since the planner
// keeps a filter only where it makes the data smaller.
#include "pack/filter_detect.h"

#include <cstring>

namespace filterpack {

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

void addRegion(std::vector<FilterRegion>* regions, uint64_t start, uint64_t length, FilterKind kind, uint32_t unit,
               uint32_t channels) {
  if (length > 0) regions->push_back({start, start + length, kind, unit, channels});
}

// PE: the DOS header points to the PE signature; the section table follows the optional
// header; sections flagged as code or executable hold x86 instructions (of 32- or 64-bit
// Windows programs).
const uint32_t DOS_NEW_HEADER_AT = 0x3C;
const uint32_t PE_MACHINE_I386 = 0x14C;
const uint32_t PE_MACHINE_AMD64 = 0x8664;
const uint32_t PE_FILE_HEADER_SIZE = 24;  // signature and file header
const uint32_t PE_SECTION_SIZE = 40;
const uint32_t SECTION_CODE = 0x20;
const uint32_t SECTION_EXECUTE = 0x20000000;

bool findPe(const uint8_t* d, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions) {
  if (size < DOS_NEW_HEADER_AT + 4 || d[0] != 'M' || d[1] != 'Z') return false;
  const uint32_t pe = le32(d + DOS_NEW_HEADER_AT);
  if (pe > size || size - pe < PE_FILE_HEADER_SIZE || std::memcmp(d + pe, "PE\0\0", 4) != 0) return false;
  const uint32_t machine = le16(d + pe + 4);
  if (machine != PE_MACHINE_I386 && machine != PE_MACHINE_AMD64) return false;
  const uint32_t sections = le16(d + pe + 6);
  const uint32_t table = pe + PE_FILE_HEADER_SIZE + le16(d + pe + 20);
  if (table > size || (size - table) / PE_SECTION_SIZE < sections) return false;
  for (uint32_t s = 0; s < sections; ++s) {
    const uint8_t* const section = d + table + s * PE_SECTION_SIZE;
    if ((le32(section + 36) & (SECTION_CODE | SECTION_EXECUTE)) == 0) continue;
    addRegion(regions, position + le32(section + 20), le32(section + 16), FILTER_X86_CALL_JUMP, 1, 0);
  }
  return true;
}

// ELF: loadable segments with the execute flag, from the program headers (at the front of
// the file, unlike the section headers), of 32- or 64-bit x86 programs and libraries.
const uint32_t ELF_CLASS_32 = 1;
const uint32_t ELF_CLASS_64 = 2;
const uint32_t ELF_LITTLE_ENDIAN = 1;
const uint32_t ELF_MACHINE_I386 = 3;
const uint32_t ELF_MACHINE_X86_64 = 62;
const uint32_t ELF_LOAD = 1;
const uint32_t ELF_EXECUTE = 1;

bool findElf(const uint8_t* d, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions) {
  if (size < 64 || std::memcmp(d, "\x7F" "ELF", 4) != 0 || d[5] != ELF_LITTLE_ENDIAN) return false;
  const uint32_t machine = le16(d + 18);
  if (machine != ELF_MACHINE_I386 && machine != ELF_MACHINE_X86_64) return false;
  const bool wide = d[4] == ELF_CLASS_64;
  if (!wide && d[4] != ELF_CLASS_32) return false;
  const uint64_t table = wide ? le64(d + 0x20) : le32(d + 0x1C);
  const uint32_t entrySize = le16(d + (wide ? 0x36 : 0x2A));
  const uint32_t entries = le16(d + (wide ? 0x38 : 0x2C));
  if (entrySize < (wide ? 56u : 32u) || table > size || (size - table) / entrySize < entries) return false;
  for (uint32_t k = 0; k < entries; ++k) {
    const uint8_t* const h = d + table + uint64_t(k) * entrySize;
    const uint32_t flags = le32(h + (wide ? 4 : 0x18));
    if (le32(h) != ELF_LOAD || (flags & ELF_EXECUTE) == 0) continue;
    const uint64_t offset = wide ? le64(h + 8) : le32(h + 4);
    const uint64_t length = wide ? le64(h + 0x20) : le32(h + 0x10);
    addRegion(regions, position + offset, length, FILTER_X86_CALL_JUMP, 1, 0);
  }
  return true;
}

// WAV: RIFF chunks; "fmt " gives the format (plain or extensible PCM) and the bytes of one
// sample frame, "data" the samples. Each byte of a frame is a channel of its own.
const uint32_t WAVE_PCM = 1;
const uint32_t WAVE_EXTENSIBLE = 0xFFFE;
const uint32_t RIFF_HEADER = 12;
const uint32_t CHUNK_HEADER = 8;
const uint32_t MAX_FRAME_BYTES = 32;

bool findWave(const uint8_t* d, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions) {
  if (size < RIFF_HEADER || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return false;
  uint32_t frame = 0;
  for (uint64_t at = RIFF_HEADER; at + CHUNK_HEADER <= size;) {
    const uint8_t* const chunk = d + at;
    const uint32_t length = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16 && at + CHUNK_HEADER + 16 <= size) {
      const uint32_t format = le16(chunk + 8);
      const uint32_t bits = le16(chunk + 22);
      if ((format != WAVE_PCM && format != WAVE_EXTENSIBLE) || (bits != 8 && bits != 16)) return false;
      frame = le16(chunk + 20);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (frame == 0 || frame > MAX_FRAME_BYTES) return false;
      addRegion(regions, position + at + CHUNK_HEADER, length - length % frame, FILTER_AUDIO, frame, frame);
      return true;
    }
    at += CHUNK_HEADER + length + (length & 1);
  }
  return false;
}

const uint32_t RGB_BYTES = 3;
const uint32_t MAX_IMAGE_WIDTH = 0x8000;

// BMP: an uncompressed 24-bit bitmap; rows are padded to four bytes.
bool findBmp(const uint8_t* d, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions) {
  if (size < 54 || d[0] != 'B' || d[1] != 'M' || le32(d + 14) < 40) return false;
  const int32_t width = int32_t(le32(d + 18));
  const int32_t height = int32_t(le32(d + 22));
  if (le16(d + 26) != 1 || le16(d + 28) != 24 || le32(d + 30) != 0) return false;
  if (width <= 0 || uint32_t(width) > MAX_IMAGE_WIDTH || height == 0) return false;
  const uint32_t row = (uint32_t(width) * RGB_BYTES + 3) & ~3u;
  const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
  addRegion(regions, position + le32(d + 10), row * rows, FILTER_RGB, row, row);
  return true;
}

// TGA: uncompressed true-colour, 24 bits, no colour map; rows are not padded.
bool findTga(const uint8_t* d, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions) {
  const uint32_t header = 18;
  if (size < header || d[1] != 0 || d[2] != 2 || d[16] != 24 || (d[17] & 0xC0) != 0) return false;
  for (uint32_t k = 3; k < 8; ++k) {
    if (d[k] != 0) return false;
  }
  const uint32_t width = le16(d + 12), height = le16(d + 14);
  if (width == 0 || height == 0) return false;
  addRegion(regions, position + header + d[0], uint64_t(width) * RGB_BYTES * height, FILTER_RGB,
            width * RGB_BYTES, width * RGB_BYTES);
  return true;
}

// PPM: "P6", width, height and the largest value in ASCII (with # comments between them),
// then one whitespace byte and the pixels, a byte per value up to 255.
bool readPpmNumber(const uint8_t* d, uint32_t size, uint32_t* at, uint32_t* value) {
  for (;;) {
    while (*at < size && (d[*at] == ' ' || d[*at] == '\t' || d[*at] == '\r' || d[*at] == '\n')) ++*at;
    if (*at >= size || d[*at] != '#') break;
    while (*at < size && d[*at] != '\n') ++*at;
  }
  uint32_t v = 0, digits = 0;
  while (*at < size && d[*at] >= '0' && d[*at] <= '9' && digits < 6) v = v * 10 + uint32_t(d[(*at)++] - '0'), ++digits;
  *value = v;
  return digits > 0 && *at < size;
}

bool findPpm(const uint8_t* d, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions) {
  if (size < 8 || d[0] != 'P' || d[1] != '6') return false;
  uint32_t at = 2, width = 0, height = 0, maxValue = 0;
  if (!readPpmNumber(d, size, &at, &width) || !readPpmNumber(d, size, &at, &height) ||
      !readPpmNumber(d, size, &at, &maxValue)) {
    return false;
  }
  if (width == 0 || width > MAX_IMAGE_WIDTH || height == 0 || maxValue == 0 || maxValue > 255) return false;
  addRegion(regions, position + at + 1, uint64_t(width) * RGB_BYTES * height, FILTER_RGB, width * RGB_BYTES,
            width * RGB_BYTES);
  return true;
}

}  // namespace

bool findRegions(const uint8_t* data, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions) {
  if (findPe(data, size, position, regions) || findElf(data, size, position, regions) ||
      findWave(data, size, position, regions)) {
    return true;
  }
  return position == 0 && (findBmp(data, size, position, regions) || findPpm(data, size, position, regions) ||
                           findTga(data, size, position, regions));
}

}  // namespace filterpack
