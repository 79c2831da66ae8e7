// What the installer script needs from Windows: environment variables, the program files
// folder and the remembered destinations from the registry, the temporary folder, folder
// creation, existence tests and a yes/no question owned by the start dialog.
#pragma once

#include "install/script_system.h"

// The one record of the module; valid for the whole process.
const ScriptSystem* windowsScriptSystem();
