// The module's main function: for now it only proves the runtime-free start and end and
// reports the recorded exit code.
#include "app/sfx_main.h"

#include "files/error_state.h"

int sfxMain() {
  errorStateReset();
  return errorStateCode();
}
