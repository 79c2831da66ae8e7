// Services on file and folder names, over the platform layer's name calls.
#include "files/file_services.h"

#include "base/char_sets.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "files/time_conversion.h"
#include "os/os.h"

bool fileExists(const char* name, const WideChar* wideName) {
  return osGetAttributes(name, wideName) != OS_INVALID_ATTRIBUTES;
}

uint32_t getAttributes(const char* name, const WideChar* wideName) {
  return osGetAttributes(name, wideName);
}

bool isDirectoryAttributes(uint32_t attributes) {
  return attributes != OS_INVALID_ATTRIBUTES && (attributes & OS_ATTRIBUTE_DIRECTORY) != 0;
}

bool setAttributes(const char* name, const WideChar* wideName, uint32_t attributes) {
  return osSetAttributes(name, wideName, attributes);
}

bool clearAttributes(const char* name, const WideChar* wideName) {
  return setAttributes(name, wideName, 0);
}

bool deleteFile(const char* name, const WideChar* wideName) { return osDeleteFile(name, wideName); }

int createDirectory(const char* name, const WideChar* wideName, uint32_t attributes) {
  if (osCreateDirectory(name, wideName)) {
    setAttributes(name, wideName, attributes);
    return DIRECTORY_CREATED;
  }
  const uint32_t error = osLastError();
  const bool parentMissing = error == OS_ERROR_FILE_NOT_FOUND || error == OS_ERROR_PATH_NOT_FOUND;
  return parentMissing ? DIRECTORY_PARENT_MISSING : DIRECTORY_NOT_CREATED;
}

namespace {

// The narrow companion of a wide walk: it steps one character for every wide unit, so the
// narrow text before it names the same folder as the wide units walked so far. Once it
// meets the terminator or the capacity, prefixes are made by converting the wide one.
struct NarrowCursor {
  const char* start;
  const char* position;  // null once the narrow name is used up

  void init(const char* name) {
    start = name;
    position = name;
    stopAtEnd();
  }
  void stopAtEnd() {
    if (position != nullptr && (*position == 0 || position - start >= NAME_CAPACITY)) {
      position = nullptr;
    }
  }
  void step() {
    if (position == nullptr) return;
    position = nextChar(position);
    stopAtEnd();
  }
  // The narrow name of the folder whose wide name is widePrefix.
  void prefixInto(const WideChar* widePrefix, char* out) const {
    if (position == nullptr) {
      toNarrow(widePrefix, out, NAME_CAPACITY);
    } else {
      copyUpTo(out, start, int(position - start) + 1);
    }
  }
};

// Creates the folder named by a prefix; false unless it was newly made.
bool createPrefix(const char* prefix, const WideChar* widePrefix) {
  return createDirectory(prefix, widePrefix, 0) == DIRECTORY_CREATED;
}

bool createWidePrefixes(const char* name, const WideChar* wideName) {
  bool allCreated = true;
  NarrowCursor cursor;
  cursor.init(name);
  WideChar widePrefix[NAME_CAPACITY];
  char narrowPrefix[NAME_CAPACITY];
  for (int i = 0; i < NAME_CAPACITY && wideName[i] != 0; ++i) {
    if (wideName[i] == '\\') {
      for (int k = 0; k < i; ++k) widePrefix[k] = wideName[k];
      widePrefix[i] = 0;
      cursor.prefixInto(widePrefix, narrowPrefix);
      if (!createPrefix(narrowPrefix, widePrefix)) allCreated = false;
    }
    cursor.step();
  }
  return allCreated;
}

bool createNarrowPrefixes(const char* name) {
  bool allCreated = true;
  char prefix[NAME_CAPACITY];
  for (const char* p = name; *p != 0 && p - name < NAME_CAPACITY; p = nextChar(p)) {
    if (*p != '\\') continue;
    copyUpTo(prefix, name, int(p - name) + 1);
    if (!createPrefix(prefix, nullptr)) allCreated = false;
  }
  return allCreated;
}

// Whether the walked name ends in a separator, so it names no further folder.
bool endsInSeparator(const char* name, const WideChar* wideName, bool walkWide) {
  if (walkWide) {
    const int length = wstrLength(wideName);
    return isPathSeparator(wideName[length - 1]);
  }
  return name[0] != 0 && isPathSeparator(uint8_t(*lastCharOf(name)));
}

}  // namespace

bool createFolderPath(const char* name, const WideChar* wideName, bool skipLast) {
  const bool walkWide = wideName != nullptr && wideName[0] != 0;
  if (!walkWide && name == nullptr) return false;
  bool allCreated = walkWide ? createWidePrefixes(name, wideName) : createNarrowPrefixes(name);
  if (!skipLast && !endsInSeparator(name, wideName, walkWide)) {
    if (createDirectory(name, walkWide ? wideName : nullptr, 0) != DIRECTORY_CREATED) {
      allCreated = false;
    }
  }
  return allCreated;
}

void setFileTimeByName(const char* name, const WideChar* wideName, const TimeRecord* mtime, const TimeRecord* ctime,
                       const TimeRecord* atime) {
  if (!osUseWideCalls()) return;
  uint64_t modified;
  uint64_t created;
  uint64_t accessed;
  const uint64_t* const modifiedTime = presentFileTime(mtime, &modified);
  const uint64_t* const createdTime = presentFileTime(ctime, &created);
  const uint64_t* const accessedTime = presentFileTime(atime, &accessed);
  // A read-only entry refuses the write access that setting times needs on Windows.
  const uint32_t attributes = getAttributes(name, wideName);
  const bool lifted = attributes != OS_INVALID_ATTRIBUTES && (attributes & OS_ATTRIBUTE_READONLY) != 0;
  if (lifted) clearAttributes(name, wideName);
  osSetFileTimesByName(name, wideName, createdTime, accessedTime, modifiedTime);
  if (lifted) setAttributes(name, wideName, attributes);
}
