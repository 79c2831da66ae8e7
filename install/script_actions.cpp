// The records of the later passes: their lists, and which entries a Delete may remove.
#include "install/script_actions.h"

#include "base/char_sets.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "install/script_commands.h"
#include "install/script_paths.h"

void scriptActionsInit(ScriptActions* actions) {
  arrayInit(&actions->launches);
  arrayInit(&actions->deletions);
  arrayInit(&actions->shortcuts);
}

void scriptActionsRelease(ScriptActions* actions) {
  arrayClear(&actions->launches);
  arrayClear(&actions->deletions);
  arrayClear(&actions->shortcuts);
}

// A folder no longer than its root ("C:\", "\\server\share\"), or hardly longer than one.
static bool isRootFolder(const char* folder) {
  // Shorter than "C:\x": a root whichever way it is written.
  const int SHORTEST_BELOW_ROOT = 4;
  char root[NAME_CAPACITY];
  getPathRoot(folder, root, sizeof(root));
  const int length = strLength(folder);
  return length < SHORTEST_BELOW_ROOT || length <= strLength(root);
}

void addDeleteRequest(const ScriptContext* context, const ScriptLine* line) {
  // The value is always read under the destination, even when it looks absolute.
  char mask[NAME_CAPACITY];
  copyUpTo(mask, context->destination, NAME_CAPACITY);
  if (mask[0] != 0 && !isPathSeparator(uint8_t(*lastCharOf(mask)))) strAppend(mask, "\\");
  const int used = strLength(mask);
  copyUpTo(mask + used, line->value, NAME_CAPACITY - used);
  const bool wildcards = hasWildcards(mask, nullptr);
  if (!wildcards && isPathAtOrAbove(mask, context->destination)) return;
  arrayGrow(&context->actions->deletions, 1);
  DeleteRequest* const request = &context->actions->deletions.data[context->actions->deletions.size - 1];
  copyUpTo(request->mask, mask, NAME_CAPACITY);
  copyUpTo(request->destination, context->destination, NAME_CAPACITY);
  request->stopAtFolder = wildcards && isRootFolder(context->destination);
}

DeleteDecision deleteEntryDecision(const DeleteRequest* request, const char* entry, bool isFolder) {
  if (isPathAtOrAbove(entry, request->destination)) return DELETE_SKIP_ENTRY;
  if (isFolder && request->stopAtFolder) return DELETE_STOP;
  return DELETE_ENTRY;
}
