// UTF-16 literals for the tests: the core's WideChar is a 16-bit unit, so u"" literals are
// passed through a cast, and results are read back into std::u16string for assertions.
#pragma once

#include <string>

#include "base/types.h"

static_assert(sizeof(char16_t) == sizeof(WideChar), "UTF-16 units of the same size");

inline const WideChar* wide(const char16_t* text) { return reinterpret_cast<const WideChar*>(text); }
inline std::u16string wideString(const WideChar* text) {
  return text == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(text));
}
