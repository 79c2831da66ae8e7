// Conversions between tul's own text (UTF-8) and the forms the core takes and gives: narrow
// names in the system's ANSI code page (UTF-8 on POSIX) with a UTF-16 companion.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// A name as the core's file calls take it: the narrow ANSI form (characters the code page
// lacks become '?') and the terminated UTF-16 form.
struct CoreName {
  std::string narrow;
  std::vector<WideChar> wide;
  const WideChar* widePointer() const { return wide.data(); }
};

// False when text is not valid UTF-8.
bool utf8ToUtf16(const std::string& text, std::u16string* out);
// False when text is not valid UTF-8 or the name does not fit the core's buffers.
bool coreNameOf(const std::string& utf8, CoreName* name);
// The core's narrow text (ANSI code page) in UTF-8.
std::string ansiToUtf8(const char* ansi);
// A terminated UTF-16 string in UTF-8.
std::string wideToUtf8(const WideChar* wide);
