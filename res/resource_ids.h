/* Identifiers shared by the module's resource script and its dialog code. */
#pragma once

#define MODULE_ICON 100
#define MODULE_BITMAP 101

#define STARTDLG_DESTINATION 101
#define STARTDLG_BROWSE 102
#define STARTDLG_TEXT 103
#define STARTDLG_PROGRESS 104
#define STARTDLG_BITMAP 105
