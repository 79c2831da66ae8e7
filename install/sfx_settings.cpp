// Defaults and teardown of the module's settings.
#include "install/sfx_settings.h"

#include "base/memory.h"
#include "base/strings.h"

void sfxSettingsInit(SfxSettings* settings) { memFill(settings, 0, sizeof(*settings)); }

void sfxSettingsRelease(SfxSettings* settings) {
  // The password is wiped before the texts are freed. The pointers are reset so that a second
  // release does not pass the freed buffers again.
  memFill(settings->password, 0, sizeof(settings->password));
  memFree(settings->displayText);
  memFree(settings->licenseText);
  settings->displayText = nullptr;
  settings->licenseText = nullptr;
}
