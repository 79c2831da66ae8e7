// POSIX implementation of the platform layer's character sets: UTF-8 as the narrow (ANSI)
// code page, code page 437 as the OEM code page, and case folding for comparisons.
//
// UTF-8 never uses bytes below 0x80 inside a multi-byte character, so a separator, dot or
// wildcard byte is always a character of its own: the lead-byte test is false for every
// byte and osAnsiIsMultiByte() is false, which makes every name walk step byte by byte, as
// it may. Case folding covers ASCII, Latin-1, Latin Extended-A and the basic Greek and
// Cyrillic letters; other characters compare by code point. osCharUpper works on single
// bytes and so only changes ASCII letters.
#include "os/os.h"
#include "os/posix/posix_paths.h"

namespace {

// Replaces a character that has no representation in the target form.
const uint32_t REPLACEMENT = '?';
const uint32_t MAX_CODE_POINT = 0x10FFFF;
// UTF-16 surrogates: a high unit (D800-DBFF) with the upper ten bits of cp - 0x10000,
// then a low unit (DC00-DFFF) with the lower ten. Alone they are no characters.
const uint32_t FIRST_SUPPLEMENTARY = 0x10000;
const uint32_t HIGH_SURROGATE = 0xD800;
const uint32_t LOW_SURROGATE = 0xDC00;
const uint32_t LAST_SURROGATE = 0xDFFF;
const uint32_t SURROGATE_BITS = 0x3FF;
// Lower-case letters of ASCII, Latin-1, basic Greek and most basic Cyrillic are this far
// above their capitals.
const uint32_t CASE_DISTANCE = 0x20;

// Unicode code points of the bytes 0x80-0xFF of code page 437.
const uint16_t oemHighToUnicode[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes one well-formed UTF-8 character from [p, end): returns its length and sets *cp,
// or returns 0 for a malformed sequence (bad lead or continuation byte, overlong form,
// encoded surrogate, code point above U+10FFFF, or a character cut off by end).
int decodeUtf8(const uint8_t* p, const uint8_t* end, uint32_t* cp) {
  const uint8_t lead = p[0];
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  }
  int length;
  uint32_t value;
  uint32_t smallest;  // below this the form is overlong
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (end - p < length) return 0;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  if (value < smallest || value > MAX_CODE_POINT || (value >= HIGH_SURROGATE && value <= LAST_SURROGATE)) return 0;
  *cp = value;
  return length;
}

int utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < FIRST_SUPPLEMENTARY ? 3 : 4; }

// Writes cp as UTF-8 at out (utf8Length(cp) bytes).
void encodeUtf8(uint32_t cp, uint8_t* out) {
  const int length = utf8Length(cp);
  if (length == 1) {
    out[0] = uint8_t(cp);
    return;
  }
  static const uint8_t leadMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int i = length - 1; i > 0; --i) {
    out[i] = uint8_t(0x80 | (cp & 0x3F));
    cp >>= 6;
  }
  out[0] = uint8_t(leadMarks[length] | cp);
}

int byteLength(const char* s) {
  int length = 0;
  while (s[length] != 0) ++length;
  return length;
}

uint32_t oemToUnicode(uint8_t c) { return c < 0x80 ? c : oemHighToUnicode[c - 0x80]; }

uint8_t unicodeToOem(uint32_t cp) {
  if (cp < 0x80) return uint8_t(cp);
  for (int i = 0; i < 128; ++i) {
    if (oemHighToUnicode[i] == cp) return uint8_t(0x80 + i);
  }
  return uint8_t(REPLACEMENT);
}

// Upper-case form used for comparisons without case.
uint32_t foldCase(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - CASE_DISTANCE;
  if (cp < 0xE0) return cp;
  if (cp <= 0xFE) return cp == 0xF7 ? cp : cp - CASE_DISTANCE;  // Latin-1, except the division sign
  if (cp == 0xFF) return 0x178;
  if (cp <= 0x17F) {
    // Latin Extended-A: upper and lower case alternate in pairs. The dotted and dotless I
    // (U+0130, U+0131) are not a pair and stay as they are.
    const bool oddIsLower = (cp >= 0x100 && cp <= 0x12F) || (cp >= 0x132 && cp <= 0x137) ||
                            (cp >= 0x14A && cp <= 0x177);
    const bool evenIsLower = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if ((oddIsLower && (cp & 1) != 0) || (evenIsLower && (cp & 1) == 0)) return cp - 1;
    return cp;
  }
  if (cp == 0x3C2) return 0x3A3;  // final sigma
  if (cp >= 0x3B1 && cp <= 0x3C9) return cp - CASE_DISTANCE;
  if (cp >= 0x430 && cp <= 0x44F) return cp - CASE_DISTANCE;
  if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
  return cp;
}

// The next character of [*p, end) for comparing: its folded code point, or for a malformed
// byte a value above every code point that keeps bytes in order.
uint32_t nextFolded(const uint8_t** p, const uint8_t* end) {
  uint32_t cp;
  const int length = decodeUtf8(*p, end, &cp);
  if (length == 0) return MAX_CODE_POINT + 1 + *(*p)++;
  *p += length;
  return foldCase(cp);
}

}  // namespace

bool utf8ToUtf16(const char* source, WideChar* out, int capacity) {
  if (capacity <= 0) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(source);
  const uint8_t* const end = p + byteLength(source);
  int used = 0;
  while (p < end) {
    uint32_t cp;
    int length = decodeUtf8(p, end, &cp);
    if (length == 0) {
      cp = REPLACEMENT;
      length = 1;
    }
    const int units = cp >= FIRST_SUPPLEMENTARY ? 2 : 1;
    if (used + units > capacity - 1) {
      out[used] = 0;
      return false;
    }
    if (units == 2) {
      out[used++] = WideChar(HIGH_SURROGATE + ((cp - FIRST_SUPPLEMENTARY) >> 10));
      out[used++] = WideChar(LOW_SURROGATE + (cp & SURROGATE_BITS));
    } else {
      out[used++] = WideChar(cp);
    }
    p += length;
  }
  out[used] = 0;
  return true;
}

bool utf16ToUtf8(const WideChar* source, char* out, int capacity) {
  if (capacity <= 0) return false;
  int used = 0;
  for (const WideChar* p = source; *p != 0;) {
    uint32_t cp = *p++;
    const bool isHigh = cp >= HIGH_SURROGATE && cp < LOW_SURROGATE;
    if (isHigh && *p >= LOW_SURROGATE && *p <= LAST_SURROGATE) {
      cp = FIRST_SUPPLEMENTARY + ((cp - HIGH_SURROGATE) << 10) + (*p++ - LOW_SURROGATE);
    } else if (cp >= HIGH_SURROGATE && cp <= LAST_SURROGATE) {
      cp = REPLACEMENT;
    }
    const int length = utf8Length(cp);
    if (used + length > capacity - 1) {
      out[used] = 0;
      return false;
    }
    encodeUtf8(cp, reinterpret_cast<uint8_t*>(out + used));
    used += length;
  }
  out[used] = 0;
  return true;
}

bool osAnsiIsMultiByte() { return false; }

bool osIsLeadByte(uint8_t) { return false; }

bool osAnsiToWide(const char* source, WideChar* destination, int size) {
  return utf8ToUtf16(source, destination, size);
}

bool osWideToAnsi(const WideChar* source, char* destination, int size) {
  return utf16ToUtf8(source, destination, size);
}

// The narrow form is UTF-8 here.
bool osWideToUtf8(const WideChar* source, char* destination, int size) {
  return utf16ToUtf8(source, destination, size);
}

// Every OEM byte becomes one to three UTF-8 bytes. The fitting characters are counted
// first and then written from the back, so that writing into the same buffer never
// overtakes the bytes still to be read.
void osOemToAnsi(const char* source, char* destination, int size) {
  if (size <= 0) return;
  const uint8_t* const from = reinterpret_cast<const uint8_t*>(source);
  int count = 0;
  int total = 0;
  while (from[count] != 0) {
    const int length = utf8Length(oemToUnicode(from[count]));
    if (total + length > size - 1) break;
    total += length;
    ++count;
  }
  uint8_t* const to = reinterpret_cast<uint8_t*>(destination);
  to[total] = 0;
  while (count > 0) {
    const uint32_t cp = oemToUnicode(from[--count]);
    total -= utf8Length(cp);
    encodeUtf8(cp, to + total);
  }
}

// Every UTF-8 character becomes one OEM byte, so writing forwards into the same buffer
// stays behind the reading position.
void osAnsiToOem(const char* source, char* destination, int size) {
  if (size <= 0) return;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(source);
  const uint8_t* const end = p + byteLength(source);
  int used = 0;
  while (p < end && used < size - 1) {
    uint32_t cp;
    const int length = decodeUtf8(p, end, &cp);
    destination[used++] = char(length == 0 ? REPLACEMENT : unicodeToOem(cp));
    p += length == 0 ? 1 : length;
  }
  destination[used] = 0;
}

int osCompareNoCase(const char* a, int countA, const char* b, int countB) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* q = reinterpret_cast<const uint8_t*>(b);
  const uint8_t* const endA = p + (countA < 0 ? byteLength(a) : countA);
  const uint8_t* const endB = q + (countB < 0 ? byteLength(b) : countB);
  while (p < endA && q < endB) {
    const uint32_t x = nextFolded(&p, endA);
    const uint32_t y = nextFolded(&q, endB);
    if (x != y) return x < y ? -1 : 1;
  }
  if (p < endA) return 1;
  return q < endB ? -1 : 0;
}

uint8_t osCharUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - CASE_DISTANCE) : c; }
