// The next-volume prompt (ASKNEXTVOL) and the file chooser its Browse button opens. The
// user may type or choose another name; the volume switch then tries that one.
#include <windows.h>

#include <commdlg.h>

#include "base/front_end.h"
#include "base/messages.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "res/resource_ids.h"
#include "ui/localization.h"
#include "ui/dialog_parts.h"
#include "ui/install_steps.h"
#include "ui/module_state.h"
#include "ui/run_log.h"
#include "ui/system_libraries.h"

// Room for the chooser's filter list: two entries and the closing empty one.
const int FILTER_CAPACITY = 512;

typedef BOOL(WINAPI* FileDialogFunction)(OPENFILENAMEA*);

// Appends one NUL-terminated piece to the filter list; false when it does not fit.
static bool appendFilterPiece(char* filter, int* used, const char* piece) {
  const int length = strLength(piece) + 1;
  if (*used + length + 1 > FILTER_CAPACITY) return false;
  memCopy(filter + *used, piece, length);
  *used += length;
  return true;
}

// The chooser lists files matching pattern first, then all files. The common dialog library
// is loaded from the system folder when it is needed, like every other library.
static bool chooseFile(HWND owner, const char* title, char* name, const char* pattern) {
  const HMODULE library = loadSystemLibrary("comdlg32.dll");
  if (library == nullptr) return false;
  const auto openDialog = systemFunction<FileDialogFunction>(library, "GetOpenFileNameA");
  const auto lastError = systemFunction<DWORD(WINAPI*)()>(library, "CommDlgExtendedError");
  char filter[FILTER_CAPACITY];
  int used = 0;
  if (pattern[0] != 0) appendFilterPiece(filter, &used, pattern) && appendFilterPiece(filter, &used, pattern);
  appendFilterPiece(filter, &used, loadText(MSG_ALL_FILES)) && appendFilterPiece(filter, &used, "*");
  filter[used] = 0;
  char folder[NAME_CAPACITY];
  const bool noFolderPart = namePart(name) == name;
  if (noFolderPart) readCurrentFolder(folder);
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.hInstance = GetModuleHandleA(nullptr);
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = name;
  dialog.nMaxFile = NAME_CAPACITY;
  dialog.lpstrTitle = title;
  dialog.lpstrInitialDir = noFolderPart ? folder : nullptr;
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  bool chosen = openDialog != nullptr && openDialog(&dialog);
  // A name the dialog cannot start with is dropped, and the user picks from scratch.
  if (!chosen && openDialog != nullptr && lastError != nullptr && lastError() == FNERR_INVALIDFILENAME) {
    name[0] = 0;
    chosen = openDialog(&dialog);
  }
  FreeLibrary(library);
  return chosen;
}

static void browseForVolume(HWND dialog) {
  char name[NAME_CAPACITY];
  GetDlgItemTextA(dialog, NEXT_VOLUME_NAME, name, NAME_CAPACITY);
  char pattern[NAME_CAPACITY];
  copyUpTo(pattern, namePart(name), NAME_CAPACITY);
  if (chooseFile(dialog, loadText(MSG_NEXT_VOLUME), name, pattern)) SetDlgItemTextA(dialog, NEXT_VOLUME_NAME, name);
}

static INT_PTR CALLBACK nextVolumeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  localizeDialogMessage(dialog, message, "ASKNEXTVOL");
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, NEXT_VOLUME_NAME, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char* const name = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
          GetDlgItemTextA(dialog, NEXT_VOLUME_NAME, name, NAME_CAPACITY);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case NEXT_VOLUME_BROWSE: browseForVolume(dialog); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

bool askNextVolume(char* newName) {
  writeRunLogFormat("Missing volume %s", newName);
  // Without boxes a missing volume ends the run.
  const bool given = !moduleState.settings.noBoxes &&
                     runModalDialog("ASKNEXTVOL", moduleState.mainDialog, nextVolumeDialogProc,
                                    reinterpret_cast<LPARAM>(newName)) == 1;
  if (given) writeRunLogFormat("Next volume: %s", newName);
  return given;
}
