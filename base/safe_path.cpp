// Name checks and repairs, and the reduction of archived names to safe relative paths.
#include "base/safe_path.h"

#include "base/char_sets.h"
#include "base/strings.h"

// Characters no file name may contain.
static const char INVALID_CHARS[] = "?*<>|\"";
// The first byte index at which a ':' is no drive separator.
static const int FIRST_NON_DRIVE_COLON = 2;
// Bytes below this are control characters, which no file name may contain.
static const uint8_t FIRST_PRINTABLE = 0x20;

bool isValidName(const char* name) {
  if (name[0] == 0) return false;
  for (int i = 0; name[i] != 0; ++i) {
    if (name[i] == ':' && i >= FIRST_NON_DRIVE_COLON) return false;
  }
  for (const char* p = name; *p != 0; p = nextChar(p)) {
    if (uint8_t(*p) < FIRST_PRINTABLE) return false;
    if (*p == ' ' && isPathSeparator(p[1])) return false;
  }
  return strFindAny(name, INVALID_CHARS) == nullptr;
}

static bool needsReplacing(const char* name, const char* p, bool strict) {
  const uint8_t c = uint8_t(*p);
  if (c == '?' || c == '*') return true;
  if (strict && (c < FIRST_PRINTABLE || c == '<' || c == '>' || c == '|' || c == '"')) return true;
  if (c == ':' && p - name >= FIRST_NON_DRIVE_COLON) return true;
  return c == ' ' && isPathSeparator(p[1]);
}

void replaceInvalidChars(char* name, bool strict) {
  for (char* p = name; *p != 0; p = nextChar(p)) {
    if (needsReplacing(name, p, strict)) *p = '_';
  }
}

namespace {

// The reduction works unit by unit and so serves both forms: bytes for narrow names (a
// trail byte that equals '\' counts as a separator here, which only removes more) and
// UTF-16 units for wide ones.
template <typename Char>
bool isSeparatorUnit(Char c) {
  return c == '\\' || c == '/';
}

// Past the last separator-".."-separator sequence (in any mix of separators).
template <typename Char>
const Char* skipParentReferences(const Char* name) {
  const Char* start = name;
  for (const Char* p = name; *p != 0; ++p) {
    if (isSeparatorUnit(p[0]) && p[1] == '.' && p[2] == '.' && isSeparatorUnit(p[3])) {
      start = p + 4;
    }
  }
  return start;
}

template <typename Char>
const Char* findBackslash(const Char* p) {
  for (; *p != 0; ++p) {
    if (*p == '\\') return p;
  }
  return nullptr;
}

// Past a "\\server\share\" prefix; p itself when the text has none. A name that only
// names a server and a share keeps them: the leading separators go below, and what is
// left stays inside the destination.
template <typename Char>
const Char* skipUncPrefix(const Char* p) {
  if (p[0] != '\\' || p[1] != '\\') return p;
  const Char* const afterServer = findBackslash(p + 2);
  if (afterServer == nullptr) return p;
  const Char* const afterShare = findBackslash(afterServer + 1);
  return afterShare == nullptr ? p : afterShare + 1;
}

// Past a leading run of separators and dots, up to and including its last separator, so
// "./" and "..\" go but a name that merely begins with a dot stays.
template <typename Char>
const Char* skipSeparatorsAndDots(const Char* p) {
  const Char* afterSeparator = p;
  for (const Char* q = p; *q == '.' || isSeparatorUnit(*q); ++q) {
    if (isSeparatorUnit(*q)) afterSeparator = q + 1;
  }
  return afterSeparator;
}

// The safe part of name. Drive and UNC prefixes, separators and dot runs are taken off the
// front until nothing changes, because each removal can uncover another ("C:\\srv\s\..\x").
// With uncAfterDrive the UNC test is also made right after a removed drive prefix.
template <typename Char>
const Char* findSafePart(const Char* name, bool uncAfterDrive) {
  const Char* p = skipParentReferences(name);
  for (;;) {
    const Char* const before = p;
    if (p[0] != 0 && p[1] == ':') {
      p += 2;
      if (uncAfterDrive) p = skipUncPrefix(p);
    } else {
      p = skipUncPrefix(p);
    }
    p = skipSeparatorsAndDots(p);
    if (p == before) break;
  }
  // Alone, ".." would name the folder above the destination.
  if (p[0] == '.' && p[1] == '.' && p[2] == 0) p += 2;
  return p;
}

// Copies at most NAME_CAPACITY - 1 units of the safe part to out through a temporary, as
// out may be the name itself.
template <typename Char>
void copySafePart(const Char* safe, Char* out) {
  Char temporary[NAME_CAPACITY];
  int length = 0;
  while (length < NAME_CAPACITY - 1 && safe[length] != 0) {
    temporary[length] = safe[length];
    ++length;
  }
  for (int i = 0; i < length; ++i) out[i] = temporary[i];
  out[length] = 0;
}

}  // namespace

const char* safePath(const char* name, char* out) {
  const char* const safe = findSafePart(name, false);
  if (out == nullptr) return safe;
  copySafePart(safe, out);
  return out;
}

const WideChar* safePathW(const WideChar* name, WideChar* out) {
  const WideChar* const safe = findSafePart(name, true);
  if (out == nullptr) return safe;
  copySafePart(safe, out);
  return out;
}
