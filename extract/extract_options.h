// ExtractOptions: the settings of one extraction run. The module fills them for its one
// run over its own file; tul fills them from its command line.
#pragma once

#include "base/name_list.h"
#include "base/types.h"
#include "crypt/key_derivation.h"

// What the run does with the selected files.
enum ExtractAction : uint8_t {
  ACTION_EXTRACT,  // write them under the destination, with their paths
  ACTION_TEST,  // decode and check them, write nothing
};

// What to do when an output exists.
enum OverwriteMode : uint8_t {
  OVERWRITE_ASK,
  OVERWRITE_ALWAYS,
  OVERWRITE_NEVER,
  OVERWRITE_RENAME,  // write under a free name "name(n).ext"
};

// Mode of matchMask that extraction uses: folder-aware with subfolders for wildcard names.
const uint32_t EXTRACT_MASK_MODE = 4;

struct ExtractOptions {
  ExtractAction action;
  NameList archives;
  NameList masks;
  NameList exclusions;
  char password[PASSWORD_CAPACITY];  // for encrypted headers; may be filled by the prompt
  OverwriteMode overwriteMode;
  bool neverAsk;  // existing files are overwritten and missing volumes not asked for
  char outputPrefix[NAME_CAPACITY];
  WideChar outputWidePrefix[NAME_CAPACITY];
  bool restoreSecurity;
  bool setModTime;  // set that time on outputs
  bool setCreateTime;
  bool setAccessTime;
  bool keepBroken;  // keep an output whose check failed
  bool scanAll;  // read the whole archive even when every named file has been found
};

// Defaults: extract, empty lists, ask before overwriting, all times set, security
// restored, everything else off.
void extractOptionsInit(ExtractOptions* options);
// Frees the lists and wipes the password.
void extractOptionsRelease(ExtractOptions* options);
