// The Shortcut command carried out: a shell link in the desktop, start menu, programs or
// startup folder (and a sub-folder of it), made through the shell link class and saved with
// its persist-file interface.
#include <windows.h>

#include <shlobj.h>

#include "base/strings.h"
#include "files/file_services.h"
#include "ui/install_steps.h"

// The shell link class and the two interfaces used, as the system registers them.
static const CLSID SHELL_LINK_CLASS = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID SHELL_LINK_INTERFACE = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID PERSIST_FILE_INTERFACE = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

static int specialFolderOf(ShortcutLocation location) {
  switch (location) {
    case SHORTCUT_PROGRAMS: return CSIDL_PROGRAMS;
    case SHORTCUT_START_MENU: return CSIDL_STARTMENU;
    case SHORTCUT_STARTUP: return CSIDL_STARTUP;
    default: return CSIDL_DESKTOPDIRECTORY;
  }
}

// The folder the link goes into, with a final '\' (folder holds NAME_CAPACITY bytes).
static bool readLinkFolder(const ShortcutRequest* request, char* folder) {
  LPITEMIDLIST items = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, specialFolderOf(request->location), &items) != S_OK) return false;
  // The shell writes up to MAX_PATH characters.
  static_assert(NAME_CAPACITY >= MAX_PATH, "a shell path fits a name buffer");
  const bool found = SHGetPathFromIDListA(items, folder) != FALSE;
  CoTaskMemFree(items);
  if (!found) return false;
  if (folder[0] != 0 && folder[strLength(folder) - 1] != '\\') copyUpTo(folder + strLength(folder), "\\", 2);
  if (request->subFolder[0] != 0 && strLength(folder) + strLength(request->subFolder) + 1 < NAME_CAPACITY) {
    strAppend(strAppend(folder, request->subFolder), "\\");
  }
  return true;
}

static void saveLink(IShellLinkA* link, const char* linkFile) {
  IPersistFile* file = nullptr;
  if (FAILED(link->QueryInterface(PERSIST_FILE_INTERFACE, reinterpret_cast<void**>(&file)))) return;
  WCHAR wideName[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, linkFile, -1, wideName, MAX_PATH) != 0) file->Save(wideName, TRUE);
  file->Release();
}

static void writeLink(const ShortcutRequest* request, const char* linkFile) {
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(SHELL_LINK_CLASS, nullptr, CLSCTX_INPROC_SERVER, SHELL_LINK_INTERFACE,
                              reinterpret_cast<void**>(&link)))) {
    return;
  }
  link->SetPath(request->target);
  if (request->description[0] != 0) link->SetDescription(request->description);
  if (request->iconFile[0] != 0) link->SetIconLocation(request->iconFile, 0);
  if (request->arguments[0] != 0) link->SetArguments(request->arguments);
  if (request->workingFolder[0] != 0) link->SetWorkingDirectory(request->workingFolder);
  saveLink(link, linkFile);
  link->Release();
}

static void createShortcut(const ShortcutRequest* request) {
  char folder[NAME_CAPACITY];
  if (!readLinkFolder(request, folder)) return;
  if (strLength(folder) + strLength(request->linkName) >= NAME_CAPACITY) return;
  char linkFile[NAME_CAPACITY];
  strAppend(strCopy(linkFile, folder), request->linkName);
  createFolderPath(linkFile, nullptr, true);
  writeLink(request, linkFile);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, folder, nullptr);
}

void createShortcuts(const GrowArray<ShortcutRequest>* shortcuts) {
  if (shortcuts->size == 0) return;
  OleInitialize(nullptr);
  for (uint32_t i = 0; i < shortcuts->size; ++i) createShortcut(&shortcuts->data[i]);
  OleUninitialize();
}
