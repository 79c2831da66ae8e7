// Making room for an output: the overwrite modes and the replace question, the check that
// protects files which merely carry the wanted name as their short name, automatic unique
// names, and the creation of folder entries.
#pragma once

#include "base/time_record.h"
#include "base/types.h"

class DiskFile;
struct ExtractOptions;

struct OutputRequest {
  char* name;  // NAME_CAPACITY bytes; may be changed by a rename
  WideChar* wideName;  // NAME_CAPACITY units; emptied when the name is changed
  const TimeRecord* modified;
  int64_t size;
  bool skipped;  // out: the user (or the mode) chose to keep the existing file
  bool cancelled;  // out: the user chose to end the run
};

// Prepares the output path and, with a file object, creates the file. Without one (a folder
// entry over an existing file) it deletes the file in the way. True on success; on failure
// request->skipped or request->cancelled tell a choice of the user from an error.
bool prepareOutput(const ExtractOptions* options, DiskFile* file, OutputRequest* request);

// Creates a folder entry (with its attributes and times). True when the folder exists now;
// *cancelled tells that the user ended the run when asked about a file in the way.
bool createFolderEntry(const ExtractOptions* options, char* name, WideChar* wideName, uint32_t attributes,
                       const TimeRecord* mtime, const TimeRecord* ctime, const TimeRecord* atime, bool* cancelled);
