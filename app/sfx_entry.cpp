// The module's entry point. No C runtime runs before it: it calls the main function, which
// never returns, and guards with ExitProcess in case it does.
#include "app/sfx_main.h"
#include "os/os.h"

extern "C" void sfxEntry() {
  const int code = sfxMain();
  osExitProcess(code);
}
