// The installer script: the archive comment interpreted once per pass, each pass running only
// its own commands. The early, dialog, licence and temp-folder passes fill SfxSettings; the
// presetup, delete, shortcut and setup passes add records to ScriptActions for the Windows
// side to carry out. Lines that are no command are ignored, as are unknown commands.
#pragma once

#include "install/script_actions.h"
#include "install/script_system.h"
#include "install/sfx_settings.h"

// The passes, listed in the order an installation runs them. The values only tell the
// passes apart: nothing depends on their order.
enum ScriptPass : uint8_t {
  PASS_EARLY = 7,  // before any window, since Silent decides whether there is one: SavePath, TempMode
  PASS_DIALOG = 0,  // as the start dialog is made, or first in a windowless run: Text, Title, Path
  PASS_LICENSE = 3,  // as the licence dialog is made, which a windowless run never shows: License
  PASS_TEMP_FOLDER = 1,  // after the licence: TempMode's question and folder
  PASS_PRESETUP = 5,  // as the installation into the destination starts: Presetup
  PASS_DELETE = 2,  // after Presetup's programs, before extraction: Delete
  PASS_SHORTCUT = 6,  // after extraction: Shortcut
  PASS_SETUP = 4,  // last, and only after an extraction without errors or Cancel: Setup
};

// Runs pass over text (null: nothing). destination is the folder the later passes work in
// (null before Install). Silent and Overwrite apply in every pass. actions may be null for
// the passes that fill only settings.
void runScript(const char* text, ScriptPass pass, const char* destination,
               const ScriptSystem* system, SfxSettings* settings, ScriptActions* actions);

// The registry value name of the remembered destination for scriptPath: ':', '\' and '/'
// become '%'. out holds NAME_CAPACITY bytes.
void rememberedPathName(const char* scriptPath, char* out);
