// tul's commands. Each returns the process exit code; messages have been shown by then.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/text_forms.h"

class ArchiveReader;

int runAdd(const CommandLine& line);
int runList(const CommandLine& line);
// Extraction (x) and test (t) both run the extraction loop; the test writes nothing.
int runExtract(const CommandLine& line);
int runComment(const CommandLine& line);
// Checks an installer script (and its Setup programs against an archive, when one is named).
int runCheckScript(const CommandLine& line);
// Writes a translated module (checking the translation file first), and a template.
int runTranslate(const CommandLine& line);
int runTranslationTemplate(const CommandLine& line);

// Reads a comment or script file whole (at most 16 MiB); false when it cannot be read.
bool readTextFile(const std::string& name, std::string* text);
// Checks script text as the module reads it and shows each finding on standard error,
// prefixed with fileName and the line. archiveNames: the names the archive holds (UTF-8),
// or null to leave Setup programs unchecked. Returns the number of findings.
int reportScriptFindings(const std::string& fileName, const std::string& text,
                         const std::vector<std::string>* archiveNames);

// Opens the archive named on the command line in reader (whose settings carry the
// password) and checks its main block. 0 when the reader is ready at the first block, else
// the exit code to end with, the reason shown. A damaged main block is tolerated, as the
// extraction does; *mainDamaged tells about it and nothing has been shown for it yet.
int openArchiveForCommand(const CommandLine& line, ArchiveReader* reader, CoreName* name,
                          bool* mainDamaged);
