// The installer script's system services on Windows.
#include "ui/windows_script_system.h"

#include <windows.h>

#include "base/strings.h"
#include "ui/dialog_parts.h"
#include "ui/module_state.h"

// Supplies the Windows side of the installer script's system record: environment expansion,
// registry text reads from the local-machine and current-user keys, the temporary folder, folder
// creation, existence tests and a yes/no box owned by the main dialog. The functions are gathered
// into one static record that windowsScriptSystem hands out. writeRememberedPath stands apart and
// stores a destination under the current-user key.
static const char CURRENT_VERSION_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion";
static const char PROGRAM_FILES_VALUE[] = "ProgramFilesDir";
// Where remembered destinations are kept, one value per script Path.
static const char REMEMBERED_PATHS_KEY[] = "Software\\Pakmor SFX";

static void expandEnvironment(const char* src, char* dst, int capacity) {
  const DWORD length = ExpandEnvironmentStringsA(src, dst, DWORD(capacity));
  // A failed or truncated expansion leaves the text unexpanded. For example, with capacity 10 and
  // an expansion needing 25 characters, the source is copied as it is.
  if (length == 0 || length > DWORD(capacity)) copyUpTo(dst, src, capacity);
}

// A text value of the registry; false when the key or value is missing or does not fit.
static bool readRegistryText(HKEY root, const char* keyName, const char* valueName, char* out, int capacity) {
  HKEY key;
  if (RegOpenKeyExA(root, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = DWORD(capacity - 1);
  const LONG result = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
  RegCloseKey(key);
  // Only string types are accepted, and an empty value counts as missing.
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  out[size] = 0;
  return out[0] != 0;
}

static bool readProgramFilesFolder(char* folder, int capacity) {
  return readRegistryText(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, PROGRAM_FILES_VALUE, folder, capacity);
}

static bool readRememberedPath(const char* valueName, char* path, int capacity) {
  return readRegistryText(HKEY_CURRENT_USER, REMEMBERED_PATHS_KEY, valueName, path, capacity);
}

static bool readTempFolder(char* folder, int capacity) {
  const DWORD length = GetTempPathA(DWORD(capacity), folder);
  // When the buffer is too small the call returns the size it needs, which is at least capacity,
  // so this test also rejects truncation.
  return length != 0 && length < DWORD(capacity);
}

static bool createNewFolder(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

static bool pathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

static bool askYesNo(const char* question, const char* title) {
  return showBox(moduleState.mainDialog, question, title, MB_YESNO | MB_ICONQUESTION, IDNO) == IDYES;
}

void writeRememberedPath(const char* valueName, const char* path) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, REMEMBERED_PATHS_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The size counts the terminating zero.
  RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), DWORD(strLength(path) + 1));
  RegCloseKey(key);
}

// The initializers are positional, so their order must match the ScriptSystem members.
static const ScriptSystem WINDOWS_SCRIPT_SYSTEM = {expandEnvironment, readProgramFilesFolder, readRememberedPath,
                                                   readTempFolder,    createNewFolder,        pathExists,
                                                   askYesNo};

const ScriptSystem* windowsScriptSystem() { return &WINDOWS_SCRIPT_SYSTEM; }
