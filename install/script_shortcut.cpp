// Shortcut lines turned into shortcut requests. Field 2 names the target and may carry
// arguments: a quoted name ends at its closing quote; otherwise the longest existing file
// before a blank or a '/' is the target and the rest are its arguments.
#include "base/char_sets.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "install/script_commands.h"
#include "install/script_paths.h"

// The fields of a Shortcut line.
enum ShortcutField : uint8_t {
  FIELD_LOCATION,
  FIELD_SOURCE,
  FIELD_SUB_FOLDER,
  FIELD_DESCRIPTION,
  FIELD_NAME,
  FIELD_ICON,
};

static ShortcutLocation locationOf(char letter) {
  switch (upperChar(letter)) {
    case 'P':
      return SHORTCUT_PROGRAMS;
    case 'S':
      return SHORTCUT_START_MENU;
    case 'T':
      return SHORTCUT_STARTUP;
    default:
      return SHORTCUT_DESKTOP;
  }
}

static bool existsInDestination(const ScriptContext* context, const char* name) {
  char path[NAME_CAPACITY];
  joinToFolder(context->destination, name, path, NAME_CAPACITY);
  return context->system->pathExists(path);
}

// Splits source into name and arguments (both NAME_CAPACITY bytes).
static void splitSource(const ScriptContext* context, const char* source, char* name, char* arguments) {
  arguments[0] = 0;
  copyUpTo(name, source, NAME_CAPACITY);
  if (source[0] == '"') {
    copyUpTo(name, source + 1, NAME_CAPACITY);
    char* const closing = name[0] != 0 ? findChar(name + 1, '"') : nullptr;
    if (closing == nullptr) return;
    copyUpTo(arguments, source + 1 + (closing - name) + 1, NAME_CAPACITY);
    *closing = 0;
    return;
  }
  if (existsInDestination(context, source)) return;
  char candidate[NAME_CAPACITY];
  for (const char* p = source; *p != 0; p = nextChar(p)) {
    if (*p != ' ' && *p != '/') continue;
    copyUpTo(candidate, source, int(p - source) + 1 < NAME_CAPACITY ? int(p - source) + 1 : NAME_CAPACITY);
    if (!existsInDestination(context, candidate)) continue;
    copyUpTo(name, candidate, NAME_CAPACITY);
    const char* rest = p + 1;
    if (*p == ' ') {
      while (*rest == ' ') ++rest;
      copyUpTo(arguments, rest, NAME_CAPACITY);
    } else {
      copyUpTo(arguments, p, NAME_CAPACITY);
    }
  }
}

// The link file's name: the name part of field 5, else of the target, with ".lnk" unless
// it has that extension already.
static void makeLinkName(const char* field, const char* target, char* out) {
  copyUpTo(out, namePart(field[0] != 0 ? field : target), NAME_CAPACITY - 4);
  if (!hasExtension(out, "lnk")) strAppend(out, ".lnk");
}

void addShortcutRequest(const ScriptContext* context, const ScriptLine* line) {
  arrayGrow(&context->actions->shortcuts, 1);
  ShortcutRequest* const request = &context->actions->shortcuts.data[context->actions->shortcuts.size - 1];
  request->location = locationOf(line->fields[FIELD_LOCATION][0]);
  copyUpTo(request->subFolder, line->fields[FIELD_SUB_FOLDER], NAME_CAPACITY);
  char* const last = const_cast<char*>(lastCharOf(request->subFolder));
  if (isPathSeparator(uint8_t(*last))) *last = 0;
  char name[NAME_CAPACITY];
  splitSource(context, line->fields[FIELD_SOURCE], name, request->arguments);
  char joined[NAME_CAPACITY];
  joinToFolder(context->destination, name, joined, NAME_CAPACITY);
  normalizePath(joined, request->target, NAME_CAPACITY);
  copyUpTo(request->workingFolder, request->target, NAME_CAPACITY);
  removeName(request->workingFolder);
  makeLinkName(line->fields[FIELD_NAME], request->target, request->linkName);
  copyUpTo(request->description, line->fields[FIELD_DESCRIPTION], NAME_CAPACITY);
  copyUpTo(request->iconFile, line->fields[FIELD_ICON], NAME_CAPACITY);
}
