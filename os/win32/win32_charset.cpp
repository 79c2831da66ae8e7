// Win32 implementation of the platform layer's character sets: the ANSI and OEM code pages
// of the system, and comparison and upper-casing in the user's locale.
#include <windows.h>

#include "os/os.h"

namespace {

// CompareStringA arguments: the user's default locale, case ignored, and punctuation
// sorted as ordinary characters (NORM_IGNORECASE | SORT_STRINGSORT).
const LCID COMPARE_LOCALE = 0x400;
const DWORD COMPARE_FLAGS = 0x1001;
// CompareStringA returns 1, 2, 3 for less, equal, greater.
const int COMPARE_EQUAL = 2;

int byteLength(const char* s) {
  int length = 0;
  while (s[length] != 0) ++length;
  return length;
}

}  // namespace

bool osAnsiIsMultiByte() {
  CPINFO info;
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

bool osIsLeadByte(uint8_t c) { return IsDBCSLeadByte(c) != 0; }

bool osAnsiToWide(const char* source, WideChar* destination, int size) {
  if (size <= 0) return false;
  const bool done =
      MultiByteToWideChar(CP_ACP, 0, source, -1, reinterpret_cast<LPWSTR>(destination), size) != 0;
  if (!done) destination[size - 1] = 0;
  return done;
}

bool osWideToAnsi(const WideChar* source, char* destination, int size) {
  if (size <= 0) return false;
  const bool done = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(source), -1,
                                        destination, size, nullptr, nullptr) != 0;
  if (!done) destination[size - 1] = 0;
  return done;
}

bool osWideToUtf8(const WideChar* source, char* destination, int size) {
  return size > 0 && WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(source), -1, destination, size,
                                         nullptr, nullptr) != 0;
}

// The buffer forms convert exactly `length` bytes and work in place; the terminator is ours.
void osOemToAnsi(const char* source, char* destination, int size) {
  if (size <= 0) return;
  int length = byteLength(source);
  if (length > size - 1) length = size - 1;
  OemToCharBuffA(source, destination, DWORD(length));
  destination[length] = 0;
}

void osAnsiToOem(const char* source, char* destination, int size) {
  if (size <= 0) return;
  int length = byteLength(source);
  if (length > size - 1) length = size - 1;
  CharToOemBuffA(source, destination, DWORD(length));
  destination[length] = 0;
}

int osCompareNoCase(const char* a, int countA, const char* b, int countB) {
  return CompareStringA(COMPARE_LOCALE, COMPARE_FLAGS, a, countA, b, countB) - COMPARE_EQUAL;
}

// The single-character form: a pointer value whose high word is zero is a character.
uint8_t osCharUpper(uint8_t c) {
  return uint8_t(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t(c)))));
}
