// Writes seed inputs of the filter target (fuzz_filter_vm.cpp) from the compressor's own
// filter records: for each filter routine, a record that defines it with its program, the
// range's bytes as the compressor's forward transform leaves them, and a flush; then one
// input with every routine in a row, each used a second time by number alone. Real programs
// make the machine run the commands that compilers of filters emit, which random records
// rarely reach. tests/fuzz/make_seeds.sh runs it.
// Usage: filter_seed_writer FOLDER
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack/filter_programs.h"
#include "pack/filter_record_writer.h"
#include "pack/filter_transforms.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace filterpack;

// Operations of the target's input (the low two bits of an operation byte).
const uint8_t OP_RECORD = 0;
const uint8_t OP_BYTES = 1;
const uint8_t OP_FLUSH = 3;
const uint32_t MOST_BYTES_PER_OP = 255;
// Step budget byte: 64 steps a unit, enough for every program over the ranges below.
const uint8_t BUDGET = 255;
// Range sizes: small, so that the interpreted runs end within the budget.
const uint32_t RANGE_SIZE = 192;
const uint32_t IMAGE_ROW_BYTES = 24;  // eight pixels
const uint32_t AUDIO_CHANNELS = 2;
const uint32_t DELTA_CHANNELS = 3;
// Record forms: the low three bits of the flags byte tell how many length bytes follow.
const uint8_t RECORD_FORM_MASK = 7;
const uint8_t BYTE_LENGTH_FORM = 6;
const uint8_t WORD_LENGTH_FORM = 7;

struct Sample {
  FilterKind kind;
  const char* name;
  uint32_t channels;  // of delta and audio; the row length of images
};

const Sample SAMPLES[] = {
    {FILTER_X86_CALL, "x86_call", 0},      {FILTER_X86_CALL_JUMP, "x86_call_jump", 0},
    {FILTER_DELTA, "delta", DELTA_CHANNELS}, {FILTER_RGB, "rgb", IMAGE_ROW_BYTES},
    {FILTER_AUDIO, "audio", AUDIO_CHANNELS}, {FILTER_ITANIUM, "itanium", 0},
    {FILTER_TEXT_CASE, "text_case", 0},
};

uint32_t nextRandom(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  return *state >> 16;
}

// Bytes shaped like the data each routine is made for.
Bytes original(const Sample& s) {
  Bytes data(RANGE_SIZE);
  uint32_t state = s.kind + 1;
  for (uint32_t i = 0; i < RANGE_SIZE; ++i) {
    switch (s.kind) {
      case FILTER_X86_CALL:
      case FILTER_X86_CALL_JUMP: data[i] = i % 11 == 0 ? (i % 22 == 0 ? 0xE8 : 0xE9) : uint8_t(nextRandom(&state) % 8); break;
      case FILTER_TEXT_CASE: data[i] = uint8_t(i % 9 == 0 ? 'A' + i % 26 : i % 31 == 0 ? 2 : 'a' + nextRandom(&state) % 26); break;
      case FILTER_ITANIUM: data[i] = uint8_t(nextRandom(&state)); break;
      default: data[i] = uint8_t(i / s.channels * 3 + i % s.channels * 40 + nextRandom(&state) % 4); break;
    }
  }
  return data;
}

// Capitals as the escape and their small letter, the escape itself doubled.
Bytes textCaseForward(const Bytes& in) {
  Bytes out;
  for (const uint8_t b : in) {
    if (b == TEXT_ESCAPE || (b >= 'A' && b <= 'Z')) out.push_back(TEXT_ESCAPE);
    out.push_back(b >= 'A' && b <= 'Z' ? uint8_t(b - 'A' + 'a') : b);
  }
  return out;
}

// The range's bytes as the compressor stores them.
Bytes stored(const Sample& s) {
  Bytes in = original(s);
  Bytes out(in.size());
  switch (s.kind) {
    case FILTER_X86_CALL:
    case FILTER_X86_CALL_JUMP: x86Forward(in.data(), uint32_t(in.size()), 0, s.kind == FILTER_X86_CALL_JUMP); return in;
    case FILTER_DELTA: deltaForward(in.data(), out.data(), uint32_t(in.size()), s.channels); return out;
    case FILTER_RGB: rgbForward(in.data(), out.data(), uint32_t(in.size()), s.channels); return out;
    case FILTER_AUDIO: audioForward(in.data(), out.data(), uint32_t(in.size()), s.channels); return out;
    case FILTER_TEXT_CASE: return textCaseForward(in);
    default: return in;
  }
}

// A record as the target reads it: the flags byte, a 16-bit length, the record's bytes.
void addRecord(Bytes* input, const Bytes& record) {
  const uint8_t form = record[0] & RECORD_FORM_MASK;
  const size_t header = form == BYTE_LENGTH_FORM ? 2 : form == WORD_LENGTH_FORM ? 3 : 1;
  const size_t length = record.size() - header;
  input->insert(input->end(), {OP_RECORD, record[0], uint8_t(length), uint8_t(length >> 8)});
  input->insert(input->end(), record.begin() + long(header), record.end());
}

void addBytes(Bytes* input, const Bytes& bytes) {
  for (size_t at = 0; at < bytes.size(); at += MOST_BYTES_PER_OP) {
    const size_t count = std::min<size_t>(MOST_BYTES_PER_OP, bytes.size() - at);
    input->insert(input->end(), {OP_BYTES, uint8_t(count)});
    input->insert(input->end(), bytes.begin() + long(at), bytes.begin() + long(at + count));
  }
}

void addRange(Bytes* input, FilterNumbers* numbers, const Sample& s) {
  const Bytes data = stored(s);
  addRecord(input, numbers->record(filterRange(s.kind, 0, uint32_t(data.size()), s.channels), 0));
  addBytes(input, data);
  input->insert(input->end(), {OP_FLUSH, 0});
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  FILE* const f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: filter_seed_writer FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  Bytes all = {BUDGET};
  FilterNumbers allNumbers;
  for (const Sample& s : SAMPLES) {
    Bytes input = {BUDGET};
    FilterNumbers numbers;
    addRange(&input, &numbers, s);
    if (!writeFile(folder + "/filter-" + s.name, input)) return 1;
    addRange(&all, &allNumbers, s);
  }
  for (const Sample& s : SAMPLES) addRange(&all, &allNumbers, s);
  return writeFile(folder + "/filter-all", all) ? 0 : 1;
}
