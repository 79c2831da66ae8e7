// Fixed-width integers and the UTF-16 unit type shared by every layer. Only freestanding
// headers are used here, so the module can include it without a C runtime.
#pragma once

#include <stddef.h>
#include <stdint.h>

// One UTF-16 code unit. wchar_t is 16 bits on Windows but 32 bits elsewhere, so the
// core never uses wchar_t; the Win32 layer casts at its boundary.
typedef uint16_t WideChar;

// Names are at most 1023 characters plus the terminator, in narrow and in wide form.
const int NAME_CAPACITY = 1024;
