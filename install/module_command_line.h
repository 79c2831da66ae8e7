// The module's command line: -d<path>, -el, -log<file>, -p<password>, -s, -s1, -s2, -sn,
// -sp<parameters>.
// Switches start with '-' or '/', their letters are compared without case, double quotes
// may stand anywhere in a token and are dropped, unknown switches are ignored.
#pragma once

#include "install/sfx_settings.h"

// Longest token kept; the rest of a longer token is read and dropped.
const int MODULE_TOKEN_CAPACITY = NAME_CAPACITY;

// Fills the switch fields of settings from the whole command line as the system gives it,
// program name first (which is skipped). Later switches override earlier ones.
void parseModuleCommandLine(const char* commandLine, SfxSettings* settings);
