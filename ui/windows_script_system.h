// What the installer script needs from Windows: environment variables, the program files
// folder and the remembered destinations from the registry, the temporary folder, folder
// creation, existence tests and a yes/no question owned by the start dialog; and the write
// of a remembered destination, which the passes leave to the installation.
#pragma once

#include "install/script_system.h"

// Remembers path under valueName for a later run's Path (SavePath); failures are ignored.
void writeRememberedPath(const char* valueName, const char* path);

// The one record of the module; valid for the whole process.
const ScriptSystem* windowsScriptSystem();
