// Defaults and teardown of the extraction settings.
#include "extract/extract_options.h"

#include "base/strings.h"

void initExtractOptions(ExtractOptions* options) {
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

void destroyExtractOptions(ExtractOptions* options) {
  options->archives.destroy();
  options->masks.destroy();
  options->exclusions.destroy();
  memFill(options->password, 0, sizeof(options->password));
}
