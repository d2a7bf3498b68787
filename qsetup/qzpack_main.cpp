// qzpack: packs files and folders into a qsetup archive, and by default
// into an installer (the qsetup program, the marker, the archive).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "qsetup/engine/archive.h"
#include "qsetup/engine/packer.h"

namespace {

// The usage lines and what the program does, before the option table in
// --help; the exit statuses after it.
constexpr const char* kDescription =
    "Usage: qzpack [-o OUT] [--key KEY] [--bare] [--mode binary|ascii]\n"
    "              [--dict 1024|2048|4096] [--installer PROGRAM] PATH...\n"
    "\n"
    "Packs the files given and every file below the folders given into an\n"
    "installer. A folder's files are stored with names relative to that\n"
    "folder (\"\\\" between levels), a file under its own name; each keeps its\n"
    "modification time and its read-only state, and names starting with \".\"\n"
    "are marked hidden. Empty folders are not stored.\n";

constexpr const char* kFooter =
    "Files are read and written one at a time, so packing needs little memory\n"
    "whatever the size of the product. Symlinks to files are packed as the\n"
    "files; symlinks to folders inside a folder given are skipped with a\n"
    "warning.\n"
    "Exit status: 0 when the output was written, 1 on an error, 2 for a\n"
    "wrong command line. Ctrl-C stops at once; OUT is then left as it was\n"
    "(a file \".OUT.XXXXXX\" beside it may hold what was being written).\n";

const plat::cli::Voice kVoice{"qzpack", plat::cli::Hint::WholeHelp,
                              [](const std::string& arg) { return "unknown option " + arg; }};

// The compressor's window sizes, in bytes.
constexpr unsigned kDictSizes[] = {1024, 2048, 4096};

struct Options {
  std::string out;
  std::string key = qsetup::kInstallerKey;
  std::string stub;
  bool bare = false;
  std::uint8_t mode = qsetup::dcl::kModeBinary;
  unsigned dict = kDictSizes[2];
  std::vector<std::string> paths;
};

// The option table: every option once, with its check and its help.
void DeclareOptions(CLI::App& app, Options& o) {
  namespace cli = plat::cli;
  app.add_option("-o", o.out, "the file to write (default: \"setup\", or \"payload.qzp\"\nwith --bare)")
      ->type_name("OUT");
  app.add_option("--key", o.key,
                 "with --bare: scramble the archive with KEY, for\n`qsetup expand --key KEY` (default: the "
                 "installer's own\nkey; an installer always unpacks with its own key)")
      ->type_name("KEY");
  app.add_flag("--bare", o.bare, "write the archive alone, for `qsetup expand`");
  app.add_option("--mode", o.mode,
                 "literal coding: binary (plain bytes, the default) or\nascii (the fixed code table that favours text)")
      ->type_name("MODE")
      ->transform(cli::word_of({{"binary", qsetup::dcl::kModeBinary}, {"ascii", qsetup::dcl::kModeAscii}},
                               "--mode is binary or ascii"));
  app.add_option("--dict", o.dict, "window of the compressor in bytes: 1024, 2048 or 4096\n(default 4096)")
      ->type_name("SIZE")
      ->transform(cli::word_of({{"1024", kDictSizes[0]}, {"2048", kDictSizes[1]}, {"4096", kDictSizes[2]}},
                               "--dict is 1024, 2048 or 4096"));
  app.add_option("--installer", o.stub,
                 "the installer program to put in front (default: the\nqsetup program beside qzpack)")
      ->type_name("PROGRAM");
  app.add_option("PATH", o.paths,
                 "a file or folder to pack; after \"--\" every argument\nis a PATH, even one "
                 "starting with \"-\"")
      ->group("Arguments");
}

std::string BesideMe(const std::string& name) {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<std::size_t>(n));
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// Writes one entry per input, printing a line for each; adds the bytes
// read to `total_in`. Each file is read in blocks as it is packed. False (the reason
// printed) when a file cannot be read, packed or written.
bool PackEntries(const Options& o, const std::vector<qsetup::PackInput>& inputs, qsetup::ArchiveWriter& writer,
                 std::uint64_t& total_in) {
  std::size_t index = 0;
  for (const qsetup::PackInput& in : inputs) {
    ++index;
    int fd = ::open(in.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      std::fprintf(stderr, "qzpack: cannot read %s: %s\n", in.path.c_str(), std::strerror(errno));
      if (fd >= 0) ::close(fd);
      return false;
    }
    // The size now: a file that changed since it was listed is packed as
    // it is, or refused when it no longer fits.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    errno = 0;
    std::size_t stored = 0;
    bool ok = writer.AddFile(in.name, in.dos_time, in.attributes, fd, size, o.mode, o.dict, &stored);
    int error = errno;
    ::close(fd);
    if (!ok) {
      std::fprintf(stderr, "qzpack: cannot pack %s: %s\n", in.path.c_str(),
                   error ? std::strerror(error) : "it changed while it was read, or is too large");
      return false;
    }
    total_in += size;
    std::printf("[%zu/%zu] %s  %llu -> %zu bytes%s\n", index, inputs.size(), in.name.c_str(),
                static_cast<unsigned long long>(size), stored,
                (in.attributes & qsetup::kAttrReadOnly) ? "  (read-only)" : "");
    std::fflush(stdout);
  }
  return true;
}

// The output under construction: a new file beside OUT with an
// unpredictable name, created exclusively (never through a link planted
// there), renamed to OUT when complete and removed otherwise.
class PartFile {
 public:
  explicit PartFile(const std::string& out) : out_(out) {
    std::size_t slash = out.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : out.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? out : out.substr(slash + 1);
    path_ = dir + "." + base + ".XXXXXX";
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!done_) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  int fd() const { return fd_; }
  // Gives it its mode (executable for an installer) and its name. False
  // (errno set) on failure.
  bool Commit(mode_t mode) {
    if (fd_ < 0 || ::fchmod(fd_, mode) != 0) return false;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    done_ = std::rename(path_.c_str(), out_.c_str()) == 0;
    return done_;
  }

 private:
  std::string out_;
  std::string path_;
  int fd_ = -1;
  bool done_ = false;
};

// The mode new files get: 0666 less the umask.
mode_t PlainFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Packs, seals and writes; the exit status.
int Pack(Options& o) {
  if (o.out.empty()) o.out = o.bare ? "payload.qzp" : "setup";
  if (o.stub.empty()) o.stub = BesideMe("qsetup");

  std::vector<qsetup::PackInput> inputs;
  std::vector<std::string> warnings;
  std::string error;
  bool collected = qsetup::CollectInputs(o.paths, inputs, error, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "qzpack: warning: %s\n", w.c_str());
  if (!collected) {
    std::fprintf(stderr, "qzpack: %s\n", error.c_str());
    return 1;
  }
  if (inputs.empty()) std::fprintf(stderr, "qzpack: warning: no files found; the archive will be empty\n");

  PartFile part(o.out);
  if (part.fd() < 0) {
    std::fprintf(stderr, "qzpack: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
    return 1;
  }
  if (!o.bare && !qsetup::WriteInstallerHead(o.stub, part.fd(), error)) {
    std::fprintf(stderr, "qzpack: %s\n", error.c_str());
    return 1;
  }
  qsetup::ArchiveWriter writer(part.fd(), o.key.c_str());
  std::uint64_t total_in = 0;
  if (!PackEntries(o, inputs, writer, total_in)) return 1;
  if (!writer.Finish() || !part.Commit(o.bare ? PlainFileMode() : 0755)) {
    std::fprintf(stderr, "qzpack: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s: %zu files, %llu bytes packed into an archive of %llu bytes (%s, %s mode, %u-byte window)\n",
              o.out.c_str(), inputs.size(), static_cast<unsigned long long>(total_in),
              static_cast<unsigned long long>(writer.size()), o.bare ? "archive only" : "installer",
              o.mode == qsetup::dcl::kModeAscii ? "ascii" : "binary", o.dict);
  return 0;
}

}  // namespace

// The whole program; main() only keeps its exceptions in.
static int Main(int argc, char** argv) {
  Options o;
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 17);
  DeclareOptions(app, o);
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  if (o.paths.empty()) return plat::cli::refuse(kVoice, "nothing to pack: give at least one file or folder", &app);
  if (app.count("--key") > 0 && !o.bare) {
    return plat::cli::refuse(kVoice,
                             "--key needs --bare: an installer always unpacks with its own built-in key, so an "
                             "installer scrambled with another key could never unpack",
                             &app);
  }
  return Pack(o);
}

int main(int argc, char** argv) {
  return plat::cli::run_main("qzpack", [&] { return Main(argc, argv); });
}
