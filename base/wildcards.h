// Matching archived names against wildcard patterns ('*' and '?') and against the masks of
// an extraction, with the folder rules that decide how far a mask reaches into subfolders.
#pragma once

#include "base/types.h"

// Folder rules of matchMask (low 16 bits of the mode).
const uint32_t MATCH_NAMES = 0;  // folders are ignored
const uint32_t MATCH_PATH = 1;  // prefix rule, then equal folders
const uint32_t MATCH_EXACT_PATH = 2;  // equal folders
const uint32_t MATCH_SUBPATH = 3;  // prefix rule, then the mask's folder and its subfolders
const uint32_t MATCH_WILDSUBPATH = 4;  // as MATCH_SUBPATH, but equal folders for a plain name
const uint32_t MATCH_MODE_MASK = 0xFFFF;
// Added to a mode: every comparison is case-sensitive.
const uint32_t MATCH_CASE_SENSITIVE = 0x80000000;

// Whether name matches pattern: '?' is any one byte, '*' any run, "*.*" every name, a
// trailing '.' in the pattern also matches a name without extension. Byte-wise; without
// caseSensitive both sides are upper-cased in the user's locale first.
bool matchWildcards(const char* pattern, const char* name, bool caseSensitive);
// Whether an archived name (already reduced by safePath) is selected by mask under the
// folder rule and case rule of mode. Names whose name part begins with the reserved prefix
// "__tul_" (any case) are never selected.
bool matchMask(const char* mask, const char* name, uint32_t mode);
