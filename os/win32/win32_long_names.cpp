// Win32 implementation detail of the platform layer's names: the "\\?\" prefix.
//
// On the NT family every name reaches the W functions as "\\?\" + its full path. The prefix
// turns the plain path rules off: a name like CON, nul.txt or COM1.log is an ordinary file
// instead of a device, trailing dots and spaces are kept instead of stripped, and paths may
// exceed MAX_PATH. It also turns off the normalisation of '/', "." and "..", so only names
// that have none get it; the extraction hands over such names, and a user's relative
// "..\x.tul" keeps the plain rules, which resolve it. A relative name is joined to the
// current folder (the system's normalised full path), never passed through GetFullPathName
// as a whole, which maps a trailing device name to "\\.\CON" on older systems.
#include "os/win32/win32_long_names.h"

#include "os/os.h"

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// No '/', and no empty, "." or ".." component after the root; a trailing '\' is allowed.
bool isLiteral(const wchar_t* path, int rootLength) {
  const wchar_t* component = path + rootLength;
  for (const wchar_t* p = component;; ++p) {
    if (*p == L'/') return false;
    if (*p != L'\\' && *p != 0) continue;
    const int length = int(p - component);
    const bool dots = component[0] == L'.' && (length == 1 || (length == 2 && component[1] == L'.'));
    if (dots || (length == 0 && *p != 0)) return false;
    if (*p == 0) return true;
    component = p + 1;
  }
}

// Appends text to out at *used; false when it does not fit.
bool append(wchar_t* out, int* used, const wchar_t* text) {
  for (; *text != 0; ++text) {
    if (*used >= LONG_NAME_CAPACITY - 1) return false;
    out[(*used)++] = *text;
  }
  out[*used] = 0;
  return true;
}

// "\\?\" + full path of a literal name into out; false when the name does not qualify.
bool prefixFullPath(const wchar_t* name, wchar_t* out) {
  if (name[0] == 0) return false;
  wchar_t folder[LONG_NAME_CAPACITY];
  folder[0] = 0;
  const bool driveRooted = name[0] != 0 && name[1] == L':' && isSeparator(name[2]);
  const bool unc = isSeparator(name[0]) && isSeparator(name[1]);
  if (!driveRooted && !unc) {
    // "\x" and "C:x" depend on the current drive's folder; they keep the plain rules.
    if (isSeparator(name[0]) || (name[0] != 0 && name[1] == L':')) return false;
    const DWORD length = GetCurrentDirectoryW(LONG_NAME_CAPACITY, folder);
    if (length == 0 || length >= DWORD(LONG_NAME_CAPACITY - 1)) return false;
    if (folder[length - 1] != L'\\') {
      folder[length] = L'\\';
      folder[length + 1] = 0;
    }
  }
  const wchar_t* const full = folder[0] != 0 ? folder : name;
  if (full[2] == L'?' || full[2] == L'.') return false;  // already "\\?\" or "\\.\"
  const bool fullUnc = full[0] == L'\\' && full[1] == L'\\';
  int used = 0;
  out[0] = 0;
  if (!append(out, &used, fullUnc ? L"\\\\?\\UNC" : L"\\\\?\\") || !append(out, &used, fullUnc ? full + 1 : full)) {
    return false;
  }
  if (full == folder && !append(out, &used, name)) return false;
  return isLiteral(out, fullUnc ? 8 : 7);
}

}  // namespace

const wchar_t* wideCallName(const char* name, const WideChar* wideName, LongName* buffer) {
  if (!osUseWideCalls()) return nullptr;
  wchar_t converted[NAME_CAPACITY];
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(wideName);
  if (wide == nullptr || wide[0] == 0) {
    if (name == nullptr || MultiByteToWideChar(CP_ACP, 0, name, -1, converted, NAME_CAPACITY) == 0) return nullptr;
    wide = converted;
  }
  if (!prefixFullPath(wide, buffer->text)) lstrcpynW(buffer->text, wide, LONG_NAME_CAPACITY);
  return buffer->text;
}
