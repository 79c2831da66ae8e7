// The HTML view: a child window that hosts the system's browser control through OLE in-place
// activation and loads the document composed for a text from memory. The client site is a
// plain record with hand-made interface tables rather than a class that derives from the four
// interfaces. The compiler's tables would need nothing the module lacks (without RTTI they
// point to no type information, and their layout is the one COM expects), but they cost one
// method per slot of each interface and an adjusting thunk per method of every interface
// after the first; by hand, a few functions of the system's calling convention fill every
// slot that answers the same for every caller, and each face finds its site through the
// pointer beside its table.
#include "ui/html_view.h"

#include <exdisp.h>
#include <ole2.h>

#include "base/memory.h"
#include "base/strings.h"
#include "install/html_document.h"
#include "install/plain_text.h"

// Interface identifiers as the system registers them. OLE's own share all fields but the
// first: the site tells the ones it answers by that field once the others match.
static const unsigned char OLE_INTERFACE_TAIL[sizeof(GUID) - sizeof(DWORD)] = {0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const DWORD UNKNOWN_FIRST = 0x00000000;
const DWORD IN_PLACE_FRAME_FIRST = 0x00000116;
const DWORD CLIENT_SITE_FIRST = 0x00000118;
const DWORD IN_PLACE_SITE_FIRST = 0x00000119;
const DWORD DISPATCH_FIRST = 0x00020400;
static const IID UNKNOWN_ID = {UNKNOWN_FIRST, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID OLE_OBJECT_ID = {0x00000112, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID IN_PLACE_OBJECT_ID = {0x00000113, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID PERSIST_STREAM_INIT_ID = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
static const IID WEB_BROWSER_ID = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

static const char VIEW_CLASS[] = "TulHtmlClassName";
// Save bits, own device context, double clicks.
const UINT VIEW_CLASS_STYLE = CS_SAVEBITS | CS_OWNDC | CS_DBLCLKS;
// A text is shown in plain form up to this size.
const int PLAIN_TEXT_CAPACITY = 65536;
// While the queue is empty the wait for the document looks again after this long.
const DWORD DOCUMENT_POLL_MS = 10;
// Windows 98 is build 1998 of the 95 family; older members do not read UTF-8 documents.
const WORD FIRST_UTF8_BUILD_95_FAMILY = 1998;
// The document may grow to six bytes for each byte of text (a blank as "&nbsp;") plus the
// fixed head; its UTF-8 form stays within the same bound.
const DWORD DOCUMENT_GROWTH = 6;
const DWORD DOCUMENT_HEAD_ROOM = 256;
static const unsigned char UTF8_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};
// In place, shown, then active for the user's input.
static const LONG ACTIVATION_VERBS[] = {OLEIVERB_INPLACEACTIVATE, OLEIVERB_SHOW, OLEIVERB_UIACTIVATE};

// "about:blank" as a BSTR: the length in bytes before the characters.
static const struct {
  DWORD byteLength;
  WCHAR text[12];
} ABOUT_BLANK = {sizeof(L"about:blank") - sizeof(WCHAR), L"about:blank"};

struct HtmlSite;

// One interface face of the site: the table the caller sees, then the site it belongs to.
struct SiteFace {
  const void* const* table;
  HtmlSite* site;
};

struct HtmlSite {
  SiteFace clientSite;  // IOleClientSite and IUnknown
  SiteFace inPlaceSite;
  SiteFace inPlaceFrame;
  SiteFace dispatch;
  LONG refCount;
  HWND hostWindow;
  IUnknown* control;
  RECT placement;
};

// The interfaces the site answers and the face that answers each.
const int FACE_INTERFACES = 5;
static const DWORD FACE_INTERFACE_FIRSTS[FACE_INTERFACES] = {UNKNOWN_FIRST, CLIENT_SITE_FIRST, IN_PLACE_SITE_FIRST,
                                                             IN_PLACE_FRAME_FIRST, DISPATCH_FIRST};
static const unsigned char FACE_OF_INTERFACE[FACE_INTERFACES] = {0, 0, 1, 2, 3};

// The interface id of object, or null.
static void* queryObject(IUnknown* object, REFIID id) {
  void* found = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(id, &found))) return nullptr;
  return found;
}

// --- The site's interface slots. They are called with the system's calling convention, which
// on x86 has the callee remove the arguments, so a slot shared by several operations serves
// only operations with the same number of argument words.

static HRESULT STDMETHODCALLTYPE succeed1(void*) { return S_OK; }
static HRESULT STDMETHODCALLTYPE succeed2(void*, void*) { return S_OK; }
static HRESULT STDMETHODCALLTYPE succeed3(void*, void*, void*) { return S_OK; }
static HRESULT STDMETHODCALLTYPE decline1(void*) { return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE decline2(void*, void*) { return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE decline3(void*, void*, void*) { return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE decline4(void*, void*, void*, void*) { return E_NOTIMPL; }

// GetContainer: the view is no document container.
static HRESULT STDMETHODCALLTYPE giveNoContainer(void*, void** container) {
  *container = nullptr;
  return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE addSiteRef(SiteFace* face) { return ULONG(++face->site->refCount); }

static ULONG STDMETHODCALLTYPE releaseSite(SiteFace* face) {
  HtmlSite* const site = face->site;
  const LONG count = --site->refCount;
  if (count == 0) {
    if (site->control != nullptr) site->control->Release();
    memFree(site);
  }
  return ULONG(count);
}

static HRESULT STDMETHODCALLTYPE querySite(SiteFace* face, REFIID id, void** out) {
  if (out == nullptr) return E_POINTER;
  SiteFace* answer = nullptr;
  if (memcmp(&id.Data2, OLE_INTERFACE_TAIL, sizeof(OLE_INTERFACE_TAIL)) == 0) {
    for (int i = 0; i < FACE_INTERFACES; ++i) {
      if (id.Data1 == FACE_INTERFACE_FIRSTS[i]) answer = &face->site->clientSite + FACE_OF_INTERFACE[i];
    }
  }
  *out = answer;
  if (answer == nullptr) return E_NOINTERFACE;
  addSiteRef(answer);
  return S_OK;
}

// IOleWindow GetWindow, for the in-place site and the frame.
static HRESULT STDMETHODCALLTYPE giveHostWindow(SiteFace* face, HWND* window) {
  const HWND host = face->site->hostWindow;
  if (!IsWindow(host)) return S_FALSE;
  *window = host;
  return S_OK;
}

// The control sits in the whole client area of the view's window, which is also its frame.
static HRESULT STDMETHODCALLTYPE giveWindowContext(SiteFace* face, SiteFace** frame, void** document,
                                                   RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) {
  HtmlSite* const site = face->site;
  *frame = &site->inPlaceFrame;
  addSiteRef(*frame);
  *document = nullptr;
  GetClientRect(site->hostWindow, position);
  *clip = *position;
  info->cb = sizeof(*info);
  info->fMDIApp = FALSE;
  info->hwndFrame = site->hostWindow;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

// The page's script finds no names on the site.
static HRESULT STDMETHODCALLTYPE findNoNames(void*, void*, void*, UINT count, void*, DISPID* ids) {
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

static HRESULT STDMETHODCALLTYPE invokeNothing(void*, void*, void*, void*, void*, void*, void*, void*, void*) {
  return DISP_E_MEMBERNOTFOUND;
}

#define SLOT(function) reinterpret_cast<const void*>(&function)
#define UNKNOWN_SLOTS SLOT(querySite), SLOT(addSiteRef), SLOT(releaseSite)

// The interface tables, one after the other: the compiler would otherwise place each on a
// boundary of its own for faster copying, which nothing here does.
// IOleClientSite: SaveObject, GetMoniker, GetContainer, ShowObject, OnShowWindow,
// RequestNewObjectLayout.
alignas(void*) static const void* const CLIENT_SITE_SLOTS[] = {UNKNOWN_SLOTS,    SLOT(decline1), SLOT(decline4), SLOT(giveNoContainer),
                                               SLOT(succeed1), SLOT(succeed2), SLOT(decline1)};
// IOleInPlaceSite: GetWindow, ContextSensitiveHelp, CanInPlaceActivate, OnInPlaceActivate,
// OnUIActivate, GetWindowContext, Scroll, OnUIDeactivate, OnInPlaceDeactivate,
// DiscardUndoState, DeactivateAndUndo, OnPosRectChange.
alignas(void*) static const void* const IN_PLACE_SITE_SLOTS[] = {
    UNKNOWN_SLOTS,  SLOT(giveHostWindow), SLOT(decline2), SLOT(succeed1), SLOT(succeed1), SLOT(succeed1),
    SLOT(giveWindowContext), SLOT(decline3), SLOT(decline2), SLOT(succeed1), SLOT(decline1), SLOT(decline1),
    SLOT(succeed2)};
// IOleInPlaceFrame: GetWindow, ContextSensitiveHelp, GetBorder, RequestBorderSpace,
// SetBorderSpace, SetActiveObject, InsertMenus, SetMenu, RemoveMenus, SetStatusText,
// EnableModeless, TranslateAccelerator.
alignas(void*) static const void* const IN_PLACE_FRAME_SLOTS[] = {
    UNKNOWN_SLOTS,  SLOT(giveHostWindow), SLOT(decline2), SLOT(decline2), SLOT(decline2), SLOT(decline2),
    SLOT(decline3), SLOT(decline3),       SLOT(decline4), SLOT(decline2), SLOT(succeed2), SLOT(decline2),
    SLOT(succeed3)};
// IDispatch: GetTypeInfoCount, GetTypeInfo, GetIDsOfNames, Invoke.
alignas(void*) static const void* const DISPATCH_SLOTS[] = {UNKNOWN_SLOTS, SLOT(decline2), SLOT(decline4), SLOT(findNoNames),
                                            SLOT(invokeNothing)};

static HtmlSite* createSite(HWND hostWindow) {
  HtmlSite* const site = static_cast<HtmlSite*>(memAlloc(sizeof(HtmlSite)));
  if (site == nullptr) return nullptr;
  memFill(site, 0, sizeof(*site));
  site->clientSite = {CLIENT_SITE_SLOTS, site};
  site->inPlaceSite = {IN_PLACE_SITE_SLOTS, site};
  site->inPlaceFrame = {IN_PLACE_FRAME_SLOTS, site};
  site->dispatch = {DISPATCH_SLOTS, site};
  site->refCount = 1;
  site->hostWindow = hostWindow;
  return site;
}

static IOleClientSite* clientSiteOf(HtmlSite* site) { return reinterpret_cast<IOleClientSite*>(&site->clientSite); }

// --- The document.

// Composes the document for text into out (capacity bytes). With useUtf8 its ANSI
// text goes through UTF-16 into UTF-8 after a byte order mark, which always fits: a byte of
// text becomes at most three bytes of UTF-8, where the document's growth allows six. Where
// the system cannot convert, the document stays ANSI and its head names no known character
// set instead.
static void composeDocument(const char* text, bool useUtf8, char* out, int capacity) {
  composeHtmlDocument(text, useUtf8, out, capacity);
  if (!useUtf8) return;
  WCHAR* const wide = static_cast<WCHAR*>(memAlloc(size_t(capacity) * sizeof(WCHAR)));
  const int units = wide != nullptr ? MultiByteToWideChar(CP_ACP, 0, out, -1, wide, capacity) : 0;
  if (units > 0 && WideCharToMultiByte(CP_UTF8, 0, wide, units, out + sizeof(UTF8_ORDER_MARK),
                                       capacity - int(sizeof(UTF8_ORDER_MARK)), nullptr, nullptr) > 0) {
    memCopy(out, UTF8_ORDER_MARK, sizeof(UTF8_ORDER_MARK));
  } else {
    // A conversion that fails has written nothing, as the UTF-8 form always fits.
    char* p = out;
    while (*p != 0 && !startsWithTag(p, "utf-8")) ++p;
    if (*p != 0) *p = '_';
  }
  memFree(wide);
}

// The control's document once it has one, dispatching one window message per look; null
// when none came within HTML_DOCUMENT_WAIT_MS.
static IDispatch* waitForDocument(IWebBrowser2* browser) {
  const DWORD start = GetTickCount();
  for (;;) {
    IDispatch* document = nullptr;
    if (SUCCEEDED(browser->get_Document(&document)) && document != nullptr) return document;
    if (GetTickCount() - start >= HTML_DOCUMENT_WAIT_MS) return nullptr;
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      Sleep(DOCUMENT_POLL_MS);
    }
  }
}

// Loads the document of view->text into the browser from a stream on global memory; sets
// view->loaded when the document took it.
static void writeDocument(HtmlView* view, bool useUtf8) {
  IWebBrowser2* const browser = view->browser;
  browser->Navigate(const_cast<BSTR>(ABOUT_BLANK.text), nullptr, nullptr, nullptr, nullptr);
  const int capacity = int(DOCUMENT_GROWTH * DWORD(strLength(view->text)) + DOCUMENT_HEAD_ROOM);
  char* const document = static_cast<char*>(memAlloc(capacity));
  // The stream owns a global memory block that grows as the document is written into it.
  IStream* stream = nullptr;
  if (document == nullptr || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    memFree(document);
    return;
  }
  composeDocument(view->text, useUtf8, document, capacity);
  const LARGE_INTEGER start = {};
  const bool written = SUCCEEDED(stream->Write(document, strLength(document), nullptr)) &&
                       SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr));
  memFree(document);
  IDispatch* const page = written ? waitForDocument(browser) : nullptr;
  IPersistStreamInit* const persist = static_cast<IPersistStreamInit*>(queryObject(page, PERSIST_STREAM_INIT_ID));
  if (persist != nullptr) {
    persist->InitNew();
    view->loaded = SUCCEEDED(persist->Load(stream));
    persist->Release();
  }
  if (page != nullptr) page->Release();
  stream->Release();
}

// --- The view's window.

// Creates the browser control in the view's window, activates it in place and loads the
// document. Systems of the NT family before version 5 get no control; the 95 family's
// members before Windows 98 read no UTF-8.
static void embedBrowser(HtmlView* view, HWND window) {
  OSVERSIONINFOA version;
  memFill(&version, 0, sizeof(version));
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5) return;
  view->window = window;
  HtmlSite* const site = createSite(window);
  if (site == nullptr) return;
  view->site = site;
  CLSID browserClass;
  void* control = nullptr;
  // The browser control exists only as an in-process server. Also asking for a local server
  // sends a missing control on to the system's COM service, which can take seconds to answer
  // (ten where that service is not running) while the dialog waits.
  if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(L"Shell.Explorer"), &browserClass)) ||
      FAILED(CoCreateInstance(browserClass, nullptr, CLSCTX_INPROC_SERVER, UNKNOWN_ID, &control))) {
    return;
  }
  site->control = static_cast<IUnknown*>(control);
  IOleObject* const object = static_cast<IOleObject*>(queryObject(site->control, OLE_OBJECT_ID));
  if (object == nullptr) return;
  object->SetClientSite(clientSiteOf(site));
  IPersistStreamInit* const persist = static_cast<IPersistStreamInit*>(queryObject(site->control, PERSIST_STREAM_INIT_ID));
  if (persist != nullptr) {
    persist->InitNew();
    persist->Release();
  }
  for (const LONG verb : ACTIVATION_VERBS) object->DoVerb(verb, nullptr, clientSiteOf(site), 0, window, &site->placement);
  object->Release();
  view->browser = static_cast<IWebBrowser2*>(queryObject(site->control, WEB_BROWSER_ID));
  if (view->browser == nullptr) return;
  view->browser->put_Offline(VARIANT_TRUE);
  writeDocument(view, version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS ||
                         LOWORD(version.dwBuildNumber) >= FIRST_UTF8_BUILD_95_FAMILY);
}

static void resizeControl(HtmlView* view, int width, int height) {
  HtmlSite* const site = view->site;
  if (site == nullptr) return;
  site->placement = {0, 0, width, height};
  IOleInPlaceObject* const inPlace = static_cast<IOleInPlaceObject*>(queryObject(site->control, IN_PLACE_OBJECT_ID));
  if (inPlace == nullptr) return;
  inPlace->SetObjectRects(&site->placement, &site->placement);
  inPlace->Release();
}

// The control is closed and deactivated before the site lets it go.
static void releaseBrowser(HtmlView* view) {
  if (view->browser != nullptr) view->browser->Release();
  view->browser = nullptr;
  view->window = nullptr;
  HtmlSite* const site = view->site;
  if (site == nullptr) return;
  view->site = nullptr;
  IOleObject* const object = static_cast<IOleObject*>(queryObject(site->control, OLE_OBJECT_ID));
  if (object != nullptr) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
  }
  IOleInPlaceObject* const inPlace = static_cast<IOleInPlaceObject*>(queryObject(site->control, IN_PLACE_OBJECT_ID));
  if (inPlace != nullptr) {
    inPlace->UIDeactivate();
    inPlace->InPlaceDeactivate();
    inPlace->Release();
  }
  if (site->control != nullptr) site->control->Release();
  site->control = nullptr;
  releaseSite(&site->clientSite);
}

static LRESULT CALLBACK viewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  HtmlView* const view = reinterpret_cast<HtmlView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (view != nullptr) {
    switch (message) {
      case WM_CREATE: embedBrowser(view, window); break;
      case WM_SIZE: resizeControl(view, LOWORD(lParam), HIWORD(lParam)); break;
      case WM_DESTROY: releaseBrowser(view); break;
      default: break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static void registerViewClass(HINSTANCE instance) {
  WNDCLASSA viewClass;
  memFill(&viewClass, 0, sizeof(viewClass));
  viewClass.style = VIEW_CLASS_STYLE;
  viewClass.lpfnWndProc = viewWindowProc;
  viewClass.hInstance = instance;
  viewClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  viewClass.lpszClassName = VIEW_CLASS;
  // Registered by the first view; a repeated registration fails harmlessly.
  RegisterClassA(&viewClass);
}

// The plain form of html (at most PLAIN_TEXT_CAPACITY bytes) as the control's text.
static void showPlainText(HWND control, const char* html) {
  char* const plain = static_cast<char*>(memAlloc(PLAIN_TEXT_CAPACITY));
  if (plain == nullptr) return;
  htmlToPlainText(html, plain, PLAIN_TEXT_CAPACITY);
  SetWindowTextA(control, plain);
  memFree(plain);
}

void showHtml(HtmlView* view, HINSTANCE instance, HWND placeholder, const char* text) {
  if (!view->oleReady) view->oleReady = SUCCEEDED(OleInitialize(nullptr));
  view->instance = instance;
  view->loaded = false;
  ShowWindow(placeholder, SW_HIDE);
  registerViewClass(instance);
  view->text = text;
  RECT area;
  GetWindowRect(placeholder, &area);
  const HWND parent = reinterpret_cast<HWND>(GetWindowLongPtrA(placeholder, GWLP_HWNDPARENT));
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  hideHtml(view);
  // One pixel in from each side, so the placeholder's border frames the view.
  const HWND window = CreateWindowExA(0, VIEW_CLASS, nullptr, WS_CHILD, area.left + 1, area.top,
                                      area.right - area.left - 2, area.bottom - area.top, parent, nullptr,
                                      instance, view);
  if (window != nullptr) {
    view->window = window;
    ShowWindow(window, SW_SHOW);
  }
  view->text = nullptr;
  if (view->loaded) return;
  hideHtml(view);
  ShowWindow(placeholder, SW_SHOW);
  showPlainText(placeholder, text);
}

void hideHtml(HtmlView* view) {
  if (view->window != nullptr) DestroyWindow(view->window);
  view->window = nullptr;
}

void htmlViewRelease(HtmlView* view) {
  hideHtml(view);
  if (view->oleReady) OleUninitialize();
  memFill(view, 0, sizeof(*view));
}
