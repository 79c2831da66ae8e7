// printf-like formatting into fixed buffers, the same on every platform (the module has no
// C runtime). Supported: %s %S(UTF-16) %c %d %i %u %x %X %%, flags '-' and '0', width and
// precision (also '*'), and the length prefixes l, ll and I64 for 64-bit numbers.
#pragma once

#include <stdarg.h>

#include "base/types.h"

// Formats into buffer (capacity bytes, always terminated when capacity > 0); returns the
// length written.
int formatTextV(char* buffer, int capacity, const char* format, va_list arguments);
int formatText(char* buffer, int capacity, const char* format, ...);

// Messages and names are formatted into buffers of this size.
const int FORMAT_CAPACITY = 1024;
