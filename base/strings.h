// Byte-string, UTF-16-string and decimal-number primitives over caller-owned buffers. All
// of them are byte-wise (unit-wise); walks that must respect double-byte characters are in
// base/char_sets.h. Only strCopyN, copyUpTo and copyUpToW look at the destination's size:
// callers size buffers for names (NAME_CAPACITY) and use those where a source may be longer.
#pragma once

#include "base/types.h"

// ---- Byte strings (NUL-terminated) -----------------------------------------------------

// Bytes before the terminator.
int strLength(const char* s);
// Copies src with its terminator; returns the position of the copied terminator in dst.
char* strCopy(char* dst, const char* src);
// Copies at most n bytes, stopping after the terminator when it comes first; when n bytes
// were copied without meeting it, dst is left unterminated.
void strCopyN(char* dst, const char* src, int n);
// Copies at most size - 1 bytes and always terminates within size bytes (nothing for size <= 0).
void copyUpTo(char* dst, const char* src, int size);
// Copies src to the end of dst; returns the position of the new terminator.
char* strAppend(char* dst, const char* src);

// First byte equal to c, or null (the terminator is never found).
const char* strFindChar(const char* s, char c);
// First byte of s that occurs in set, or null.
const char* strFindAny(const char* s, const char* set);
inline char* strFindChar(char* s, char c) {
  return const_cast<char*>(strFindChar(static_cast<const char*>(s), c));
}
inline char* strFindAny(char* s, const char* set) {
  return const_cast<char*>(strFindAny(static_cast<const char*>(s), set));
}

// Equal through the terminator.
bool strEqual(const char* a, const char* b);
// The same over at most n bytes, stopping after a common terminator.
bool strEqualN(const char* a, const char* b, int n);

// ---- Memory blocks ------------------------------------------------------------------------

// The n bytes are equal.
bool memEqual(const void* a, const void* b, size_t n);
void memFill(void* p, uint8_t byte, size_t n);
// Non-overlapping copy.
void memCopy(void* dst, const void* src, size_t n);
// Overlap-safe copy: forwards when dst is below src, else backwards.
void memMove(void* dst, const void* src, size_t n);

// ---- Numbers ------------------------------------------------------------------------------

// c is '0'-'9' (takes bytes and UTF-16 units alike).
inline bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }
// Value of the leading ASCII digits: no sign, no spaces skipped, stops at the first
// non-digit, wraps silently past 32 bits; 0 when there are none.
uint32_t parseDecimal(const char* s);

// ---- UTF-16 strings (zero-terminated units) ---------------------------------------------

int wstrLength(const WideChar* s);
// Copies src with its zero unit; returns the position after the copied zero unit.
WideChar* wstrCopy(WideChar* dst, const WideChar* src);
// Copies units until the zero unit has been copied or n units have been copied (then dst
// is left unterminated).
void copyUpToW(WideChar* dst, const WideChar* src, int n);
// Copies src to the end of dst; returns the position after the copied zero unit.
WideChar* wstrAppend(WideChar* dst, const WideChar* src);

// First unit of s that occurs in set, or null.
const WideChar* wstrFindAny(const WideChar* s, const WideChar* set);
inline WideChar* wstrFindAny(WideChar* s, const WideChar* set) {
  return const_cast<WideChar*>(wstrFindAny(static_cast<const WideChar*>(s), set));
}
