// Loading and parsing block header bytes.
#include "archive/header_buffer.h"

#include "base/crc32.h"
#include "base/strings.h"
#include "crypt/aes_decryptor.h"
#include "files/disk_file.h"

// The check value skips the two bytes of the stored check itself.
const uint32_t CHECKED_FROM = 2;

void HeaderBuffer::init(DiskFile* source) {
  arrayInit(&bytes);
  loaded = 0;
  pos = 0;
  file = source;
  cipher = nullptr;
}

void HeaderBuffer::release() { arrayClear(&bytes); }

// Reads count bytes from the file onto the end of the buffer; the count that arrived.
static uint32_t appendFromFile(HeaderBuffer* header, uint32_t count) {
  const uint32_t start = header->bytes.size;
  arrayGrow(&header->bytes, count);
  const int32_t got = header->file->read(header->bytes.data + start, int32_t(count));
  const uint32_t arrived = got > 0 ? uint32_t(got) : 0;
  arrayResize(&header->bytes, start + arrived);
  return arrived;
}

uint32_t HeaderBuffer::load(uint32_t count) {
  const uint32_t before = loaded;
  if (cipher == nullptr) {
    loaded += appendFromFile(this, count);
    return loaded - before;
  }
  const int64_t need = int64_t(loaded) + count - bytes.size;
  if (need > 0) {
    const uint32_t start = bytes.size;
    const uint32_t blocks = (uint32_t(need) + AES_BLOCK_SIZE - 1) & ~uint32_t(AES_BLOCK_SIZE - 1);
    const uint32_t arrived = appendFromFile(this, blocks);
    if (arrived == 0) return 0;
    decryptInPlace(cipher, bytes.data + start, int32_t(arrived));
  }
  // Never more logical bytes than were read: a cut header reads as zeros, not as memory.
  loaded = loaded + count < bytes.size ? loaded + count : bytes.size;
  return loaded - before;
}

uint8_t HeaderBuffer::readU8() {
  if (pos + 1 > loaded) return 0;
  return bytes.data[pos++];
}

uint16_t HeaderBuffer::readU16() {
  if (pos + 2 > loaded) return 0;
  const uint8_t* const p = bytes.data + pos;
  pos += 2;
  return uint16_t(p[0] | p[1] << 8);
}

uint32_t HeaderBuffer::readU32() {
  if (pos + 4 > loaded) return 0;
  const uint8_t* const p = bytes.data + pos;
  pos += 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void HeaderBuffer::readBytes(uint8_t* out, uint32_t count) {
  if (uint64_t(pos) + count > loaded) {
    memFill(out, 0, count);
    return;
  }
  memCopy(out, bytes.data + pos, count);
  pos += count;
}

uint16_t HeaderBuffer::checkValue(uint32_t size) const {
  if (size > loaded) size = loaded;
  if (size <= CHECKED_FROM) return 0;
  return uint16_t(~crcUpdate(CRC32_START, bytes.data + CHECKED_FROM, size - CHECKED_FROM));
}
