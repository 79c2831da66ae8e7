// Headers the compressor recognises, built field by field: the regions each describes, and
// the variants it must pass over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/filter_detect.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace filterpack;

// Writes v little-endian, low byte first, into the given number of bytes at offset at, growing the
// buffer first; put(d, 0x3C, 0x80, 4) stores 80 00 00 00.
void put(Bytes* d, size_t at, uint64_t v, int bytes) {
  if (d->size() < at + size_t(bytes)) d->resize(at + size_t(bytes));
  for (int k = 0; k < bytes; ++k) (*d)[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// Copies every byte of the string, embedded NULs included, so the four-byte "PE\0\0" lands whole.
void putText(Bytes* d, size_t at, const std::string& s) {
  if (d->size() < at + s.size()) d->resize(at + s.size());
  std::copy(s.begin(), s.end(), d->begin() + long(at));
}

// A 64-bit PE with a code section at 0x400 (0x3000 bytes) and a data section after it.
Bytes pe(uint32_t machine) {
  Bytes d(0x400);
  putText(&d, 0, "MZ");
  // The field at 0x3C points to the PE signature at 0x80; the machine follows at 0x84, the section
  // count at 0x86 and the optional-header size at 0x94.
  put(&d, 0x3C, 0x80, 4);
  putText(&d, 0x80, std::string("PE\0\0", 4));
  put(&d, 0x84, machine, 2);
  put(&d, 0x86, 2, 2);
  put(&d, 0x94, 0xF0, 2);
  // Section headers follow the 24 bytes of signature and file header plus the 0xF0-byte optional
  // header, so they start at 0x188; each is 40 bytes, with raw size at +16, raw offset at +20 and
  // flags at +36.
  const size_t table = 0x80 + 24 + 0xF0;
  put(&d, table + 16, 0x3000, 4);
  put(&d, table + 20, 0x400, 4);
  put(&d, table + 36, 0x60000020, 4);
  // The second section, 0x1000 bytes at 0x3400, carries data flags, and the expected results hold
  // only the first section's 0x400 to 0x3400.
  put(&d, table + 40 + 16, 0x1000, 4);
  put(&d, table + 40 + 20, 0x3400, 4);
  put(&d, table + 40 + 36, 0xC0000040, 4);
  return d;
}

// A 64-bit ELF with a read-only and an executable loadable segment.
Bytes elf(uint32_t machine) {
  Bytes d(0x200);
  putText(&d, 0, "\x7F" "ELF");
  // Class 2 and encoding 1 mark a 64-bit little-endian file.
  d[4] = 2;
  d[5] = 1;
  put(&d, 18, machine, 2);
  // Program headers start at 0x40, 56 bytes each, two of them; in each one the flags sit at +4,
  // the file offset at +8 and the file size at +0x20.
  put(&d, 0x20, 0x40, 8);
  put(&d, 0x36, 56, 2);
  put(&d, 0x38, 2, 2);
  put(&d, 0x40, 1, 4);  // PT_LOAD, read only
  put(&d, 0x44, 4, 4);
  put(&d, 0x48, 0, 8);
  put(&d, 0x60, 0x1000, 8);
  put(&d, 0x78, 1, 4);  // PT_LOAD, read and execute
  put(&d, 0x7C, 5, 4);
  put(&d, 0x80, 0x1000, 8);
  // The executable segment covers 0x1000 to 0x6000, the region the cases expect.
  put(&d, 0x98, 0x5000, 8);
  return d;
}

// A WAV file: RIFF, a LIST chunk to step over, fmt, data.
Bytes wave(uint32_t format, uint32_t bits, uint32_t frame) {
  Bytes d;
  // The RIFF size is filler, and the cases still expect the header to be found.
  putText(&d, 0, "RIFFxxxxWAVELIST");
  put(&d, 16, 5, 4);
  putText(&d, 20, "abcde");
  d.push_back(0);  // chunks are padded to even sizes
  putText(&d, 26, "fmt ");
  put(&d, 30, 16, 4);
  put(&d, 34, format, 2);
  // The channel count is frame bytes over sample bytes: 4 / (16 / 8) gives 2.
  put(&d, 36, frame / (bits / 8), 2);
  put(&d, 46, frame, 2);
  put(&d, 48, bits, 2);
  putText(&d, 50, "data");
  // Samples would start at 58, but the buffer ends here; of the 1001 bytes claimed, the cases
  // expect 1000, the whole frames of 4 or 2 bytes.
  put(&d, 54, 1001, 4);
  return d;
}

Bytes bmp(uint32_t bits, int32_t height) {
  Bytes d(54);
  putText(&d, 0, "BM");
  put(&d, 10, 54, 4);
  put(&d, 14, 40, 4);
  put(&d, 18, 5, 4);  // 15 bytes of pixels per row, 16 with padding
  // A negative height, -7, still gives seven rows: 54 + 16 * 7.
  put(&d, 22, uint32_t(height), 4);
  put(&d, 26, 1, 2);
  put(&d, 28, bits, 2);
  return d;
}

Bytes tga(uint32_t type) {
  Bytes d(18);
  d[0] = 3;  // an image id of three bytes
  d[2] = uint8_t(type);
  // Width 10 and height 4 at 24 bits give rows of 30 bytes; pixels start after the 18-byte header
  // and the 3-byte id, at 21.
  put(&d, 12, 10, 2);
  put(&d, 14, 4, 2);
  d[16] = 24;
  return d;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each case gives the header bytes, the file offset they sit at, whether findRegions should report
// a match, and the regions expected; the PPM header is 26 bytes, and 4 by 2 pixels of 3 bytes give
// rows of 12 and 24 bytes in all.
struct Case {
  const char* what;
  Bytes header;
  uint64_t position;
  bool found;
  std::vector<FilterRegion> regions;
};

TEST(FilterDetect, HeadersDescribeTheirRegions) {
  const Case cases[] = {
      {"PE code section", pe(0x8664), 0, true, {{0x400, 0x3400, FILTER_X86_CALL_JUMP, 1, 0}}},
      {"PE inside a file", pe(0x14C), 5000, true, {{5000 + 0x400, 5000 + 0x3400, FILTER_X86_CALL_JUMP, 1, 0}}},
      {"PE for another processor", pe(0x1C0), 0, false, {}},
      {"ELF executable segment", elf(62), 0, true, {{0x1000, 0x6000, FILTER_X86_CALL_JUMP, 1, 0}}},
      {"ELF for another processor", elf(183), 0, false, {}},
      {"WAV, 16-bit stereo", wave(1, 16, 4), 0, true, {{58, 58 + 1000, FILTER_AUDIO, 4, 4}}},
      {"WAV, extensible 8-bit", wave(0xFFFE, 8, 2), 100, true, {{158, 158 + 1000, FILTER_AUDIO, 2, 2}}},
      {"WAV, floating point", wave(3, 16, 4), 0, false, {}},
      {"BMP, 24 bits, rows padded", bmp(24, -7), 0, true, {{54, 54 + 16 * 7, FILTER_RGB, 16, 16}}},
      {"BMP, 8 bits", bmp(8, 7), 0, false, {}},
      {"BMP not at the start of a file", bmp(24, 7), 10, false, {}},
      {"TGA, true colour", tga(2), 0, true, {{21, 21 + 30 * 4, FILTER_RGB, 30, 30}}},
      {"TGA, compressed", tga(10), 0, false, {}},
      {"PPM with a comment", text("P6\n# made by hand\n4 2\n255\n"), 0, true, {{26, 26 + 24, FILTER_RGB, 12, 12}}},
      {"PPM of 16-bit values", text("P6 4 2 65535\n"), 0, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<FilterRegion> regions;
    EXPECT_EQ(findRegions(c.header.data(), uint32_t(c.header.size()), c.position, &regions), c.found) << c.what;
    // ASSERT ends the test on a count mismatch before the loop indexes both vectors.
    ASSERT_EQ(regions.size(), c.regions.size()) << c.what;
    for (size_t k = 0; k < regions.size(); ++k) {
      EXPECT_EQ(regions[k].start, c.regions[k].start) << c.what;
      EXPECT_EQ(regions[k].end, c.regions[k].end) << c.what;
      EXPECT_EQ(regions[k].kind, c.regions[k].kind) << c.what;
      EXPECT_EQ(regions[k].unit, c.regions[k].unit) << c.what;
      EXPECT_EQ(regions[k].channels, c.regions[k].channels) << c.what;
    }
  }
}

}  // namespace
