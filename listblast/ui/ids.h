// Control ids, texts and window messages of listblast's windows.
#pragma once

#include "platform/loop.h"

namespace listblast {

// Main form (dialog 131).
inline constexpr int IDC_SUBMIT = 1001;
inline constexpr int IDC_PERSONAL = 1003;
inline constexpr int IDC_URL_LIST = 1032;
inline constexpr int IDC_SUBMIT_ENGINES = 1033;
inline constexpr int IDC_ADD_URL = 1034;
inline constexpr int IDC_ALL_ENGINES = 1035;
inline constexpr int IDC_DELETE_URL = 1037;
inline constexpr int IDC_ADD_ENGINE = 1038;
inline constexpr int IDC_REMOVE_ENGINE = 1039;
inline constexpr int IDC_ADD_ALL_ENGINES = 1040;
inline constexpr int IDC_REMOVE_ALL_ENGINES = 1041;
inline constexpr int IDC_ERASE_ALL_URLS = 1042;
inline constexpr int IDC_EDIT_URL = 1043;
inline constexpr int IDC_TOTAL_SUBMIT = 1060;
inline constexpr int IDC_TOTAL_ALL = 1061;
inline constexpr int IDC_URL_GROUP = 1062;
inline constexpr int IDC_ENGINE_GROUP = 1063;

// The nine buttons a submission disables.
inline constexpr int kEditingButtons[] = {IDC_ADD_URL,        IDC_DELETE_URL,      IDC_EDIT_URL,
                                          IDC_ERASE_ALL_URLS, IDC_SUBMIT,          IDC_ADD_ENGINE,
                                          IDC_REMOVE_ENGINE,  IDC_ADD_ALL_ENGINES, IDC_REMOVE_ALL_ENGINES};

// The frame's bars (controls of the main window).
inline constexpr int IDC_TOOLBAR = 1080;
inline constexpr int IDC_STATUSBAR = 1081;

// Menu and toolbar commands.
inline constexpr int ID_FILE_NEW = 0xE100;
inline constexpr int ID_FILE_OPEN = 0xE101;
inline constexpr int ID_FILE_SAVE = 0xE103;
inline constexpr int ID_FILE_SAVE_AS = 0xE104;
inline constexpr int ID_APP_EXIT = 0xE141;
inline constexpr int ID_VIEW_TOOLBAR = 0xE800;
inline constexpr int ID_VIEW_STATUS_BAR = 0xE801;
inline constexpr int ID_HELP_CONTENTS = 0xE143;
inline constexpr int ID_HELP_HOMEPAGE = 0xE144;
inline constexpr int ID_APP_ABOUT = 0xE140;

// Property sheets: the tab control, the "Personal Info" page, the
// "URL Details" and "Description" pages.
inline constexpr int IDC_SHEET_TAB = 1100;
inline constexpr int IDC_PERS_COMPANY = 1101;
inline constexpr int IDC_PERS_FIRST = 1102;
inline constexpr int IDC_PERS_LAST = 1103;
inline constexpr int IDC_PERS_ADDRESS = 1104;
inline constexpr int IDC_PERS_CITY = 1105;
inline constexpr int IDC_PERS_STATE = 1106;
inline constexpr int IDC_PERS_ZIP = 1107;
inline constexpr int IDC_PERS_COUNTRY = 1108;
inline constexpr int IDC_PERS_EMAIL = 1109;
inline constexpr int IDC_PERS_TEL = 1110;
inline constexpr int IDC_PERS_FAX = 1111;
inline constexpr int IDC_SITE_URL = 1120;
inline constexpr int IDC_SITE_TITLE = 1121;
inline constexpr int IDC_SITE_USERNAME = 1122;
inline constexpr int IDC_SITE_PASSWORD = 1123;
inline constexpr int IDC_SITE_KEYWORD1 = 1130;   // .. 1139: Keyword 1 .. Keyword 10
inline constexpr int IDC_SITE_CATEGORY0 = 1140;  // .. 1153: category index 0 .. 13
inline constexpr int IDC_SITE_DESCRIPTION = 1160;

// About box.
inline constexpr int IDC_ABOUT_VERSION = 1170;

// Loading window "LBL - Loading Engines".
inline constexpr int IDC_LOAD_ENGINE = 1050;
inline constexpr int IDC_LOAD_COUNT = 1051;

// Status window page "URL Submission Status" (CUrlStatus).
inline constexpr int IDC_STATUS_LIST = 1070;
inline constexpr int IDC_WAITING = 1071;
inline constexpr int IDC_PASSED = 1072;
inline constexpr int IDC_FAILED = 1073;
inline constexpr int IDC_SKIPPED = 1074;
inline constexpr int IDC_PROGRESS = 1075;
inline constexpr int IDC_CLOSE = 1077;
inline constexpr int IDC_SAVEAS = 1078;
inline constexpr int kStatusColumnEngine = 0;
inline constexpr int kStatusColumnStatus = 1;

// Posted to the main form when the run has ended: enable it and its buttons.
inline constexpr unsigned WM_LBL_ENABLE_FORM = plat::WM_USER + 101;
// Posted when a worker cannot find its engine: the form shows the
// message, so the worker never waits for the UI thread.
inline constexpr unsigned WM_LBL_ENGINE_NOT_FOUND = plat::WM_USER + 102;

// Message texts of the windows. A start's refusals and the supervisor's
// events belong to the run (listblast/engine/submit_run.h).
inline constexpr const char* kAppCaption = "listblast";
inline constexpr const char* kMsgMaxUrls = "The maximum URLs have been entered";
inline constexpr const char* kMsgNoFreeSheets = "Internal Error:  No Free Sheets";
inline constexpr const char* kMsgCantAddItem = "Fatal:Can't Add Item to list box";
inline constexpr const char* kMsgTitleEmpty = "Warning:  URL title is empty";
inline constexpr const char* kMsgDescriptionEmpty = "Warning:  URL description is empty";
inline constexpr const char* kMsgSaveChanges = "Save changes to ";
inline constexpr const char* kCaptionPrefix = "LBL Project - ";
inline constexpr const char* kProjectFilterOpen = "LBL Files (*.lbl)|*.lbl|All Files (*.*)|*.*||";
inline constexpr const char* kProjectFilterSave = "LBL Files (*.lbl)|*.lbl||";
inline constexpr const char* kHelpFile = "lblhelp.htm";
// The maker's home page: our own page, shipped beside the help file.
inline constexpr const char* kHomePageFile = "lblhome.htm";
inline constexpr const char* kAboutCaption = "About LBL";
inline constexpr const char* kAboutVersion = "LBL Version 1.0";
inline constexpr const char* kMsgConfirmStart = "URL submission is about to start, continue?";
inline constexpr const char* kMsgWaitForSubmission = "Sorry, you must wait until the submission is complete!";

}  // namespace listblast
