/*
 * Maps a command id to its help text; where a '\n' is present, the longer description comes before
 * it and the short name after it.
 */
#include "crawlbench/ui/ids.h"

namespace crawlbench::ui {

const char* CommandString(int command) {
  switch (command) {
    case ID_ADD_SITE: return "Add a new site to explore.\nAdd Site";
    case ID_BROWSE: return "Explore selected site.\nExplore";
    case ID_REMOVE_SITE: return "Remove this site.\nDelete Site";
    case ID_CANCEL_BROWSE: return "Cancels all exploring threads.\nStop Exploring";
    case ID_FIND_SITE: return "Search for a particular site.\nSite Search";
    case ID_DOWNLOAD_SELECTED: return "Downloads selected file.\nDownload";
    case ID_REMOVE_SELECTED: return "Remove selected file\nDelete";
    // No '\n' here, so this text has no short-name part.
    case ID_SELECT_ALL: return "Select all files.";
    case ID_FIND_FILE: return "Search for files.\nSearch Files";
    case ID_CANCEL_DOWNLOAD: return "Cancel all downloading.\nCancel Download";
    case ID_OPTIONS: return "View Options.\nOptions";
    case ID_HELP_CONTENTS: return "Get Help!";
    case ID_APP_ABOUT: return "Display program information, version number and copyright\nAbout";
    case ID_APP_EXIT: return "Quit the application; prompts to save documents\nExit";
    case ID_VIEW_TOOLBAR: return "Show or hide the toolbar\nToggle ToolBar";
    case ID_VIEW_STATUS_BAR: return "Show or hide the status bar\nToggle StatusBar";
    // An unknown command gets an empty string, never null.
    default: return "";
  }
}

}  // namespace crawlbench::ui
