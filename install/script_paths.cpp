// Path text helpers for the script.
#include "install/script_paths.h"

#include "base/char_sets.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "base/types.h"

bool isAbsolutePath(const char* name) { return isPathSeparator(uint8_t(name[0])) || isDriveLetter(name); }

void joinToFolder(const char* folder, const char* name, char* out, int size) {
  // For example, folder "C:\Apps" and name "bin\a.exe" give "C:\Apps\bin\a.exe", while the name
  // "D:\x" gives "D:\x" unchanged.
  if (isAbsolutePath(name) || folder[0] == 0) {
    copyUpTo(out, name, size);
    return;
  }
  copyUpTo(out, folder, size);
  const int length = strLength(out);
  // The backslash is added only when it still fits before the terminator. When the folder fills
  // out, the name gets no room and is dropped.
  if (!isPathSeparator(uint8_t(*lastCharOf(out))) && length < size - 1) strAppend(out, "\\");
  const int used = strLength(out);
  copyUpTo(out + used, name, size - used);
}

// Length of the root at the start of path (already with '\' only): "C:\", "\\server\share\",
// "\" or nothing.
static int rootLength(const char* path) {
  char root[NAME_CAPACITY];
  getPathRoot(path, root, sizeof(root));
  // "C:" alone has the root "C:\", longer than itself.
  const int length = strLength(path);
  if (root[0] != 0) return strLength(root) < length ? strLength(root) : length;
  return path[0] == '\\' ? 1 : 0;
}

// Removes the last step of the steps after the root (out[rootEnd..length)).
static int dropLastStep(char* out, int rootEnd, int length) {
  while (length > rootEnd && out[length - 1] != '\\') --length;
  if (length > rootEnd) --length;
  out[length] = 0;
  return length;
}

void normalizePath(const char* path, char* out, int size) {
  char work[NAME_CAPACITY];
  copyUpTo(work, path, sizeof(work));
  slashesToBackslashes(work, nullptr, 0);
  const int rootEnd = rootLength(work);
  char* const steps = work + rootEnd;
  // The root is copied unchanged, so later steps are appended after it and ".." can never remove
  // it.
  copyUpTo(out, work, rootEnd + 1 < size ? rootEnd + 1 : size);
  int length = strLength(out);
  for (char* step = steps; *step != 0;) {
    char* end = step;
    while (*end != 0 && *end != '\\') end = nextChar(end);
    const char saved = *end;
    *end = 0;
    // For example, "C:\a\.\b\..\c\" becomes "C:\a\c": "." is skipped, ".." drops "b", and the
    // empty step after the final '\' adds nothing.
    if (strEqual(step, "..")) {
      length = dropLastStep(out, rootEnd, length);
    } else if (step[0] != 0 && !strEqual(step, ".")) {
      if (length > rootEnd && length < size - 1) out[length++] = '\\';
      copyUpTo(out + length, step, size - length);
      length = strLength(out);
    }
    step = saved == 0 ? end : end + 1;
  }
  out[length] = 0;
}

bool isPathAtOrAbove(const char* path, const char* folder) {
  char above[NAME_CAPACITY];
  char below[NAME_CAPACITY];
  normalizePath(path, above, sizeof(above));
  normalizePath(folder, below, sizeof(below));
  const int length = strLength(above);
  // A root, or a path that normalizes to nothing, counts as above every folder.
  if (length <= rootLength(above)) return true;
  if (compareNoCaseN(above, below, length) != 0) return false;
  // Matching is case-insensitive, and the check on the next character keeps "C:\app" from matching
  // "C:\apps".
  return below[length] == 0 || below[length] == '\\';
}
