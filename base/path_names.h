// Taking names apart and putting them together: name and folder parts, extensions, roots,
// separators and wildcards. Narrow names are walked by characters (base/char_sets.h), so a
// trail byte is never taken for a separator or a dot.
// All results point into the argument or go to caller-owned buffers.
#pragma once

#include "base/types.h"

// The part after the last separator; without one, after a drive prefix (a single-byte first
// character followed by ':'), else the whole path.
const char* namePart(const char* path);
const WideChar* namePartW(const WideChar* path);
inline char* namePart(char* path) {
  return const_cast<char*>(namePart(static_cast<const char*>(path)));
}
inline WideChar* namePartW(WideChar* path) {
  return const_cast<WideChar*>(namePartW(static_cast<const WideChar*>(path)));
}
// Start of the last character; the path itself when it is empty.
const char* lastCharOf(const char* path);
// The last '.' inside the name part, or null.
const char* extensionOf(const char* path);
// The path has an extension and the text after its dot equals ext without case.
bool hasExtension(const char* path, const char* ext);
// Copies the part before the name part (with its trailing separator), cut to size - 1
// bytes and terminated.
void getFolderPart(const char* path, char* buf, int size);
// In place: cuts the name part and the separator before it, keeping a drive root's
// separator: C:\x -> C:\, C:\a\x -> C:\a, a\x -> a, \x -> \, x -> "".
void removeName(char* path);
// p starts with a letter (after upperChar) and ':'.
bool isDriveLetter(const char* p);
// The root of path into out (size bytes): "C:\" for a drive path (letter as written), the
// UNC root up to and including the backslash after the share name (the whole path when
// there is none; empty when only a server is named), else empty.
void getPathRoot(const char* path, char* out, int size);
// Replaces every '/' by '\' character-wise: in place when buf is null or src, else into
// buf (size bytes), which is made empty when src does not fit.
void slashesToBackslashes(char* src, char* buf, int size);
// When wideName is non-null and non-empty, whether it contains '*' or '?'; else whether
// name (when non-null) does.
bool hasWildcards(const char* name, const WideChar* wideName);
