// POSIX implementation of the platform layer's full path names, and the conversion of
// names between the core's form ('\' separators, UTF-16 or UTF-8) and the disk's ('/').
#include "os/posix/posix_paths.h"

#include <errno.h>
#include <unistd.h>

#include "os/os.h"

namespace {

// Copies name, turning the separator `from` into `to`. False when it does not fit.
bool copyTurningSeparators(const char* name, char* out, int capacity, char from, char to) {
  if (capacity <= 0) return false;
  int i = 0;
  for (; name[i] != 0; ++i) {
    if (i == capacity - 1) {
      out[i] = 0;
      return false;
    }
    out[i] = name[i] == from ? to : name[i];
  }
  out[i] = 0;
  return true;
}

void turnSeparators(char* text, char from, char to) {
  for (; *text != 0; ++text) {
    if (*text == from) *text = to;
  }
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Appends one path element of `length` bytes after a '\' to out (used bytes in *used),
// resolving "." and "..": they drop nothing and the last element respectively, never
// going above the root.
bool appendElement(const char* element, int length, char* out, int* used, int capacity) {
  if (length == 1 && element[0] == '.') return true;
  if (length == 2 && element[0] == '.' && element[1] == '.') {
    while (*used > 0 && out[*used - 1] != '\\') --*used;
    if (*used > 1) --*used;  // the separator before the dropped element, but not the root's
    out[*used] = 0;
    return true;
  }
  const int separator = (*used > 0 && out[*used - 1] == '\\') ? 0 : 1;
  if (*used + separator + length > capacity - 1) return false;
  if (separator != 0) out[(*used)++] = '\\';
  for (int i = 0; i < length; ++i) out[(*used)++] = element[i];
  out[*used] = 0;
  return true;
}

// Appends the elements of path (either separator) to out.
bool appendElements(const char* path, char* out, int* used, int capacity) {
  while (*path != 0) {
    while (isSeparator(*path)) ++path;
    int length = 0;
    while (path[length] != 0 && !isSeparator(path[length])) ++length;
    if (length > 0 && !appendElement(path, length, out, used, capacity)) return false;
    path += length;
  }
  return true;
}

}  // namespace

bool toDiskPath(const char* name, char* out, int capacity) {
  return copyTurningSeparators(name, out, capacity, '\\', '/');
}

bool fromDiskPath(const char* name, char* out, int capacity) {
  return copyTurningSeparators(name, out, capacity, '/', '\\');
}

bool wideToDiskPath(const WideChar* wide, char* out, int capacity) {
  const bool fits = utf16ToUtf8(wide, out, capacity);
  if (capacity > 0) turnSeparators(out, '\\', '/');
  return fits;
}

bool diskPathToWide(const char* name, WideChar* out, int capacity) {
  const bool fits = utf8ToUtf16(name, out, capacity);
  for (int i = 0; capacity > 0 && out[i] != 0; ++i) {
    if (out[i] == '/') out[i] = '\\';
  }
  return fits;
}

bool osSetCurrentFolder(const char* name) {
  char diskName[4 * NAME_CAPACITY];
  if (!toDiskPath(name, diskName, sizeof(diskName))) return false;
  if (chdir(diskName) == 0) return true;
  osSetLastError(errno == EACCES ? OS_ERROR_ACCESS_DENIED : OS_ERROR_PATH_NOT_FOUND);
  return false;
}

// The absolute form in the core's notation: the current folder (for a relative name)
// followed by the name's elements with "." and ".." resolved, as GetFullPathName does.
// A trailing separator of the name is kept. POSIX has no drive letters: "C:\x" is a
// relative name here.
bool osFullPathName(const char* name, char* out, int capacity) {
  if (capacity < 2) return false;
  int used = 0;
  out[0] = 0;
  if (!isSeparator(name[0])) {
    char current[4096];
    if (getcwd(current, sizeof(current)) == nullptr) return false;
    out[used++] = '\\';
    out[used] = 0;
    if (!appendElements(current, out, &used, capacity)) return false;
  } else {
    out[used++] = '\\';
    out[used] = 0;
  }
  if (!appendElements(name, out, &used, capacity)) return false;
  const int nameLength = [name] {
    int length = 0;
    while (name[length] != 0) ++length;
    return length;
  }();
  if (nameLength > 0 && isSeparator(name[nameLength - 1]) && out[used - 1] != '\\') {
    if (used + 1 > capacity - 1) return false;
    out[used++] = '\\';
    out[used] = 0;
  }
  return true;
}
