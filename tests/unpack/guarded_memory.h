// Test memory that ends right before an inaccessible page, so that reading even one byte
// past its end crashes the test instead of going unnoticed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

class GuardedMemory {
 public:
  // size bytes, zero-filled; the byte after the last one is the guard page's first.
  explicit GuardedMemory(size_t size) : size_(size) {
    const size_t page = pageSize();
    const size_t dataPages = (size + page - 1) / page;
    mapped_ = (dataPages + 1) * page;
#ifdef _WIN32
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, mapped_, MEM_COMMIT | MEM_RESERVE,
                                               PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old);
#else
    void* const block =
        mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = block == MAP_FAILED ? nullptr : static_cast<uint8_t*>(block);
    if (base_ != nullptr) mprotect(base_ + dataPages * page, page, PROT_NONE);
#endif
    data_ = base_ == nullptr ? nullptr : base_ + dataPages * page - size;
  }
  ~GuardedMemory() {
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_ != nullptr) munmap(base_, mapped_);
#endif
  }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  static size_t pageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return size_t(sysconf(_SC_PAGESIZE));
#endif
  }

  size_t size_;
  size_t mapped_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};
