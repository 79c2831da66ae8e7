// Translating, scaling and mirroring dialogs from the message catalog.
#include "ui/localization.h"

#include "texts/message_catalog.h"

#ifndef WS_EX_LAYOUTRTL
#define WS_EX_LAYOUTRTL 0x00400000L
#endif

// Dialog texts are looked up in buffers of this size.
static const int DIALOG_TEXT_CAPACITY = 1024;
// A dialog's child chain is followed at most this far.
static const int MAX_DIALOG_CHILDREN = 512;
// Sizing a dialog keeps its place and its order among windows.
static const UINT RESIZE_ONLY = SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER;

void loadModuleCatalog(const char* moduleFileName) {
  loadCatalog(&messageCatalog, moduleFileName);
  // A translated module may also say it with a dialog resource of that name.
  messageCatalog.rightToLeft =
      FindResourceA(GetModuleHandleA(nullptr), "RTL", RT_DIALOG) != nullptr || catalogAsksRightToLeft(&messageCatalog);
}

static void translateWindowText(HWND window, const char* dialogName) {
  char text[DIALOG_TEXT_CAPACITY];
  if (GetWindowTextA(window, text, DIALOG_TEXT_CAPACITY) <= 0) return;
  translate(&messageCatalog, text, text, DIALOG_TEXT_CAPACITY, dialogName, CATALOG_KIND_DIALOG);
  SetWindowTextA(window, text);
}

// Scales a rectangle's corners by the percentages.
static void scaleCorners(RECT* place, int horizontal, int vertical) {
  LONG* const corner = &place->left;
  for (int i = 0; i < 4; ++i) corner[i] = corner[i] * ((i & 1) != 0 ? vertical : horizontal) / 100;
}

// Moves and sizes a control in proportion. Its rectangle is taken in the dialog's own client
// coordinates, which a mirrored dialog counts from the right, as SetWindowPos does there.
static void scaleControl(HWND dialog, HWND control, int horizontal, int vertical) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  scaleCorners(&place, horizontal, vertical);
  SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// Enlarges the dialog's client area by the percentages, keeping its frame.
static void scaleDialog(HWND dialog, int horizontal, int vertical) {
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const int frameWidth = window.right - window.left - client.right;
  const int frameHeight = window.bottom - window.top - client.bottom;
  scaleCorners(&client, horizontal, vertical);
  SetWindowPos(dialog, nullptr, 0, 0, client.right + frameWidth, client.bottom + frameHeight, RESIZE_ONLY);
}

static void localizeDialog(HWND dialog, const char* dialogName) {
  int horizontal = 100, vertical = 100;
  catalogScale(&messageCatalog, dialogName, &horizontal, &vertical);
  const bool scaling = horizontal != 100 || vertical != 100;
  if (scaling) scaleDialog(dialog, horizontal, vertical);
  translateWindowText(dialog, dialogName);
  const HWND first = GetWindow(dialog, GW_CHILD);
  HWND child = first;
  for (int count = 0; child != nullptr && count < MAX_DIALOG_CHILDREN; ++count) {
    translateWindowText(child, dialogName);
    if (scaling) scaleControl(dialog, child, horizontal, vertical);
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}

void localizeDialogMessage(HWND dialog, UINT message, const char* dialogName) {
  if (message == WM_SETFONT && messageCatalog.rightToLeft) {
    SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  } else if (message == WM_INITDIALOG) {
    localizeDialog(dialog, dialogName);
  }
}
