// SfxSettings: the one record of the module's process-wide settings and run state. The
// command line fills the switches; the script, the dialogs and the clean-up read and write
// the rest. Zero is every field's default.
#pragma once

#include "base/types.h"
#include "crypt/key_derivation.h"
#include "install/script_lines.h"

// How much of the installation the user sees.
enum SilentMode : uint8_t {
  SILENT_NONE = 0,  // interactive: the start dialog waits for Install
  SILENT_HIDDEN = 1,  // no start dialog at all
  SILENT_PROGRESS = 2,  // the start dialog shows progress; extraction starts by itself
};

// The state of the user's cancel request.
enum CancelState : uint8_t {
  CANCEL_NONE = 0,
  CANCEL_REQUESTED = 1,  // Cancel during extraction, or a question answered with a refusal
  CANCEL_CLOSED = 2,  // the start dialog has been closed or abandoned
};

struct SfxSettings {
  char destPath[NAME_CAPACITY];  // -d: the destination, over the script's
  char password[PASSWORD_CAPACITY];  // -p, or the password a prompt obtained
  bool passwordFromCommandLine;  // password came with -p, so the caller already showed it
  char setupParams[NAME_CAPACITY];  // -sp: parameters of the setup program
  uint8_t silentMode;  // SilentMode; a script may store other digits, which act like 2
  bool silentFromCommandLine;  // -s, -s1, -s2 or -sn was given
  bool noBoxes;  // -sn: every box and prompt is answered without being shown
  char logPath[NAME_CAPACITY];  // -log: the run log's file, empty for none
  bool elevated;  // -el: started by the elevated re-launch; no write-access probe
  char moduleFileName[NAME_CAPACITY];  // the program's own file: the archive
  CancelState cancelState;
  int32_t errorMessageCount;  // error lines shown
  bool closeMode;  // Install has become Close
  bool extracting;  // the extraction runs inside the Install handler
  bool fatalStop;  // a fatal error ended the run; the dialog waits to be closed
  bool extractionRan;  // the extraction (or the elevated copy doing it) has run to its end

  // What the script decided.
  bool savePath;  // remember the confirmed destination under scriptPath's value name
  bool tempMode;  // extract into a new temporary folder, removed at the end
  bool keepTempFolder;  // the TempMode question was refused: remove nothing
  char tempFolder[NAME_CAPACITY];  // the temporary folder this run created; the only one it removes
  bool overwriteAll;  // replace existing files without asking (the script, or "Yes to All")
  bool skipExisting;  // never replace existing files, without asking (the script, or "No to All")
  char scriptPath[NAME_CAPACITY];  // the destination Path gave, before any remembered one
  char proposedPath[NAME_CAPACITY];  // what the destination box shows; empty: unchanged
  bool hasTitle;  // a Title line was seen; title may still be empty
  char title[SCRIPT_LINE_CAPACITY];  // the start dialog's caption
  char licenseTitle[SCRIPT_LINE_CAPACITY];  // the licence dialog's caption; empty: its own
  char* displayText;  // owned, or null: Text lines joined with <br>
  char* licenseText;  // owned, or null: the licence to accept
};

// Zero, the defaults of every field.
void sfxSettingsInit(SfxSettings* settings);
// Wipes the passwords and frees the texts the script left.
void sfxSettingsRelease(SfxSettings* settings);
