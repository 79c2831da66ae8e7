// The lead-byte table, character-wise searches, and the code-page conversions and
// comparisons, over the platform layer's character-set services.
#include "base/char_sets.h"

#include "base/strings.h"
#include "os/os.h"

LeadByteTable leadByteTable;

static char oemToAnsiBuffer[NAME_CAPACITY];

void fillLeadByteTable() {
  const bool multiByte = osAnsiIsMultiByte();
  leadByteTable.entries[LEAD_BYTE_MULTI_BYTE] = multiByte ? 1 : 0;
  for (int c = 0; c < 256; ++c) {
    leadByteTable.entries[c] = multiByte && osIsLeadByte(uint8_t(c)) ? 1 : 0;
  }
}

void setLeadByteRangeForTest(uint8_t first, uint8_t last) {
  leadByteTable.entries[LEAD_BYTE_MULTI_BYTE] = 1;
  for (int c = 0; c < 256; ++c) leadByteTable.entries[c] = c >= first && c <= last ? 1 : 0;
}

const char* findChar(const char* s, char c) {
  if (c == 0) return nullptr;
  for (; *s != 0; s = nextChar(s)) {
    if (*s == c) return s;
  }
  return nullptr;
}

const char* findLastChar(const char* s, char c) {
  if (c == 0) return nullptr;
  const char* found = nullptr;
  for (; *s != 0; s = nextChar(s)) {
    if (*s == c) found = s;
  }
  return found;
}

// Plain units are printable ASCII and DEL: the same in every code page and in UTF-16.
static const uint32_t FIRST_PLAIN = 32;
static const uint32_t LAST_PLAIN = 127;
static bool isPlainUnit(uint32_t c) { return c >= FIRST_PLAIN && c <= LAST_PLAIN; }

bool isPlainAsciiW(const WideChar* s) {
  for (; *s != 0; ++s) {
    if (!isPlainUnit(*s)) return false;
  }
  return true;
}

bool toWide(const char* src, WideChar* dst, int size) { return osAnsiToWide(src, dst, size); }

bool toNarrow(const WideChar* src, char* dst, int size) { return osWideToAnsi(src, dst, size); }

void bytesLEToWide(const uint8_t* src, WideChar* dst, int maxUnits) {
  for (int i = 0; i < maxUnits; ++i) {
    dst[i] = WideChar(src[2 * i] | src[2 * i + 1] << 8);
    if (dst[i] == 0) return;
  }
}

namespace {

// UTF-8 lead-byte forms: the bits that mark the form, the payload mask, and the number of
// continuation bytes that follow.
struct Utf8Form {
  uint8_t markMask;
  uint8_t mark;
  uint8_t payloadMask;
  int continuations;
};
const Utf8Form utf8Forms[] = {
    {0xE0, 0xC0, 0x1F, 1},
    {0xF0, 0xE0, 0x0F, 2},
    {0xF8, 0xF0, 0x07, 3},
};
const uint32_t MAX_CODE_POINT = 0x10FFFF;
// Code points from here on take a surrogate pair: a high unit carrying the upper ten bits
// of (cp - FIRST_SUPPLEMENTARY), then a low unit carrying the lower ten.
const uint32_t FIRST_SUPPLEMENTARY = 0x10000;
const uint32_t HIGH_SURROGATE = 0xD800;
const uint32_t LOW_SURROGATE = 0xDC00;
const uint32_t SURROGATE_BITS = 0x3FF;

// Decodes the character at *p into *cp and advances *p; false for a malformed sequence.
bool decodeUtf8(const uint8_t** p, uint32_t* cp) {
  const uint8_t lead = **p;
  if (lead < 0x80) {
    *cp = lead;
    ++*p;
    return true;
  }
  for (const Utf8Form& form : utf8Forms) {
    if ((lead & form.markMask) != form.mark) continue;
    uint32_t value = lead & form.payloadMask;
    for (int i = 1; i <= form.continuations; ++i) {
      const uint8_t c = (*p)[i];  // a terminator here is no continuation, so we stop at it
      if ((c & 0xC0) != 0x80) return false;
      value = value << 6 | (c & 0x3F);
    }
    *p += 1 + form.continuations;
    *cp = value;
    return true;
  }
  return false;
}

}  // namespace

bool utf8ToWide(const char* src, WideChar* dst, int size) {
  if (size <= 0) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(src);
  int used = 0;
  bool complete = false;
  for (;;) {
    if (*p == 0) {
      complete = true;
      break;
    }
    uint32_t cp;
    if (!decodeUtf8(&p, &cp) || cp > MAX_CODE_POINT) break;
    const int units = cp >= FIRST_SUPPLEMENTARY ? 2 : 1;
    if (used + units > size - 1) break;
    if (units == 2) {
      dst[used++] = WideChar(HIGH_SURROGATE + ((cp - FIRST_SUPPLEMENTARY) >> 10));
      dst[used++] = WideChar(LOW_SURROGATE + (cp & SURROGATE_BITS));
    } else {
      dst[used++] = WideChar(cp);
    }
  }
  dst[used] = 0;
  return complete;
}

void oemToAnsi(const char* src, char* dst, int size) { osOemToAnsi(src, dst, size); }

void ansiToOem(const char* src, char* dst, int size) { osAnsiToOem(src, dst, size); }

const char* oemToAnsiStatic(const char* src) {
  oemToAnsi(src, oemToAnsiBuffer, NAME_CAPACITY);
  return oemToAnsiBuffer;
}

int compareNoCase(const char* a, const char* b) { return osCompareNoCase(a, -1, b, -1); }

// Bytes of s before its terminator, at most n: the system compare must not read past the
// end of a string shorter than n.
static int boundedLength(const char* s, int n) {
  int length = 0;
  while (length < n && s[length] != 0) ++length;
  return length;
}

int compareNoCaseN(const char* a, const char* b, int n) {
  if (n <= 0) return 0;
  return osCompareNoCase(a, boundedLength(a, n), b, boundedLength(b, n));
}

char upperChar(char c) { return c == 'i' ? 'I' : oemUpper(c); }

// The OEM character is taken to ANSI, upper-cased there and taken back. Where its ANSI
// form is longer than one byte (UTF-8 on POSIX) it stays as it is.
char oemUpper(char c) {
  char text[8] = {c, 0};
  osOemToAnsi(text, text, int(sizeof(text)));
  if (text[0] == 0 || text[1] != 0) return c;
  text[0] = char(osCharUpper(uint8_t(text[0])));
  osAnsiToOem(text, text, int(sizeof(text)));
  return text[0];
}
