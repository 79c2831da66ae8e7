// tul's commands. Each returns the process exit code; messages have been shown by then.
#pragma once

#include "cli/command_line.h"
#include "cli/text_forms.h"

class ArchiveReader;

int runAdd(const CommandLine& line);
int runList(const CommandLine& line);
// Extraction (x) and test (t) both run the extraction loop; the test writes nothing.
int runExtract(const CommandLine& line);
int runComment(const CommandLine& line);

// Opens the archive named on the command line in reader (whose settings carry the
// password) and checks its main block. 0 when the reader is ready at the first block, else
// the exit code to end with, the reason shown. A damaged main block is tolerated, as the
// extraction does; *mainDamaged tells about it and nothing has been shown for it yet.
int openArchiveForCommand(const CommandLine& line, ArchiveReader* reader, CoreName* name,
                          bool* mainDamaged);
