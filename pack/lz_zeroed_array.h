// A fixed-size array of plain values that starts out all zero. Backed by calloc, so a large
// table costs nothing until it is touched: the system hands out zero pages as they are first
// used, and packing a small file does not pay for clearing tables sized for a 4 MiB window.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace lzpack {

template <typename T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  // Empty (data() null) when the memory is not available.
  explicit ZeroedArray(size_t size) { allocate(size); }
  ~ZeroedArray() { std::free(data_); }
  ZeroedArray(const ZeroedArray&) = delete;
  ZeroedArray& operator=(const ZeroedArray&) = delete;

  // Replaces the contents with `size` zero values; false when the memory is not available.
  bool allocate(size_t size) {
    std::free(data_);
    data_ = size != 0 ? static_cast<T*>(std::calloc(size, sizeof(T))) : nullptr;
    size_ = data_ != nullptr ? size : 0;
    return data_ != nullptr || size == 0;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace lzpack
