// Finding data that gains from a filter by its file headers: the code of Windows (PE) and
// ELF executables, the samples of PCM WAV audio, the pixels of 24-bit uncompressed BMP, TGA
// and PPM images. Headers may start anywhere in a file (archives and joined files hold
// several), so each is looked for at a given position.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/filter_programs.h"

namespace filterpack {

// Bytes of a header that a match needs to see (shorter only at the end of the file).
const uint32_t HEADER_PROBE = 4096;

// A part of the file to filter: [start, end) as file offsets, which may reach past the end
// of a damaged or cut file. unit: the sample frame or pixel row that ranges keep whole (1
// for code); channels: interleaved byte channels (audio), or the row length in bytes
// (image).
struct FilterRegion {
  uint64_t start;
  uint64_t end;
  FilterKind kind;
  uint32_t unit;
  uint32_t channels;
};

// Whether a header that this code knows starts at data[0] (with `size` bytes readable from
// there) and, if so, the regions it describes, with at the file offset `position`. Image
// headers are taken only at the start of a file, where their short signatures are reliable.
bool findRegions(const uint8_t* data, uint32_t size, uint64_t position, std::vector<FilterRegion>* regions);

}  // namespace filterpack
