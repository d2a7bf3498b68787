// Shell links: the .lnk file in the documented shell link format, and for a
// link in a Programs group, the freedesktop desktop entry of the group's
// submenu so the link shows in the Linux desktop's menu.
//
// The .lnk holds the 76-byte header, a LinkInfo whose local base path is the
// target, and the name (description) and working directory as UTF-16
// strings, then the empty extra-data terminator.
//
// Desktop side: $XDG_DATA_HOME/applications/qsetup-GROUP/LINK.desktop (its
// desktop file id is "qsetup-GROUP-LINK.desktop"),
// $XDG_DATA_HOME/desktop-directories/qsetup-GROUP.directory and
// $XDG_CONFIG_HOME/menus/applications-merged/qsetup-GROUP.menu, which puts
// every entry of the group into a submenu of Applications.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/winprefix/internal.h"
#include "platform/winprefix/winprefix.h"

namespace plat::winprefix {

using detail::same_text;

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// CLSID 00021401-0000-0000-C000-000000000046 as stored.
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t kHasLinkTargetIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kHasName = 0x04;
constexpr std::uint32_t kHasRelativePath = 0x08;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kAttributeNormal = 0x80;
constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t kVolumeIdHeaderSize = 0x10;
constexpr std::uint32_t kDriveFixed = 3;
// Seconds between 1601-01-01 (FILETIME's epoch) and 1970-01-01.
constexpr std::uint64_t kFileTimeEpochOffset = 11644473600ULL;
constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000ULL;
constexpr std::size_t kMaxLinkString = 0xFFFF;

constexpr char kVendor[] = "qsetup";

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code.
constexpr std::uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::uint16_t cp1252_code(unsigned char c) { return (c >= 0x80 && c <= 0x9F) ? kCp1252High[c - 0x80] : c; }

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t get16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
std::uint32_t get32(const std::string& b, std::size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// A StringData entry: character count, then UTF-16 code units.
void put_link_string(std::string& out, const std::string& text) {
  put16(out, static_cast<std::uint32_t>(text.size()));
  for (const char c : text) put16(out, cp1252_code(static_cast<unsigned char>(c)));
}

std::string filetime_of(const std::string& host) {
  std::string out;
  struct stat st {};
  std::uint64_t ft = 0;
  if (!host.empty() && ::stat(host.c_str(), &st) == 0 && st.st_mtime >= 0)
    ft = (static_cast<std::uint64_t>(st.st_mtime) + kFileTimeEpochOffset) * kFileTimeTicksPerSecond;
  put64(out, ft);
  return out;
}

std::string build_link(const ShellLink& link, const std::string& target_host) {
  std::uint32_t flags = kHasLinkInfo | kHasName | kIsUnicode;
  if (!link.working_dir.empty()) flags |= kHasWorkingDir;
  struct stat st {};
  const bool target_exists = !target_host.empty() && ::stat(target_host.c_str(), &st) == 0;
  std::string out;
  put32(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
  put32(out, flags);
  put32(out, kAttributeNormal);
  const std::string time = filetime_of(target_host);
  out += time + time + time;  // creation, access, write
  put32(out, target_exists ? static_cast<std::uint32_t>(st.st_size) : 0);
  put32(out, 0);  // icon index
  put32(out, kShowNormal);
  put16(out, 0);         // hot key
  out.append(10, '\0');  // reserved

  // LinkInfo: header, VolumeID (empty label), local base path, empty suffix.
  const std::uint32_t volume_size = kVolumeIdHeaderSize + 1;
  const std::uint32_t base_offset = kLinkInfoHeaderSize + volume_size;
  const std::uint32_t suffix_offset = base_offset + static_cast<std::uint32_t>(link.target.size()) + 1;
  const std::uint32_t info_size = suffix_offset + 1;
  put32(out, info_size);
  put32(out, kLinkInfoHeaderSize);
  put32(out, kVolumeIdAndLocalBasePath);
  put32(out, kLinkInfoHeaderSize);  // VolumeID right behind the header
  put32(out, base_offset);
  put32(out, 0);  // no network part
  put32(out, suffix_offset);
  put32(out, volume_size);
  put32(out, kDriveFixed);
  put32(out, 0);  // serial number
  put32(out, kVolumeIdHeaderSize);
  out += '\0';  // empty label
  out += link.target + '\0';
  out += '\0';

  put_link_string(out, link.description);
  if (!link.working_dir.empty()) put_link_string(out, link.working_dir);
  put32(out, 0);  // end of extra data
  return out;
}

// A NUL-terminated ANSI string at `at`, within `end`.
std::optional<std::string> c_string(const std::string& b, std::size_t at, std::size_t end) {
  if (at >= end) return std::nullopt;
  const std::size_t zero = b.find('\0', at);
  if (zero == std::string::npos || zero >= end) return std::nullopt;
  return b.substr(at, zero - at);
}

// A StringData entry at `at` (moved past it); UTF-16 code units above 0xFF
// become "?" unless they are Windows-1252 characters.
std::optional<std::string> link_string(const std::string& b, std::size_t& at, bool unicode) {
  if (at + 2 > b.size()) return std::nullopt;
  const std::size_t count = get16(b, at);
  at += 2;
  const std::size_t width = unicode ? 2 : 1;
  if (count * width > b.size() - at) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t unit = unicode ? get16(b, at + i * 2) : static_cast<unsigned char>(b[at + i]);
    char c = '?';
    for (unsigned v = 0; v < 256; ++v)
      if (cp1252_code(static_cast<unsigned char>(v)) == unit) c = static_cast<char>(v);
    out += c;
  }
  at += count * width;
  return out;
}

std::optional<ShellLink> parse_link(const std::string& b) {
  if (b.size() < kHeaderSize || get32(b, 0) != kHeaderSize) return std::nullopt;
  if (!std::equal(kLinkClsid, kLinkClsid + sizeof kLinkClsid, reinterpret_cast<const unsigned char*>(b.data()) + 4))
    return std::nullopt;
  const std::uint32_t flags = get32(b, 20);
  std::size_t at = kHeaderSize;
  ShellLink link;
  if (flags & kHasLinkTargetIdList) {
    if (at + 2 > b.size()) return std::nullopt;
    at += 2 + get16(b, at);
  }
  if (flags & kHasLinkInfo) {
    if (at + kLinkInfoHeaderSize > b.size()) return std::nullopt;
    const std::size_t size = get32(b, at);
    if (size < kLinkInfoHeaderSize || size > b.size() - at) return std::nullopt;
    if (get32(b, at + 8) & kVolumeIdAndLocalBasePath) {
      const std::optional<std::string> base = c_string(b, at + get32(b, at + 16), at + size);
      const std::optional<std::string> suffix = c_string(b, at + get32(b, at + 24), at + size);
      if (!base || !suffix) return std::nullopt;
      link.target = *base + *suffix;
    }
    at += size;
  }
  const bool unicode = (flags & kIsUnicode) != 0;
  if (flags & kHasName) {
    const std::optional<std::string> s = link_string(b, at, unicode);
    if (!s) return std::nullopt;
    link.description = *s;
  }
  if (flags & kHasRelativePath)
    if (!link_string(b, at, unicode)) return std::nullopt;
  if (flags & kHasWorkingDir) {
    const std::optional<std::string> s = link_string(b, at, unicode);
    if (!s) return std::nullopt;
    link.working_dir = *s;
  }
  // Extra data blocks follow until the terminal block, a zero size.
  if (b.size() - at < 4) return std::nullopt;
  return link;
}

// ---- desktop entries ----

std::string xdg_folder(const char* variable, const char* home_relative) {
  const char* v = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): the installer has one thread
  if (v != nullptr && *v == '/') return v;
  const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe): as above
  if (home == nullptr || *home != '/') return "";
  return std::string(home) + "/" + home_relative;
}

// A file-name-safe form: letters and digits kept, everything else one "-".
std::string slug(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep)
      out += c;
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "entry" : out;
}

// A desktop entry "string" value: UTF-8 with \n, \t, \r and \\ escaped.
std::string entry_value(const std::string& utf8) {
  std::string out;
  for (const char c : utf8) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// One Exec argument in double quotes, with the characters the Exec key
// reserves escaped and "%" doubled (field codes).
std::string exec_argument(const std::string& arg) {
  std::string out = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// XML text with the five reserved characters escaped.
std::string xml_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<std::string> desktop_files(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

struct DesktopEntry {
  std::string group;      // Windows-1252, may hold "\" for nested groups
  std::string link_name;  // the .lnk's name without ".lnk"
  std::string comment;
  std::string target_host;
  std::string working_host;  // empty: none
};

// Writes the entry, the group's .directory file and its .menu file. False
// when the XDG folders are unknown or a file cannot be written.
bool write_desktop_entry(const DesktopEntry& e) {
  const std::string data = xdg_folder("XDG_DATA_HOME", ".local/share");
  const std::string config = xdg_folder("XDG_CONFIG_HOME", ".config");
  if (data.empty() || config.empty()) return false;
  const std::string group_id = std::string(kVendor) + "-" + slug(e.group);
  const std::string apps = data + "/applications/" + group_id;
  const std::string dirs = data + "/desktop-directories";
  const std::string menus = config + "/menus/applications-merged";
  if (!detail::make_folders(apps) || !detail::make_folders(dirs) || !detail::make_folders(menus)) return false;

  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  entry += "Name=" + entry_value(cp1252_to_utf8(e.link_name)) + "\n";
  if (!e.comment.empty()) entry += "Comment=" + entry_value(cp1252_to_utf8(e.comment)) + "\n";
  entry += "Exec=" + entry_value("xdg-open " + exec_argument(e.target_host)) + "\n";
  if (!e.working_host.empty()) entry += "Path=" + entry_value(e.working_host) + "\n";
  entry += "Terminal=false\n";
  if (!detail::write_file_whole(apps + "/" + slug(e.link_name) + ".desktop", entry)) return false;

  std::string group_name = e.group;
  std::replace(group_name.begin(), group_name.end(), '\\', '/');
  const std::string directory = "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" +
                                entry_value(cp1252_to_utf8(group_name)) + "\nIcon=folder\n";
  if (!detail::write_file_whole(dirs + "/" + group_id + ".directory", directory)) return false;

  std::string menu =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
      xml_text(group_id) + "</Name>\n    <Directory>" + xml_text(group_id) + ".directory</Directory>\n    <Include>\n";
  for (const std::string& file : desktop_files(apps))
    menu += "      <Filename>" + xml_text(group_id + "-" + file) + "</Filename>\n";
  menu += "    </Include>\n  </Menu>\n</Menu>\n";
  return detail::write_file_whole(menus + "/" + group_id + ".menu", menu);
}

// The group of a link folder below one of the Programs folders; nothing
// when it lies elsewhere or is a Programs folder itself.
std::optional<std::string> programs_group(const std::string& folder, const std::vector<std::string>& programs) {
  for (const std::string& p : programs) {
    if (folder.size() <= p.size() + 1) continue;
    if (!same_text(folder.substr(0, p.size()), p) || folder[p.size()] != '\\') continue;
    return folder.substr(p.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string cp1252_to_utf8(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const std::uint32_t c = cp1252_code(static_cast<unsigned char>(ch));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Prefix::save_shell_link(const ShellLink& link, const std::string& windows_lnk_path, MenuUpdate menu) const {
  const std::optional<std::string> host = to_host(windows_lnk_path);
  if (!host || link.target.size() > kMaxWindowsPath || link.description.size() > kMaxLinkString ||
      link.working_dir.size() > kMaxLinkString)
    return false;
  const std::optional<std::string> target_host = to_host(link.target);
  if (!detail::write_file_whole(*host, build_link(link, target_host.value_or("")))) return false;
  if (menu == MenuUpdate::No || !target_host) return true;

  const std::size_t slash = windows_lnk_path.find_last_of('\\');
  if (slash == std::string::npos) return true;
  const std::string folder = windows_lnk_path.substr(0, slash);
  const std::optional<std::string> group = programs_group(folder, {common_programs_folder(), user_programs_folder()});
  if (!group) return true;
  std::string name = windows_lnk_path.substr(slash + 1);
  if (name.size() > 4 && same_text(name.substr(name.size() - 4), ".lnk")) name.resize(name.size() - 4);
  const std::optional<std::string> working = link.working_dir.empty() ? std::nullopt : to_host(link.working_dir);
  // The link exists whatever happens to its menu entry.
  (void)write_desktop_entry(DesktopEntry{*group, name, link.description, *target_host, working.value_or("")});
  return true;
}

std::optional<ShellLink> Prefix::load_shell_link(const std::string& windows_lnk_path) const {
  const std::optional<std::string> host = to_host(windows_lnk_path);
  if (!host) return std::nullopt;
  const std::optional<std::string> bytes = detail::read_file(*host);
  if (!bytes) return std::nullopt;
  return parse_link(*bytes);
}

}  // namespace plat::winprefix
