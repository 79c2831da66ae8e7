// The service blocks that follow an extracted or tested file: its security descriptor
// ("ACL"), set on the file, and its alternate data streams ("STM"), each written as the
// file's "name:stream". Every block is read and checked (its data, a stream's name) on every
// system, so a test run, or a run where the file system keeps neither, ends with the exit
// code an extraction on Windows gives; only setting the descriptor and writing the stream
// wait for an extraction where the system keeps them. A failure is recorded in the exit code
// and the extraction goes on.
#include "extract/service_handlers.h"

#include "archive/archive_reader.h"
#include "base/char_sets.h"
#include "base/safe_path.h"
#include "base/strings.h"
#include "extract/extract_options.h"
#include "extract/service_data.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "files/file_services.h"
#include "os/os.h"

namespace {

// The privileges are asked for once per process, by the first descriptor, whatever the
// answer; holding the security privilege lets the system access control list be set too.
bool privilegesTried = false;
bool securityPrivilegeHeld = false;

// Every stream name starts with the separator between file and stream.
const WideChar STREAM_SEPARATOR = ':';
// A one-character target gets this in front, so that "a:s" cannot be read as drive a:.
const WideChar CURRENT_FOLDER[] = {'.', '\\', 0};

// Whether the blocks of this run are applied after their checks: the run writes files, and
// the system keeps descriptors and streams.
bool appliesBlocks(const ExtractOptions* options) { return options->action == ACTION_EXTRACT && osHasFileSecurity(); }

void setSecurity(const char* name, const WideChar* wideName, const uint8_t* descriptor) {
  if (!privilegesTried) {
    privilegesTried = true;
    securityPrivilegeHeld = osEnableBackupPrivileges();
  }
  uint32_t information = OS_SECURITY_OWNER | OS_SECURITY_GROUP | OS_SECURITY_DACL;
  if (securityPrivilegeHeld) information |= OS_SECURITY_SACL;
  // The message for this case has no text; the warning is the exit code.
  if (!osSetFileSecurity(name, wideName, information, descriptor)) errorStateRecord(EXIT_WARNING);
}

// The descriptor is unpacked whole, which checks it, and then set when apply is true.
void handleSecurity(ServiceUnpacker* unpacker, ArchiveReader* reader, const char* name, const WideChar* wideName,
                    bool apply) {
  GrowArray<uint8_t> descriptor;
  arrayInit(&descriptor);
  if (unpackServiceData(unpacker, reader, &descriptor, nullptr) && apply) setSecurity(name, wideName, descriptor.data);
  arrayClear(&descriptor);
}

// The stream's full name: the target's wide name (made from the narrow one when it has
// none), then the name stored in the block, which must start with the separator and is
// kept from naming anything but a stream of the target. False (exit code 3) for a name
// that does not start so or does not fit.
bool buildStreamName(const ArchiveReader* reader, const char* name, const WideChar* wideName, WideChar* path) {
  if (wideName != nullptr && wideName[0] != 0) {
    wstrCopy(path, wideName);
  } else if (!toWide(name, path, NAME_CAPACITY)) {
    return false;
  }
  if (wstrLength(path) == 1) {
    const WideChar target = path[0];
    wstrCopy(path, CURRENT_FOLDER);
    const int prefixLength = wstrLength(CURRENT_FOLDER);
    path[prefixLength] = target;
    path[prefixLength + 1] = 0;
  }
  const int targetLength = wstrLength(path);
  const GrowArray<uint8_t>& extra = reader->serviceExtra();
  const int units = int(extra.size / 2);
  if (targetLength + units >= NAME_CAPACITY) {
    errorStateRecord(EXIT_CRC_ERROR);
    return false;
  }
  bytesLEToWide(extra.data, path + targetLength, units);
  path[targetLength + units] = 0;
  if (units == 0 || path[targetLength] != STREAM_SEPARATOR) {
    errorStateRecord(EXIT_CRC_ERROR);
    return false;
  }
  WideChar* const streamName = path + targetLength + 1;
  safePathW(streamName, streamName);
  return true;
}

// What writing a stream must leave as it was on the target.
struct TargetState {
  bool found;
  uint32_t attributes;
  uint64_t created, accessed, modified;
};

TargetState keepTarget(const char* name, const WideChar* wideName) {
  TargetState state = {false, 0, 0, 0, 0};
  state.attributes = getAttributes(name, wideName);
  state.found = state.attributes != OS_INVALID_ATTRIBUTES &&
                osGetFileTimes(name, wideName, &state.created, &state.accessed, &state.modified);
  if (state.found && (state.attributes & OS_ATTRIBUTE_READONLY) != 0) {
    setAttributes(name, wideName, state.attributes & ~OS_ATTRIBUTE_READONLY);
  }
  return state;
}

void restoreTarget(const char* name, const WideChar* wideName, const TargetState& state) {
  if (!state.found) return;
  DiskFile target;
  if (target.open(name, wideName, true, true)) {
    osSetFileTimes(target.handle, &state.created, &state.accessed, &state.modified);
    target.close();
  }
  setAttributes(name, wideName, state.attributes);
}

void writeStream(ServiceUnpacker* unpacker, ArchiveReader* reader, const char* name, const WideChar* wideName,
                 const WideChar* path) {
  const TargetState state = keepTarget(name, wideName);
  char narrowPath[NAME_CAPACITY];
  if (!toNarrow(path, narrowPath, NAME_CAPACITY)) narrowPath[0] = 0;
  // A stream whose data fails is still open at the end and is deleted with its DiskFile.
  DiskFile stream;
  if (stream.createOrReport(narrowPath, path) && unpackServiceData(unpacker, reader, nullptr, &stream)) {
    stream.close();
  }
  restoreTarget(name, wideName, state);
}

// The stream's name is checked first; the data is then written beside the target when
// apply is true, and otherwise only unpacked, which checks it.
void handleStream(ServiceUnpacker* unpacker, ArchiveReader* reader, const char* name, const WideChar* wideName,
                  bool apply) {
  WideChar path[NAME_CAPACITY];
  if (!buildStreamName(reader, name, wideName, path)) return;
  if (apply) {
    writeStream(unpacker, reader, name, wideName, path);
  } else {
    unpackServiceData(unpacker, reader, nullptr, nullptr);
  }
}

}  // namespace

void applyServiceBlock(const ExtractOptions* options, ServiceUnpacker* unpacker, ArchiveReader* reader,
                       const char* outputName, const WideChar* outputWideName) {
  const char* const serviceName = reader->serviceHeader().name;
  if (options->restoreSecurity && strEqual(serviceName, SERVICE_SECURITY)) {
    handleSecurity(unpacker, reader, outputName, outputWideName, appliesBlocks(options));
  } else if (strEqual(serviceName, SERVICE_STREAM)) {
    handleStream(unpacker, reader, outputName, outputWideName, appliesBlocks(options));
  }
}
