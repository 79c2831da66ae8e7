// Checks and repairs archived names before anything is created on disk: validity of a
// name, replacement of characters the file system refuses, and the reduction of a name to
// a relative path that cannot leave the destination folder.
#pragma once

#include "base/types.h"

// False when name is empty; has a ':' at or after its third byte; has a character whose
// first byte is below 0x20; has a space directly before a separator; or contains one of
// ?*<>|". Otherwise true.
bool isValidName(const char* name);
// In place, character by character, each character whose first byte is one of these
// becomes '_': '?' and '*' always; '<', '>', '|', '"' and bytes below 0x20 when strict;
// ':' at byte position 2 or later; a space directly before a separator.
void replaceInvalidChars(char* name, bool strict);
// Drops everything that could place a file outside the destination: parent references,
// drive and UNC prefixes, leading separators and "." elements; a name that is only ".."
// becomes empty. Byte-wise. When out is non-null the result (at most NAME_CAPACITY - 1
// bytes) is copied there and out is returned; out may be name itself. Without out, the
// result is a pointer into name.
const char* safePath(const char* name, char* out);
// The same for UTF-16 names (NAME_CAPACITY - 1 units at most), which also removes a UNC
// prefix that follows a drive prefix.
const WideChar* safePathW(const WideChar* name, WideChar* out);
