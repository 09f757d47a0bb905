// Resource and command ids of Tonvik.exe. Read by windres as well as by the
// compiler: plain #defines only.
#pragma once

#include "DebugOptionsDialogIds.h"

#define IDS_APP_TITLE 103
#define ID_TRAY_CLOSE 104
#define IDI_TONVIK 107
#define IDS_TONVIK 109
#define IDD_CONFIGURATION 129
#define IDB_BACKGROUND 133
#define IDB_ROUND_BUTTON 134
#define IDB_CLOSE_BUTTON 135

#define IDC_DEBUG_OPTIONS 1000
