// Defaults and teardown of the extraction settings.
#include "extract/extract_options.h"

#include "base/strings.h"

// Non-zero time options mean "set"; this value is what a full restore uses.
const int32_t SET_TIME = 4;

void initExtractOptions(ExtractOptions* options) {
  memFill(options, 0, sizeof(*options));
  options->command = 'X';
  options->archives.init();
  options->masks.init();
  options->exclusions.init();
  options->overwriteMode = OVERWRITE_ASK;
  options->restoreSecurity = true;
  options->setModTime = SET_TIME;
  options->setCreateTime = SET_TIME;
  options->setAccessTime = SET_TIME;
}

void destroyExtractOptions(ExtractOptions* options) {
  options->archives.destroy();
  options->masks.destroy();
  options->exclusions.destroy();
  memFill(options->password, 0, sizeof(options->password));
}
