// The installer's resource numbers: its dialog templates, their controls
// and its icons, as its resource script numbers them.
#pragma once

namespace qsetup::ids {

// Folder chooser, "Choose Directory".
inline constexpr int kChooserTemplate = 100;
inline constexpr int IDC_CHOOSE_PROMPT = 101;
inline constexpr int IDC_PATH_LABEL = 102;
inline constexpr int IDC_PATH = 103;
inline constexpr int IDC_FOLDERS_LABEL = 104;
inline constexpr int IDC_FOLDERS = 105;
inline constexpr int IDC_DRIVES_LABEL = 106;
inline constexpr int IDC_DRIVES = 107;
inline constexpr int IDC_CHOOSE_OK = 108;
inline constexpr int IDC_CHOOSE_CANCEL = 2;

// Welcome dialog.
inline constexpr int kWelcomeTemplate = 200;
inline constexpr int IDC_INSTALL = 201;
inline constexpr int IDC_CANCEL = 202;
inline constexpr int IDC_BROWSE = 203;
inline constexpr int IDC_WELCOME_TEXT = 204;
inline constexpr int IDC_DEST_GROUP = 205;
inline constexpr int IDC_DEST_FOLDER = 206;
inline constexpr int IDC_MAINICON = 207;

// Progress window; its one child is the animation control.
inline constexpr int kProgressTemplate = 300;
inline constexpr int IDC_ANIMATION = 301;

// The background window's navy fill.
inline constexpr int IDC_BACKGROUND = 1;

// Icons: folders (levels above the current one, the current one,
// subfolders) and drives by type.
inline constexpr int kIconSubfolder = 1001;
inline constexpr int kIconCurrentFolder = 1002;
inline constexpr int kIconParentFolder = 1003;
inline constexpr int kIconCdRom = 1101;
inline constexpr int kIconRemovable = 1102;
inline constexpr int kIconFixed = 1103;
inline constexpr int kIconNetwork = 1104;
inline constexpr int kIconRamDisk = 1105;

}  // namespace qsetup::ids
