// Preparing outputs: existing files, renames, the short-name check and folder entries.
#include "extract/output_preparation.h"

#include "base/char_sets.h"
#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "extract/extract_options.h"
#include "files/file_services.h"
#include "os/os.h"

// Temporary names for the short-name check are tried in steps of this size below the
// limit, so a few probes find a free one even in a crowded folder.
const int TEMP_NAME_STEP = 123;
const int TEMP_NAME_LIMIT = 10000;
// Unique names "name(n).ext" are tried up to this number.
const int UNIQUE_NAME_LIMIT = 1000000;
// Longer names leave no room for the "(n)" a unique name adds.
const int UNIQUE_NAME_MAX_LENGTH = 1015;

static bool outputExists(const OutputRequest* request) { return fileExists(request->name, request->wideName); }

// Builds folder + leaf into out (NAME_CAPACITY bytes); false when it does not fit.
static bool joinFolder(const char* folder, const char* leaf, char* out) {
  if (strLength(folder) + strLength(leaf) >= NAME_CAPACITY) return false;
  strCopy(out, folder);
  strAppend(out, leaf);
  return true;
}

static bool findFreeTempName(const char* folder, char* out) {
  for (int number = 0; number < TEMP_NAME_LIMIT; number += TEMP_NAME_STEP) {
    char leaf[32];
    formatText(leaf, sizeof(leaf), "ttmp%d", number);
    if (joinFolder(folder, leaf, out) && !fileExists(out, nullptr)) return true;
  }
  return false;
}

// A different file may carry the wanted name only as its automatic 8.3 alias; renaming it
// away and back gives it another alias, so the wanted name becomes free without touching
// that file. True when it did so.
static bool moveShortNameOwnerAside(const char* wanted) {
  char longName[NAME_CAPACITY];
  char shortName[NAME_CAPACITY];
  if (!osFindNames(wanted, longName, shortName, NAME_CAPACITY)) return false;
  if (longName[0] == 0 || shortName[0] == 0 || compareNoCase(longName, shortName) == 0) return false;
  if (compareNoCase(namePart(wanted), shortName) != 0) return false;
  char folder[NAME_CAPACITY];
  char ownerPath[NAME_CAPACITY];
  char tempPath[NAME_CAPACITY];
  getFolderPart(wanted, folder, NAME_CAPACITY);
  if (!joinFolder(folder, longName, ownerPath) || !findFreeTempName(folder, tempPath)) return false;
  if (!osMoveFile(ownerPath, tempPath)) return false;
  DiskFile placeholder;
  bool madePlaceholder = false;
  if (!fileExists(wanted, nullptr)) madePlaceholder = placeholder.create(wanted, nullptr);
  osMoveFile(tempPath, ownerPath);
  if (madePlaceholder) {
    placeholder.close();
    deleteFile(wanted, nullptr);
  }
  return true;
}

static bool makeUniqueName(char* name) {
  const int length = strLength(name);
  if (length >= UNIQUE_NAME_MAX_LENGTH) return false;
  const char* const dot = extensionOf(name);
  const int stemLength = dot != nullptr ? int(dot - name) : length;
  const char* const extension = dot != nullptr ? dot : "";
  char candidate[NAME_CAPACITY];
  for (int number = 1; number <= UNIQUE_NAME_LIMIT; ++number) {
    formatText(candidate, NAME_CAPACITY, "%.*s(%d)%s", stemLength, name, number, extension);
    if (!fileExists(candidate, nullptr)) {
      strCopy(name, candidate);
      return true;
    }
  }
  return false;
}

// The rename answer: a new name with a path replaces the whole output name, a bare name only
// its name part.
static void applyRename(OutputRequest* request, const char* newName) {
  const bool hasPath = strFindAny(newName, "\\/:") != nullptr;
  char folder[NAME_CAPACITY];
  if (hasPath) {
    copyUpTo(request->name, newName, NAME_CAPACITY);
  } else {
    getFolderPart(request->name, folder, NAME_CAPACITY);
    if (joinFolder(folder, newName, request->name) == false) copyUpTo(request->name, newName, NAME_CAPACITY);
  }
  request->wideName[0] = 0;
}

// Decides about an existing output; false when it must be kept (request->skipped) or the
// decision failed.
static bool resolveExisting(const ExtractOptions* options, OutputRequest* request) {
  OverwriteMode mode = options->overwriteMode;
  bool shortNameChecked = false;
  while (outputExists(request)) {
    if (!shortNameChecked) {
      shortNameChecked = true;
      if (moveShortNameOwnerAside(request->name)) continue;
    }
    if (mode == OVERWRITE_NEVER) {
      request->skipped = true;
      return false;
    }
    if (options->neverAsk || mode == OVERWRITE_ALWAYS) return true;
    if (mode == OVERWRITE_RENAME) {
      if (makeUniqueName(request->name)) {
        request->wideName[0] = 0;
        continue;
      }
      mode = OVERWRITE_ASK;
    }
    char newName[NAME_CAPACITY];
    newName[0] = 0;
    switch (askReplace(request->name, request->size, request->modified, newName)) {
      case REPLACE_YES: return true;
      case REPLACE_RENAME: applyRename(request, newName); break;
      case REPLACE_CANCEL:
        request->cancelled = true;
        return false;
      case REPLACE_NO:
        request->skipped = true;
        return false;
    }
  }
  return true;
}

// Creates the output where its name is free: the one call most outputs take. A missing
// folder is made first; nothing of that name can exist then, so there is nothing to decide.
static bool createFreeOutput(DiskFile* file, const OutputRequest* request) {
  if (file->createNew(request->name, request->wideName)) return true;
  if (osLastError() != OS_ERROR_PATH_NOT_FOUND) return false;
  createFolderPath(request->name, request->wideName, true);
  return file->createNew(request->name, request->wideName);
}

// A taken name (a file, a folder, a link, a device, a file that merely has it as its short
// name) goes through the decisions; any other failure of the free creation is met again by
// the plain one, which reports it.
bool prepareOutput(const ExtractOptions* options, DiskFile* file, OutputRequest* request) {
  request->skipped = false;
  request->cancelled = false;
  if (file != nullptr && createFreeOutput(file, request)) return true;
  if (!resolveExisting(options, request)) return false;
  if (file != nullptr && file->create(request->name, request->wideName)) return true;
  clearAttributes(request->name, request->wideName);
  createFolderPath(request->name, request->wideName, true);
  if (file != nullptr) return file->create(request->name, request->wideName);
  return deleteFile(request->name, request->wideName);
}

bool createFolderEntry(const ExtractOptions* options, char* name, WideChar* wideName, uint32_t attributes,
                       const TimeRecord* mtime, const TimeRecord* ctime, const TimeRecord* atime, bool* cancelled) {
  *cancelled = false;
  bool created = createDirectory(name, wideName, attributes) == 0;
  bool existsAsFolder = false;
  if (!created) {
    const uint32_t existing = getAttributes(name, wideName);
    existsAsFolder = existing != OS_INVALID_ATTRIBUTES;
    if (existsAsFolder && !isDirectoryAttributes(existing)) {
      OutputRequest request = {name, wideName, mtime, 0, false, false};
      prepareOutput(options, nullptr, &request);
      *cancelled = request.cancelled;
      if (*cancelled) return false;
      existsAsFolder = false;
    }
    createFolderPath(name, wideName, true);
    created = createDirectory(name, wideName, attributes) == 0;
  }
  if (!created && !existsAsFolder) {
    reportError(nullptr, loadText(MSG_CANNOT_CREATE_FOLDER), name);
    errorStateRecord(EXIT_CREATE_ERROR);
    return false;
  }
  if (!created) setAttributes(name, wideName, attributes);
  setFileTimeByName(name, wideName, options->setModTime ? mtime : nullptr, options->setCreateTime ? ctime : nullptr,
                    options->setAccessTime ? atime : nullptr);
  return true;
}
