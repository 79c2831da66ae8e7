// The names the Win32 implementation hands to the W file functions on the NT family.
#pragma once

#include <windows.h>

#include "base/types.h"

// The name for a W call: the wide name, or the narrow one converted, as "\\?\" + its full
// path when it is literal (no '/', no empty, "." or ".." component). Null when the A call
// with the narrow name is to be used: on the 95 family, or when neither name is given.
// The result lives in one of two static buffers (slot 0 or 1, for a rename's two names)
// until the next call for that slot: the process has one thread, and the system call that
// takes the name comes right after.
const wchar_t* wideCallName(const char* name, const WideChar* wideName, int slot);
