#include "qsetup/engine/postsetup.h"

#include <cstdint>

namespace qsetup {

namespace wp = plat::winprefix;
namespace text = postsetup_text;

namespace {

// The folder part of a Windows path cut at its last "\"; the "\" stays when
// what is left is a drive root of 3 characters or fewer ("C:\").
std::string WorkingFolderOf(const std::string& target) {
  const std::size_t slash = target.find_last_of('\\');
  if (slash == std::string::npos) return target;
  std::string folder = target.substr(0, slash + 1);
  if (folder.size() > 3) folder.pop_back();
  return folder;
}

// Every level of a Windows folder path, made when missing. False when the
// folder does not exist afterwards.
bool MakeFolderLevels(const wp::Prefix& prefix, const std::string& folder) {
  for (std::size_t at = folder.find('\\', 3); at != std::string::npos; at = folder.find('\\', at + 1))
    (void)prefix.create_folder(folder.substr(0, at));  // existing levels refuse; checked below
  (void)prefix.create_folder(folder);
  return prefix.folder_exists(folder);
}

// GetSystemDirectory: the prefix's system folder, made when missing so that
// libraries can be copied into it. Empty when it cannot be made.
std::string GetSystemFolder(const wp::Prefix& prefix) {
  const std::string folder = prefix.system_folder();
  return MakeFolderLevels(prefix, folder) ? folder : std::string();
}

// Writes one string value under HKEY_LOCAL_MACHINE; a key that cannot be
// opened skips the value silently.
void WriteStringValue(const wp::Prefix& prefix, const std::string& key, const std::string& name,
                      const std::string& value) {
  if (!prefix.create_key(key)) return;
  (void)prefix.reg_set_string(key, name, value);  // the step does not look at the result
}

void ReportFileInUse(const std::string& target, PostSetupUi& ui) {
  ui.Pump(true);
  (void)ui.ShowMessage(text::kCaption, InUseMessage(target), MessageStyle::Error);
}

enum class LibraryOutcome { Done, InUse };

// Replaces one system library when the installed one is older than the
// product needs, at once or at the next restart, and deletes the shipped
// file. InUse when it could be neither copied nor scheduled (the shipped
// file then stays).
LibraryOutcome ReplaceLibrary(const wp::Prefix& prefix, InstallerState& state, const std::string& install_folder,
                              const std::string& system_folder, const SystemLibrary& lib, PostSetupUi& ui) {
  const std::string source = install_folder + lib.shipped;
  const std::string target = system_folder + lib.installed;
  if (NeedsNewerLibrary(prefix, target, lib.min_ms, lib.min_ls)) {
    if (prefix.copy_file(source, target, wp::Overwrite::Yes) != wp::CopyResult::Copied &&
        !ScheduleLibraryReplace(prefix, state, lib.name, source)) {
      ReportFileInUse(target, ui);
      return LibraryOutcome::InUse;
    }
  }
  ui.Pump(false);
  (void)prefix.delete_file(source);  // failure ignored
  return LibraryOutcome::Done;
}

}  // namespace

std::string DetermineProgramsFolder(const wp::Prefix& prefix) {
  std::string folder = prefix.programs_folder();
  // The Start Menu exists on any Windows; the prefix makes it on first use.
  (void)MakeFolderLevels(prefix, folder);
  return folder;
}

std::string InUseMessage(const std::string& windows_path) {
  return std::string("Unable to complete the setup process as file ") + "\"" + windows_path + "\"" +
         "is currently in use by another process.\r\r" +
         "Please, close all applicaions that are working at the moment and run " + "this program, again.";
}

bool NeedsNewerLibrary(const wp::Prefix& prefix, const std::string& windows_path, std::uint32_t min_ms,
                       std::uint32_t min_ls) {
  const std::optional<std::string> host = prefix.to_host(windows_path);
  if (!host) return true;
  const std::optional<wp::FileVersion> v = wp::read_file_version(*host);
  if (!v) return true;
  // Both halves compare as signed 32-bit numbers.
  const auto ms = static_cast<std::int32_t>(v->ms);
  const auto ls = static_cast<std::int32_t>(v->ls);
  const auto want_ms = static_cast<std::int32_t>(min_ms);
  const auto want_ls = static_cast<std::int32_t>(min_ls);
  return ms < want_ms || (ms == want_ms && ls < want_ls);
}

bool ScheduleLibraryReplace(const wp::Prefix& prefix, InstallerState& state, const std::string& name,
                            const std::string& source) {
  const std::string system_folder = prefix.system_folder();
  if (name.size() < 3) return false;
  const std::string staging = system_folder + "\\" + name.substr(0, name.size() - 3) + "$$$";
  const std::string target = system_folder + "\\" + name;
  if (prefix.copy_file(source, staging, wp::Overwrite::Yes) != wp::CopyResult::Copied) return false;
  bool scheduled = false;
  if (state.os_version.platform_id == wp::kPlatformWin32Nt && state.os_version.major >= 4)
    scheduled = prefix.move_file_delayed(staging, target);
  else
    scheduled = prefix.write_profile_string(prefix.wininit_path(), "rename", target, staging);
  if (scheduled) state.restart_needed = true;
  return scheduled;
}

bool CreateProgramGroup(const wp::Prefix& prefix, const InstallerState& state, const std::string& name) {
  if (state.programs_folder.empty()) return false;
  return prefix.create_folder(state.programs_folder + "\\" + name);
}

bool CreateGroupShortcut(const wp::Prefix& prefix, const InstallerState& state, const std::string& group,
                         const std::string& link_name, const std::string& target) {
  if (state.programs_folder.empty()) return false;
  return CreateShellLink(prefix, target, state.programs_folder + "\\" + group, link_name, wp::MenuUpdate::Yes);
}

bool CreateShellLink(const wp::Prefix& prefix, const std::string& target, const std::string& folder,
                     const std::string& link_name, wp::MenuUpdate notify) {
  const wp::ShellLink link{target, link_name, WorkingFolderOf(target)};
  return prefix.save_shell_link(link, folder + "\\" + link_name + ".lnk", notify);
}

bool RestartComputer(const wp::Prefix& prefix, const wp::OsVersion& os_version) {
  if (os_version.platform_id == wp::kPlatformWin32Nt) {
    if (!prefix.enable_shutdown_privilege()) return false;
  }
  return prefix.exit_windows_reboot();
}

bool RunPostSetup(const wp::Prefix& prefix, const std::string& install_folder, PostSetupUi& ui, InstallerState& state) {
  state.os_version = prefix.os_version();

  ui.Pump(false);
  (void)CreateProgramGroup(prefix, state, text::kDisplayName);  // results of the group steps are not looked at
  ui.Pump(false);
  (void)CreateGroupShortcut(prefix, state, text::kDisplayName, text::kShortName, install_folder + text::kMainProgram);
  ui.Pump(false);
  (void)CreateGroupShortcut(prefix, state, text::kDisplayName, text::kHelpLinkName, install_folder + text::kHelpPage);

  ui.Pump(false);
  const std::string system_folder = GetSystemFolder(prefix);
  if (system_folder.empty()) {
    ui.Pump(true);
    (void)ui.ShowMessage(text::kErrorCaption, text::kNoSystemFolder, MessageStyle::Error);
    return true;
  }

  if (prefix.create_key(text::kUninstallKey)) {
    (void)prefix.reg_set_string(text::kUninstallKey, "DisplayName", text::kDisplayName);
    (void)prefix.reg_set_string(text::kUninstallKey, "UninstallString", install_folder + text::kUninstaller);
  }

  const std::string sample = install_folder + text::kSampleQuery;
  ui.Pump(false);
  WriteStringValue(prefix, text::kAutoOpenKey, "File 1", sample);
  ui.Pump(false);
  WriteStringValue(prefix, text::kHistoryKey, "File 1", sample);

  for (const SystemLibrary* lib : {&kWininet, &kShlwapi}) {
    ui.Pump(false);
    if (ReplaceLibrary(prefix, state, install_folder, system_folder, *lib, ui) == LibraryOutcome::InUse) return true;
  }

  ui.Pump(true);
  ui.BringToForeground();
  if (state.restart_needed &&
      ui.ShowMessage(text::kCaption, text::kRestartQuestion, MessageStyle::Question) == MessageAnswer::Yes &&
      RestartComputer(prefix, state.os_version))
    return true;
  (void)ui.ShowMessage(text::kCaption, state.restart_needed ? text::kDoneAfterRestart : text::kDone,
                       MessageStyle::Information);
  return true;
}

}  // namespace qsetup
