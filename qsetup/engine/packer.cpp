#include "qsetup/engine/packer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "qsetup/engine/archive.h"
#include "qsetup/engine/check.h"
#include "qsetup/engine/scramble.h"

namespace qsetup {
namespace {

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool AddFile(const std::string& path, const std::string& name, const struct stat& st, std::vector<PackInput>& out) {
  PackInput in;
  in.path = path;
  in.name = name;
  in.dos_time = UnixToDosTime(st.st_mtime);
  in.attributes = AttributesFor(st.st_mode, BaseName(path));
  in.size = static_cast<std::uint64_t>(st.st_size);
  out.push_back(in);
  return true;
}

bool Walk(const std::string& dir, const std::string& prefix, std::vector<PackInput>& out, std::string& error) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    error = "cannot read folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string path = dir + "/" + n;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    std::string entry = prefix.empty() ? n : prefix + "\\" + n;
    if (S_ISDIR(st.st_mode)) {
      if (!Walk(path, entry, out, error)) return false;
    } else if (S_ISREG(st.st_mode)) {
      AddFile(path, entry, st, out);
    }
    // Other kinds (sockets, devices) have no place in a product.
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> EntryBytes(const std::string& name, std::uint32_t dos_time, std::uint32_t expanded_size,
                                     std::uint32_t attributes, const std::vector<std::uint8_t>& compressed,
                                     std::uint32_t check) {
  std::vector<std::uint8_t> v;
  v.reserve(2 + name.size() + kEntryFixedSize + compressed.size());
  Put16(v, static_cast<std::uint32_t>(name.size()));
  v.insert(v.end(), name.begin(), name.end());
  Put32(v, dos_time);
  Put32(v, expanded_size);
  Put32(v, attributes);
  Put32(v, static_cast<std::uint32_t>(compressed.size()));
  Put32(v, check);
  v.insert(v.end(), compressed.begin(), compressed.end());
  return v;
}

bool AppendEntry(std::vector<std::uint8_t>& body, const std::string& name, std::uint32_t dos_time,
                 std::uint32_t attributes, const void* data, std::size_t size, std::uint8_t mode, unsigned dict_size,
                 ImplodeStats* stats) {
  if (name.size() > 0xFFFF || size > 0xFFFFFFFFu) return false;
  std::vector<std::uint8_t> packed;
  if (!Implode(data, size, mode, dict_size, packed, stats)) return false;
  if (packed.size() > 0xFFFFFFFFu) return false;
  std::uint32_t reg = kCheckPreset;
  // The register runs block by block; counts are unsigned.
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t done = 0; done < size;) {
    unsigned n = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
    reg = UpdateCheck(p + done, &n, reg);
    done += n;
  }
  std::vector<std::uint8_t> entry = EntryBytes(name, dos_time, static_cast<std::uint32_t>(size), attributes, packed,
                                               reg);
  body.insert(body.end(), entry.begin(), entry.end());
  return true;
}

std::vector<std::uint8_t> SealArchive(const std::vector<std::uint8_t>& body, const char* key) {
  std::uint32_t reg = kCheckPreset;
  for (std::size_t done = 0; done < body.size();) {
    unsigned n = static_cast<unsigned>(std::min<std::size_t>(body.size() - done, 1u << 30));
    reg = UpdateCheck(body.data() + done, &n, reg);
    done += n;
  }
  std::vector<std::uint8_t> archive = body;
  ScrambleState state{ScrambleSeed(key)};
  ScrambleBytes(state, archive.data(), archive.size());
  Put32(archive, reg);
  return archive;
}

std::uint32_t AttributesFor(mode_t mode, const std::string& base_name) {
  std::uint32_t a = kAttrArchive;
  if ((mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  if (!base_name.empty() && base_name[0] == '.') a |= kAttrHidden;
  return a;
}

bool CollectInputs(const std::vector<std::string>& paths, std::vector<PackInput>& out, std::string& error) {
  out.clear();
  for (const std::string& path : paths) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!Walk(path, "", out, error)) return false;
    } else if (S_ISREG(st.st_mode)) {
      AddFile(path, BaseName(path), st, out);
    } else {
      error = path + " is neither a file nor a folder";
      return false;
    }
  }
  std::set<std::string> seen;
  for (const PackInput& in : out) {
    if (!seen.insert(in.name).second) {
      error = "two inputs would both be stored as " + in.name;
      return false;
    }
    if (!EntryNameIsSafe(in.name)) {
      // The installer refuses such a name, and with it the whole archive.
      error = "the installer cannot store the name " + in.name + " (a \":\" or a \"..\" level): " + in.path;
      return false;
    }
    if (in.name.size() > 0xFFFF) {
      error = "name too long for the archive: " + in.path;
      return false;
    }
    if (in.size > 0xFFFFFFFFu) {
      error = "file too large for the archive (4 GiB at most): " + in.path;
      return false;
    }
  }
  return true;
}

bool BuildInstaller(const std::string& stub_path, const std::vector<std::uint8_t>& archive,
                    std::vector<std::uint8_t>& out, std::string& error) {
  std::ifstream f(stub_path, std::ios::binary);
  if (!f) {
    error = "cannot read the installer program " + stub_path;
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    error = "cannot read the installer program " + stub_path;
    return false;
  }
  const std::string& marker = ArchiveMarker();
  if (std::search(out.begin(), out.end(), marker.begin(), marker.end()) != out.end()) {
    error = stub_path + " already carries a payload; use the plain installer program";
    return false;
  }
  out.insert(out.end(), marker.begin(), marker.end());
  out.insert(out.end(), archive.begin(), archive.end());
  return true;
}

}  // namespace qsetup
