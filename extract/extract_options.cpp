// Defaults and teardown of the extraction settings.
#include "extract/extract_options.h"

#include "base/strings.h"

void extractOptionsInit(ExtractOptions* options) {
  // Zeroing first leaves every field not set below at zero: neverAsk, keepBroken and scanAll off,
  // the password and both prefixes empty.
  memFill(options, 0, sizeof(*options));
  options->action = ACTION_EXTRACT;
  options->archives.init();
  options->masks.init();
  options->exclusions.init();
  options->overwriteMode = OVERWRITE_ASK;
  options->restoreSecurity = true;
  options->setModTime = true;
  options->setCreateTime = true;
  options->setAccessTime = true;
}

void extractOptionsRelease(ExtractOptions* options) {
  options->archives.release();
  options->masks.release();
  options->exclusions.release();
  // Only the lists and the password are reset; the other fields keep their values.
  memFill(options->password, 0, sizeof(options->password));
}
