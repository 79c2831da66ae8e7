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

// Room before the full path for "\\?\UNC" (which replaces the first '\' of "\\server").
const int PREFIX_ROOM = 8;
// The prefix, a current folder of up to NAME_CAPACITY units, a separator and a name.
const int LONG_NAME_CAPACITY = PREFIX_ROOM + 2 * NAME_CAPACITY + 1;

wchar_t longNames[2][LONG_NAME_CAPACITY];
wchar_t convertedName[NAME_CAPACITY];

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

// "\\?\" + the full path of name into buffer; null when the name does not qualify.
const wchar_t* prefixFullPath(const wchar_t* name, wchar_t* buffer) {
  if (name[0] == 0) return nullptr;
  wchar_t* const full = buffer + PREFIX_ROOM;
  int used = 0;
  const bool driveRooted = name[1] == L':' && isSeparator(name[2]);
  if (!driveRooted && !(isSeparator(name[0]) && isSeparator(name[1]))) {
    // "\x" and "C:x" depend on the current drive's folder; they keep the plain rules.
    if (isSeparator(name[0]) || name[1] == L':') return nullptr;
    used = int(GetCurrentDirectoryW(NAME_CAPACITY, full));
    if (used == 0 || used >= NAME_CAPACITY) return nullptr;
    if (full[used - 1] != L'\\') full[used++] = L'\\';
  }
  for (int i = 0; (full[used + i] = name[i]) != 0; ++i) {
    if (i == NAME_CAPACITY - 1) return nullptr;
  }
  const bool unc = full[0] == L'\\' && full[1] == L'\\';
  if (unc && (full[2] == L'?' || full[2] == L'.')) return nullptr;  // already "\\?\" or "\\.\"
  const wchar_t* const prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  wchar_t* const start = unc ? full - 6 : full - 4;
  for (int i = 0; prefix[i] != 0; ++i) start[i] = prefix[i];
  return isLiteral(start, unc ? 8 : 7) ? start : nullptr;
}

}  // namespace

const wchar_t* wideCallName(const char* name, const WideChar* wideName, int slot) {
  if (!osUseWideCalls()) return nullptr;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(wideName);
  if (wide == nullptr || wide[0] == 0) {
    if (name == nullptr || MultiByteToWideChar(CP_ACP, 0, name, -1, convertedName, NAME_CAPACITY) == 0) return nullptr;
    wide = convertedName;
  }
  const wchar_t* const prefixed = prefixFullPath(wide, longNames[slot]);
  if (prefixed != nullptr) return prefixed;
  // The plain form in the slot too, so that a rename's two names do not share a buffer.
  lstrcpynW(longNames[slot], wide, LONG_NAME_CAPACITY);
  return longNames[slot];
}
