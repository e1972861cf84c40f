#pragma once

// Resource identifiers shared by flowarc.rc and the code.
#define IDI_FLOWARC 1
#define IDR_PHOTOGRAPH 2
#define IDR_MAINMENU 3
// The main menu's commands, in MainMenuCommands' order from the first.
#define IDM_FIRST_COMMAND 101
#define IDM_OPEN_ARCHIVE 101
#define IDM_EXPORT_EXCEL 102
#define IDM_REPORT 103
#define IDM_VIEW_ARCHIVE 104
#define IDM_UNITS 105
