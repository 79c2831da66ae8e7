// Calls the module's HTML view directly, the way the dialogs do, over a text control in a
// window of its own, and checks what the text area shows afterwards. Wine here has no HTML
// engine, so every case ends in the plain form; how it gets there depends on the library
// overrides the test sets:
//   missing  the browser control cannot be created: the plain form at once.
//   waiting  the control is created but never provides a document: the plain form after
//            the wait, which must end within its limit and keep dispatching messages.
// Prints one line per case and exits with the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ui/html_view.h"

namespace {

int failures = 0;

void check(bool passed, const char* what, const std::string& detail) {
  if (passed) return;
  printf("FAIL: %s (%s)\n", what, detail.c_str());
  ++failures;
}

// Line ends shown as '|', so a case fits one line of output.
std::string textOf(HWND control) {
  char text[4096];
  GetWindowTextA(control, text, sizeof(text));
  std::string shown = text;
  for (char& c : shown) {
    if (c == '\r' || c == '\n') c = '|';
  }
  return shown;
}

// A named function rather than a lambda: on i686 the callback must be stdcall, which a
// lambda's conversion to a function pointer cannot give.
BOOL CALLBACK countViewWindow(HWND child, LPARAM counter) {
  char name[64];
  GetClassNameA(child, name, sizeof(name));
  if (strcmp(name, "TulHtmlClassName") == 0) ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

int viewWindowsIn(HWND parent) {
  int count = 0;
  EnumChildWindows(parent, countViewWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

int timerTicks = 0;

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) ++timerTicks;
  return DefWindowProcA(window, message, wParam, lParam);
}

struct Case {
  const char* text;
  const char* shown;  // the placeholder's text afterwards, line ends as '|'
};

// HTML loses its tags, a paragraph end and <br> become line ends, entities go; other text
// is shown as it is.
const Case CASES[] = {
    {"<b>Bold</b> and <i>more</i></p>Next<br>line", "Bold and more||||Next||line"},
    {"<html><body><p>Use <a href=\"x\">this</a> freely.</p></body></html>", "Use this freely.||||"},
    {"Plain text, 1 < 2 & 3 > 2\r\nsecond line", "Plain text, 1 < 2 & 3 > 2||second line"},
};

struct Harness {
  HWND parent;
  HWND placeholder;
};

Harness createHarness() {
  WNDCLASSA parentClass = {};
  parentClass.lpfnWndProc = parentProc;
  parentClass.hInstance = GetModuleHandleA(nullptr);
  parentClass.lpszClassName = "HtmlProbeParent";
  RegisterClassA(&parentClass);
  Harness harness;
  harness.parent = CreateWindowExA(0, "HtmlProbeParent", "HTML view probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   480, 320, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  harness.placeholder =
      CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 10, 10, 440, 240,
                      harness.parent, reinterpret_cast<HMENU>(103), GetModuleHandleA(nullptr), nullptr);
  return harness;
}

// One text through showHtml; the elapsed milliseconds.
DWORD showCase(HtmlView* view, const Harness& harness, const Case& item) {
  const DWORD start = GetTickCount();
  showHtml(view, GetModuleHandleA(nullptr), harness.placeholder, item.text);
  const DWORD elapsed = GetTickCount() - start;
  const std::string shown = textOf(harness.placeholder);
  printf("elapsed_ms=%lu loaded=%d visible=%d views=%d shown=%s\n", static_cast<unsigned long>(elapsed),
         view->loaded ? 1 : 0, (GetWindowLongA(harness.placeholder, GWL_STYLE) & WS_VISIBLE) != 0 ? 1 : 0,
         viewWindowsIn(harness.parent), shown.c_str());
  check(!view->loaded, "no document is loaded without an HTML engine", item.text);
  check(view->window == nullptr && view->browser == nullptr && view->site == nullptr,
        "the fallback leaves no window, control or site behind", item.text);
  check(viewWindowsIn(harness.parent) == 0, "the view's window is gone", item.text);
  check((GetWindowLongA(harness.placeholder, GWL_STYLE) & WS_VISIBLE) != 0, "the text control is shown again", item.text);
  check(shown == item.shown, "the text control shows the plain form", shown);
  return elapsed;
}

// The control cannot be created: every text falls back, one view serving them all in turn,
// without waiting: nothing is asked of a service that may answer only after seconds. The
// bound leaves room for a loaded machine and still catches a wait of the document's length.
void runMissing(const Harness& harness) {
  HtmlView view = {};
  for (const Case& item : CASES) {
    const DWORD elapsed = showCase(&view, harness, item);
    check(elapsed < HTML_DOCUMENT_WAIT_MS / 2, "the fallback comes without a wait", std::to_string(elapsed));
  }
  hideHtml(&view);
  htmlViewRelease(&view);
  check(!view.oleReady && view.instance == nullptr, "htmlViewRelease leaves an empty view", "");
}

// The control exists but its document never comes: the wait ends after its limit, messages
// are dispatched meanwhile, and the text falls back. The margin is for a loaded machine,
// where wine itself has been seen to stall for seconds; a wait that ignored its limit would
// still run far past it.
void runWaiting(const Harness& harness) {
  HtmlView view = {};
  const UINT_PTR timer = SetTimer(harness.parent, 1, 100, nullptr);
  const DWORD elapsed = showCase(&view, harness, CASES[0]);
  KillTimer(harness.parent, timer);
  const DWORD margin = 15000;
  check(elapsed >= HTML_DOCUMENT_WAIT_MS, "the document is waited for", std::to_string(elapsed));
  check(elapsed <= HTML_DOCUMENT_WAIT_MS + margin, "the wait ends at its limit", std::to_string(elapsed));
  check(timerTicks > 0, "window messages are dispatched while waiting", std::to_string(timerTicks));
  htmlViewRelease(&view);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "missing" && mode != "waiting") {
    fprintf(stderr, "usage: html_view_probe missing|waiting\n");
    return 2;
  }
  const Harness harness = createHarness();
  if (harness.parent == nullptr || harness.placeholder == nullptr) {
    printf("FAIL: no window for the probe\n");
    return 1;
  }
  if (mode == "missing") {
    runMissing(harness);
  } else {
    runWaiting(harness);
  }
  DestroyWindow(harness.parent);
  printf("%s: %d failed checks\n", mode.c_str(), failures);
  return failures;
}
