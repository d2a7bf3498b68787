// The prefix folder itself: where it lies, its settings, the mapping of
// Windows paths to host paths, folders, copies and the special folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/winprefix/internal.h"
#include "platform/winprefix/winprefix.h"

namespace plat::winprefix {

using detail::same_text;
using detail::upper;

namespace {

// mkdir applies the process umask to this mode.
constexpr mode_t kFolderMode = 0755;
// Copies move the bytes in blocks of this size.
constexpr std::size_t kCopyBlock = 65536;
// A user name longer than this, or with characters a Windows folder name
// cannot hold, gives the profile folder "user".
constexpr std::size_t kMaxUserName = 32;

const char* getenv_nonempty(const char* name) {
  // An unset variable and an empty one are treated alike, so "" never becomes part of a path.
  const char* v = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once on the one thread
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The levels of the part behind "X:" split at "\" and "/", without empty
// and "." levels. Nothing for a ".." level or a ":" in a level.
std::optional<std::vector<std::string>> split_levels(const std::string& rest) {
  std::vector<std::string> levels;
  std::string level;
  // "\a\.\b\" gives ["a","b"]; "\a\..\b" and any level holding ':' give nothing.
  auto flush = [&]() -> bool {
    if (level == "..") return false;
    if (level.find(':') != std::string::npos) return false;
    if (!level.empty() && level != ".") levels.push_back(level);
    level.clear();
    return true;
  };
  for (const char c : rest) {
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else {
      level += c;
    }
  }
  // Handles the last level, which has no separator after it.
  if (!flush()) return std::nullopt;
  return levels;
}

// The entry of `folder` named `name` without regard to case, preferring the
// exact name; `name` itself when none matches.
std::string match_level(const std::string& folder, const std::string& name) {
  struct stat st {};
  // lstat lets an exact-name entry win even when it is a dangling link.
  if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return name;
  std::string found = name;
  while (const dirent* e = ::readdir(dir)) {
    // The first case-insensitive match in readdir order wins, so with two case variants and no
    // exact match the choice depends on directory order.
    if (same_text(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dir);
  // A name with no match is kept as given, so callers can still create it.
  return found;
}

// These strings are what set_restart_fault writes and what restart_fault compares against, which
// keeps the two in step.
std::string format_fault(RestartFault fault) {
  switch (fault) {
    case RestartFault::Privilege: return "privilege";
    case RestartFault::ExitWindows: return "exitwindows";
    case RestartFault::None: break;
  }
  return "none";
}

int parse_int(const std::optional<std::string>& text, int fallback) {
  if (!text || text->empty()) return fallback;
  char* end = nullptr;
  const long v = std::strtol(text->c_str(), &end, 10);
  // Only a whole decimal number in 0-255 is taken: "5" gives 5, while "5x", "-1" and "300" give
  // the fallback.
  if (*end != '\0' || v < 0 || v > 255) return fallback;
  return static_cast<int>(v);
}

// The profile folder name of the user running the installer.
std::string user_name() {
  const char* user = getenv_nonempty("USER");
  std::string name = user != nullptr ? user : "user";
  // "jo.doe" is kept; "J Doe" (a space) or a 33-character name gives "user".
  const bool plain = name.size() <= kMaxUserName && std::all_of(name.begin(), name.end(), [](char c) {
                       return is_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
                     });
  return plain && name != "." && name != ".." ? name : "user";
}

// Copies the open source to a new file in the target's folder and renames it
// over the target. False on any failure, leaving no temporary file.
bool copy_whole(int from, const std::string& to, mode_t mode) {
  const std::size_t slash = to.rfind('/');
  // The temporary file sits in the target's folder, so the rename stays on one file system and
  // replaces the target in one step; a target without a slash puts it in the current directory.
  std::string tmp = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) + ".copy-XXXXXX";
  const int out = ::mkstemp(tmp.data());
  if (out < 0) return false;
  bool ok = true;
  char block[kCopyBlock];
  for (;;) {
    const ssize_t n = ::read(from, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte read means the copy is complete; an error fails it.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ssize_t done = 0;
    // Short writes are resumed until the block is written out.
    while (ok && done < n) {
      const ssize_t w = ::write(out, block + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) done += w;
    }
    if (!ok) break;
  }
  // The mask keeps the permission bits without the file-type bits; fsync comes before the rename
  // so the data is on disk before the target is replaced.
  ok = ok && ::fchmod(out, mode & 07777) == 0 && ::fsync(out) == 0;
  // The descriptor is closed even after a failure, and its result is folded in.
  ok = (::close(out) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), to.c_str()) == 0;
  // Any failure after mkstemp removes the temporary file.
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Copies the open source onto `to` unless the target is in the way: it
// exists and must not be overwritten, is no regular file, or is locked.
CopyResult copy_onto(int in, mode_t mode, const std::string& to, Overwrite overwrite) {
  struct stat dst {};
  if (::stat(to.c_str(), &dst) == 0) {
    // A missing target is copied straight away; the in-use check is made only when an existing
    // target would be replaced.
    if (overwrite == Overwrite::No) return CopyResult::Exists;
    if (!S_ISREG(dst.st_mode)) return CopyResult::Failed;
    if (file_in_use(to)) return CopyResult::InUse;
  }
  return copy_whole(in, to, mode) ? CopyResult::Copied : CopyResult::Failed;
}

}  // namespace

std::string resolve_prefix_root(const std::string& cli_prefix) {
  // The order is the command line, kPrefixEnv, XDG_DATA_HOME, then HOME/.local/share; with none
  // set the result is "", which open reports as ENOENT.
  if (!cli_prefix.empty()) return cli_prefix;
  if (const char* env = getenv_nonempty(kPrefixEnv)) return env;
  if (const char* data = getenv_nonempty("XDG_DATA_HOME")) return std::string(data) + "/" + kDefaultPrefixName;
  if (const char* home = getenv_nonempty("HOME")) return std::string(home) + "/.local/share/" + kDefaultPrefixName;
  return "";
}

bool file_in_use(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A file that is missing or cannot be opened counts as not in use; O_NONBLOCK keeps the open
  // from waiting on a special file.
  if (fd < 0) return false;
  // A lock taken through this new open file description conflicts with any
  // lock another description holds, in this process or another.
  const bool in_use = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // drops our lock, if we got it
  return in_use;
}

std::optional<Prefix> Prefix::open(const std::string& root, int& error) {
  // error is cleared so that a returned prefix always comes with 0.
  error = 0;
  if (root.empty()) {
    error = ENOENT;
    return std::nullopt;
  }
  std::string trimmed = root;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  Prefix prefix(trimmed);
  // The folders above the prefix too: ~/.local/share may not exist yet on a
  // fresh account.
  std::error_code ec;
  // The error code is ignored; the mkdir loop below reports the real failure.
  std::filesystem::create_directories(trimmed, ec);
  for (const std::string& folder : {trimmed, trimmed + "/" + kDriveCFolder, trimmed + "/" + kDosDevicesFolder}) {
    // EEXIST is accepted here and the stat below then checks for a folder, so a plain file at the
    // path gives ENOTDIR.
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      error = errno;
      return std::nullopt;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = ENOTDIR;
      return std::nullopt;
    }
  }
  // The link Wine users expect beside the other letters; C: itself is always
  // drive_c, so a failure here changes nothing.
  const std::string c_link = trimmed + "/" + kDosDevicesFolder + "/c:";
  struct stat st {};
  // lstat leaves any existing entry alone, even a dangling link; the result of symlink is ignored.
  if (::lstat(c_link.c_str(), &st) != 0) (void)::symlink((std::string("../") + kDriveCFolder).c_str(), c_link.c_str());
  return prefix;
}

std::string Prefix::drive_c_path() const { return root_ + "/" + kDriveCFolder; }

// ---- settings ----

OsVersion Prefix::os_version() const {
  // A missing settings file parses as empty, so OsVersion's defaults apply; each call reads the
  // file again.
  const detail::IniFile ini = detail::IniFile::parse(detail::read_file(root_ + "/" + kSettingsFile).value_or(""));
  OsVersion v;
  v.platform_id = parse_int(ini.get("Version", "platform"), v.platform_id);
  v.major = parse_int(ini.get("Version", "major"), v.major);
  v.minor = parse_int(ini.get("Version", "minor"), v.minor);
  // Any platform id other than the two known ones is read as NT, so platform=7 gives NT.
  if (v.platform_id != kPlatformWin32Windows && v.platform_id != kPlatformWin32Nt) v.platform_id = kPlatformWin32Nt;
  return v;
}

UserRights Prefix::user_rights() const {
  const detail::IniFile ini = detail::IniFile::parse(detail::read_file(root_ + "/" + kSettingsFile).value_or(""));
  const std::optional<std::string> v = ini.get("User", "rights");
  // Only "user", in any case, gives User; a missing or different value gives Administrator.
  return v && same_text(*v, "user") ? UserRights::User : UserRights::Administrator;
}

RestartFault Prefix::restart_fault() const {
  const detail::IniFile ini = detail::IniFile::parse(detail::read_file(root_ + "/" + kSettingsFile).value_or(""));
  // Missing or unknown values give None.
  const std::string v = ini.get("Restart", "fail").value_or("none");
  if (same_text(v, format_fault(RestartFault::Privilege))) return RestartFault::Privilege;
  if (same_text(v, format_fault(RestartFault::ExitWindows))) return RestartFault::ExitWindows;
  return RestartFault::None;
}

namespace {
bool set_setting(const std::string& root, const std::string& section, const std::string& key,
                 const std::string& value) {
  // Each call reads the file, changes one key and rewrites the whole file.
  const std::string path = root + "/" + kSettingsFile;
  detail::IniFile ini = detail::IniFile::parse(detail::read_file(path).value_or(""));
  ini.set(section, key, value);
  return detail::write_file_whole(path, ini.text("\n"));
}
}  // namespace

bool Prefix::set_os_version(const OsVersion& version) {
  // && stops at the first failed write, and keys written before it stay written.
  return set_setting(root_, "Version", "platform", std::to_string(version.platform_id)) &&
         set_setting(root_, "Version", "major", std::to_string(version.major)) &&
         set_setting(root_, "Version", "minor", std::to_string(version.minor));
}

bool Prefix::set_user_rights(UserRights rights) {
  return set_setting(root_, "User", "rights", rights == UserRights::User ? "user" : "administrator");
}

bool Prefix::set_restart_fault(RestartFault fault) {
  return set_setting(root_, "Restart", "fail", format_fault(fault));
}

// ---- paths ----

std::optional<std::string> Prefix::to_host(const std::string& windows_path) const {
  // Length is checked before anything else; a bare "X:" of two characters is allowed.
  if (windows_path.size() < 2 || windows_path.size() > kMaxWindowsPath) return std::nullopt;
  // An embedded zero would cut the path at c_str, so it is refused.
  if (windows_path.find('\0') != std::string::npos) return std::nullopt;
  if (!is_letter(windows_path[0]) || windows_path[1] != ':') return std::nullopt;
  const std::string rest = windows_path.substr(2);
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') return std::nullopt;  // "C:foo" is relative
  const std::optional<std::vector<std::string>> levels = split_levels(rest);
  if (!levels) return std::nullopt;
  const char letter = upper_letter(windows_path[0]);
  std::string host;
  // C: maps straight to drive_c and needs no link in the devices folder.
  if (letter == 'C') {
    host = drive_c_path();
  } else {
    // "d:\Games" looks up root_/<kDosDevicesFolder>/d:, which must exist; lstat lets a dangling
    // link pass.
    host = root_ + "/" + kDosDevicesFolder + "/" + static_cast<char>(letter - 'A' + 'a') + ":";
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) return std::nullopt;
  }
  // Each level is case-matched against the folder built so far: "C:\program files\App" with
  // "Program Files" on disk gives drive_c/Program Files/App.
  for (const std::string& level : *levels) host += "/" + match_level(host, level);
  return host;
}

std::optional<std::string> Prefix::to_windows(const std::string& host_path) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical resolves links and ".." for the part that exists, so a path not yet created
  // still maps.
  const fs::path wanted = fs::weakly_canonical(fs::absolute(host_path, ec), ec);
  if (ec) return std::nullopt;
  auto below = [&](const std::string& base, char letter) -> std::optional<std::string> {
    std::error_code e;
    const fs::path b = fs::canonical(base, e);
    if (e) return std::nullopt;
    const std::string bs = b.string();
    const std::string ws = wanted.string();
    // Only the base itself or a path starting with base plus "/" matches, so "/x/drive_cc" is not
    // under "/x/drive_c".
    if (ws != bs && ws.rfind(bs + "/", 0) != 0 && bs != "/") return std::nullopt;
    std::string rest = ws.substr(bs == "/" ? 0 : bs.size());
    std::replace(rest.begin(), rest.end(), '/', '\\');
    // The base itself maps to "X:\".
    if (rest.empty()) rest = "\\";
    return std::string(1, letter) + ":" + rest;
  };
  // C: is tried first, so a path under drive_c gets C: even when another letter also links there.
  if (std::optional<std::string> c = below(drive_c_path(), 'C')) return c;
  // The other letters are tried from A to Z, and the first whose link target contains the path
  // wins.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == 'C') continue;
    const std::string link = root_ + "/" + kDosDevicesFolder + "/" + static_cast<char>(letter - 'A' + 'a') + ":";
    if (std::optional<std::string> w = below(link, letter)) return w;
  }
  return std::nullopt;
}

FindAnswer Prefix::find_any(const std::string& windows_folder) const {
  const std::optional<std::string> host = to_host(windows_folder);
  // A path that cannot be mapped reports NotReady.
  if (!host) return FindAnswer::NotReady;
  // A drive whose folder is missing has no medium: not "path not found".
  const std::optional<std::string> drive = to_host(windows_folder.substr(0, 2));
  struct stat st {};
  if (!drive || ::stat(drive->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FindAnswer::NotReady;
  DIR* dir = ::opendir(host->c_str());
  // A missing folder gives PathNotFound; any other open failure gives NotReady.
  if (dir == nullptr) return (errno == ENOENT || errno == ENOTDIR) ? FindAnswer::PathNotFound : FindAnswer::NotReady;
  // Every folder but a drive's root holds "." and "..", which the search
  // finds; a root has only its real entries.
  bool any = *host != *drive;
  while (!any) {
    const dirent* e = ::readdir(dir);
    if (e == nullptr) break;
    const std::string name = e->d_name;
    any = name != "." && name != "..";
  }
  ::closedir(dir);
  return any ? FindAnswer::EntryFound : FindAnswer::NoFiles;
}

std::vector<std::string> Prefix::subfolders(const std::string& windows_folder) const {
  std::vector<std::string> names;
  const std::optional<std::string> host = to_host(windows_folder);
  if (!host) return names;
  DIR* dir = ::opendir(host->c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows links, so a link to a folder is listed as a folder.
    if (::stat((*host + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = upper(a);
    const std::string ub = upper(b);
    // Ties on the upper-cased name fall back to the exact bytes: ["b","A","a"] sorts to
    // ["A","a","b"].
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

bool Prefix::folder_exists(const std::string& windows_path) const {
  const std::optional<std::string> host = to_host(windows_path);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Prefix::file_exists(const std::string& windows_path) const {
  const std::optional<std::string> host = to_host(windows_path);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Prefix::create_folder(const std::string& windows_path) const {
  const std::optional<std::string> host = to_host(windows_path);
  // Only the last level is made; this fails when the parent is missing or the entry already
  // exists.
  return host && ::mkdir(host->c_str(), kFolderMode) == 0;
}

bool Prefix::delete_file(const std::string& windows_path) const {
  const std::optional<std::string> host = to_host(windows_path);
  struct stat st {};
  // lstat means a link is itself removed, even one pointing at a folder; real folders are refused.
  if (!host || ::lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(host->c_str()) == 0;
}

std::string Prefix::current_directory() const {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  // A working directory outside every drive gives "C:\".
  if (!ec)
    if (std::optional<std::string> w = to_windows(cwd.string())) return *w;
  return "C:\\";
}

// ---- files ----

CopyResult Prefix::copy_file(const std::string& windows_from, const std::string& windows_to,
                             Overwrite overwrite) const {
  const std::optional<std::string> from = to_host(windows_from);
  const std::optional<std::string> to = to_host(windows_to);
  // A source that cannot be mapped reports SourceMissing, while a target that cannot be mapped
  // reports Failed.
  if (!from) return CopyResult::SourceMissing;
  if (!to) return CopyResult::Failed;
  const int in = ::open(from->c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CopyResult::SourceMissing;
  struct stat src {};
  if (::fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
    ::close(in);
    return CopyResult::SourceMissing;
  }
  // The copy takes the source's permission bits.
  const CopyResult result = copy_onto(in, src.st_mode, *to, overwrite);
  ::close(in);
  return result;
}

// ---- special folders ----

std::string Prefix::windows_folder() const {
  return os_version().platform_id == kPlatformWin32Nt ? "C:\\WINNT" : "C:\\Windows";
}

std::string Prefix::system_folder() const {
  return os_version().platform_id == kPlatformWin32Nt ? "C:\\WINNT\\System32" : "C:\\Windows\\System";
}

std::string Prefix::common_programs_folder() const {
  const OsVersion v = os_version();
  if (v.platform_id != kPlatformWin32Nt) return "C:\\Windows\\Start Menu\\Programs";
  // NT 5 and later use Documents and Settings; NT 4 and earlier use WINNT\Profiles.
  if (v.major >= 5) return "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
  return "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs";
}

std::string Prefix::user_programs_folder() const {
  const OsVersion v = os_version();
  if (v.platform_id != kPlatformWin32Nt) return "C:\\Windows\\Start Menu\\Programs";
  if (v.major >= 5) return "C:\\Documents and Settings\\" + user_name() + "\\Start Menu\\Programs";
  return "C:\\WINNT\\Profiles\\" + user_name() + "\\Start Menu\\Programs";
}

std::string Prefix::programs_folder() const {
  // The common folder is used only for NT with administrator rights; non-NT and NT user rights
  // both go through user_programs_folder.
  const bool common = os_version().platform_id == kPlatformWin32Nt && user_rights() == UserRights::Administrator;
  return common ? common_programs_folder() : user_programs_folder();
}

// This follows windows_folder, so NT gives "C:\WINNT\WinInit.ini".
std::string Prefix::wininit_path() const { return windows_folder() + "\\WinInit.ini"; }

}  // namespace plat::winprefix
