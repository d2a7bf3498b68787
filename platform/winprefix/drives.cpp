// Drive letters: C: is drive_c, further letters are dosdevices links. A
// drive's type, label and free space come from the filesystem its folder
// lies on.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/winprefix/internal.h"
#include "platform/winprefix/winprefix.h"

namespace plat::winprefix {

namespace {

// statfs f_type magic numbers of the filesystems that decide a type.
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458f6;
constexpr long kNfsMagic = 0x6969;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmbMagic = 0x517B;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

constexpr char kMountInfo[] = "/proc/self/mountinfo";
constexpr char kLabelFolder[] = "/dev/disk/by-label";
constexpr char kSysBlock[] = "/sys/dev/block/";

// The folder of drive `letter` (upper case), whether or not it exists.
std::string drive_folder(const std::string& root, char letter) {
  // For 'D' this gives root + "/" + kDosDevicesFolder + "/d:"; the letter must already be upper
  // case, as root_letter returns it.
  if (letter == 'C') return root + "/" + kDriveCFolder;
  return root + "/" + kDosDevicesFolder + "/" + static_cast<char>(letter - 'A' + 'a') + ":";
}

// The letter of a root such as "D:\", "D:" or "D", upper case; 0 for none.
char root_letter(const std::string& root) {
  if (root.empty()) return 0;
  const char c = root[0];
  // Only the first character and an optional colon count, so a whole path may be passed: "d:\x\y"
  // gives 'D', while "DX" and "1:" give 0.
  const char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (up < 'A' || up > 'Z') return 0;
  if (root.size() > 1 && root[1] != ':') return 0;
  return up;
}

// The mount of the filesystem with device `dev`: its filesystem type and
// source, from /proc/self/mountinfo.
struct Mount {
  std::string fs_type;
  std::string source;
};

// mountinfo escapes blanks and backslashes as \ooo.
std::string unescape_octal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Exactly three octal digits after a backslash are decoded, so "a\040b" becomes "a b"; any
    // other backslash is copied as it is.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string oct = text.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::strtol(oct.c_str(), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<Mount> find_mount(dev_t dev) {
  const std::optional<std::string> info = detail::read_file(kMountInfo);
  if (!info) return std::nullopt;
  // mountinfo names the device as "MAJ:MIN", for example "8:1" for major 8, minor 1.
  const std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  std::optional<Mount> found;
  std::size_t start = 0;
  while (start < info->size()) {
    std::size_t end = info->find('\n', start);
    if (end == std::string::npos) end = info->size();
    const std::string line = info->substr(start, end - start);
    start = end + 1;
    // "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS...] - FSTYPE SOURCE SUPEROPTIONS"
    std::vector<std::string> fields;
    std::size_t p = 0;
    // Split on single spaces; since blanks inside fields are escaped, this does not cut a path in
    // two.
    while (p < line.size()) {
      const std::size_t q = line.find(' ', p);
      fields.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
    if (fields.size() < 3 || fields[2] != wanted) continue;
    // Optional tags start at field 6 and end at the "-" separator, which needs two fields after it
    // for the type and the source.
    for (std::size_t i = 6; i + 2 < fields.size(); ++i) {
      if (fields[i] == "-") {
        found = Mount{fields[i + 1], unescape_octal(fields[i + 2])};  // the last mount of the device wins
        break;
      }
    }
  }
  return found;
}

// /sys/dev/block/MAJ:MIN/removable, or that of the disk a partition is on.
bool removable_device(dev_t dev) {
  const std::string node = kSysBlock + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  // When this node has no removable file, the parent of its canonical sysfs path is taken as the
  // disk and that flag is read instead.
  if (const std::optional<std::string> flag = detail::read_file(node + "/removable"))
    return !flag->empty() && (*flag)[0] == '1';
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(node, ec);
  if (ec) return false;
  const std::optional<std::string> flag = detail::read_file((real.parent_path() / "removable").string());
  return flag && !flag->empty() && (*flag)[0] == '1';
}

// The filesystem label of device `dev`: the name in /dev/disk/by-label that
// leads to it (with its \xHH escapes decoded).
std::string label_of(dev_t dev) {
  DIR* dir = ::opendir(kLabelFolder);
  if (dir == nullptr) return "";
  std::string label;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows the by-label link to the device node; entries that are not block devices are
    // skipped.
    if (::stat((std::string(kLabelFolder) + "/" + name).c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    if (st.st_rdev != dev) continue;
    for (std::size_t i = 0; i < name.size(); ++i) {
      // Decodes \xHH escapes, so "My\x20Disk" gives "My Disk".
      if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
        label += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
        i += 3;
      } else {
        label += name[i];
      }
    }
    // Only the first matching entry gives the label.
    break;
  }
  ::closedir(dir);
  return label;
}

DriveType type_of_folder(const std::string& folder) {
  struct stat st {};
  // A missing letter folder or a dangling link gives NoRootDir; a failing statfs gives Unknown.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DriveType::NoRootDir;
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return DriveType::Unknown;
  const long magic = static_cast<long>(fs.f_type);
  switch (magic) {
    case kTmpfsMagic:
    case kRamfsMagic: return DriveType::RamDisk;
    case kNfsMagic:
    case kCifsMagic:
    case kSmbMagic:
    case kSmb2Magic: return DriveType::Remote;
    case kIso9660Magic:
    case kUdfMagic: return DriveType::CdRom;
    default: break;
  }
  // Any other filesystem is Removable or Fixed by the removable flag of the device it lies on.
  return removable_device(st.st_dev) ? DriveType::Removable : DriveType::Fixed;
}

std::string label_of_folder(const std::string& folder, DriveType type) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return "";
  // A remote drive's label is its mount source as mountinfo gives it; other drives use their
  // by-label name, empty when none matches.
  if (type == DriveType::Remote) {
    const std::optional<Mount> m = find_mount(st.st_dev);
    return m ? m->source : "";
  }
  return label_of(st.st_dev);
}

}  // namespace

bool Prefix::map_drive(char letter, const std::string& host_folder) {
  const char up = root_letter(std::string(1, letter));
  // root_letter accepts lower case, so 'd' maps D:; C: is refused because drive_folder gives it a
  // fixed folder rather than a link.
  if (up == 0 || up == 'C' || host_folder.empty()) return false;
  const std::string link = drive_folder(root_, up);
  struct stat st {};
  // lstat sees the link itself, so a dangling link is replaced too; a real file or folder at that
  // name is left and the call fails.
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode) || ::unlink(link.c_str()) != 0) return false;
  }
  // The link points at host_folder as given; whether that folder exists is not checked.
  return ::symlink(host_folder.c_str(), link.c_str()) == 0;
}

std::vector<DriveInfo> Prefix::drives() const {
  std::vector<DriveInfo> out;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string folder = drive_folder(root_, letter);
    struct stat st {};
    // lstat keeps a dangling link in the list, where its type becomes NoRootDir.
    if (::lstat(folder.c_str(), &st) != 0) continue;
    DriveInfo d;
    d.letter = letter;
    d.host_path = folder;
    d.type = type_of_folder(folder);
    d.label = label_of_folder(folder, d.type);
    out.push_back(d);
  }
  return out;
}

DriveType Prefix::drive_type(const std::string& root) const {
  const char letter = root_letter(root);
  if (letter == 0) return DriveType::Unknown;
  // Same lookup as drives() for one letter; a root that names no letter gives Unknown.
  return type_of_folder(drive_folder(root_, letter));
}

std::string Prefix::volume_label(const std::string& root) const {
  const char letter = root_letter(root);
  if (letter == 0) return "";
  const std::string folder = drive_folder(root_, letter);
  // The type is computed first because it chooses between the mount source and the by-label name.
  return label_of_folder(folder, type_of_folder(folder));
}

std::optional<std::uint64_t> Prefix::free_bytes(const std::string& windows_path) const {
  const char letter = root_letter(windows_path);
  if (letter == 0) return std::nullopt;
  struct statvfs vfs {};
  // Only the letter of windows_path is used; the rest of the path is ignored.
  if (::statvfs(drive_folder(root_, letter).c_str(), &vfs) != 0) return std::nullopt;
  // Blocks free to unprivileged users times the fragment size, for example 1000 blocks of 4096
  // bytes gives 4096000.
  return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

}  // namespace plat::winprefix
