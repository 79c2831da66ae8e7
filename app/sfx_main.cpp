// The module's main function: extracts the archive appended to its own file into the
// current folder through the extraction loop, and ends with the loop's exit code. The start
// dialog, the script and the prompts replace the minimal front end later.
#include "app/sfx_main.h"

#include "base/crc32.h"
#include "extract/extract_options.h"
#include "extract/extract_session.h"
#include "files/error_state.h"
#include "os/os.h"

// Every entry of the archive is selected.
static const char ALL_ENTRIES[] = "*";

int sfxMain() {
  errorStateReset();
  crcInit();
  char ownName[NAME_CAPACITY];
  if (!osProgramFileName(ownName, NAME_CAPACITY)) {
    setCode(EXIT_OPEN_ERROR);
    return errorStateCode();
  }
  ExtractOptions options;
  initExtractOptions(&options);
  options.archives.add(ownName, nullptr);
  options.masks.add(ALL_ENTRIES, nullptr);
  ExtractSession session;
  createSession(&session);
  run(&session, &options);
  destroySession(&session);
  destroyExtractOptions(&options);
  return errorStateCode();
}
