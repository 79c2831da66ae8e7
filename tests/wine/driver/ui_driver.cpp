// Drives the module's windows from outside, as a person would: finds a top-level window by
// its caption, lists its controls, reads and sets their texts and presses its buttons. A
// test-only Windows program, run under wine next to the module.
//
//   ui_driver wait CAPTION [MS]          exit 0 once the window exists (default 10 s)
//   ui_driver gone CAPTION [MS]          exit 0 once it no longer exists
//   ui_driver dump CAPTION               "id class visible enabled text" per control
//   ui_driver text CAPTION ID            the control's text (rich edits included)
//   ui_driver settext CAPTION ID TEXT    replaces the control's text
//   ui_driver press CAPTION ID           posts the command of the button ID
//   ui_driver rect CAPTION               the window's screen rectangle "x y w h"
//   ui_driver exstyle CAPTION            the window's extended style, "0x%08lx"
//   ui_driver link CSIDL NAME            reads the shell link NAME under the special folder
//                                        CSIDL back: "target=", "arguments=", "folder=",
//                                        "description=", "icon=" lines; exit 1 when unreadable
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const DWORD POLL_MS = 50;
const DWORD DEFAULT_WAIT_MS = 10000;

HWND findWindow(const char* caption) { return FindWindowA(nullptr, caption); }

HWND waitForWindow(const char* caption, DWORD timeout) {
  for (DWORD waited = 0;; waited += POLL_MS) {
    const HWND window = findWindow(caption);
    if (window != nullptr || waited >= timeout) return window;
    Sleep(POLL_MS);
  }
}

std::string textOf(HWND control) {
  const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
  std::string text(size_t(length) + 1, '\0');
  SendMessageA(control, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(strlen(text.c_str()));
  return text;
}

BOOL CALLBACK printControl(HWND control, LPARAM) {
  char className[64];
  GetClassNameA(control, className, sizeof(className));
  std::string text = textOf(control);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = '|';
  }
  printf("%d %s %d %d %s\n", GetDlgCtrlID(control), className, IsWindowVisible(control) ? 1 : 0,
         IsWindowEnabled(control) ? 1 : 0, text.c_str());
  return TRUE;
}

// Loads a shell link the way the shell would and prints what it points at.
int printLink(int specialFolder, const char* name) {
  char path[MAX_PATH];
  if (!SHGetSpecialFolderPathA(nullptr, path, specialFolder, FALSE)) return 1;
  std::string file = std::string(path) + "\\" + name;
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  IPersistFile* persist = nullptr;
  int code = 1;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(wide, STGM_READ))) {
    char text[1024];
    int icon = 0;
    link->GetPath(text, sizeof(text), nullptr, SLGP_RAWPATH);
    printf("target=%s\n", text);
    link->GetArguments(text, sizeof(text));
    printf("arguments=%s\n", text);
    link->GetWorkingDirectory(text, sizeof(text));
    printf("folder=%s\n", text);
    link->GetDescription(text, sizeof(text));
    printf("description=%s\n", text);
    link->GetIconLocation(text, sizeof(text), &icon);
    printf("icon=%s,%d\n", text, icon);
    code = 0;
  }
  if (persist != nullptr) persist->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  return code;
}

int usage() {
  fprintf(stderr, "usage: ui_driver wait|gone|dump|text|settext|press|rect|link CAPTION [ARGUMENTS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const char* const caption = argv[2];
  if (command == "wait") {
    return waitForWindow(caption, argc > 3 ? DWORD(atoi(argv[3])) : DEFAULT_WAIT_MS) != nullptr ? 0 : 1;
  }
  if (command == "link" && argc > 3) return printLink(atoi(argv[2]), argv[3]);
  if (command == "gone") {
    const DWORD timeout = argc > 3 ? DWORD(atoi(argv[3])) : DEFAULT_WAIT_MS;
    for (DWORD waited = 0; findWindow(caption) != nullptr; waited += POLL_MS) {
      if (waited >= timeout) return 1;
      Sleep(POLL_MS);
    }
    return 0;
  }
  const HWND window = waitForWindow(caption, DEFAULT_WAIT_MS);
  if (window == nullptr) {
    fprintf(stderr, "ui_driver: no window \"%s\"\n", caption);
    return 1;
  }
  if (command == "dump") {
    EnumChildWindows(window, printControl, 0);
    return 0;
  }
  if (command == "rect") {
    RECT area;
    GetWindowRect(window, &area);
    printf("%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left, area.bottom - area.top);
    return 0;
  }
  if (command == "exstyle") {
    printf("0x%08lx\n", static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)));
    return 0;
  }
  if (argc < 4) return usage();
  const int id = atoi(argv[3]);
  const HWND control = GetDlgItem(window, id);
  if (command == "press") return PostMessageA(window, WM_COMMAND, WPARAM(id), 0) ? 0 : 1;
  if (control == nullptr) {
    fprintf(stderr, "ui_driver: no control %d in \"%s\"\n", id, caption);
    return 1;
  }
  if (command == "text") {
    printf("%s\n", textOf(control).c_str());
    return 0;
  }
  if (command == "settext" && argc > 4) return SetWindowTextA(control, argv[4]) ? 0 : 1;
  return usage();
}
