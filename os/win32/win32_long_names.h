// The names the Win32 implementation hands to the W file functions on the NT family.
#pragma once

#include <windows.h>

#include "base/types.h"

// Room for the current folder before a relative name of NAME_CAPACITY units, and the prefix.
const int LONG_NAME_CAPACITY = 2 * NAME_CAPACITY + 16;

struct LongName {
  wchar_t text[LONG_NAME_CAPACITY];
};

// The name for a W call: the wide name, or the narrow one converted, as "\\?\" + its full
// path when it is literal (no '/', no empty, "." or ".." component). Null when the A call
// with the narrow name is to be used: on the 95 family, or when neither name is given.
const wchar_t* wideCallName(const char* name, const WideChar* wideName, LongName* buffer);
