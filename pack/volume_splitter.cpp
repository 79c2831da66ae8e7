// Copying a whole archive into volumes, cutting data areas where a volume is full.
#include "pack/volume_splitter.h"

#include <algorithm>
#include <cstring>

#include "archive/block_records.h"
#include "base/crc32.h"
#include "pack/aes_encryptor.h"
#include "pack/archive_writer.h"

namespace {

// Offsets inside a file or service block header.
const size_t HEAD_TYPE_OFFSET = 2;
const size_t FLAGS_OFFSET = 3;
const size_t PACK_SIZE_OFFSET = 7;
const size_t FILE_CRC_OFFSET = 16;
const size_t HIGH_PACK_SIZE_OFFSET = 32;
// Data is copied in pieces of this size.
const size_t COPY_PIECE_SIZE = 1 << 16;

// Reads four bytes at `at` as a little-endian value: bytes 01 02 03 04 give 0x04030201.
uint32_t getU32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

void setU16(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  (*bytes)[at] = uint8_t(value);
  (*bytes)[at + 1] = uint8_t(value >> 8);
}

// Writes little-endian, low half first, as two 16-bit stores.
void setU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  setU16(bytes, at, value);
  setU16(bytes, at + 2, value >> 16);
}

uint16_t flagsOf(const std::vector<uint8_t>& header) {
  return uint16_t(header[FLAGS_OFFSET] | header[FLAGS_OFFSET + 1] << 8);
}

bool hasDataArea(const std::vector<uint8_t>& header) {
  const uint8_t type = header[HEAD_TYPE_OFFSET];
  return type == FILE_BLOCK || type == SERVICE_BLOCK;
}

// Blocks other than file and service blocks carry no data area and count as 0; with FILE_LARGE the
// high word at offset 32 is joined on, so a low word of 0x10 and a high word of 1 give
// 0x100000010.
uint64_t packSizeOf(const std::vector<uint8_t>& header) {
  if (!hasDataArea(header)) return 0;
  uint64_t size = getU32(header, PACK_SIZE_OFFSET);
  if ((flagsOf(header) & FILE_LARGE) != 0) size |= uint64_t(getU32(header, HIGH_PACK_SIZE_OFFSET)) << 32;
  return size;
}

// The header of one part of a cut data area; its CRC stays to be set for parts that go on.
std::vector<uint8_t> partHeader(const std::vector<uint8_t>& header, uint64_t partSize, bool first, bool last) {
  // The part starts as a copy of the whole header, so only the flags and the pack size change; a
  // middle part carries both FILE_FROM_PREVIOUS and FILE_TO_NEXT.
  std::vector<uint8_t> part = header;
  uint32_t flags = flagsOf(header);
  if (!first) flags |= FILE_FROM_PREVIOUS;
  if (!last) flags |= FILE_TO_NEXT;
  setU16(&part, FLAGS_OFFSET, flags);
  setU32(&part, PACK_SIZE_OFFSET, uint32_t(partSize));
  if ((flags & FILE_LARGE) != 0) setU32(&part, HIGH_PACK_SIZE_OFFSET, uint32_t(partSize >> 32));
  return part;
}

// The first two bytes hold headerCheck over the header, so any changed field needs this redone
// before the header is written.
void resealHeader(std::vector<uint8_t>* header) { setU16(header, 0, headerCheck(header->data(), header->size())); }

class Splitter {
 public:
  Splitter(std::istream& from, const VolumeLayout& volumeLayout, const VolumeOpener& opener, std::string* message)
      : source(from), layout(volumeLayout), openVolume(opener), error(message) {}

  // index starts at -1 and is raised before each volume is opened, so a failing opener still
  // counts its volume and a failed first seek leaves the count at 0.
  SplitFailure run(int* count) {
    split();
    *count = index + 1;
    return failure;
  }

 private:
  bool split() {
    // Skips the source's own marker and main block, since each volume writes a start of its own;
    // its size is rebuilt here, so it must match what the writer produced.
    source.seekg(
        std::streamoff(layout.archiveOffset + buildArchiveStart(layout.mainFlags, NEWER_CRYPT_VERSION).size()));
    if (!source) return fail(SplitFailure::READ, "the archive cannot be read back");
    if (!startVolume()) return false;
    for (const std::vector<uint8_t>& header : *layout.headers) {
      if (!copyBlock(header)) return false;
    }
    return endVolume(true);
  }

  bool fail(SplitFailure kind, const std::string& message) {
    failure = kind;
    *error = message;
    return false;
  }

  bool encrypted() const { return (layout.mainFlags & MAIN_ENCRYPTED_HEADERS) != 0; }

  // An encrypted header takes its salt plus the padded cipher, both when skipping it in the source
  // and when measuring room in a volume.
  uint64_t storedSize(size_t headerSize) const {
    return encrypted() ? CRYPT_SALT_SIZE + paddedCipherSize(headerSize) : headerSize;
  }

  // Room left for blocks in the current volume, its end block set aside.
  uint64_t room() const {
    // The end block is always set aside so it still fits: with volumeSize 1000, used 900 and an
    // end block of 20 bytes, 80 are left; a volume already past its size leaves 0.
    const uint64_t reserved = used + storedSize(buildEndBlock(END_HAS_VOLUME_NUMBER, 0).size());
    return reserved < layout.volumeSize ? layout.volumeSize - reserved : 0;
  }

  bool write(const void* bytes, size_t size) {
    out->write(static_cast<const char*>(bytes), std::streamsize(size));
    used += size;
    if (!*out) return fail(SplitFailure::WRITE, "write error in volume " + std::to_string(index + 1));
    return true;
  }

  bool writeHeader(const std::vector<uint8_t>& header) {
    if (!encrypted()) return write(header.data(), header.size());
    // Every header is sealed under the shared salt when there is one, otherwise under a fresh
    // random salt.
    uint8_t salt[CRYPT_SALT_SIZE];
    if (layout.sharedSalt != nullptr) {
      memcpy(salt, layout.sharedSalt, CRYPT_SALT_SIZE);
    } else if (!makeRandomSalt(salt)) {
      return fail(SplitFailure::WRITE, "no random source for salts");
    }
    const std::vector<uint8_t> stored = encryptBlockHeader(header, layout.password, salt, !layout.olderCryptScheme);
    return write(stored.data(), stored.size());
  }

  bool startVolume() {
    ++index;
    used = 0;
    hasBlocks = false;
    out = openVolume(index);
    if (out == nullptr) return fail(SplitFailure::CREATE, "volume " + std::to_string(index + 1) + " cannot be created");
    uint16_t flags = uint16_t(layout.mainFlags | MAIN_VOLUME);
    if (index == 0) flags |= MAIN_FIRST_VOLUME;
    if (layout.numberedNames) flags |= MAIN_NUMBERED_VOLUMES;
    // The module goes before the first volume's start, so its bytes count in that volume's used
    // size, as VolumeLayout's volumeSize says.
    if (index == 0 && !copyModule()) return false;
    const std::vector<uint8_t> start = buildArchiveStart(flags, NEWER_CRYPT_VERSION);
    return write(start.data(), start.size());
  }

  // The module goes before the first volume's archive, as it went before the whole one.
  bool copyModule() {
    // The reading position among the blocks is kept and restored around the copy of the module
    // from the source's start.
    const std::streampos blocksAt = source.tellg();
    source.seekg(0);
    if (!copyData(layout.archiveOffset, nullptr)) return false;
    source.seekg(blocksAt);
    return bool(source) || fail(SplitFailure::READ, "the archive cannot be read back");
  }

  bool endVolume(bool last) {
    // Every volume but the last says another follows; each end block carries its volume's index.
    const uint16_t flags = uint16_t(END_HAS_VOLUME_NUMBER | (last ? 0 : END_NEXT_VOLUME));
    if (!writeHeader(buildEndBlock(flags, uint16_t(index)))) return false;
    out->flush();
    return bool(*out) || fail(SplitFailure::WRITE, "write error in volume " + std::to_string(index + 1));
  }

  // Moves size bytes from the source to the volume, with their running CRC when crc is given.
  bool copyData(uint64_t size, uint32_t* crc) {
    std::vector<char> piece(COPY_PIECE_SIZE);
    while (size > 0) {
      const size_t count = size_t(std::min<uint64_t>(size, piece.size()));
      source.read(piece.data(), std::streamsize(count));
      if (size_t(source.gcount()) != count) return fail(SplitFailure::READ, "the archive cannot be read back");
      if (crc != nullptr) *crc = crcUpdate(*crc, piece.data(), count);
      if (!write(piece.data(), count)) return false;
      size -= count;
    }
    return true;
  }

  // One block, its data cut over as many volumes as it needs.
  bool copyBlock(const std::vector<uint8_t>& header) {
    // Headers are written from layout.headers, not copied, so the source only skips their stored
    // bytes to reach the data.
    source.seekg(std::streamoff(storedSize(header.size())), std::ios::cur);
    const uint64_t total = packSizeOf(header);
    const uint64_t headerSize = storedSize(header.size());
    uint64_t done = 0;
    for (bool first = true;;) {
      // A header goes only with at least one byte of data while data remains: with a 40-byte
      // header, 100 bytes to go and room of 40, need is 41 and the block moves on.
      const uint64_t need = headerSize + (total > done ? 1 : 0);
      if (room() < need) {
        // A volume that holds no block yet gives up rather than open another.
        if (!hasBlocks)
          return fail(SplitFailure::TOO_SMALL, "volumes of " + std::to_string(layout.volumeSize) +
                                                   " bytes cannot hold a block header of " +
                                                   std::to_string(headerSize) + " bytes; choose a larger size");
        if (!endVolume(false) || !startVolume()) return false;
        continue;
      }
      hasBlocks = true;
      // The part fills the volume: room 500, header 40 and 1000 bytes left give a part of 460 that
      // is not the last.
      const uint64_t part = std::min(total - done, room() - headerSize);
      const bool last = done + part == total;
      if (!copyPart(header, part, first, last)) return false;
      first = false;
      done += part;
      if (last) return true;
      if (!endVolume(false) || !startVolume()) return false;
    }
  }

  // A part that goes on is written with its header first and the header rewritten once the
  // CRC of its bytes is known.
  bool copyPart(const std::vector<uint8_t>& header, uint64_t part, bool first, bool last) {
    // A block that fits whole keeps its header byte for byte, its CRC and check included; only cut
    // parts get new flags and size and are resealed.
    std::vector<uint8_t> stored = first && last ? header : partHeader(header, part, first, last);
    if (!(first && last)) resealHeader(&stored);
    // The header's place is kept so it can be written again once the part's CRC is known.
    const std::streampos headerAt = out->tellp();
    uint32_t crc = CRC32_START;
    if (!writeHeader(stored) || !copyData(part, &crc)) return false;
    if (last) return true;
    // The CRC of this part's own bytes goes in complemented; the header keeps its length, so the
    // rewrite lands exactly over the first write.
    setU32(&stored, FILE_CRC_OFFSET, ~crc);
    resealHeader(&stored);
    const std::streampos end = out->tellp();
    // The rewrite overwrites bytes already counted, so used goes back to its value after the data;
    // without this the header would count twice.
    const uint64_t usedBefore = used;
    out->seekp(headerAt);
    if (!writeHeader(stored)) return false;
    out->seekp(end);
    used = usedBefore;
    return bool(*out) || fail(SplitFailure::WRITE, "write error in volume " + std::to_string(index + 1));
  }

  std::istream& source;
  const VolumeLayout& layout;
  const VolumeOpener& openVolume;
  std::string* error;
  std::ostream* out = nullptr;
  // -1 so the first startVolume makes volume 0.
  int index = -1;
  uint64_t used = 0;
  bool hasBlocks = false;  // the current volume holds a block besides its frame
  SplitFailure failure = SplitFailure::NONE;
};

}  // namespace

SplitFailure splitIntoVolumes(std::istream& source, const VolumeLayout& layout, const VolumeOpener& openVolume,
                              int* count, std::string* error) {
  // Each call makes its own Splitter, so no state carries from one split to the next.
  Splitter splitter(source, layout, openVolume, error);
  return splitter.run(count);
}
