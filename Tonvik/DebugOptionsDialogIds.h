// Resource ids of the "Debug options" dialog. Read by windres as well as by
// the compiler: plain #defines only.
#pragma once

#define IDD_DEBUG_OPTIONS 130

#define IDC_OUTPUT_PATH 1001
#define IDC_BROWSE_OUTPUT_PATH 1002
#define IDC_INCOMING_CAPTURE 1003
#define IDC_OUTGOING_CAPTURE 1004
#define IDC_UPMIX_ENABLE 1010
#define IDC_INVERTED_MATRIX 1011
#define IDC_PANORAMA 1012
#define IDC_SURROUND_SHELF 1013
#define IDC_AUTOBALANCE 1014
#define IDC_SUBWOOFER 1015
#define IDC_DECODER_MODE 1016
#define IDC_DIMENSION 1017
#define IDC_CENTER_WIDTH 1018
#define IDC_LOG_TO_DEBUGGER 1020
#define IDC_LOG_TO_FILE 1021
#define IDC_LOG_LEVEL 1022
