// Device names, trailing dots and spaces, and stream colons in output names. Narrow names are
// walked by characters: in a double-byte code page a trail byte may equal '\', but never '/',
// '.', ':' or a space, so those are safe to test byte by byte once a component is found.
#include "base/windows_names.h"

#include "base/char_sets.h"

namespace {

// Bytes below this are control characters, which no Windows file name may contain.
const uint8_t FIRST_PRINTABLE = 0x20;
// UTF-8 of the superscript digits 1, 2 and 3: a lead byte and one of three trail bytes.
const uint8_t SUPERSCRIPT_LEAD = 0xC2;

inline const char* nextUnit(const char* p) { return nextChar(p); }
inline const WideChar* nextUnit(const WideChar* p) { return p + 1; }

template <typename Char>
const Char* componentEnd(const Char* p) {
  while (*p != 0 && !isPathSeparator(*p)) p = nextUnit(p);
  return p;
}

template <typename Char>
bool isDotComponent(const Char* start, const Char* end) {
  return (end - start == 1 && start[0] == '.') || (end - start == 2 && start[0] == '.' && start[1] == '.');
}

// The compaction writes at most as many units as it has read, so it works in place.
template <typename Char>
bool tidyName(Char* name) {
  bool replacedColon = false;
  Char* out = name;
  const Char* p = name;
  while (*p != 0) {
    const Char* const end = componentEnd(p);
    if (end != p && !isDotComponent(p, end)) {
      if (out != name) *out++ = '\\';
      for (; p < end; ++p) {
        const bool colon = *p == ':';
        replacedColon |= colon;
        *out++ = colon ? Char('_') : *p;
      }
    }
    p = *end != 0 ? end + 1 : end;
  }
  *out = 0;
  return replacedColon;
}

bool equalsUpper(const char* s, const char* word, int length) {
  for (int i = 0; i < length; ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

// Units of a device digit at p (0-9, or a superscript 1-3 in UTF-8), 0 when there is none.
int deviceDigitLength(const char* p) {
  if (*p >= '0' && *p <= '9') return 1;
  const uint8_t trail = uint8_t(p[1]);
  const bool superscript = trail == 0xB9 || trail == 0xB2 || trail == 0xB3;
  return uint8_t(p[0]) == SUPERSCRIPT_LEAD && superscript ? 2 : 0;
}

// Device names of three letters; the last two take a digit.
const char DEVICE_STEMS[] = "CONPRNAUXNULCOMLPT";
const int DEVICE_STEM_COUNT = 6;
const int NUMBERED_STEMS_FROM = 4;

// base: the component up to its first dot, without the spaces before that dot.
bool isDeviceBase(const char* base, int length) {
  if (length < 3) return false;
  for (int stem = 0; stem < DEVICE_STEM_COUNT; ++stem) {
    if (!equalsUpper(base, DEVICE_STEMS + 3 * stem, 3)) continue;
    if (stem < NUMBERED_STEMS_FROM) return length == 3;
    return length > 3 && deviceDigitLength(base + 3) == length - 3;
  }
  return false;
}

bool isDeviceComponent(const char* start, const char* end) {
  const char* baseEnd = start;
  while (baseEnd < end && *baseEnd != '.') baseEnd = nextChar(baseEnd);
  while (baseEnd > start && baseEnd[-1] == ' ') --baseEnd;
  return isDeviceBase(start, int(baseEnd - start));
}

// The last character of a component, or null for an empty one.
char* lastCharOfComponent(char* start, const char* end) {
  char* last = nullptr;
  for (char* p = start; p < end; p = nextChar(p)) last = p;
  return last;
}

bool endsInDotOrSpace(const char* start, const char* end) {
  if (start == end || isDotComponent(start, end)) return false;
  const char* const last = lastCharOfComponent(const_cast<char*>(start), end);
  return *last == '.' || *last == ' ';
}

bool hasInvalidCharacter(const char* name) {
  for (const char* p = name; *p != 0; p = nextChar(p)) {
    const uint8_t c = uint8_t(*p);
    if (c < FIRST_PRINTABLE) return true;
    for (const char* bad = "<>:\"|?*"; *bad != 0; ++bad) {
      if (c == uint8_t(*bad)) return true;
    }
  }
  return false;
}

bool hasTrailingDotOrSpace(const char* path) {
  for (const char* p = path; *p != 0;) {
    const char* const end = componentEnd(p);
    if (endsInDotOrSpace(p, end)) return true;
    p = *end != 0 ? end + 1 : end;
  }
  return false;
}

}  // namespace

bool tidyOutputName(char* name) { return tidyName(name); }
bool tidyOutputNameW(WideChar* name) { return tidyName(name); }

bool hasDeviceComponent(const char* path) {
  for (const char* p = path; *p != 0;) {
    const char* const end = componentEnd(p);
    if (isDeviceComponent(p, end)) return true;
    p = *end != 0 ? end + 1 : end;
  }
  return false;
}

bool repairTrailingDotsAndSpaces(char* path) {
  bool changed = false;
  for (char* p = path; *p != 0;) {
    char* const end = const_cast<char*>(componentEnd(p));
    if (endsInDotOrSpace(p, end)) {
      *lastCharOfComponent(p, end) = '_';
      changed = true;
    }
    p = *end != 0 ? end + 1 : end;
  }
  return changed;
}

EntryNameDecision decideEntryName(char* name, WideChar* wideName, bool plainCallsOnly) {
  bool repaired = tidyOutputName(name);
  tidyOutputNameW(wideName);
  if (plainCallsOnly) {
    if (hasDeviceComponent(name)) return ENTRY_NAME_REFUSED;
    repaired |= repairTrailingDotsAndSpaces(name);
  }
  return repaired ? ENTRY_NAME_REPAIRED : ENTRY_NAME_KEPT;
}

// The console's own names, special only when a whole component is one of them.
static bool hasConsoleComponent(const char* path) {
  for (const char* p = path; *p != 0;) {
    const char* const end = componentEnd(p);
    const int length = int(end - p);
    if ((length == 6 && equalsUpper(p, "CONIN$", 6)) || (length == 7 && equalsUpper(p, "CONOUT$", 7))) return true;
    p = *end != 0 ? end + 1 : end;
  }
  return false;
}

WindowsNameProblem windowsNameProblem(const char* name) {
  if (hasDeviceComponent(name) || hasConsoleComponent(name)) return WINDOWS_NAME_DEVICE;
  if (hasInvalidCharacter(name)) return WINDOWS_NAME_CHARACTERS;
  if (hasTrailingDotOrSpace(name)) return WINDOWS_NAME_TRAILING_DOT_OR_SPACE;
  return WINDOWS_NAME_PLAIN;
}
