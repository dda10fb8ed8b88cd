// Resource identifiers shared by the resource script and the code.
#pragma once

#define IDD_ABOUT 100
#define IDS_ABOUT_MENU 101
#define IDD_MAIN 102
#define IDI_APP 128
#define IDC_INPUT_PATH 1000
#define IDC_BROWSE 1001
#define IDC_PROGRESS 1002

// System-menu command of the About item. System commands must stay below
// 0xF000, and the low four bits are the system's own.
#define IDM_ABOUT 0x0010
