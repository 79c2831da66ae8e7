// The installation flow's portable decisions.
#include "install/installation_flow.h"

#include "archive/archive_reader.h"
#include "base/crc32.h"
#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "extract/comment_reader.h"
#include "extract/extract_options.h"
#include "extract/extract_session.h"
#include "extract/header_password.h"
#include "extract/run_failure.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "files/file_services.h"
#include "os/os.h"

// Every entry of the archive is extracted.
static const char ALL_ENTRIES[] = "*";
// The write probe: a file of this name (with the tick count) is created and removed again.
static const char ACCESS_PROBE_FORMAT[] = "__tmp_tul_sfx_access_check_%u";

CommentRead readArchiveComment(const char* moduleFileName, GrowArray<uint8_t>* text) {
  errorStateReset();
  crcInit();
  ArchiveReader reader;
  if (!reader.openFile(moduleFileName, nullptr)) return COMMENT_ABSENT;
  const ArchiveCheck check = checkArchiveAskingPassword(&reader, true);
  if (check == ARCHIVE_NEEDS_PASSWORD) {
    errorStateRecord(EXIT_USER_BREAK);
    return COMMENT_CANCELLED;
  }
  if (check != ARCHIVE_FOUND) {
    reportError(moduleFileName, loadText(MSG_NOT_AN_ARCHIVE));
    return COMMENT_ABSENT;
  }
  if (!readComment(&reader, text)) return COMMENT_ABSENT;
  arrayPush(text, uint8_t(0));
  return COMMENT_READ;
}

static bool isDenial(uint32_t error) { return error == OS_ERROR_ACCESS_DENIED; }

DestinationAccess prepareDestination(const char* destination, bool elevated) {
  bool denied = false;
  if (!createFolderPath(destination, nullptr, false)) {
    const uint32_t error = osLastError();
    denied = isDenial(error) || error == OS_ERROR_PATH_NOT_FOUND;
  }
  bool usable = osSetCurrentFolder(destination);
  if (!usable && isDenial(osLastError())) denied = true;
  if (usable && !elevated && osUseWideCalls()) {
    char probeName[64];
    formatText(probeName, sizeof(probeName), ACCESS_PROBE_FORMAT, osTickCount());
    DiskFile probe;  // its destructor closes and deletes what it created
    usable = probe.create(probeName, nullptr);
    if (!usable && isDenial(osLastError())) denied = true;
  }
  if (usable) return DESTINATION_USABLE;
  // An elevated copy never asks for elevation again.
  return denied && !elevated ? DESTINATION_DENIED : DESTINATION_NOT_ACCESSIBLE;
}

bool formatElevationParameters(const SfxSettings* settings, const char* destination, char* out, int capacity) {
  // The elevated copy shows its progress, unless this run may show no window at all.
  int length = formatText(out, capacity, "-el %s \"-d%s\" \"-sp%s\"", settings->noBoxes ? "-sn" : "-s2", destination,
                          settings->setupParams);
  if (settings->passwordFromCommandLine && settings->password[0] != 0 && length < capacity) {
    length += formatText(out + length, capacity - length, " \"-p%s\"", settings->password);
  }
  // Both copies append to the one log.
  if (settings->logPath[0] != 0 && length < capacity) {
    length += formatText(out + length, capacity - length, " \"-log%s\"", settings->logPath);
  }
  return length < capacity - 1;
}

bool runExtraction(SfxSettings* settings) {
  errorStateReset();
  crcInit();
  ExtractOptions options;
  extractOptionsInit(&options);
  options.archives.add(settings->moduleFileName, nullptr);
  options.masks.add(ALL_ENTRIES, nullptr);
  copyUpTo(options.password, settings->password, PASSWORD_CAPACITY);
  ExtractSession session;
  extractSessionInit(&session);
  extractSessionRun(&session, &options);
  const RunFailure failure = session.failure;
  reportRunFailure(failure, session.failureName);
  extractSessionRelease(&session);
  extractOptionsRelease(&options);
  settings->extractionRan = true;
  return failure == RUN_NOT_FAILED;
}

bool shouldEnterCloseMode(const SfxSettings* settings) {
  return settings->errorMessageCount > 0 && settings->cancelState == CANCEL_NONE;
}

uint32_t errorSummaryMessage(int exitCode) {
  switch (exitCode) {
    case EXIT_CREATE_ERROR: return MSG_CREATE_ERRORS_SUMMARY;
    case EXIT_CRC_ERROR: return MSG_CORRUPT_SUMMARY;
    default: return MSG_ERRORS_SUMMARY;
  }
}

bool pressCancel(SfxSettings* settings) {
  if (settings->extracting) settings->cancelState = CANCEL_REQUESTED;
  if (settings->extracting && settings->errorMessageCount > 0) return false;
  settings->cancelState = CANCEL_CLOSED;
  return true;
}

int finalExitCode(const SfxSettings* settings) {
  if (settings->cancelState != CANCEL_NONE) errorStateRecord(EXIT_USER_BREAK);
  // Nothing was extracted and nothing said why (a window that could not be made, say): a
  // caller must not read that as installed.
  if (!settings->extractionRan && errorStateCode() == EXIT_SUCCESS_CODE) errorStateRecord(EXIT_FATAL);
  return errorStateCode();
}

void recordElevatedCopyCode(SfxSettings* settings, uint32_t code) {
  settings->extractionRan = true;
  errorStateRecord(int(code & 0xFF));
}
