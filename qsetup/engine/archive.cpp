#include "qsetup/engine/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "qsetup/engine/check.h"
#include "qsetup/engine/explode.h"
#include "qsetup/engine/scramble.h"

namespace qsetup {
namespace {

// Upper-cases the stored marker at run time. The volatile read keeps the
// compiler from folding the conversion, which would put the upper-case
// marker into the program image where the search would find it.
std::string MakeMarker() {
  std::string m(kMarkerStored, kMarkerLength);
  for (char& c : m) {
    volatile char v = c;
    char x = v;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    c = x;
  }
  return m;
}
const std::string kMarker = MakeMarker();

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Whole reads and writes; a short count means end of file or an error.
std::size_t ReadFull(int fd, void* buf, std::size_t n, bool& failed) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, static_cast<char*>(buf) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) failed = true;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}
std::size_t PreadFull(int fd, void* buf, std::size_t n, off_t at, bool& failed) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, at + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) failed = true;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}
bool PwriteFull(int fd, const void* buf, std::size_t n, off_t at) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, at + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates every missing folder level of path's folder, outermost first.
// Failures are left for the file creation to find.
void CreateFolders(const std::string& file_path) {
  std::vector<std::string> missing;
  for (std::string dir = Parent(file_path); !dir.empty() && dir != "/" && dir != "." && !Exists(dir);
       dir = Parent(dir)) {
    missing.push_back(dir);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) ::mkdir(it->c_str(), 0777);
}

// "\" separated entry name to a path below dest.
std::string LocalPath(const std::string& dest, const std::string& name) {
  std::string path = dest;
  path += '/';
  for (char c : name) path += c == '\\' ? '/' : c;
  return path;
}

// Archive path completion: a bare file name is taken in the current
// folder, a name without an extension gets ".qzp".
std::string CompleteArchivePath(const std::string& path) {
  std::string full = path;
  if (full.find_first_of("/\\") == std::string::npos) {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) full = std::string(cwd) + "/" + full;
  }
  std::size_t base = full.find_last_of("/\\");
  base = base == std::string::npos ? 0 : base + 1;
  if (full.find('.', base) == std::string::npos) full += kDefaultArchiveExtension;
  return full;
}

// The reader's state: one set for the whole process (not re-entrant).
struct Reader {
  int archive = -1;
  int output = -1;
  ProgressFn progress = nullptr;
  std::uint64_t pos = 0;       // archive read position
  std::uint64_t body_end = 0;  // where the check value starts
  std::uint64_t allowed = 0;   // compressed bytes still allowed for the entry
  std::uint64_t consumed = 0;
  std::uint64_t produced = 0;
  std::uint32_t reg = kCheckPreset;
  int percent = 0;
  std::string out_path;
  std::string archive_path;
  dev_t archive_dev = 0;  // identity of the open archive file
  ino_t archive_ino = 0;
  bool guard_source = false;  // the archive was copied from a file that must stay
  dev_t source_dev = 0;
  ino_t source_ino = 0;
  bool pending = false;  // a file operation failed and is not looked at yet
};
Reader g_reader;

// Pointer to a static zero, passed through Explode untouched.
std::uint32_t g_explode_param = 0;

unsigned ReadCompressed(char* buf, unsigned* size, void*) {
  Reader& r = g_reader;
  std::uint64_t want = std::min<std::uint64_t>({*size, r.allowed, r.body_end - std::min(r.pos, r.body_end)});
  std::size_t got = ReadFull(r.archive, buf, static_cast<std::size_t>(want), r.pending);
  r.pos += got;
  r.consumed += got;
  r.allowed -= got;
  return static_cast<unsigned>(got);
}

void WriteExpanded(char* buf, unsigned* size, void*) {
  Reader& r = g_reader;
  if (!WriteFull(r.output, buf, *size)) r.pending = true;
  r.reg = UpdateCheck(buf, size, r.reg);
  r.produced += *size;
  if (r.progress) r.progress(r.out_path.c_str(), r.percent);
}

int Cleanup(int result) {
  Reader& r = g_reader;
  if (r.archive >= 0) {
    if (::close(r.archive) != 0) ::close(r.archive);  // a failed close is tried once more
    r.archive = -1;
  }
  if (!r.archive_path.empty()) ::unlink(r.archive_path.c_str());
  if (r.output >= 0) {
    ::close(r.output);
    r.output = -1;
  }
  r.progress = nullptr;
  return result;
}

void SetFileTime(int fd, std::uint32_t dos) {
  std::time_t t;
  if (!DosTimeToUnix(dos, t)) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // last access stays
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  ::futimens(fd, times);
}

// Windows attributes onto the file's mode: read-only takes away every write
// bit; without it the owner may write. The other bits have no counterpart.
// Set through the open file, so no link swapped in meanwhile is followed.
void SetAttributes(int fd, std::uint32_t attributes) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= S_IWUSR;
  }
  ::fchmod(fd, mode);
}

// True when st is the archive being read, or the file it was copied from.
// On Linux an open file can be deleted and a new one made under its name:
// the cleanup would then delete the entry, and a copied-from archive would
// be lost. Such an entry is refused.
bool IsAnArchive(const struct stat& st) {
  const Reader& r = g_reader;
  if (st.st_dev == r.archive_dev && st.st_ino == r.archive_ino) return true;
  return r.guard_source && st.st_dev == r.source_dev && st.st_ino == r.source_ino;
}

// The entry's name split at "\" (and "/") into its levels; empty levels
// (doubled separators) are dropped.
std::vector<std::string> Levels(const std::string& name) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (end > start) levels.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return levels;
}

// Opens the folder of an entry below dest, creating missing levels.
// dest itself is the caller's choice and may be reached through a link;
// no level below it is: a symlink planted in dest could otherwise lead an
// entry outside. Returns the folder's descriptor, -1 when a level cannot
// be created or is not a plain folder.
int OpenEntryFolder(const std::string& dest, const std::vector<std::string>& levels) {
  CreateFolders(dest + "/x");
  int dir = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t i = 0; dir >= 0 && i + 1 < levels.size(); ++i) {
    ::mkdirat(dir, levels[i].c_str(), 0777);  // an existing level is fine
    int next = ::openat(dir, levels[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  return dir;
}

// Creates the output file of an entry: clears the attributes of an existing
// file and deletes it (failures are left for the creation to find), then
// creates it without following a link. Returns the descriptor, or
// kOutputFailed / kOutputIsArchive.
constexpr int kOutputFailed = -1;
constexpr int kOutputIsArchive = -2;
int CreateOutput(const std::string& dest, const std::string& name) {
  std::vector<std::string> levels = Levels(name);
  // A name ending in a separator names a folder, which no entry can be.
  if (levels.empty() || name.back() == '\\' || name.back() == '/') return kOutputFailed;
  int dir = OpenEntryFolder(dest, levels);
  if (dir < 0) return kOutputFailed;
  const char* base = levels.back().c_str();
  struct stat st;
  if (::fstatat(dir, base, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (IsAnArchive(st)) {
      ::close(dir);
      return kOutputIsArchive;
    }
    if (S_ISREG(st.st_mode)) ::fchmodat(dir, base, (st.st_mode & 07777) | S_IWUSR, 0);
    if (!S_ISDIR(st.st_mode)) ::unlinkat(dir, base, 0);
  }
  int fd = ::openat(dir, base, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  ::close(dir);
  return fd < 0 ? kOutputFailed : fd;
}

int ExpandEntries(const std::string& dest, char* work) {
  Reader& r = g_reader;
  std::uint64_t archive_size = r.body_end + kCheckValueSize;
  if (::lseek(r.archive, 0, SEEK_SET) != 0) return kExpandFileError;
  r.pos = 0;
  std::string name;
  while (r.body_end - r.pos >= kMinEntryRoom) {
    unsigned char len_bytes[2];
    if (ReadFull(r.archive, len_bytes, 2, r.pending) != 2) return kExpandFileError;
    r.pos += 2;
    std::size_t n = len_bytes[0] | static_cast<std::size_t>(len_bytes[1]) << 8;
    // The name and the fixed fields must lie within the body.
    if (r.body_end - r.pos < n + kEntryFixedSize) return kExpandBadEntry;
    name.assign(std::max<std::size_t>(n, 1), '\0');
    if (ReadFull(r.archive, name.data(), n, r.pending) != n) return kExpandFileError;
    name.resize(n);
    unsigned char fixed[kEntryFixedSize];
    if (ReadFull(r.archive, fixed, kEntryFixedSize, r.pending) != kEntryFixedSize) return kExpandFileError;
    r.pos += n + kEntryFixedSize;
    std::uint32_t stamp = Le32(fixed);
    std::uint32_t expanded = Le32(fixed + 4);
    std::uint32_t attributes = Le32(fixed + 8);
    std::uint32_t compressed = Le32(fixed + 12);
    std::uint32_t check = Le32(fixed + 16);

    if (!EntryNameIsSafe(name)) return kExpandUnsafeName;
    r.out_path = LocalPath(dest, name);
    r.pending = false;  // folder creation clears any pending failure
    r.output = CreateOutput(dest, name);
    if (r.output == kOutputIsArchive) {
      r.output = -1;
      return kExpandReplacesArchive;
    }
    if (r.output < 0) return kExpandNoOutput;

    r.allowed = compressed;
    r.consumed = 0;
    r.produced = 0;
    r.reg = kCheckPreset;
    std::uint64_t denom = std::max<std::uint64_t>(archive_size, 1);
    r.percent = static_cast<int>((r.pos * 100 + denom / 2) / denom);
    if (r.progress) r.progress(r.out_path.c_str(), r.percent);

    unsigned result = Explode(ReadCompressed, WriteExpanded, work, &g_explode_param);
    if (r.pending) return kExpandFileError;
    if (expanded == 0 && compressed == 4 && result == kExplodeBadData) result = kExplodeOk;
    if (r.consumed != compressed || r.produced != expanded || r.reg != check || result != kExplodeOk) {
      return kExpandBadEntry;
    }
    SetFileTime(r.output, stamp);
    SetAttributes(r.output, attributes);
    ::close(r.output);
    r.output = -1;
  }
  if (r.progress) r.progress(r.out_path.c_str(), 100);
  return kExpandOk;
}

// The installer's progress callback only keeps the windows alive.
PumpFn g_pump = nullptr;
void DefaultProgressPump(const char*, int) {
  if (g_pump) g_pump(false);
}

}  // namespace

bool WriteFull(int fd, const void* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(fd, static_cast<const char*>(buf) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

const std::string& ArchiveMarker() { return kMarker; }

const char* ExpandResultText(int result) {
  switch (result) {
    case kExpandOk: return "every entry expanded and verified";
    case kExpandNoArchive: return "no archive given, or it cannot be opened";
    case kExpandNoOutput: return "no destination folder given, or an output file cannot be created";
    case kExpandFileError: return "a file operation failed while an entry was expanded";
    case kExpandBadArchive: return "the archive check value does not match: the archive is damaged";
    case kExpandBadEntry: return "an entry is damaged (size, check value or compressed data)";
    case kExpandUnsafeName: return "an entry name is empty, holds a zero byte, or would leave the destination folder";
    case kExpandReplacesArchive: return "an entry would replace the archive being expanded";
    default: return "unknown result";
  }
}

bool EntryNameIsSafe(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('\0') != std::string::npos) return false;
  if (name.find(':') != std::string::npos) return false;  // drive letters, streams
  if (name[0] == '\\' || name[0] == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool DosTimeToUnix(std::uint32_t dos, std::time_t& out) {
  unsigned time = dos & 0xFFFF;
  unsigned date = dos >> 16;
  struct tm tm {};
  tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
  tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
  tm.tm_hour = static_cast<int>(time >> 11);
  tm.tm_mday = static_cast<int>(date & 0x1F);
  tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  tm.tm_year = static_cast<int>(date >> 9) + 80;
  tm.tm_isdst = -1;
  if (tm.tm_sec > 59 || tm.tm_min > 59 || tm.tm_hour > 23 || tm.tm_mday < 1 || tm.tm_mon < 0 || tm.tm_mon > 11) {
    return false;
  }
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  out = t;
  return true;
}

std::uint32_t UnixToDosTime(std::time_t t) {
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  std::uint32_t date = static_cast<std::uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

namespace {

// How the reader opens its archive: a path the caller gave may lead
// through a link; the work file the engine made itself never does.
enum class ArchiveOpen { FollowLinks, NoLinks };

// ExpandArchive with the identity of the file the archive was copied from
// (null when none): an entry that would replace that file is refused.
int ExpandGuarded(const char* archive_path, const char* dest, const char* key, ProgressFn progress,
                  const struct stat* source, ArchiveOpen how) {
  // An empty text names nothing: "" would become ".qzp" in the current
  // folder (deleted by the cleanup), and an empty folder the root.
  if (archive_path == nullptr || archive_path[0] == '\0') return kExpandNoArchive;
  if (dest == nullptr || dest[0] == '\0') return kExpandNoOutput;
  Reader& r = g_reader;
  r = Reader{};
  r.archive_path = CompleteArchivePath(archive_path);
  r.progress = progress;
  if (source != nullptr) {
    r.guard_source = true;
    r.source_dev = source->st_dev;
    r.source_ino = source->st_ino;
  }
  std::string folder = dest;
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder == "\\") folder = "/";

  const int no_links = how == ArchiveOpen::NoLinks ? O_NOFOLLOW : 0;
  r.archive = ::open(r.archive_path.c_str(), O_RDWR | O_CLOEXEC | no_links);
  if (r.archive < 0) return Cleanup(kExpandNoArchive);
  struct stat st;
  if (::fstat(r.archive, &st) != 0 || !S_ISREG(st.st_mode)) return Cleanup(kExpandNoArchive);
  r.archive_dev = st.st_dev;
  r.archive_ino = st.st_ino;
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);

  // The work area: the unscramble pass's block buffer, then the decoder's.
  char work[kExplodeWorkSize];

  // Unscramble the body in place, running the check register over it.
  SetScrambleKey(key);
  std::uint32_t reg = kCheckPreset;
  std::uint64_t remaining = size >= kCheckValueSize ? size - kCheckValueSize : 0;
  std::uint64_t p = 0;
  while (remaining > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kExplodeWorkSize));
    std::size_t got = PreadFull(r.archive, work, want, static_cast<off_t>(p), r.pending);
    if (got == 0) break;
    remaining -= got;
    Unscramble(work, static_cast<unsigned>(got));
    unsigned count = static_cast<unsigned>(got);
    reg = UpdateCheck(work, &count, reg);
    if (!PwriteFull(r.archive, work, got, static_cast<off_t>(p))) r.pending = true;
    p += got;
  }
  // A read or write that failed is a file error, not a damaged archive.
  if (r.pending) return Cleanup(kExpandFileError);
  unsigned char stored[kCheckValueSize];
  if (size < kCheckValueSize || remaining != 0 ||
      PreadFull(r.archive, stored, kCheckValueSize, static_cast<off_t>(p), r.pending) != kCheckValueSize ||
      Le32(stored) != reg) {
    return Cleanup(r.pending ? kExpandFileError : kExpandBadArchive);
  }
  r.body_end = size - kCheckValueSize;
  return Cleanup(ExpandEntries(folder, work));
}

// Creates (or empties) the work file at path without following a link,
// and only as a plain file of its own: a link, a folder, a device or a
// second name of another file planted there would make the copy land
// elsewhere. source, when given, must not be the file found there.
// Returns the descriptor, kWorkFailed, or kWorkIsSource.
constexpr int kWorkFailed = -1;
constexpr int kWorkIsSource = -2;
int CreateWorkFile(const std::string& path, const struct stat* source) {
  // Non-blocking, so that a FIFO planted there cannot stall the open.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return kWorkFailed;
  struct stat st;
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink <= 1;
  // Copying the source onto itself would empty it.
  const bool is_source = plain && source != nullptr && st.st_dev == source->st_dev && st.st_ino == source->st_ino;
  int result = fd;
  if (is_source) {
    result = kWorkIsSource;
  } else if (!plain || ::ftruncate(fd, 0) != 0) {
    result = kWorkFailed;
  }
  if (result < 0) ::close(fd);
  return result;
}

// Copies from `in` at offset `from` to the end into `out`, calling the
// pump before each block. False when a read or write failed.
bool CopyToEnd(int in, std::uint64_t from, int out, PumpFn pump) {
  std::vector<char> block(kCopyBlock);
  for (std::uint64_t at = from;;) {
    if (pump) pump(false);
    bool failed = false;
    std::size_t got = PreadFull(in, block.data(), kCopyBlock, static_cast<off_t>(at), failed);
    if (failed || (got > 0 && !WriteFull(out, block.data(), got))) return false;
    if (got == 0) return true;
    at += got;
  }
}

// Creates dest and its missing parents; false when it is no folder then.
bool MakeFolders(const std::string& dest) {
  CreateFolders(dest + "/x");
  struct stat st;
  return ::stat(dest.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int ExpandArchive(const char* archive_path, const char* dest, const char* key, ProgressFn progress) {
  return ExpandGuarded(archive_path, dest, key, progress, nullptr, ArchiveOpen::FollowLinks);
}

int ExpandArchiveCopy(const char* archive_path, const char* dest, const char* key, ProgressFn progress) {
  if (archive_path == nullptr || archive_path[0] == '\0') return kExpandNoArchive;
  if (dest == nullptr || dest[0] == '\0') return kExpandNoOutput;
  // Opened first: an archive that is not there creates nothing.
  int in = ::open(CompleteArchivePath(archive_path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat source;
  if (in < 0) return kExpandNoArchive;
  const bool known = ::fstat(in, &source) == 0;
  if (!known || !S_ISREG(source.st_mode)) {
    const int why = !known ? errno : S_ISDIR(source.st_mode) ? EISDIR : EINVAL;
    ::close(in);
    errno = why;
    return kExpandNoArchive;
  }
  std::string folder = dest;
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (!MakeFolders(folder)) {
    ::close(in);
    return kExpandNoOutput;
  }
  std::string work_path = folder + "/" + kWorkFileName;
  int work = CreateWorkFile(work_path, &source);
  if (work < 0) {
    ::close(in);
    return work == kWorkIsSource ? kExpandReplacesArchive : kExpandNoOutput;
  }
  bool copied = CopyToEnd(in, 0, work, nullptr);
  if (::close(work) != 0) copied = false;
  ::close(in);
  if (!copied) {
    ::unlink(work_path.c_str());
    return kExpandFileError;
  }
  int result = ExpandGuarded(work_path.c_str(), folder.c_str(), key, progress, &source, ArchiveOpen::NoLinks);
  ::unlink(work_path.c_str());
  return result;
}

bool FindArchiveOffset(int fd, PumpFn pump, std::uint64_t& offset) {
  offset = 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  std::vector<char> block(kCopyBlock);
  const std::string& marker = ArchiveMarker();
  std::uint64_t pos = 0;
  bool failed = false;
  while (pos < size) {
    if (pump) pump(false);
    // Step back so that a marker split across two blocks is seen whole.
    if (pos > 0) pos -= std::min<std::uint64_t>(pos, kMarkerLength);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, size - pos));
    std::size_t got = PreadFull(fd, block.data(), want, static_cast<off_t>(pos), failed);
    if (failed) return false;
    if (got == 0) break;
    auto hit = std::search(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got), marker.begin(),
                           marker.end());
    if (hit != block.begin() + static_cast<std::ptrdiff_t>(got)) {
      offset = pos + static_cast<std::uint64_t>(hit - block.begin()) + kMarkerLength;
      return true;
    }
    pos += got;
    if (pos >= size) break;
  }
  return true;
}

bool ExtractPayloadFrom(const char* installer_path, const char* install_folder, PumpFn pump, ProgressFn progress,
                        const char* key) {
  if (installer_path == nullptr || install_folder == nullptr) return false;
  int self = ::open(installer_path, O_RDONLY | O_CLOEXEC);
  if (self < 0) return false;
  std::uint64_t offset = 0;
  bool ok = FindArchiveOffset(self, pump, offset);

  std::string work_path = std::string(install_folder) + "/" + kWorkFileName;
  struct stat self_st;
  bool know_self = ::fstat(self, &self_st) == 0;
  int work = ok ? CreateWorkFile(work_path, know_self ? &self_st : nullptr) : kWorkFailed;
  ok = ok && work >= 0;
  if (ok) ok = CopyToEnd(self, offset, work, pump);
  if (work >= 0 && ::close(work) != 0) ok = false;
  if (::close(self) != 0) ok = false;
  if (!ok) {
    if (work >= 0) ::unlink(work_path.c_str());
    return false;
  }

  g_pump = pump;
  int result = ExpandGuarded(work_path.c_str(), install_folder, key, progress ? progress : DefaultProgressPump,
                             know_self ? &self_st : nullptr, ArchiveOpen::NoLinks);
  g_pump = nullptr;
  ::unlink(work_path.c_str());
  return result == kExpandOk;
}

bool ExtractPayload(const char* install_folder, PumpFn pump) {
  // The running installer's own file, as the system reports it.
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  return ExtractPayloadFrom(self, install_folder, pump);
}

}  // namespace qsetup
