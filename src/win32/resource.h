// Resource ids of Tovane.exe, shared by tovane.rc and the C++ code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_TOVANE_DIALOG 102
#define IDD_LOADMFT 136
#define IDR_MAINFRAME 142
#define IDR_LISTMENU 151
#define IDD_CONTENT_SEARCH 152

#define IDC_DRIVE_TREE 1000
#define IDC_FOUND_LIST 1001
#define IDC_SCAN 1002
#define IDC_DELETED_LABEL 1006
#define IDC_COUNT 1008
#define IDC_FILTER 1009
#define IDC_SCAN_PROGRESS 1011
#define IDC_RECOVERY 1012
#define IDC_COPY_PROGRESS 1014
#define IDC_SITE_LINK 1020
#define IDC_FILTER_LABEL 1021
#define IDC_NOTICE 1022
#define IDC_WAIT_TEXT 1023
#define IDC_TITLE 1024
#define IDC_WIPE 1028
#define IDC_BONUS_LINK 1029
#define IDC_POSITION 1030
#define IDC_TOTAL 1031
#define IDC_SEPARATOR 1032
#define IDC_CONTENT_QUESTION 1040
#define IDC_CONTENT_PIXELS_LABEL 1041
#define IDC_CONTENT_PIXELS 1042
#define IDC_CONTENT_SIZE_LABEL 1043
#define IDC_CONTENT_SIZE 1044

#define ID_RENAME_FILE 32774
// The items Tovane adds to the system menu; system command ids keep their
// low four bits free.
#define IDM_ABOUTBOX 0x0010
#define IDM_SAVELIST 0x0020
#define IDM_OPENLIST 0x0030
