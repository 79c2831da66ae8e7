// Helpers shared by the fuzz targets: input taken apart into fields, and exact-size heap
// copies, so that AddressSanitizer reports any read or write one byte past a field.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// Ends the run with a crash that libFuzzer and the replay test both report.
#define FUZZ_CHECK(condition)                                              \
  do {                                                                     \
    if (!(condition)) {                                                    \
      fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      abort();                                                             \
    }                                                                      \
  } while (0)

// The writeUnpacked of a decoder's PackedIo for a stream record with an `output` vector:
// collects every byte written.
template <typename Stream>
bool appendUnpacked(void* opaque, const uint8_t* data, int32_t count) {
  Stream* const s = static_cast<Stream*>(opaque);
  FUZZ_CHECK(count > 0);
  s->output.insert(s->output.end(), data, data + count);
  return true;
}

// Reads an input front to back: single bytes for choices, NUL-separated fields for texts.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t takeByte() { return position_ < size_ ? data_[position_++] : 0; }

  // The bytes up to the next NUL (or the end), at most maxLength of them; the rest of an
  // over-long field is skipped.
  std::vector<char> takeField(size_t maxLength) {
    std::vector<char> field;
    while (position_ < size_ && data_[position_] != 0) {
      if (field.size() < maxLength) field.push_back(char(data_[position_]));
      ++position_;
    }
    if (position_ < size_) ++position_;  // the NUL
    return field;
  }

  // Everything not yet taken.
  const uint8_t* rest() const { return data_ + position_; }
  size_t restSize() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A terminated heap copy of exactly length + 1 elements.
template <typename Char>
class ExactText {
 public:
  ExactText(const Char* text, size_t length) : length_(length) {
    data_ = static_cast<Char*>(malloc((length + 1) * sizeof(Char)));
    if (length > 0) memcpy(data_, text, length * sizeof(Char));
    data_[length] = 0;
  }
  explicit ExactText(const std::vector<Char>& text) : ExactText(text.data(), text.size()) {}
  ExactText(const ExactText&) = delete;
  ExactText& operator=(const ExactText&) = delete;
  ~ExactText() { free(data_); }
  Char* get() { return data_; }
  size_t length() const { return length_; }

 private:
  Char* data_;
  size_t length_;
};
