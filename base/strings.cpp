// Byte-string, UTF-16-string and number primitives: plain loops, so the module needs no C
// runtime for them.
#include "base/strings.h"

int strLength(const char* s) {
  const char* p = s;
  while (*p != 0) ++p;
  return int(p - s);
}

char* strCopy(char* dst, const char* src) {
  while ((*dst = *src++) != 0) ++dst;
  return dst;
}

void strCopyN(char* dst, const char* src, int n) {
  for (int i = 0; i < n; ++i) {
    // Stops right after copying the terminator; the rest of dst is not padded.
    if ((dst[i] = src[i]) == 0) return;
  }
}

void copyUpTo(char* dst, const char* src, int size) {
  if (size <= 0) return;
  // Copies at most size - 1 bytes, then forces a terminator in the last slot: size 4 with "hello"
  // gives "hel".
  strCopyN(dst, src, size - 1);
  dst[size - 1] = 0;
}

char* strAppend(char* dst, const char* src) { return strCopy(dst + strLength(dst), src); }

const char* strFindChar(const char* s, char c) {
  for (; *s != 0; ++s) {
    if (*s == c) return s;
  }
  return nullptr;
}

const char* strFindAny(const char* s, const char* set) {
  for (; *s != 0; ++s) {
    if (strFindChar(set, *s) != nullptr) return s;
  }
  return nullptr;
}

bool strEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    // Equal bytes that are both the terminator mean both strings ended together.
    if (*a == 0) return true;
  }
}

bool strEqualN(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
    // A common terminator before n bytes ends the comparison as equal: "abc" and "abd" with n 2
    // are equal.
    if (a[i] == 0) return true;
  }
  return true;
}

bool memEqual(const void* a, const void* b, size_t n) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

void memFill(void* p, uint8_t byte, size_t n) {
  uint8_t* to = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) to[i] = byte;
}

void memCopy(void* dst, const void* src, size_t n) {
  uint8_t* to = static_cast<uint8_t*>(dst);
  const uint8_t* from = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

void memMove(void* dst, const void* src, size_t n) {
  uint8_t* to = static_cast<uint8_t*>(dst);
  const uint8_t* from = static_cast<const uint8_t*>(src);
  // When dst is below src, a forward copy reads each source byte before it can be overwritten;
  // otherwise copying runs backwards, which covers dst = src + 1.
  if (to < from) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    while (n != 0) {
      --n;
      to[n] = from[n];
    }
  }
}

uint32_t parseDecimal(const char* s) {
  uint32_t value = 0;
  // "12a" gives 12; digits past 32 bits wrap without notice.
  for (; isDigit(uint8_t(*s)); ++s) value = value * 10 + uint32_t(*s - '0');
  return value;
}

int wstrLength(const WideChar* s) {
  const WideChar* p = s;
  while (*p != 0) ++p;
  return int(p - s);
}

WideChar* wstrCopy(WideChar* dst, const WideChar* src) {
  // Because of the post-increment, the result points past the copied zero unit, not at it as with
  // strCopy.
  while ((*dst++ = *src++) != 0) {
  }
  return dst;
}

void copyUpToW(WideChar* dst, const WideChar* src, int n) {
  // Like strCopyN: when n units are copied without reaching the zero unit, no terminator is added.
  for (int i = 0; i < n; ++i) {
    if ((dst[i] = src[i]) == 0) return;
  }
}

WideChar* wstrAppend(WideChar* dst, const WideChar* src) {
  return wstrCopy(dst + wstrLength(dst), src);
}

static const WideChar* wstrFindChar(const WideChar* s, WideChar c) {
  for (; *s != 0; ++s) {
    if (*s == c) return s;
  }
  return nullptr;
}

const WideChar* wstrFindAny(const WideChar* s, const WideChar* set) {
  // A unit of s is never zero inside the loop, so the terminator of set never counts as a match.
  for (; *s != 0; ++s) {
    if (wstrFindChar(set, *s) != nullptr) return s;
  }
  return nullptr;
}
