// The installer script: the archive comment interpreted once per pass, each pass running only
// its own commands. The early, dialog, licence and temp-folder passes fill SfxSettings; the
// presetup, delete, shortcut and setup passes add records to ScriptActions for the Windows
// side to carry out. Lines that are no command are ignored, as are unknown commands.
#pragma once

#include "install/script_actions.h"
#include "install/script_system.h"
#include "install/sfx_settings.h"

// The passes, in the order the installation runs them (their values are the historic ones).
enum ScriptPass : uint8_t {
  PASS_DIALOG = 0,  // while the start dialog is made: Text, Title, Path
  PASS_TEMP_FOLDER = 1,  // after the licence: TempMode's question and folder
  PASS_DELETE = 2,  // before extraction: Delete
  PASS_LICENSE = 3,  // inside the licence dialog: License
  PASS_SETUP = 4,  // after a clean extraction: Setup
  PASS_PRESETUP = 5,  // after Install, before Delete: Presetup
  PASS_SHORTCUT = 6,  // after extraction: Shortcut
  PASS_EARLY = 7,  // before anything is shown: SavePath, TempMode
};

// Runs pass over text (null: nothing). destination is the folder the later passes work in
// (null before Install). Silent and Overwrite apply in every pass. actions may be null for
// the passes that fill only settings.
void runScript(const char* text, ScriptPass pass, const char* destination,
               const ScriptSystem* system, SfxSettings* settings, ScriptActions* actions);

// The registry value name of the remembered destination for scriptPath: ':', '\' and '/'
// become '%'. out holds NAME_CAPACITY bytes.
void rememberedPathName(const char* scriptPath, char* out);
