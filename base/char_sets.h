// Character sets of names: the lead-byte table that lets every walk over a narrow name step
// by characters in a double-byte ANSI code page, character tests, and the conversions
// between ANSI, OEM, UTF-16 and UTF-8, plus case-insensitive comparison in the user's locale.
// Narrow names are in the ANSI code page (UTF-8 on POSIX); wide names are UTF-16.
#pragma once

#include "base/types.h"

// Entry c (0-255) is 1 when byte c starts a double-byte character of the ANSI code page;
// entry LEAD_BYTE_MULTI_BYTE is 1 when the code page has characters of more than one byte.
// When that entry is 0 every other entry is 0 too, so walks step one byte at a time.
const int LEAD_BYTE_MULTI_BYTE = 256;
struct LeadByteTable {
  uint8_t entries[257];
};

// The process-wide table; filled once at start, read afterwards.
extern LeadByteTable leadByteTable;

// Fills the table from the system's ANSI code page. Called at start before any name is handled.
void fillLeadByteTable();
// Marks the bytes first..last as lead bytes of a made-up double-byte code page (entries
// outside the range are cleared), so tests can walk double-byte names on any system;
// fillLeadByteTable() restores the system's answer.
void setLeadByteRangeForTest(uint8_t first, uint8_t last);

inline bool isPathSeparator(uint32_t c) { return c == '\\' || c == '/'; }
inline bool isDriveSeparator(uint32_t c) { return c == ':'; }
inline bool isLeadByte(char c) { return leadByteTable.entries[uint8_t(c)] != 0; }

// The character after the one at p: p + 2 for a lead byte, else p + 1. A lead byte directly
// before the terminator (a cut-off character) counts as one byte, so a walk never steps
// over the end of the string.
inline const char* nextChar(const char* p) {
  return p + (isLeadByte(*p) && p[1] != 0 ? 2 : 1);
}
inline char* nextChar(char* p) { return p + (isLeadByte(*p) && p[1] != 0 ? 2 : 1); }

// First / last character c of s, skipping trail bytes; null when absent (or for c == 0).
const char* findChar(const char* s, char c);
const char* findLastChar(const char* s, char c);
inline char* findChar(char* s, char c) {
  return const_cast<char*>(findChar(static_cast<const char*>(s), c));
}
inline char* findLastChar(char* s, char c) {
  return const_cast<char*>(findLastChar(static_cast<const char*>(s), c));
}

// Every unit is in 32-127.
bool isPlainAsciiW(const WideChar* s);

// ---- Conversions --------------------------------------------------------------------------

// ANSI to UTF-16; size counts units including the terminator. False on failure (also when
// the result does not fit; dst then holds a terminated prefix when size > 0).
bool toWide(const char* src, WideChar* dst, int size);
// UTF-16 to ANSI; size counts bytes including the terminator (pass the buffer's real size,
// NAME_CAPACITY for names). Unmappable characters become '?'. False as for toWide.
bool toNarrow(const WideChar* src, char* dst, int size);

// Units stored as two bytes each, low byte first: unit i = src[2i] + 256 * src[2i+1],
// stopping after a zero unit or at maxUnits.
void bytesLEToWide(const uint8_t* src, WideChar* dst, int maxUnits);

// UTF-8 to UTF-16, decoding until the terminator or the first malformed sequence (a stray
// continuation byte, a lead byte 0xF8-0xFF, a missing continuation byte, a code point above
// 0x10FFFF) or until the next character would leave no room for the terminator. Overlong
// forms and encoded surrogates are passed through. size counts units including the
// terminator, which is always written (when size > 0). True when the whole source was decoded.
bool utf8ToWide(const char* src, WideChar* dst, int size);

// OEM code page to ANSI and back; dst holds size bytes and is always terminated; src and
// dst may be the same buffer.
void oemToAnsi(const char* src, char* dst, int size);
void ansiToOem(const char* src, char* dst, int size);
// oemToAnsi into one process-wide NAME_CAPACITY-byte buffer, which is returned; each call
// overwrites the previous result (not reentrant).
const char* oemToAnsiStatic(const char* src);

// ---- Case ---------------------------------------------------------------------------------

// Compares without case in the user's locale: 0 when equal, negative when a sorts first,
// positive otherwise.
int compareNoCase(const char* a, const char* b);
// The same over the first n bytes of each (fewer when a string ends before).
int compareNoCaseN(const char* a, const char* b, int n);
// 'i' gives 'I' directly (the OEM round trip must not meet a Turkish dotted I); any other
// byte goes through oemUpper.
char upperChar(char c);
// Upper case of one OEM-code-page character, through ANSI and back.
char oemUpper(char c);
