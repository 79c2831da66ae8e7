// Dispatch of the service blocks that follow a file. Security descriptors and alternate data
// streams are not restored yet: the blocks are passed over (the extraction loop moves on to
// the next block after each of them).
#include "extract/service_handlers.h"

#include "archive/archive_reader.h"
#include "base/strings.h"
#include "extract/extract_options.h"
#include "extract/service_data.h"

static void applySecurity(ServiceUnpacker*, ArchiveReader*, const char*, const WideChar*) {}

static void writeStream(ServiceUnpacker*, ArchiveReader*, const char*, const WideChar*) {}

void applyServiceBlock(const ExtractOptions* options, ServiceUnpacker* unpacker, ArchiveReader* reader,
                       const char* outputName, const WideChar* outputWideName) {
  const char* const serviceName = reader->serviceHeader.name;
  if (options->restoreSecurity && strEqual(serviceName, SERVICE_SECURITY)) {
    applySecurity(unpacker, reader, outputName, outputWideName);
  } else if (strEqual(serviceName, SERVICE_STREAM)) {
    writeStream(unpacker, reader, outputName, outputWideName);
  }
}
