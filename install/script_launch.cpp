// Setup and Presetup lines turned into launch requests: the program name split from its
// parameters, the -sp parameters over the script's, the verb, and how long to wait. The
// program is always named by a path (in the destination unless the script wrote an absolute
// one), so no other folder along a search path can supply a program of the same name.
#include "base/char_sets.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "install/script_commands.h"
#include "install/script_paths.h"

// Command lines this long or longer are not run at all.
static const int LAUNCH_COMMAND_LIMIT = 1014;
// Pauses after opening a document, whose program may still be starting when the shell
// returns: long in TempMode (its folder is removed next), short before extraction.
static const uint32_t DOCUMENT_GRACE_TEMP_MODE = 7000;
static const uint32_t DOCUMENT_GRACE_PRESETUP = 200;
static const uint32_t DOCUMENT_GRACE = 1000;

// The name ends at the first blank outside double quotes, or before a '/' that follows a
// character. A closing quote becomes a blank, so "C:\My App\a.exe" -x gives that name and
// the parameters " -x".
void splitLaunchCommand(char* command, char* parameters) {
  parameters[0] = 0;
  for (char* p = command; *p != 0; p = nextChar(p)) {
    if (*p == '"') {
      char* const closing = findChar(p + 1, '"');
      if (closing == nullptr) return;
      *closing = ' ';
      p = closing;
    }
    if (*p == ' ') {
      *p = 0;
      copyUpTo(parameters, p + 1, NAME_CAPACITY);
      return;
    }
    if (*p == '/' && p != command && p[-1] != '"') {
      copyUpTo(parameters, p, NAME_CAPACITY);
      *p = 0;
      return;
    }
  }
}

// The program's path: in the destination unless written absolute; "name" becomes
// "name.exe" when only that exists. False when nothing of either name exists.
static bool findProgram(const ScriptContext* context, const char* name, char* path) {
  char withExe[NAME_CAPACITY];
  joinToFolder(context->destination, name, withExe, NAME_CAPACITY);
  normalizePath(withExe, path, NAME_CAPACITY);
  if (context->system->pathExists(path)) return true;
  copyUpTo(withExe, path, NAME_CAPACITY - 4);
  strAppend(withExe, ".exe");
  if (!context->system->pathExists(withExe)) return false;
  copyUpTo(path, withExe, NAME_CAPACITY);
  return true;
}

void addLaunchRequest(const ScriptContext* context, const ScriptLine* line, bool presetup) {
  if (strLength(line->value) >= LAUNCH_COMMAND_LIMIT) return;
  // Filled in place: the request is large, and the module's stack frames stay small.
  GrowArray<LaunchRequest>* const launches = &context->actions->launches;
  arrayGrow(launches, 1);
  LaunchRequest* const request = &launches->data[launches->size - 1];
  char command[NAME_CAPACITY];
  copyUpTo(command, line->value, NAME_CAPACITY);
  splitLaunchCommand(command, request->parameters);
  // The name without the quote that opened it.
  const char* const name = command[0] == '"' ? command + 1 : command;
  if (!findProgram(context, name, request->file) && presetup) {
    --launches->size;
    return;
  }
  const SfxSettings* const settings = context->settings;
  if (settings->setupParams[0] != 0) copyUpTo(request->parameters, settings->setupParams, NAME_CAPACITY);
  const char* const program = request->file;
  request->installVerb = hasExtension(program, "inf");
  request->waitForExit = presetup || settings->tempMode;
  request->graceMilliseconds = 0;
  if (!hasExtension(program, "exe")) {
    request->graceMilliseconds = presetup ? DOCUMENT_GRACE_PRESETUP
                                 : settings->tempMode ? DOCUMENT_GRACE_TEMP_MODE
                                                      : DOCUMENT_GRACE;
  }
}
