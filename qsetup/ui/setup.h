// The installer's windows and flow: the navy background window, the
// welcome dialog, the folder chooser, the unpacking under the progress
// window with its animation, post-setup, the corruption message, the end.
//
// Paths in the dialogs are Windows paths ("C:\Nurvcorp\Topicor"); the
// prefix (platform/winprefix) maps them to folders of this machine. Every
// question the dialogs ask of the system (drives, folders, free space) goes
// through a SetupHost, which a test may replace piece by piece.
//
//   plat::winprefix::Prefix prefix = *plat::winprefix::Prefix::open(root, error);
//   qsetup::SetupHost host(prefix);
//   qsetup::SetupOptions options;              // the payload: this program's own file
//   int status = qsetup::RunSetup(host, options);   // background, welcome, ... exit code 0
//
// The state of one run is process-wide, as the flow's pump is a plain
// function (PumpFn) that the archive reader calls between blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/ui.h"
#include "platform/winprefix/winprefix.h"
#include "qsetup/engine/postsetup.h"

namespace qsetup {

// The flow's own texts, exactly as the user reads them.
namespace setup_text {
inline constexpr char kWindowTitle[] = "Topical Web Explorer 1.1 Setup";
inline constexpr char kCaption[] = "Topicor Setup";
inline constexpr char kChooserMessageCaption[] = "Setup";
inline constexpr char kChooserCaption[] = "Choose Directory";
inline constexpr char kProgressCaption[] = "Setup is placing files on your computer...";
inline constexpr char kExitCaption[] = "Exit Setup";
inline constexpr char kDefaultFolder[] = "C:\\Nurvcorp\\Topicor";
inline constexpr char kShortName[] = "Topicor";
// The free space below which Install asks, in MB of 1048576 bytes, and the
// same figure as the question shows it.
inline constexpr double kFreeSpaceThreshold = 5.0;
inline constexpr char kFreeSpaceThresholdText[] = "5";
inline constexpr char kHomePage[] = "http://www.nurvane.example/";
}  // namespace setup_text

// The welcome text of edit 204.
std::string WelcomeText();
// The question Install asks when the drive has too little free space.
std::string LowSpaceQuestion();
std::string CannotCreateMessage(const std::string& folder);
std::string ExitQuestion();
std::string CorruptedMessage();
// The folder chooser's warning and question.
std::string InvalidFolderMessage(const std::string& text);
std::string CreateFolderQuestion(const std::string& path);

// The Windows facilities the installer's dialogs use, over the prefix.
// Each is virtual so that a test can stand in for one (a drive without a
// medium, a drive with exactly 5 MB free) and keep the rest real.
class SetupHost {
 public:
  explicit SetupHost(const plat::winprefix::Prefix& prefix) : prefix_(&prefix) {}
  virtual ~SetupHost() = default;
  SetupHost(const SetupHost&) = delete;
  SetupHost& operator=(const SetupHost&) = delete;

  // Null for a stand-in without a prefix (the screens' demo drives); the
  // flow needs one.
  const plat::winprefix::Prefix* prefix() const { return prefix_; }

  // Every drive letter A..Z that has a drive, with type and label.
  virtual std::vector<plat::winprefix::DriveInfo> Drives() const;
  // FindFirstFile(folder + "\*.*"); a bare drive "D:" is its root.
  virtual plat::winprefix::FindAnswer FindAny(const std::string& folder) const;
  // The folder's subfolders, sorted; empty when it cannot be read.
  virtual std::vector<std::string> Subfolders(const std::string& folder) const;
  // GetDiskFreeSpace of the root "X:\": free bytes for the user; nothing
  // when the call fails.
  virtual std::optional<std::uint64_t> FreeBytes(const std::string& root) const;
  virtual bool FolderExists(const std::string& path) const;
  // CreateDirectory of one level; false when it was not created.
  virtual bool CreateFolder(const std::string& path) const;
  virtual std::string CurrentDirectory() const;
  // This machine's path of a full Windows path ("D:" is the drive's
  // folder); nothing when the prefix refuses the path.
  virtual std::optional<std::string> HostPath(const std::string& path) const;

 protected:
  // A stand-in that answers every question itself.
  SetupHost() = default;

 private:
  const plat::winprefix::Prefix* prefix_ = nullptr;
};

// How one run is set up beyond the host.
struct SetupOptions {
  // The installer file whose payload is unpacked; empty: this program's
  // own file.
  std::string installer_path;
  // Asked every kScriptPoll while a dialog waits for the user: true once
  // a ui-script has run out of actions. The dialog then closes as the user
  // would close it, so that a script that ends early ends the setup
  // instead of leaving it waiting. Null: no script.
  std::function<bool()> script_done;
};

// The process-wide state of the run (one at a time).
struct SetupState {
  SetupHost* host = nullptr;
  std::string install_folder;
  plat::Hwnd background = 0;
  plat::Hwnd progress = 0;
  InstallerState post;  // the restart-needed flag, the Programs folder, the OS version
};
SetupState& State();

// The whole flow (background, welcome, unpacking, post-setup, messages);
// the exit code, always 0 as the installer ends (1 for a host without a
// prefix).
int RunSetup(SetupHost& host, const SetupOptions& options = {});

// Dispatches the messages waiting in the thread's queue; `close_progress`
// then destroys the progress window.
void PumpMessages(bool close_progress);

// Free space in MB of the folder's drive (root: the first character with
// bit 5 cleared, ":\"); -1.0 when it cannot be determined.
double FreeMegabytes(const SetupHost& host, const std::string& folder);
// Creates the folder and every missing level above it.
void CreateFolderPath(const SetupHost& host, const std::string& folder);

// The folder chooser (template 100), modal over `owner`: the folder
// chosen, or `start` unchanged when cancelled.
std::string ChooseFolder(plat::Hwnd owner, const std::string& start);
// The deepest existing folder at or above `path` ("D:" becomes "D:\"; an
// empty or too short result is the current directory).
std::string DeepestExistingFolder(const SetupHost& host, std::string path);

// The windows, built from their templates. Each creates its window
// (modeless, shown); 0 on failure. The screens and tests use them.
plat::ui::Template BackgroundTemplate();
plat::ui::Template WelcomeTemplate();
plat::ui::Template ChooserTemplate();
plat::ui::Template ProgressTemplate();
plat::Hwnd CreateBackgroundWindow();
plat::Hwnd CreateProgressWindow(plat::Hwnd owner);
plat::Hwnd CreateWelcomeDialog(plat::Hwnd owner);
plat::Hwnd CreateChooserDialog(plat::Hwnd owner, const std::string& start);
// The welcome dialog's procedure, for do_modal.
plat::LParam WelcomeProc(plat::Hwnd dlg, unsigned msg, plat::WParam wp, plat::LParam lp);

}  // namespace qsetup
