// HeaderBuffer: the bytes of one block header as loaded from the archive, and the bounded
// field reads the parser takes from them. A read that does not fit the loaded bytes gives
// zero and does not move, so a short or lying header never reads outside the buffer.
#pragma once

#include "base/types.h"
#include "base/memory.h"

class DiskFile;
struct AesDecryptor;

struct HeaderBuffer {
  GrowArray<uint8_t> bytes;  // as read from the file (decrypted when the headers are encrypted)
  uint32_t loaded;  // logical header bytes loaded
  uint32_t pos;  // parse position
  DiskFile* file;
  AesDecryptor* cipher;  // set for encrypted headers: bytes are read in whole cipher blocks

  void init(DiskFile* source);
  void release();
  // Makes count more logical header bytes available (reading and decrypting whole cipher
  // blocks when a cipher is set); returns how many became available.
  uint32_t load(uint32_t count);
  uint8_t readU8();
  uint16_t readU16();
  uint32_t readU32();
  // Copies count bytes to out; a run that does not fit is zero-filled.
  void readBytes(uint8_t* out, uint32_t count);
  // Check value of the header: low 16 bits of the CRC-32 of bytes 2 .. size-1.
  uint16_t checkValue(uint32_t size) const;
};
