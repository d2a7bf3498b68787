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
inline constexpr const char* kMsgConfirmStart = "URL submission is about to start, continue?";
inline constexpr const char* kMsgWaitForSubmission = "Sorry, you must wait until the submission is complete!";

}  // namespace listblast
