// Post-setup: after the payload has been unpacked and verified, the
// installer registers the product inside the Windows prefix: the Start-menu
// group with its two shortcuts, the system folder check, the uninstall entry
// and the two product keys, the replacement of the two system libraries (at
// once, or at the next restart when they are in use), the closing message or
// the restart question, and the restart itself.
//
// The engine shows no window: every message box, the pump and bringing the
// background window to the front go through PostSetupUi, which the window
// flow implements with its message boxes and tests implement with a table of
// answers.
//
//   plat::winprefix::Prefix prefix = ...;           // Prefix::open
//   qsetup::InstallerState state;
//   state.programs_folder = qsetup::DetermineProgramsFolder(prefix);  // at program start
//   ... unpack into install_folder ("C:\Nurvcorp\Topicor", no trailing "\") ...
//   MyUi ui;                                        // implements PostSetupUi
//   qsetup::RunPostSetup(prefix, install_folder, ui, state);  // always true
//
// The payload's ".dl_" files are read from the install folder, where the
// unpacking put them.
#pragma once

#include "platform/winprefix/winprefix.h"

#include <cstdint>
#include <string>

namespace qsetup {

// The texts and names post-setup uses, exactly as the user reads them.
namespace postsetup_text {
inline constexpr char kDisplayName[] = "Topical Web Explorer";
inline constexpr char kShortName[] = "Topicor";
inline constexpr char kHelpLinkName[] = "Topicor Help";
inline constexpr char kCaption[] = "Topicor Setup";
inline constexpr char kErrorCaption[] = "Topicor - Error";
inline constexpr char kMainProgram[] = "\\Topicor.exe";
inline constexpr char kHelpPage[] = "\\Help\\contents.htm";
inline constexpr char kUninstaller[] = "\\uninst.exe";
inline constexpr char kSampleQuery[] = "\\Queries\\Sample.twq";
inline constexpr char kUninstallKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Topical Web Explorer";
inline constexpr char kAutoOpenKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nurvane\\Topicor 1.0\\Auto-open";
inline constexpr char kHistoryKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nurvane\\Topicor 1.0\\History";
inline constexpr char kNoSystemFolder[] = "Unable to determine Windows' System Directory";
inline constexpr char kRestartQuestion[] =
    "The Topicor icon has been placed in the PROGRAMS menu.\r\rYou should restart your computer to complete the "
    "Topicor setup. Would you like to do it now?";
inline constexpr char kDoneAfterRestart[] =
    "The installation process has been completed. When you restart the computer, You may launch Topicor by "
    "clicking onto the corresponding icon in the Programs menu.";
inline constexpr char kDone[] =
    "Topicor has been successfully installed.\r\rTo run the application, click the START button, then point to "
    "PROGRAMS, and select TOPICAL WEB EXPLORER.";
}  // namespace postsetup_text

// A system library the product needs, with the lowest version it accepts.
struct SystemLibrary {
  const char* shipped;    // in the install folder, "\Wininet.dl_"
  const char* installed;  // in the system folder, "\Wininet.dll"
  const char* name;       // "Wininet.dll"
  std::uint32_t min_ms;   // major << 16 | minor
  std::uint32_t min_ls;   // build << 16 | revision
};
inline constexpr SystemLibrary kWininet{"\\Wininet.dl_", "\\Wininet.dll", "Wininet.dll", (4U << 16) | 71U,
                                        (1712U << 16) | 5U};
inline constexpr SystemLibrary kShlwapi{"\\Shlwapi.dl_", "\\Shlwapi.dll", "Shlwapi.dll", (4U << 16) | 71U,
                                        (1712U << 16) | 0U};

enum class MessageStyle {
  Error,        // error icon, OK
  Information,  // information icon, OK
  Question,     // question icon, Yes and No
};
enum class MessageAnswer { Ok, Yes, No };

// What post-setup asks of the installer's windows.
class PostSetupUi {
 public:
  virtual ~PostSetupUi() = default;
  // PumpMessages: dispatches waiting messages; true also closes the
  // progress window once the queue is empty.
  virtual void Pump(bool close_progress) = 0;
  // A message box owned by the background window; returns the button.
  virtual MessageAnswer ShowMessage(const std::string& caption, const std::string& text, MessageStyle style) = 0;
  // Brings the background window to the foreground.
  virtual void BringToForeground() = 0;
};

// The process-wide state of one installation run that post-setup reads and
// sets.
struct InstallerState {
  bool restart_needed = false;            // a library waits for the restart
  std::string programs_folder;            // DetermineProgramsFolder, once at start
  plat::winprefix::OsVersion os_version;  // read at the start of post-setup
};

// The Start-menu Programs folder: all users' on NT for an administrator,
// else the user's own. Empty when the prefix knows none.
std::string DetermineProgramsFolder(const plat::winprefix::Prefix& prefix);

// The post-setup steps in their order. `install_folder` is the Windows path
// the payload was unpacked to, without a trailing "\". Returns true on every
// path, including those that end with an error message.
bool RunPostSetup(const plat::winprefix::Prefix& prefix, const std::string& install_folder, PostSetupUi& ui,
                  InstallerState& state);

// True when the file at `windows_path` has no readable version resource
// (also when it does not exist) or its fixed file version is below the
// minimum, both halves compared as signed 32-bit numbers.
bool NeedsNewerLibrary(const plat::winprefix::Prefix& prefix, const std::string& windows_path, std::uint32_t min_ms,
                       std::uint32_t min_ls);

// Copies `source` to the staging file (system folder + "\" + name without
// its last three characters + "$$$") and schedules its rename over the
// library at the next restart. False when the staging copy or the schedule
// fails; true sets state.restart_needed.
bool ScheduleLibraryReplace(const plat::winprefix::Prefix& prefix, InstallerState& state, const std::string& name,
                            const std::string& source);

// Creates Programs folder + "\" + name; true only when it was created now.
// False when the Programs folder is unknown.
bool CreateProgramGroup(const plat::winprefix::Prefix& prefix, const InstallerState& state, const std::string& name);

// CreateShellLink in Programs folder + "\" + group; false when the Programs
// folder is unknown or the link cannot be written.
bool CreateGroupShortcut(const plat::winprefix::Prefix& prefix, const InstallerState& state, const std::string& group,
                         const std::string& link_name, const std::string& target);

// Writes folder + "\" + link_name + ".lnk" pointing at `target`, with the
// link name as its description and the target's folder as its working
// directory (the target cut at its last "", which stays for a root such as
// "C:"). False when the link cannot be written. MenuUpdate::Yes also tells
// the desktop menu (the prefix's desktop entry).
bool CreateShellLink(const plat::winprefix::Prefix& prefix, const std::string& target, const std::string& folder,
                     const std::string& link_name, plat::winprefix::MenuUpdate notify);

// The text of the in-use error for the library at `windows_path`.
std::string InUseMessage(const std::string& windows_path);

// Restarts the computer, which here restarts the prefix: on NT the shutdown
// privilege first, then ExitWindowsEx. False when a step fails.
bool RestartComputer(const plat::winprefix::Prefix& prefix, const plat::winprefix::OsVersion& os_version);

}  // namespace qsetup
