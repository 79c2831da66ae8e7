// LICENSEDLG: the licence the script's License block asks the user to accept.
#pragma once

#include <windows.h>

// Runs the licence pass over the script and, when it gives a licence, asks for it to be
// accepted. True when accepted or when there is nothing to accept.
bool askLicense();
