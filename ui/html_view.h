// The HTML view of the start dialog's and the licence dialog's texts: the system's browser
// control, hosted in a child window laid over the dialog's text control, loads a document
// composed from the text. Wherever the control cannot be used, the text control shows the
// text's plain form instead.
#pragma once

#include <windows.h>

struct IWebBrowser2;
struct HtmlSite;

// One view per dialog text area; all zero is a view that shows nothing yet.
struct HtmlView {
  HINSTANCE instance;  // owner of the window class and the window
  HWND window;  // the view's child window, or null
  HtmlSite* site;  // the client site hosting the control, or null
  IWebBrowser2* browser;  // the browser control, or null
  const char* text;  // the text being shown, borrowed during showHtml only
  bool oleReady;  // this view initialised OLE and uninitialises it in htmlViewRelease
  bool loaded;  // the last showHtml loaded its document into the control
};

// The browser control is given this long to provide a document before the plain form is
// shown instead.
const DWORD HTML_DOCUMENT_WAIT_MS = 10000;

// Shows text (borrowed for the call only) over placeholder, a child control of a dialog:
// as a document in the browser control, with the placeholder hidden, or else as plain text
// in the placeholder. Replaces what an earlier call showed. May dispatch window messages
// while it waits for the control (at most HTML_DOCUMENT_WAIT_MS).
void showHtml(HtmlView* view, HINSTANCE instance, HWND placeholder, const char* text);
// Removes the view's window, if any; the placeholder stays as it is.
void hideHtml(HtmlView* view);
// hideHtml, and the end of this view's use of OLE. The view is all zero afterwards.
void htmlViewRelease(HtmlView* view);
