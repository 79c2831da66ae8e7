// Wildcard matching of names and the folder rules of extraction masks.
#include "base/wildcards.h"

#include "base/char_sets.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "os/os.h"

// Names beginning with this (in any case) belong to the archiver itself and are never
// selected by a mask.
static const char RESERVED_PREFIX[] = "__tul_";
static const int RESERVED_PREFIX_LENGTH = sizeof(RESERVED_PREFIX) - 1;

static bool sameChar(char a, char b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  return osCharUpper(uint8_t(a)) == osCharUpper(uint8_t(b));
}

static bool sameText(const char* a, const char* b, bool caseSensitive) {
  return caseSensitive ? strEqual(a, b) : compareNoCase(a, b) == 0;
}

// The start of text equals prefix (its whole length).
static bool beginsWith(const char* text, const char* prefix, bool caseSensitive) {
  const int length = strLength(prefix);
  if (caseSensitive) return strEqualN(text, prefix, length);
  return compareNoCaseN(text, prefix, length) == 0;
}

// The pattern after a '*' (at `rest`) against the name from `name` on.
static bool matchAfterStar(const char* rest, const char* name, bool caseSensitive) {
  if (rest[0] == 0) return true;
  if (rest[0] == '.' && rest[1] == '*' && rest[2] == 0) return true;  // "*.*": every name
  if (rest[0] == '.' && rest[1] == 0) {
    // "*.": names without extension (a final dot counts as none).
    const char* const dot = strFindChar(name, '.');
    return dot == nullptr || dot[1] == 0;
  }
  if (rest[0] == '.') {
    // "*.ext": when neither side can have more structure, compare the extensions at once.
    const char* const dot = strFindChar(name, '.');
    if (dot != nullptr) {
      if (strFindAny(rest + 1, "*?") == nullptr && strFindChar(dot + 1, '.') == nullptr) {
        return sameText(rest + 1, dot + 1, caseSensitive);
      }
      name = dot;
    }
  }
  // The empty rest of the name is not tried: "a**" does not match "a".
  for (; *name != 0; ++name) {
    if (matchWildcards(rest, name, caseSensitive)) return true;
  }
  return false;
}

bool matchWildcards(const char* pattern, const char* name, bool caseSensitive) {
  for (;;) {
    const char p = *pattern++;
    const char n = *name;
    if (p == 0) return n == 0;
    if (p == '?') {
      if (n == 0) return false;
      ++name;
    } else if (p == '*') {
      return matchAfterStar(pattern, name, caseSensitive);
    } else if (n != 0 && sameChar(p, n, caseSensitive)) {
      ++name;
    } else if (p == '.' && n == 0) {
      return matchWildcards(pattern, name, caseSensitive);  // "abc." matches "abc"
    } else {
      return false;
    }
  }
}

// The folder rules of mode; returns 1 for a match decided here, 0 for no match and -1 when
// the name rule decides.
static int applyFolderRule(const char* mask, const char* name, uint32_t rule, bool caseSensitive) {
  if (rule == MATCH_NAMES) return -1;
  if (rule == MATCH_PATH || rule == MATCH_SUBPATH || rule == MATCH_WILDSUBPATH) {
    // The mask names the entry itself or a folder that contains it.
    const int length = strLength(mask);
    if (strLength(name) >= length && beginsWith(name, mask, caseSensitive) &&
        (name[length] == 0 || isPathSeparator(name[length]))) {
      return 1;
    }
  }
  char maskFolder[NAME_CAPACITY];
  char nameFolder[NAME_CAPACITY];
  getFolderPart(mask, maskFolder, NAME_CAPACITY);
  getFolderPart(name, nameFolder, NAME_CAPACITY);
  if (sameText(mask, nameFolder, caseSensitive)) return 1;
  if (rule == MATCH_PATH || rule == MATCH_EXACT_PATH) {
    return sameText(maskFolder, nameFolder, caseSensitive) ? -1 : 0;
  }
  if (hasWildcards(maskFolder, nullptr)) return matchWildcards(mask, name, caseSensitive) ? 1 : 0;
  if (rule == MATCH_WILDSUBPATH && !hasWildcards(namePart(mask), nullptr)) {
    return sameText(maskFolder, nameFolder, caseSensitive) ? -1 : 0;
  }
  if (maskFolder[0] != 0 && !beginsWith(nameFolder, maskFolder, caseSensitive)) return 0;
  return -1;
}

bool matchMask(const char* mask, const char* name, uint32_t mode) {
  const bool caseSensitive = (mode & MATCH_CASE_SENSITIVE) != 0;
  const int folderResult = applyFolderRule(mask, name, mode & MATCH_MODE_MASK, caseSensitive);
  if (folderResult >= 0) return folderResult == 1;
  const char* const nameOfName = namePart(name);
  if (compareNoCaseN(nameOfName, RESERVED_PREFIX, RESERVED_PREFIX_LENGTH) == 0) return false;
  return matchWildcards(namePart(mask), nameOfName, caseSensitive);
}
