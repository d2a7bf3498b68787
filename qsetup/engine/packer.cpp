/*
 * Packs files and folders into an archive that is appended to an installer program. Each entry is
 * a 16-bit little-endian name length, the name, five 32-bit little-endian fields (DOS time,
 * expanded size, attributes, compressed size, check value) and the imploded data. CollectInputs
 * walks the given paths into a sorted PackInput list. Entries are then built in memory, with
 * AppendEntry and SealArchive, or streamed to a file descriptor, with ArchiveWriter. Sealing
 * computes the check over the plain body, scrambles the body and appends the check unscrambled.
 * WriteInstallerHead and BuildInstaller copy the stub and add the marker that the archive follows.
 */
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

// Little-endian; only the low 16 bits of x are kept, so Put32 can hand each half straight through.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// The sealing pass over a written body works in blocks of this size.
constexpr std::size_t kSealBlock = 1 << 20;

// Trailing slashes are dropped before the last level is taken, so "a/b/" gives "b"; a lone "/"
// stays "/".
std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The entry name comes from the caller, but the hidden attribute looks at the file's own base name
// on disk.
void AddFile(const std::string& path, const std::string& name, const struct stat& st, std::vector<PackInput>& out) {
  PackInput in;
  in.path = path;
  in.name = name;
  in.dos_time = UnixToDosTime(st.st_mtime);
  in.attributes = AttributesFor(st.st_mode, BaseName(path));
  in.size = static_cast<std::uint64_t>(st.st_size);
  out.push_back(in);
}

// Why a file or folder name cannot be one level of an entry name, or ""
// when it can. "\" separates the levels, so a name holding one would come
// out as folders; ":" names a drive or a stream on Windows and the
// installer refuses it.
std::string NameProblem(const std::string& level) {
  if (level.find('\\') != std::string::npos) {
    return "contains \"\\\", which separates folder levels in the archive";
  }
  if (level.find(':') != std::string::npos) return "contains \":\", which the installer refuses in a name";
  return "";
}

// One walk over the folders given: the folders being walked (by device
// and inode, to find a loop), warnings, and the first error.
struct Walker {
  // Shared by every call of one walk; files are appended in the order visited.
  std::vector<PackInput>& out;
  std::vector<std::string>* warnings;
  std::string& error;
  // Only the folders on the current path from the root, pushed in Walk and popped on return, so a
  // loop is a folder met again among its own ancestors.
  std::vector<std::pair<dev_t, ino_t>> open_folders;

  void Warn(const std::string& text) {
    if (warnings) warnings->push_back(text);
  }

  bool Walk(const std::string& dir, const std::string& prefix) {
    struct stat self;
    // stat, not lstat, so a root given as a symlink to a folder is followed.
    if (::stat(dir.c_str(), &self) != 0) {
      error = "cannot read folder " + dir + ": " + std::strerror(errno);
      return false;
    }
    const std::pair<dev_t, ino_t> id{self.st_dev, self.st_ino};
    if (std::find(open_folders.begin(), open_folders.end(), id) != open_folders.end()) {
      Warn("skipped " + dir + ": it is a folder that contains itself");
      return true;
    }
    std::vector<std::string> names;
    // The folder is recorded as open only after its names are read, so a failed read leaves
    // open_folders unchanged.
    if (!ReadNames(dir, names)) return false;
    open_folders.push_back(id);
    bool ok = true;
    for (const std::string& n : names) {
      // The disk path joins levels with "/" while the entry name joins them with "\"; a top-level
      // folder's own name is not part of its entries' names.
      ok = Visit(dir + "/" + n, prefix.empty() ? n : prefix + "\\" + n, n);
      if (!ok) break;
    }
    open_folders.pop_back();
    return ok;
  }

  bool ReadNames(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
      error = "cannot read folder " + dir + ": " + std::strerror(errno);
      return false;
    }
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    // Sorted by byte value so the same tree always packs in the same order.
    std::sort(names.begin(), names.end());
    return true;
  }

  // One name inside a folder. A symlink to a file packs the file; a
  // symlink to a folder is skipped with a warning, since following one
  // can lead round in a loop or out of the product.
  bool Visit(const std::string& path, const std::string& entry, const std::string& level) {
    struct stat st;
    // lstat first tells a symlink apart; the second stat then gives the type and size of its
    // target.
    if (::lstat(path.c_str(), &st) != 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(path.c_str(), &st) != 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode) && link) {
      Warn("skipped " + path + ": a symlink to a folder is not followed");
      return true;
    }
    // Other kinds are skipped with no warning and without their names being checked.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return true;  // sockets, devices: no place in a product
    // Only the last level is checked here; the higher levels were checked when their folders were
    // visited.
    std::string problem = NameProblem(level);
    if (!problem.empty()) {
      error = "cannot store " + path + ": the name " + level + " " + problem;
      return false;
    }
    if (S_ISDIR(st.st_mode)) return Walk(path, entry);
    AddFile(path, entry, st, out);
    return true;
  }
};

}  // namespace

std::vector<std::uint8_t> EntryBytes(const std::string& name, std::uint32_t dos_time, std::uint32_t expanded_size,
                                     std::uint32_t attributes, const std::vector<std::uint8_t>& compressed,
                                     std::uint32_t check) {
  std::vector<std::uint8_t> v;
  // Reserves the name length field, the name, the fixed fields and the data.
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
  // The format stores the name length in 16 bits and both sizes in 32 bits.
  if (name.size() > 0xFFFF || size > 0xFFFFFFFFu) return false;
  std::vector<std::uint8_t> packed;
  if (!Implode(data, size, mode, dict_size, packed, stats)) return false;
  if (packed.size() > 0xFFFFFFFFu) return false;
  // Nothing is added to body before the last check, so a failed call leaves body as it was.
  std::uint32_t reg = kCheckPreset;
  // The register runs block by block; counts are unsigned.
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Chunks of at most 2^30 bytes keep each count within unsigned; the loop advances by the n the
  // call leaves behind.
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

// The check is taken over the plain body, then only the copy is scrambled, and the four check
// bytes are appended after the scrambled bytes, themselves unscrambled.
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

// Example: mode 0444 with base name ".profile" gives archive, read-only and hidden; the owner
// write bit alone decides read-only.
std::uint32_t AttributesFor(mode_t mode, const std::string& base_name) {
  std::uint32_t a = kAttrArchive;
  if ((mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  if (!base_name.empty() && base_name[0] == '.') a |= kAttrHidden;
  return a;
}

bool CollectInputs(const std::vector<std::string>& paths, std::vector<PackInput>& out, std::string& error) {
  return CollectInputs(paths, out, error, nullptr);
}

// On failure, out may already hold the inputs found before the error.
bool CollectInputs(const std::vector<std::string>& paths, std::vector<PackInput>& out, std::string& error,
                   std::vector<std::string>* warnings) {
  out.clear();
  Walker walker{out, warnings, error, {}};
  for (const std::string& path : paths) {
    // A path given by the user is followed even when it is a symlink.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      // A folder given directly contributes its contents at the top level, with an empty prefix.
      if (!walker.Walk(path, "")) return false;
    } else if (S_ISREG(st.st_mode)) {
      std::string base = BaseName(path);
      std::string problem = NameProblem(base);
      if (!problem.empty()) {
        error = "cannot store " + path + ": the name " + base + " " + problem;
        return false;
      }
      AddFile(path, base, st, out);
    } else {
      error = path + " is neither a file nor a folder";
      return false;
    }
  }
  // Names from different roots can collide, as with two folders that both hold readme.txt.
  std::set<std::string> seen;
  for (const PackInput& in : out) {
    if (!seen.insert(in.name).second) {
      error = "two inputs would both be stored as " + in.name;
      return false;
    }
    if (!EntryNameIsSafe(in.name)) {
      // Left after the checks above: a name the installer refuses, with
      // it the whole archive.
      error = "the installer cannot store the name " + in.name + ": " + in.path;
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

// start_ is the descriptor's offset at construction, or negative when lseek fails, which makes
// later calls refuse; entries are written at the current offset but patched and sealed at start_
// plus written_, so nothing else may move the offset between calls.
ArchiveWriter::ArchiveWriter(int fd, const char* key)
    : fd_(fd), seed_(ScrambleSeed(key)), start_(static_cast<std::int64_t>(::lseek(fd, 0, SEEK_CUR))) {}

bool ArchiveWriter::AddStream(const std::string& name, std::uint32_t dos_time, std::uint32_t attributes,
                              std::uint64_t size, std::uint8_t mode, unsigned dict_size, const ImplodeSource& read,
                              std::size_t* stored) {
  // Refused before anything is written, so the archive stays whole.
  if (name.size() > 0xFFFF || size > 0xFFFFFFFFu || start_ < 0 || DictCode(dict_size) == 0) return false;
  if (mode != dcl::kModeBinary && mode != dcl::kModeAscii) return false;
  // The header goes first with sizes and check value still open.
  const std::uint64_t header_at = written_;
  // The compressed size and check are written as zero here and patched once the stream has run.
  std::vector<std::uint8_t> header = EntryBytes(name, dos_time, static_cast<std::uint32_t>(size), attributes, {}, 0);
  if (!WriteFull(fd_, header.data(), header.size())) return false;
  written_ += header.size();

  std::uint32_t reg = kCheckPreset;
  // The check is taken over the raw bytes as the encoder pulls them, so the input is read only
  // once.
  ImplodeSource checked = [&](std::uint8_t* buf, std::size_t n) {
    std::size_t got = read(buf, n);
    for (std::size_t done = 0; done < got;) {
      unsigned step = static_cast<unsigned>(std::min<std::size_t>(got - done, 1u << 30));
      reg = UpdateCheck(buf + done, &step, reg);
      done += step;
    }
    return got;
  };
  std::uint64_t packed = 0;
  ImplodeSink sink = [&](const std::uint8_t* data, std::size_t n) {
    if (!WriteFull(fd_, data, n)) return false;
    packed += n;
    return true;
  };
  // Cleared so that errno after a failure reflects only calls made during this stream.
  errno = 0;
  if (!ImplodeStream(size, mode, dict_size, checked, sink, nullptr)) return false;
  written_ += packed;
  if (packed > 0xFFFFFFFFu) return false;
  // Same name, hence same header length, so the rewrite covers exactly the bytes written at
  // header_at.
  header = EntryBytes(name, dos_time, static_cast<std::uint32_t>(size), attributes, {}, reg);
  std::uint32_t c = static_cast<std::uint32_t>(packed);
  // Past the name length field, the name and three 32-bit fields; for a 5-byte name this is bytes
  // 19 to 22.
  const std::size_t size_at = 2 + name.size() + 12;  // the compressed size field
  for (int k = 0; k < 4; ++k) header[size_at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(c >> (8 * k));
  if (::pwrite(fd_, header.data(), header.size(), static_cast<off_t>(start_ + static_cast<std::int64_t>(header_at))) !=
      static_cast<ssize_t>(header.size())) {
    return false;
  }
  if (stored) *stored = static_cast<std::size_t>(packed);
  return true;
}

bool ArchiveWriter::AddFile(const std::string& name, std::uint32_t dos_time, std::uint32_t attributes, int in_fd,
                            std::uint64_t size, std::uint8_t mode, unsigned dict_size, std::size_t* stored) {
  // Retries on EINTR and gathers short reads; returns fewer than n only at end of file or on
  // error, and the encoder fails the entry when it gets 0 before size bytes.
  ImplodeSource read = [&](std::uint8_t* buf, std::size_t n) -> std::size_t {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::read(in_fd, buf + done, n - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<std::size_t>(r);
    }
    return done;
  };
  return AddStream(name, dos_time, attributes, size, mode, dict_size, read, stored);
}

bool ArchiveWriter::Add(const std::string& name, std::uint32_t dos_time, std::uint32_t attributes, const void* data,
                        std::size_t size, std::uint8_t mode, unsigned dict_size, std::size_t* stored) {
  ImplodeSource read = MemorySource(data, size);
  return AddStream(name, dos_time, attributes, size, mode, dict_size, read, stored);
}

// Rewrites everything written since start_ in place, block by block, with one scramble state
// carried over all the blocks.
bool ArchiveWriter::Finish() {
  if (start_ < 0) return false;
  std::vector<std::uint8_t> block(kSealBlock);
  ScrambleState state{seed_};
  std::uint32_t reg = kCheckPreset;
  for (std::uint64_t at = 0; at < written_;) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSealBlock, written_ - at));
    off_t where = static_cast<off_t>(start_ + static_cast<std::int64_t>(at));
    if (::pread(fd_, block.data(), n, where) != static_cast<ssize_t>(n)) return false;
    unsigned count = static_cast<unsigned>(n);
    // The check is updated before scrambling, so it covers the plain bytes, as in SealArchive.
    reg = UpdateCheck(block.data(), &count, reg);
    ScrambleBytes(state, block.data(), n);
    if (::pwrite(fd_, block.data(), n, where) != static_cast<ssize_t>(n)) return false;
    at += n;
  }
  std::vector<std::uint8_t> check;
  Put32(check, reg);
  // The check goes just past the body and is not scrambled.
  if (::pwrite(fd_, check.data(), check.size(), static_cast<off_t>(start_ + static_cast<std::int64_t>(written_))) !=
      static_cast<ssize_t>(check.size())) {
    return false;
  }
  written_ += check.size();
  return true;
}

bool WriteInstallerHead(const std::string& stub_path, int fd, std::string& error) {
  int in = ::open(stub_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot read the installer program " + stub_path;
    return false;
  }
  const std::string& marker = ArchiveMarker();
  // Each block is searched together with the marker's length minus one
  // bytes before it, so a marker split between two blocks is seen.
  std::vector<char> block(kMarkerLength - 1 + kCopyBlock);
  std::size_t keep = 0;
  bool ok = true;
  for (;;) {
    ssize_t got = ::read(in, block.data() + keep, kCopyBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read the installer program " + stub_path;
      ok = false;
      break;
    }
    if (got == 0) break;
    std::size_t have = keep + static_cast<std::size_t>(got);
    if (std::search(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(have), marker.begin(), marker.end()) !=
        block.begin() + static_cast<std::ptrdiff_t>(have)) {
      error = stub_path + " already carries a payload; use the plain installer program";
      ok = false;
      break;
    }
    // Only the newly read bytes are written; the kept tail was written with the previous block.
    if (!WriteFull(fd, block.data() + keep, static_cast<std::size_t>(got))) {
      error = std::string("cannot write the installer: ") + std::strerror(errno);
      ok = false;
      break;
    }
    // min keeps this right when fewer bytes than the marker's length have been read so far.
    keep = std::min(have, kMarkerLength - 1);
    std::memmove(block.data(), block.data() + have - keep, keep);
  }
  ::close(in);
  // The marker is written only when the whole stub was copied without finding one.
  if (ok && !WriteFull(fd, marker.data(), marker.size())) {
    error = std::string("cannot write the installer: ") + std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool BuildInstaller(const std::string& stub_path, const std::vector<std::uint8_t>& archive,
                    std::vector<std::uint8_t>& out, std::string& error) {
  std::ifstream f(stub_path, std::ios::binary);
  if (!f) {
    error = "cannot read the installer program " + stub_path;
    return false;
  }
  // The whole stub is read into memory; on failure out may already hold part of it.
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
  // The result is the stub, then the marker, then the archive as given.
  out.insert(out.end(), marker.begin(), marker.end());
  out.insert(out.end(), archive.begin(), archive.end());
  return true;
}

}  // namespace qsetup
