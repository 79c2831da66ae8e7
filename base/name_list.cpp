// NameList over three growable arrays: the names, the wide forms that exist, and for each
// wide form the offset of its name, so that reading can pair them up again in order.
#include "base/name_list.h"

#include "base/strings.h"

void NameList::init() {
  arrayInit(&chars);
  arrayInit(&wideChars);
  arrayInit(&wideIndex);
  readOffset = 0;
  wideReadOffset = 0;
  wideIndexPos = 0;
  count = 0;
}

uint32_t NameList::add(const char* name, const WideChar* wideName) {
  const uint32_t offset = chars.size;
  // The +1 keeps each terminator, so entries sit back to back in chars and next() reaches the
  // following entry by stepping past it.
  const uint32_t length = uint32_t(strLength(name)) + 1;
  arrayGrow(&chars, length);
  memCopy(chars.data + offset, name, length);
  // An empty wide form is not stored, so next() reports null for it just as for a missing one.
  if (wideName != nullptr && wideName[0] != 0) {
    // Offsets grow with each add, so wideIndex is ascending and next() can pair entries by looking
    // only at its current position.
    arrayPush(&wideIndex, offset);
    const uint32_t wideOffset = wideChars.size;
    const uint32_t wideLength = uint32_t(wstrLength(wideName)) + 1;
    arrayGrow(&wideChars, wideLength);
    memCopy(wideChars.data + wideOffset, wideName, wideLength * sizeof(WideChar));
  }
  ++count;
  return offset;
}

bool NameList::next(const char** name, const WideChar** wideName) {
  *wideName = nullptr;
  if (readOffset >= chars.size) {
    *name = nullptr;
    return false;
  }
  const char* const entry = chars.data + readOffset;
  *name = entry;
  // An entry has a wide form exactly when the next wideIndex value equals its offset; for example,
  // names at 0, 4 and 9 with wide forms for 0 and 9 give wideIndex {0, 9}, so the entry at 4 gets
  // null.
  if (wideIndexPos < wideIndex.size && wideIndex.data[wideIndexPos] == readOffset) {
    const WideChar* const wide = wideChars.data + wideReadOffset;
    *wideName = wide;
    ++wideIndexPos;
    wideReadOffset += uint32_t(wstrLength(wide)) + 1;
  }
  readOffset += uint32_t(strLength(entry)) + 1;
  return true;
}

bool NameList::nextInto(char* nameBuf, WideChar* wideBuf, int size) {
  const char* name;
  const WideChar* wideName;
  if (nameBuf == nullptr || !next(&name, &wideName)) return false;
  strCopyN(nameBuf, name, size);
  if (wideBuf != nullptr) {
    // Gives wideBuf an empty string when the entry has no wide form, so the caller never sees
    // stale contents.
    static const WideChar empty[1] = {0};
    copyUpToW(wideBuf, wideName != nullptr ? wideName : empty, size);
  }
  return true;
}

void NameList::rewind() {
  readOffset = 0;
  wideReadOffset = 0;
  wideIndexPos = 0;
}

// release frees the arrays, and init then resets the read positions and count that release leaves
// alone.
void NameList::clear() {
  release();
  init();
}

void NameList::release() {
  arrayClear(&chars);
  arrayClear(&wideChars);
  arrayClear(&wideIndex);
}
