// The boundary between the core's path form and the disk's on POSIX: the core separates
// folders with '\', the disk with '/'. Every POSIX file call converts its names here first.
#pragma once

#include "base/types.h"

// Copies name with every '\' turned into '/'; capacity counts bytes with the terminator.
// False when the name does not fit (out then holds a terminated prefix).
bool toDiskPath(const char* name, char* out, int capacity);
// The reverse: '/' becomes '\'. False when the name does not fit.
bool fromDiskPath(const char* name, char* out, int capacity);
// UTF-16 name to the disk's UTF-8 form with '\' turned into '/'. Unpaired surrogates become
// '?'. False when the result does not fit.
bool wideToDiskPath(const WideChar* wide, char* out, int capacity);
// A disk name (UTF-8, '/') to the core's UTF-16 form with '\'. Malformed UTF-8 bytes become
// '?'. False when the result does not fit.
bool diskPathToWide(const char* name, WideChar* out, int capacity);

// The narrow code page on POSIX is UTF-8; these are its conversions to and from UTF-16
// (the forms behind osAnsiToWide and osWideToAnsi). capacity counts units / bytes with the
// terminator. Malformed input (bad UTF-8 bytes, unpaired surrogates) becomes '?'. False when
// the result does not fit; out then holds a terminated prefix (when capacity > 0).
bool utf8ToUtf16(const char* source, WideChar* out, int capacity);
bool utf16ToUtf8(const WideChar* source, char* out, int capacity);
