// Name parts, roots, separators and wildcards. Narrow names are walked by characters through
// the lead-byte table; the UNC root search is byte-wise, as backslashes after "\\" are looked
// up in the bytes.
#include "base/path_names.h"

#include "base/char_sets.h"
#include "base/strings.h"

static const char WILDCARDS[] = "*?";

const char* namePart(const char* path) {
  const char* result = path;
  // The drive prefix counts only when the first byte is a single-byte character, so a lead byte
  // followed by a trail byte equal to the drive separator is not read as "X:". "C:name" gives
  // "name"; any later separator overrides this.
  if (path[0] != 0 && !isLeadByte(path[0]) && isDriveSeparator(path[1])) result = path + 2;
  // Walking by characters through nextChar keeps trail bytes from being taken for separators.
  for (const char* p = path; *p != 0; p = nextChar(p)) {
    if (isPathSeparator(*p)) result = p + 1;
  }
  return result;
}

const WideChar* namePartW(const WideChar* path) {
  const WideChar* p = path + wstrLength(path);
  // Scans back from the end, so the first separator met is the last one in the path.
  while (p > path) {
    if (isPathSeparator(p[-1])) return p;
    --p;
  }
  // Reached only when there is no separator; unlike the narrow form, this makes no lead-byte test.
  if (path[0] != 0 && isDriveSeparator(path[1])) return path + 2;
  return path;
}

const char* lastCharOf(const char* path) {
  const char* last = path;
  for (const char* p = path; *p != 0; p = nextChar(p)) last = p;
  return last;
}

// Searches only the name part, so a dot in a folder, as in "a.b\c", gives null.
const char* extensionOf(const char* path) { return findLastChar(namePart(path), '.'); }

bool hasExtension(const char* path, const char* ext) {
  const char* const dot = extensionOf(path);
  return dot != nullptr && compareNoCase(dot + 1, ext) == 0;
}

void getFolderPart(const char* path, char* buf, int size) {
  if (size <= 0) return;
  // The folder part runs up to namePart and keeps the separator: "a\b\c.txt" gives 4 bytes,
  // "a\b\".
  int length = int(namePart(path) - path);
  if (length > size - 1) length = size - 1;
  memCopy(buf, path, size_t(length));
  buf[length] = 0;
}

void removeName(char* path) {
  char* cut = namePart(path);
  if (cut > path && isPathSeparator(cut[-1])) {
    char* const separator = cut - 1;
    // The separator stays when it is the root's: "\x" becomes "\" and "C:\x" becomes "C:\". "C:x"
    // has no separator before its name and becomes "C:".
    const bool isRoot = separator == path || (separator == path + 2 && isDriveSeparator(path[1]));
    if (!isRoot) cut = separator;
  }
  *cut = 0;
}

bool isDriveLetter(const char* p) {
  const char letter = upperChar(p[0]);
  return letter >= 'A' && letter <= 'Z' && isDriveSeparator(p[1]);
}

void getPathRoot(const char* path, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (isDriveLetter(path)) {
    // The root is always written with a backslash, whatever separator the path uses.
    const char root[4] = {path[0], ':', '\\', 0};
    copyUpTo(out, root, size);
    return;
  }
  // "\\srv\sh\x" gives "\\srv\sh\", "\\srv\sh" gives the whole path, and "\\srv" gives an empty
  // root.
  if (path[0] != '\\' || path[1] != '\\') return;
  const char* const afterServer = strFindChar(path + 2, '\\');
  if (afterServer == nullptr) return;
  const char* const afterShare = strFindChar(afterServer + 1, '\\');
  if (afterShare == nullptr) {
    copyUpTo(out, path, size);
    return;
  }
  int length = int(afterShare + 1 - path);
  if (length > size - 1) length = size - 1;
  memCopy(out, path, size_t(length));
  out[length] = 0;
}

void slashesToBackslashes(char* src, char* buf, int size) {
  char* target = src;
  if (buf != nullptr && buf != src) {
    if (size <= 0) return;
    // A source that does not fit leaves an empty result rather than a truncated path.
    if (strLength(src) >= size) {
      buf[0] = 0;
      return;
    }
    strCopy(buf, src);
    target = buf;
  }
  // Only bytes that start a character are examined, so trail bytes are never replaced.
  for (char* p = target; *p != 0; p = nextChar(p)) {
    if (*p == '/') *p = '\\';
  }
}

bool hasWildcards(const char* name, const WideChar* wideName) {
  // When a wide form exists it alone decides, and the narrow name is ignored.
  if (wideName != nullptr && wideName[0] != 0) {
    static const WideChar wideWildcards[] = {'*', '?', 0};
    return wstrFindAny(wideName, wideWildcards) != nullptr;
  }
  return name != nullptr && strFindAny(name, WILDCARDS) != nullptr;
}
