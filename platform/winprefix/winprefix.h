// The Windows facilities an installer expects, kept inside one prefix
// folder. Linux has no drive letters, registry, Start menu of shortcuts,
// versioned system libraries or delayed replacement at restart; this layer
// stands in for all of them, for qsetup alone, in a layout Wine users know:
//
// - Prefix folder: `--prefix DIR`, else $QSETUP_PREFIX, else
//   $XDG_DATA_HOME/qsetup (~/.local/share/qsetup when XDG_DATA_HOME is
//   unset). It is created on first use with drive_c/ and dosdevices/.
// - Drives: drive_c/ is drive C:. Further letters are symlinks
//   dosdevices/d: (lower case, with the colon) to any folder, such as a USB
//   stick's mount point. A drive's type comes from the filesystem its folder
//   lies on: tmpfs or ramfs a RAM disk; nfs, cifs or smb a network drive;
//   iso9660 or udf a CD-ROM; a removable block device removable; anything
//   else fixed. The label is the filesystem label (/dev/disk/by-label), or
//   the mount source for a network drive. Free space is statvfs's figure for
//   unprivileged users. A letter whose target does not exist has no root
//   directory. "C:\Nurvcorp\Topicor" maps to drive_c/Nurvcorp/Topicor: "\"
//   becomes "/", each level is matched without regard to case when the exact
//   name does not exist, and a path with a ".." level, a ":" after the drive
//   or a zero byte is refused, so that no mapped path leaves its drive's
//   folder. Symlinks below drive_c are followed as the user made them.
// - Registry: system.reg in the prefix, in the REGEDIT4 export format
//   ("REGEDIT4", "[HKEY_LOCAL_MACHINE\...]" key lines, "Name"="value" lines,
//   hex(7): for multi-strings), rewritten whole on every change (temporary
//   file, then rename). A key counts as not openable when the file cannot be
//   written.
// - Special folders and OS version: prefix.ini in the prefix holds the
//   platform identifier and major version (default Windows NT 4). The
//   system folder is C:\WINNT\System32 on NT and C:\Windows\System on 95/98;
//   the Programs folder is the Start Menu's Programs folder of that layout
//   (all users' on NT when the user counts as an administrator, the default).
//   prefix.ini reads: [Version] platform=2|1, major=4, minor=0; [User]
//   rights=administrator|user; [Restart] fail=none|privilege|exitwindows.
// - Shell links: each link is written twice, as a .lnk file in the
//   documented shell link format at the path asked for, and, when that path
//   lies in a group below a Programs folder, as a freedesktop .desktop entry
//   in $XDG_DATA_HOME/applications in a submenu named after the group (a
//   .directory file in $XDG_DATA_HOME/desktop-directories and a .menu file in
//   $XDG_CONFIG_HOME/menus/applications-merged). Its Exec opens the target
//   with xdg-open, so the entries appear in a Linux desktop's menu.
// - Version resources: the fixed file version is read from a PE file for
//   real: PE header, resource section, RT_VERSION, VS_FIXEDFILEINFO.
// - Files in use: a file counts as in use while another open file
//   description holds an flock on it; copying over it then fails.
// - Delayed replacement: on NT, a rename delayed until restart is recorded in
//   system.reg as PendingFileRenameOperations under the key
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager;
//   on 95/98 as a line in the [rename] section of C:\Windows\WinInit.ini.
//   Restarting the computer restarts the prefix, never the machine: the
//   pending renames are carried out and cleared, as Windows does at boot
//   (`qsetup --restart-prefix` does the same by hand). A prefix setting
//   makes the shutdown-privilege step or the ExitWindowsEx step fail, for
//   tests.
//
//   std::string root = plat::winprefix::resolve_prefix_root(cli_prefix);
//   std::optional<plat::winprefix::Prefix> prefix = plat::winprefix::Prefix::open(root, error);
//   std::optional<std::string> host = prefix->to_host("C:\\Nurvcorp\\Topicor");
//   prefix->reg_set_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nurvane", "File 1", "C:\\x");
//   plat::winprefix::ShellLink link{"C:\\Nurvcorp\\Topicor\\Topicor.exe", "Topicor", "C:\\Nurvcorp\\Topicor"};
//   prefix->save_shell_link(link, prefix->programs_folder() + "\\Topical Web Explorer\\Topicor.lnk");
//   if (prefix->copy_file(src, dst, plat::winprefix::Overwrite::Yes) != plat::winprefix::CopyResult::Copied) ...
//   prefix->restart();  // carries out the pending renames
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat::winprefix {

// Environment variable naming the prefix when --prefix is not given.
inline constexpr char kPrefixEnv[] = "QSETUP_PREFIX";
// Folder below $XDG_DATA_HOME used when neither is given.
inline constexpr char kDefaultPrefixName[] = "qsetup";
// Files and folders inside the prefix.
inline constexpr char kDriveCFolder[] = "drive_c";
inline constexpr char kDosDevicesFolder[] = "dosdevices";
inline constexpr char kRegistryFile[] = "system.reg";
inline constexpr char kSettingsFile[] = "prefix.ini";
// The key and value that hold renames delayed until restart on NT.
inline constexpr char kSessionManagerKey[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr char kPendingRenamesValue[] = "PendingFileRenameOperations";
// Longest Windows path the layer accepts (MAX_PATH without its zero).
inline constexpr std::size_t kMaxWindowsPath = 259;

// The platform identifiers of the OS version information.
inline constexpr int kPlatformWin32Windows = 1;  // Windows 95 and 98
inline constexpr int kPlatformWin32Nt = 2;       // Windows NT

struct OsVersion {
  int platform_id = kPlatformWin32Nt;
  int major = 4;
  int minor = 0;
};

// Which step of a restart a prefix is told to refuse (tests use it).
enum class RestartFault {
  None,
  Privilege,    // enabling the shutdown privilege fails
  ExitWindows,  // the ExitWindowsEx call fails
};

// Whether the user counts as an administrator (selects the all-users
// Programs folder on NT).
enum class UserRights { Administrator, User };

// Drive types, numbered as GetDriveType answers them.
enum class DriveType {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

struct DriveInfo {
  char letter = 'C';  // upper case
  DriveType type = DriveType::Unknown;
  std::string label;      // volume label or network source; empty when none
  std::string host_path;  // the folder the letter stands for
};

// The answers of a search for any entry in a folder (path + "\*.*").
enum class FindAnswer {
  EntryFound,    // the folder exists and can be read
  NoFiles,       // a drive's root that holds nothing
  PathNotFound,  // the folder or a level above it does not exist
  NotReady,      // anything else: no medium, no access, refused path
};

enum class Overwrite { Yes, No };

// Whether saving a shell link also tells the desktop menu (SHChangeNotify's
// part here): the desktop entry of a link in a Programs group.
enum class MenuUpdate { Yes, No };

enum class CopyResult {
  Copied,
  SourceMissing,  // the source cannot be opened
  InUse,          // the target is locked by another open file description
  Exists,         // the target exists and Overwrite::No was given
  Failed,         // any other failure (bad path, I/O error)
};

// A shell link's contents, as Windows paths.
struct ShellLink {
  std::string target;       // the file the link opens
  std::string description;  // shown as the entry's comment
  std::string working_dir;  // empty: none
};

// A fixed file version: most significant 32 bits major << 16 | minor,
// least significant build << 16 | revision.
struct FileVersion {
  std::uint32_t ms = 0;
  std::uint32_t ls = 0;
};

// One rename delayed until restart: the staging file and the file it
// replaces, as Windows paths. An empty `to` deletes `from`.
struct PendingRename {
  std::string from;
  std::string to;
};

// The prefix folder to use: `cli_prefix` when not empty, else
// $QSETUP_PREFIX, else $XDG_DATA_HOME/qsetup, else $HOME/.local/share/qsetup.
// Empty when none of them is set.
std::string resolve_prefix_root(const std::string& cli_prefix);

// Reads the fixed file version from a PE file's version resource. Nothing
// when the file does not exist, is no PE image, has no version resource or
// the resource cannot be read.
std::optional<FileVersion> read_file_version(const std::string& host_path);

// True when another open file description holds an flock on the file.
// False for a file that does not exist or cannot be opened.
bool file_in_use(const std::string& host_path);

// Converts Windows-1252 text to UTF-8 (for the desktop entries).
std::string cp1252_to_utf8(const std::string& text);

class Prefix {
 public:
  // Opens the prefix at `root`, creating root (with the folders above it),
  // drive_c/ and dosdevices/ (with c: pointing at drive_c) when missing. Nothing when a folder
  // cannot be created, with `error` set to its errno.
  [[nodiscard]] static std::optional<Prefix> open(const std::string& root, int& error);

  const std::string& root() const { return root_; }
  std::string drive_c_path() const;

  // ---- settings (prefix.ini) ----
  // The OS version; the default (NT 4.0) when the file or value is missing.
  OsVersion os_version() const;
  UserRights user_rights() const;
  RestartFault restart_fault() const;
  // Each rewrites prefix.ini whole. False when it cannot be written.
  [[nodiscard]] bool set_os_version(const OsVersion& version);
  [[nodiscard]] bool set_user_rights(UserRights rights);
  [[nodiscard]] bool set_restart_fault(RestartFault fault);

  // ---- drives ----
  // Makes dosdevices/x: a symlink to `host_folder` (replacing an old link).
  // False for a letter outside A..Z other than C, or when the link fails.
  [[nodiscard]] bool map_drive(char letter, const std::string& host_folder);
  // Every letter A..Z that has a drive (C and each dosdevices link, even a
  // dangling one), in order, with its type and label.
  std::vector<DriveInfo> drives() const;
  // The type of the drive whose root is `root` ("D:\", "D:" or "D").
  // Unknown for no letter; NoRootDir for a letter without a drive or a
  // target that does not exist.
  DriveType drive_type(const std::string& root) const;
  // The label of the drive (see the head of the file); empty when none.
  std::string volume_label(const std::string& root) const;
  // Free bytes for the user on the drive of `windows_path`. Nothing when the
  // drive does not exist or cannot be measured.
  std::optional<std::uint64_t> free_bytes(const std::string& windows_path) const;

  // ---- paths ----
  // The host path of a full Windows path ("C:\a\b", "c:/a", "D:"). Nothing
  // for a relative path, a drive without a folder, a ".." level, a ":"
  // after the drive letter, a zero byte or a path longer than
  // kMaxWindowsPath.
  std::optional<std::string> to_host(const std::string& windows_path) const;
  // The Windows path of a host path below a drive's folder ("C:\a\b");
  // nothing when it lies on no drive.
  std::optional<std::string> to_windows(const std::string& host_path) const;
  // Searches for any entry in the folder, as FindFirstFile(path + "\*.*").
  FindAnswer find_any(const std::string& windows_folder) const;
  // The names of the folder's subfolders (no "." or ".."), sorted without
  // regard to case. Empty when the folder cannot be read.
  std::vector<std::string> subfolders(const std::string& windows_folder) const;
  bool folder_exists(const std::string& windows_path) const;
  bool file_exists(const std::string& windows_path) const;
  // Creates one folder, as CreateDirectory: false when it exists already,
  // its parent is missing or the path is refused.
  [[nodiscard]] bool create_folder(const std::string& windows_path) const;
  // Deletes a file; false when it cannot.
  [[nodiscard]] bool delete_file(const std::string& windows_path) const;
  // The current directory as a Windows path when it lies on a drive, else
  // "C:\".
  std::string current_directory() const;

  // ---- special folders ----
  std::string windows_folder() const;  // C:\WINNT or C:\Windows
  std::string system_folder() const;   // C:\WINNT\System32 or C:\Windows\System
  // The Programs folder for the user's rights (all users' on NT for an
  // administrator, else the user's own).
  std::string programs_folder() const;
  std::string common_programs_folder() const;
  std::string user_programs_folder() const;

  // ---- registry (system.reg) ----
  // Keys are full paths with the hive ("HKEY_LOCAL_MACHINE\SOFTWARE\x"),
  // compared without regard to case. create_key makes the key (and rewrites
  // the file) and is false when system.reg cannot be written: the key
  // counts as not openable.
  [[nodiscard]] bool create_key(const std::string& key) const;
  // Writes a string value, making the key; false when the file cannot be
  // written.
  [[nodiscard]] bool reg_set_string(const std::string& key, const std::string& name, const std::string& value) const;
  [[nodiscard]] bool reg_set_multi_string(const std::string& key, const std::string& name,
                                          const std::vector<std::string>& values) const;
  // Removes a value; true when it is gone afterwards (also when it never was).
  [[nodiscard]] bool reg_delete_value(const std::string& key, const std::string& name) const;
  // Nothing when the key or value is missing or of another type.
  std::optional<std::string> reg_get_string(const std::string& key, const std::string& name) const;
  std::optional<std::vector<std::string>> reg_get_multi_string(const std::string& key, const std::string& name) const;
  bool reg_key_exists(const std::string& key) const;

  // ---- profile files (.ini below the prefix's drives) ----
  // WritePrivateProfileString: sets key=value in [section] of the file,
  // making the file, section or key; the file is rewritten whole. False when
  // the path is refused or the file cannot be written.
  [[nodiscard]] bool write_profile_string(const std::string& windows_ini, const std::string& section,
                                          const std::string& key, const std::string& value) const;
  // Nothing when the file, section or key is missing.
  std::optional<std::string> read_profile_string(const std::string& windows_ini, const std::string& section,
                                                 const std::string& key) const;

  // ---- files ----
  // CopyFile: copies the bytes and mode bits; the target is written in place
  // (as Windows does), so a target locked by another process gives InUse
  // and is left as it was.
  CopyResult copy_file(const std::string& windows_from, const std::string& windows_to, Overwrite overwrite) const;
  // MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT:
  // appends the pair to PendingFileRenameOperations (once: the same pair
  // asked for again is already there). False when the source
  // does not exist, a path is refused or system.reg cannot be written.
  [[nodiscard]] bool move_file_delayed(const std::string& windows_from, const std::string& windows_to) const;
  // The renames waiting for the restart: those of system.reg first, then
  // the [rename] lines of WinInit.ini.
  std::vector<PendingRename> pending_renames() const;
  // The file whose [rename] section 95/98 carry out at restart.
  std::string wininit_path() const;  // windows_folder() + "\WinInit.ini"

  // ---- shell links ----
  // Writes the .lnk file at `windows_lnk_path` (whole: temporary file, then
  // rename) and, when its folder is a group below a Programs folder, the
  // desktop entry of that group (see the head of the file). False when the
  // .lnk cannot be written; a desktop entry that cannot be written is not
  // counted (the link itself exists). MenuUpdate::No writes the .lnk only.
  [[nodiscard]] bool save_shell_link(const ShellLink& link, const std::string& windows_lnk_path,
                                     MenuUpdate menu = MenuUpdate::Yes) const;
  // Reads a .lnk file written by save_shell_link (target, description and
  // working directory). Nothing when it is no shell link.
  std::optional<ShellLink> load_shell_link(const std::string& windows_lnk_path) const;

  // ---- restart ----
  // The shutdown privilege: false when the prefix says RestartFault::Privilege.
  [[nodiscard]] bool enable_shutdown_privilege() const;
  // ExitWindowsEx(EWX_REBOOT): false when the prefix says
  // RestartFault::ExitWindows; else restarts the prefix and returns true.
  [[nodiscard]] bool exit_windows_reboot() const;
  // Restarts the prefix: carries out and clears the pending renames of
  // system.reg and WinInit.ini, as Windows does at boot. Returns how many
  // renames failed (their source missing or a path refused); those are
  // cleared too, as Windows drops them.
  int restart() const;

 private:
  explicit Prefix(std::string root) : root_(std::move(root)) {}
  std::string root_;
};

}  // namespace plat::winprefix
