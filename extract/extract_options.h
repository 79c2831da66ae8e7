// ExtractOptions: the settings of one extraction run. The module fills them for its one
// run over its own file; tul fills them from its command line.
#pragma once

#include "base/name_list.h"
#include "base/types.h"
#include "crypt/key_derivation.h"

// What to do when an output exists.
const int OVERWRITE_ASK = 0;
const int OVERWRITE_ALWAYS = 1;
const int OVERWRITE_NEVER = 2;
const int OVERWRITE_RENAME = 3;

// Mode of matchMask that extraction uses: folder-aware with subfolders for wildcard names.
const uint32_t EXTRACT_MASK_MODE = 4;

struct ExtractOptions {
  char command;  // 'X' with paths, 'E' without, 'T' test, 'P' print, 'I' information
  NameList archives;
  NameList masks;
  NameList exclusions;
  char password[PASSWORD_CAPACITY];  // for encrypted headers; may be filled by the prompt
  int32_t overwriteMode;
  bool neverAsk;
  char outputPrefix[NAME_CAPACITY];
  WideChar outputWidePrefix[NAME_CAPACITY];
  bool restoreSecurity;
  int32_t setModTime;  // non-zero: set that time on outputs
  int32_t setCreateTime;
  int32_t setAccessTime;
  bool testOnly;
  bool keepBroken;
  int32_t versionMode;
  int32_t scanAll;
  bool updateOnly;
  bool freshenOnly;
};

// Defaults: command 'X', empty lists, ask before overwriting, all times set, security
// restored, everything else off.
void initExtractOptions(ExtractOptions* options);
// Frees the lists and wipes the password.
void destroyExtractOptions(ExtractOptions* options);
