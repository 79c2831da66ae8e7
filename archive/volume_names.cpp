// Deriving the next volume's name. One routine over wide units serves narrow and wide names:
// only the name part is looked at, and there digits and dots are single units in every code
// page (trail bytes of double-byte code pages lie above '9'), so walking it unit by unit is
// safe, and a narrow name's bytes pass through the wide copy unchanged.
#include "archive/volume_names.h"

#include "base/path_names.h"
#include "base/strings.h"

namespace {

// What a name without an extension, or with an empty or a module's one, continues with.
const char ARCHIVE_EXTENSION[] = "tul";
// Extensions of a self-extracting first volume; its followers use ARCHIVE_EXTENSION.
const char MODULE_EXTENSIONS[][sizeof "exe"] = {"exe", "sfx"};
// Where the extension scheme starts counting: arc.tul is followed by arc.t00.
const char FIRST_COUNT[] = "00";
// A numbered-scheme name without any number counts as part 1; its follower gets this
// marker and the number 2 before the extension (arc.tul -> arc.part2.tul).
const char FIRST_NUMBERED_FOLLOWER[] = ".part2";

template <typename C>
int lengthOf(const C* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool equalsAsciiNoCase(const WideChar* text, const char* ascii) {
  for (; *ascii != 0; ++text, ++ascii) {
    uint32_t c = uint32_t(*text);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != uint32_t(uint8_t(*ascii))) return false;
  }
  return *text == 0;
}

// The name being derived, with its length and the start of its name part.
struct VolumeName {
  WideChar* text;
  int capacity;
  int length;
  int nameStart;

  // Puts ASCII text at position at, moving what follows to the right.
  bool insert(int at, const char* ascii) {
    const int count = int(strLength(ascii));
    if (length + count >= capacity) return false;
    for (int i = length; i >= at; --i) text[i + count] = text[i];
    for (int i = 0; i < count; ++i) text[at + i] = WideChar(uint8_t(ascii[i]));
    length += count;
    return true;
  }
  // Replaces everything from position from on by ASCII text.
  bool replaceTail(int from, const char* ascii) {
    const int count = int(strLength(ascii));
    if (from + count >= capacity) return false;
    for (int i = 0; i < count; ++i) text[from + i] = WideChar(uint8_t(ascii[i]));
    text[from + count] = 0;
    length = from + count;
    return true;
  }
  // Position of the last '.' of the name part, or -1.
  int lastDot() const {
    for (int i = length - 1; i >= nameStart; --i) {
      if (text[i] == '.') return i;
    }
    return -1;
  }
  int firstDot() const {
    for (int i = nameStart; i < length; ++i) {
      if (text[i] == '.') return i;
    }
    return -1;
  }
};

// The extension every scheme counts from: added when missing, "tul" instead of an empty
// one or a module's. The position of its dot, or -1 when the name does not fit.
int prepareExtension(VolumeName* name) {
  int dot = name->lastDot();
  if (dot < 0) {
    dot = name->length;
    if (!name->insert(dot, ".") || !name->insert(dot + 1, ARCHIVE_EXTENSION)) return -1;
    return dot;
  }
  bool replace = dot == name->length - 1;
  for (const char* moduleExtension : MODULE_EXTENSIONS) {
    replace = replace || equalsAsciiNoCase(name->text + dot + 1, moduleExtension);
  }
  if (replace && !name->replaceTail(dot + 1, ARCHIVE_EXTENSION)) return -1;
  return dot;
}

// arc.tul -> arc.t00; arc.t09 -> arc.t10; arc.t99 -> arc.u00; arc.999 -> arc.A00.
bool countExtension(VolumeName* name, int dot) {
  WideChar* const extension = name->text + dot + 1;
  const int extensionLength = name->length - dot - 1;
  if (extensionLength < 3 || !isDigit(uint32_t(extension[1])) || !isDigit(uint32_t(extension[2]))) {
    return name->replaceTail(dot + 2, FIRST_COUNT);
  }
  for (int i = 2;; --i) {
    if (i == 0) {
      extension[0] = extension[0] == '9' ? WideChar('A') : WideChar(extension[0] + 1);
      return true;
    }
    if (extension[i] != '9') {
      extension[i] = WideChar(extension[i] + 1);
      return true;
    }
    extension[i] = '0';
  }
}

// The position of the last digit of the volume number, or -1 when the name part has no
// digit. The number is the digit run that ends at the name part's last digit, unless a
// digit stands nearer to its left before any '.' and after the name part's first '.'
// (x.p1a2.tul counts the 1).
int volumeNumberEnd(const VolumeName& name) {
  int last = -1;
  for (int i = name.length - 1; i >= name.nameStart && last < 0; --i) {
    if (isDigit(uint32_t(name.text[i]))) last = i;
  }
  if (last < 0) return -1;
  int runStart = last;
  while (runStart > name.nameStart && isDigit(uint32_t(name.text[runStart - 1]))) --runStart;
  const int firstDot = name.firstDot();
  for (int i = runStart - 1; i >= name.nameStart && name.text[i] != '.'; --i) {
    if (isDigit(uint32_t(name.text[i]))) return firstDot >= 0 && i > firstDot ? i : last;
  }
  return last;
}

// arc.part1.tul -> arc.part2.tul; arc.part9.tul -> arc.part10.tul.
bool countNumber(VolumeName* name, int dot) {
  const int end = volumeNumberEnd(*name);
  if (end < 0) return name->insert(dot, FIRST_NUMBERED_FOLLOWER);
  for (int i = end;; --i) {
    if (i < name->nameStart || !isDigit(uint32_t(name->text[i]))) return name->insert(i + 1, "1");
    if (name->text[i] != '9') {
      name->text[i] = WideChar(name->text[i] + 1);
      return true;
    }
    name->text[i] = '0';
  }
}

// Turns the name in work (length units of capacity) into its follower in place; the new
// length, or -1 when the follower does not fit.
int deriveInWork(WideChar* work, int capacity, int length, int nameStart, bool extensionScheme) {
  VolumeName name = {work, capacity, length, nameStart};
  const int dot = prepareExtension(&name);
  if (dot < 0) return -1;
  if (!(extensionScheme ? countExtension(&name, dot) : countNumber(&name, dot))) return -1;
  return name.length;
}

// A byte passes through the wide copy as its value, so narrow names come back unchanged.
WideChar wideUnitOf(char c) { return WideChar(uint8_t(c)); }
WideChar wideUnitOf(WideChar c) { return c; }

template <typename C>
bool deriveName(C* text, int capacity, int nameStart, bool extensionScheme) {
  // Worked on a copy, so a name that does not fit stays as it was.
  WideChar work[NAME_CAPACITY];
  int length = lengthOf(text);
  if (capacity > NAME_CAPACITY || length >= capacity) return false;
  for (int i = 0; i <= length; ++i) work[i] = wideUnitOf(text[i]);
  length = deriveInWork(work, capacity, length, nameStart, extensionScheme);
  if (length < 0) return false;
  for (int i = 0; i <= length; ++i) text[i] = C(work[i]);
  return true;
}

}  // namespace

bool nextVolumeName(char* name, int capacity, bool extensionScheme) {
  return deriveName(name, capacity, int(namePart(name) - name), extensionScheme);
}

bool nextVolumeNameW(WideChar* name, int capacity, bool extensionScheme) {
  return deriveName(name, capacity, int(namePartW(name) - name), extensionScheme);
}
