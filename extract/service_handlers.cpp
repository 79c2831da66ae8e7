// Security descriptors and alternate data streams are not restored yet: the blocks are
// passed over (the extraction loop moves on to the next block after each of them).
#include "extract/service_handlers.h"

void applySecurity(ArchiveReader*, const char*, const WideChar*) {}

void writeStream(ArchiveReader*, const char*, const WideChar*) {}
