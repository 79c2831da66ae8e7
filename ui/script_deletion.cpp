// The Delete command carried out: every file and folder its mask finds, under the rules the
// script pass decided (never the destination, a folder above it or a root). A file that
// cannot be deleted because it is in use is moved aside to "name.N.tmp" and, on the NT
// family, left for the system to delete at the next restart.
#include <windows.h>

#include <shellapi.h>

#include "base/format.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "os/os.h"
#include "ui/install_steps.h"

// Numbered names tried for a file moved aside.
const int MOVE_ASIDE_ATTEMPTS = 1000;
// Room for ".N.tmp" after a name.
const int MOVE_ASIDE_SUFFIX = 16;

bool removeFolderTree(const char* folder) {
  // The shell takes a list of names, each terminated, the list ending in an empty one.
  char from[NAME_CAPACITY + 1];
  copyUpTo(from, folder, NAME_CAPACITY);
  from[strLength(from) + 1] = 0;
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  return SHFileOperationA(&operation) == 0;
}

// Moves entry to the first free "entry.N.tmp"; the move itself tests whether a name is
// free, so a name that appears meanwhile is never overwritten.
static void moveAside(const char* entry) {
  if (strLength(entry) + MOVE_ASIDE_SUFFIX >= NAME_CAPACITY) return;
  char aside[NAME_CAPACITY];
  for (int n = 0; n < MOVE_ASIDE_ATTEMPTS; ++n) {
    formatText(aside, sizeof(aside), "%s.%d.tmp", entry, n);
    if (MoveFileA(entry, aside)) {
      if (osUseWideCalls()) MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return;
  }
}

static void deleteEntry(const char* entry, bool isFolder) {
  SetFileAttributesA(entry, 0);
  if (isFolder) removeFolderTree(entry);
  if (GetFileAttributesA(entry) != INVALID_FILE_ATTRIBUTES && !DeleteFileA(entry)) moveAside(entry);
}

static bool isDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

static void deleteMatches(const DeleteRequest* request) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(request->mask, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  char entry[NAME_CAPACITY];
  getFolderPart(request->mask, entry, NAME_CAPACITY);
  const int folderLength = strLength(entry);
  do {
    if (isDotEntry(found.cFileName)) continue;
    copyUpTo(entry + folderLength, found.cFileName, NAME_CAPACITY - folderLength);
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DeleteDecision decision = deleteEntryDecision(request, entry, isFolder);
    if (decision == DELETE_STOP) break;
    if (decision == DELETE_ENTRY) deleteEntry(entry, isFolder);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

void deleteEntries(const GrowArray<DeleteRequest>* deletions) {
  for (uint32_t i = 0; i < deletions->size; ++i) deleteMatches(&deletions->data[i]);
}
