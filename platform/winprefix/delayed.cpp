// Profile (.ini) files, renames delayed until restart, and the restart of
// the prefix that carries them out.
//
// On NT a delayed rename is a pair of strings in the multi-string value
// PendingFileRenameOperations: the source as "\??\C:\...", then the target
// as "!\??\C:\..." (the "!" asks to replace an existing file) or an empty
// string to delete the source. On 95/98 it is a "target=source" line in the
// [rename] section of WinInit.ini ("NUL=source" deletes).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/winprefix/internal.h"
#include "platform/winprefix/winprefix.h"

namespace plat::winprefix {

using detail::same_text;

namespace {

constexpr char kNtPathPrefix[] = "\\??\\";
constexpr char kReplaceMark = '!';
constexpr char kRenameSection[] = "rename";
constexpr char kDeleteTarget[] = "NUL";
// Profile files keep the line ends Windows gives them.
constexpr char kProfileNewline[] = "\r\n";

std::string strip_nt_prefix(std::string path) {
  if (!path.empty() && path[0] == kReplaceMark) path.erase(0, 1);
  if (path.rfind(kNtPathPrefix, 0) == 0) path.erase(0, sizeof kNtPathPrefix - 1);
  return path;
}

}  // namespace

bool Prefix::write_profile_string(const std::string& windows_ini, const std::string& section, const std::string& key,
                                  const std::string& value) const {
  const std::optional<std::string> host = to_host(windows_ini);
  if (!host || section.empty() || key.empty()) return false;
  for (const std::string* s : {&section, &key, &value})
    if (s->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  if (key.find('=') != std::string::npos || section.find(']') != std::string::npos) return false;
  detail::IniFile ini = detail::IniFile::parse(detail::read_file(*host).value_or(""));
  ini.set(section, key, value);
  return detail::write_file_whole(*host, ini.text(kProfileNewline));
}

std::optional<std::string> Prefix::read_profile_string(const std::string& windows_ini, const std::string& section,
                                                       const std::string& key) const {
  const std::optional<std::string> host = to_host(windows_ini);
  if (!host) return std::nullopt;
  const std::optional<std::string> text = detail::read_file(*host);
  if (!text) return std::nullopt;
  return detail::IniFile::parse(*text).get(section, key);
}

bool Prefix::move_file_delayed(const std::string& windows_from, const std::string& windows_to) const {
  const std::optional<std::string> from = to_host(windows_from);
  struct stat st {};
  if (!from || !to_host(windows_to) || ::stat(from->c_str(), &st) != 0) return false;
  std::vector<std::string> pending =
      reg_get_multi_string(kSessionManagerKey, kPendingRenamesValue).value_or(std::vector<std::string>{});
  const std::string from_entry = kNtPathPrefix + windows_from;
  const std::string to_entry = std::string(1, kReplaceMark) + kNtPathPrefix + windows_to;
  // A setup run twice before the restart asks for the same rename again;
  // a second copy of the pair would only fail at the restart.
  for (std::size_t i = 0; i + 1 < pending.size(); i += 2)
    if (same_text(pending[i], from_entry) && same_text(pending[i + 1], to_entry)) return true;
  pending.push_back(from_entry);
  pending.push_back(to_entry);
  return reg_set_multi_string(kSessionManagerKey, kPendingRenamesValue, pending);
}

std::vector<PendingRename> Prefix::pending_renames() const {
  std::vector<PendingRename> out;
  const std::vector<std::string> pending =
      reg_get_multi_string(kSessionManagerKey, kPendingRenamesValue).value_or(std::vector<std::string>{});
  for (std::size_t i = 0; i + 1 < pending.size(); i += 2)
    out.push_back(PendingRename{strip_nt_prefix(pending[i]), strip_nt_prefix(pending[i + 1])});
  if (const std::optional<std::string> ini = to_host(wininit_path())) {
    const detail::IniFile file = detail::IniFile::parse(detail::read_file(*ini).value_or(""));
    for (const auto& [target, source] : file.section(kRenameSection))
      out.push_back(PendingRename{source, same_text(target, kDeleteTarget) ? "" : target});
  }
  return out;
}

int Prefix::restart() const {
  int failed = 0;
  for (const PendingRename& r : pending_renames()) {
    const std::optional<std::string> from = to_host(r.from);
    if (!from) {
      ++failed;
      continue;
    }
    if (r.to.empty()) {
      if (::unlink(from->c_str()) != 0) ++failed;
      continue;
    }
    const std::optional<std::string> to = to_host(r.to);
    if (!to || std::rename(from->c_str(), to->c_str()) != 0) ++failed;
  }
  // Cleared whether or not each rename worked, as Windows drops them after
  // the boot that tried them.
  if (!reg_delete_value(kSessionManagerKey, kPendingRenamesValue)) ++failed;
  if (const std::optional<std::string> ini = to_host(wininit_path())) {
    if (const std::optional<std::string> text = detail::read_file(*ini)) {
      detail::IniFile file = detail::IniFile::parse(*text);
      if (file.remove_section(kRenameSection) && !detail::write_file_whole(*ini, file.text(kProfileNewline))) ++failed;
    }
  }
  return failed;
}

bool Prefix::enable_shutdown_privilege() const { return restart_fault() != RestartFault::Privilege; }

bool Prefix::exit_windows_reboot() const {
  if (restart_fault() == RestartFault::ExitWindows) return false;
  (void)restart();  // renames that fail are dropped, as at a real boot
  return true;
}

}  // namespace plat::winprefix
