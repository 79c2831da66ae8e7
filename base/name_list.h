// NameList: an append-only list of names, each with an optional UTF-16 form, read back in
// the order they were added. The extraction options keep their file masks in it.
#pragma once

#include "base/memory.h"
#include "base/types.h"

struct NameList {
  GrowArray<char> chars;  // every narrow name, each with its terminator
  uint32_t readOffset;  // offset in chars of the next name to return
  GrowArray<WideChar> wideChars;  // the wide forms that exist, each with its zero unit
  uint32_t wideReadOffset;  // offset in wideChars of the next wide form to return
  GrowArray<uint32_t> wideIndex;  // for each wide form, in order, its entry's offset in chars
  uint32_t wideIndexPos;  // next position in wideIndex
  uint32_t count;  // entries added

  // Empty list; call before first use.
  void init();
  // Appends a name and, when wideName is non-null and non-empty, its wide form. Returns
  // the entry's offset in chars. Ends the process through reportOutOfMemory on failure.
  uint32_t add(const char* name, const WideChar* wideName);
  // The next entry: *name points into the list, *wideName at its wide form or null. The
  // pointers stay valid until the next add or clear. False (and *name null) at the end.
  bool next(const char** name, const WideChar** wideName);
  // Copies the next entry into nameBuf (strCopyN with size: unterminated when the name has
  // size bytes or more) and, when wideBuf is given, its wide form or an empty string
  // (copyUpToW with size). False when nameBuf is null or the list is at its end.
  bool nextInto(char* nameBuf, WideChar* wideBuf, int size);
  // Reading starts again at the first entry.
  void rewind();
  // Removes every entry and frees the memory.
  void clear();
  // Frees the memory; the list must be init-ed again before further use.
  void release();
};
