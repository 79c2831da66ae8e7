// The module's process-wide state: the settings record and what the windows need besides
// (the start dialog, the icon and bitmap, the archive comment). One instance, zero at load.
#pragma once

#include <windows.h>

#include "base/memory.h"
#include "install/sfx_settings.h"
#include "ui/html_view.h"

struct ModuleState {
  SfxSettings settings;
  HWND mainDialog;  // the start dialog while it exists: owner of every prompt and box
  HICON icon;
  HBITMAP bitmap;
  bool messageMode;  // the text area shows the message log instead of the comment
  GrowArray<uint8_t> comment;  // the archive comment, NUL-terminated; empty when none
  HANDLE elevatedProcess;  // the elevated copy this one started, waited for at the end
  HtmlView textView;  // the start dialog's text
  HtmlView licenseView;  // the licence dialog's text
};

extern ModuleState moduleState;

// The archive comment (the script) as text, or null when there is none.
inline const char* moduleComment() {
  return moduleState.comment.size != 0 ? reinterpret_cast<const char*>(moduleState.comment.data) : nullptr;
}
