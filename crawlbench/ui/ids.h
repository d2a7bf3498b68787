// Numbers of the crawler's windows, controls and commands, and the status
// prompts of the commands (their string resources: "prompt\ntool tip").
#pragma once

namespace crawlbench::ui {

// Templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_ADD_SITE = 102;
inline constexpr int IDD_OPTIONS = 103;
inline constexpr int IDD_FIND = 105;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_SITE_MENU = 133;
inline constexpr int IDR_FILE_MENU = 134;

// Commands of menu 128, the toolbar and the context menus.
inline constexpr int ID_DOWNLOAD_SELECTED = 1015;
inline constexpr int ID_REMOVE_SELECTED = 1018;
inline constexpr int ID_SELECT_ALL = 32784;
inline constexpr int ID_FIND_FILE = 32774;
inline constexpr int ID_CANCEL_DOWNLOAD = 32780;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_BROWSE = 32771;
inline constexpr int ID_ADD_SITE = 1009;
inline constexpr int ID_REMOVE_SITE = 1033;
inline constexpr int ID_FIND_SITE = 32775;
inline constexpr int ID_CANCEL_BROWSE = 32783;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_OPTIONS = 32772;
inline constexpr int ID_HELP_CONTENTS = 32785;
inline constexpr int ID_APP_ABOUT = 57664;

// Controls of the frame.
inline constexpr int IDW_TOOLBAR = 59392;
inline constexpr int IDW_STATUS_BAR = 59393;
inline constexpr int IDW_SPLITTER = 59647;

// Options dialog (103).
inline constexpr int IDC_EXCLUDE_MASKS = 1000;
inline constexpr int IDC_MAX_DEPTH = 1002;
inline constexpr int IDC_CHECK_NEVER = 1003;
inline constexpr int IDC_MIN_SIZE = 1004;
inline constexpr int IDC_MAX_SIZE = 1005;
inline constexpr int IDC_INCLUDE_EXTENSIONS = 1006;
inline constexpr int IDC_CHECK_FOUND = 1008;
inline constexpr int IDC_CHECK_DOWNLOADED = 1009;
inline constexpr int IDC_DL_THREADS = 1010;
inline constexpr int IDC_EXTERNAL_FOLLOW_MAX = 1012;
inline constexpr int IDC_DOWNLOAD_DIRECTORY = 1014;
inline constexpr int IDC_FOLLOW_PARENT = 1019;
inline constexpr int IDC_AUTO_FOLLOW = 1023;
inline constexpr int IDC_CONNECTION_TIMEOUT = 1024;
inline constexpr int IDC_HISTORY_DEPTH = 1035;
inline constexpr int IDC_AUTO_DOWNLOAD = 1036;
inline constexpr int IDC_LOCAL_FOLLOW_MAX = 1037;

// Add Site (102) and Find (105).
inline constexpr int IDC_HISTORY = 1001;
inline constexpr int IDC_FIND_ALL = 1025;
inline constexpr int IDC_FIND_ONE = 1026;

// The command's status prompt (before "\n") and tool tip (after); "" for a
// command without one.
const char* CommandString(int command);

}  // namespace crawlbench::ui
