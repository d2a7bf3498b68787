// The Windows facilities of the dialogs over the prefix, and the flow's
// texts.
#include <string>

#include "qsetup/ui/setup.h"

namespace qsetup {

namespace wp = plat::winprefix;

namespace {

// "D:" stands for the drive's root, as the system reads a path of a bare
// drive given to a search or a folder call.
std::string RootOfBareDrive(const std::string& path) { return path.size() == 2 && path[1] == ':' ? path + "\\" : path; }

}  // namespace

std::string WelcomeText() {
  return "Welcome to Topicor (TM) v1.1 Setup Program.\r\n"
         "This program will install Topicor on your computer.\r\n\r\n"
         "Before  proceeding, we recommend that you close all applications you may be running.\r\n\r\n"
         "Topicor (TM) and Topical Web Explorer are trademarks of Nurvane Software.\r\n"
         "Copyright (C) Nurvane Software. All rights reserved.\r\n\r\n"
         "News, updates and support: " +
         std::string(setup_text::kHomePage) + "\r\n";
}

// The size and short name come from setup_text, so the question follows those constants.
std::string LowSpaceQuestion() {
  return std::string("There is not enough disk space on the destination drive (at least ") +
         setup_text::kFreeSpaceThresholdText + "MB recommended). This may cause errors while installing or running " +
         setup_text::kShortName + ".\r\rWould you, nevertheless, wish to proceed now?";
}

std::string CannotCreateMessage(const std::string& folder) {
  return "Cannot create destination directory:\r\r" + folder;
}

std::string ExitQuestion() { return "Setup is not complete yet. Are you sure you want to exit setup now?"; }

// RunSetup shows this when unpacking or post-setup fails.
std::string CorruptedMessage() {
  return std::string(
             "Unable to extract data as the Setup file has been corrupted.\r\rYou should obtain a correct copy by "
             "visiting Nurvane Software' Home Page at ") +
         setup_text::kHomePage;
}

// Holds the text exactly as typed. OkClicked uses it when the text is shorter than 3 characters,
// or has neither ":" second nor a leading "\".
std::string InvalidFolderMessage(const std::string& text) {
  return "The specified directory:\r\r" + text + "\r\ris invalid. Please, type a full path with drive letter.";
}

// Receives the path after FullPath with its trailing "\" removed. An answer other than Yes keeps
// the chooser open.
std::string CreateFolderQuestion(const std::string& path) {
  return "The directory:\r\r" + path + "\r\rdoes not exist. Do you want the directory to be created?";
}

// Without a prefix every answer is "nothing there".

std::vector<wp::DriveInfo> SetupHost::Drives() const {
  return prefix_ ? prefix_->drives() : std::vector<wp::DriveInfo>{};
}

wp::FindAnswer SetupHost::FindAny(const std::string& folder) const {
  // Without a prefix this is NotReady, which is neither readable nor PathNotFound.
  // DeepestExistingFolder then clears the path and falls back to CurrentDirectory, which is "C:\".
  return prefix_ ? prefix_->find_any(RootOfBareDrive(folder)) : wp::FindAnswer::NotReady;
}

std::vector<std::string> SetupHost::Subfolders(const std::string& folder) const {
  return prefix_ ? prefix_->subfolders(RootOfBareDrive(folder)) : std::vector<std::string>{};
}

// The root is passed on unchanged and is not widened from a bare drive.
std::optional<std::uint64_t> SetupHost::FreeBytes(const std::string& root) const {
  return prefix_ ? prefix_->free_bytes(root) : std::nullopt;
}

bool SetupHost::FolderExists(const std::string& path) const {
  return prefix_ && prefix_->folder_exists(RootOfBareDrive(path));
}

bool SetupHost::CreateFolder(const std::string& path) const { return prefix_ && prefix_->create_folder(path); }

// The "C:\" fallback is three characters, enough to pass DeepestExistingFolder's length check.
std::string SetupHost::CurrentDirectory() const { return prefix_ ? prefix_->current_directory() : "C:\\"; }

std::optional<std::string> SetupHost::HostPath(const std::string& path) const {
  // A missing answer makes Unpack return false, and RunSetup then shows the corruption message.
  return prefix_ ? prefix_->to_host(RootOfBareDrive(path)) : std::nullopt;
}

}  // namespace qsetup
