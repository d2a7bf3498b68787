// qsetup: the installer. For now it runs from the command line only; the
// welcome dialog and the post-setup steps come with the window.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/cli.h"
#include "qsetup/engine/archive.h"

namespace {

// The usage lines, before the option table in --help; what is printed and
// the exit statuses after it.
constexpr const char* kDescription =
    "Usage:\n"
    "  qsetup --extract-to DEST\n"
    "  qsetup expand ARCHIVE DEST [--key KEY]\n"
    "  qsetup --help\n";

constexpr const char* kFooter =
    "Each file is listed as it is written; then the result code is printed.\n"
    "Exit status: 0 when every file was expanded and verified, 1 otherwise,\n"
    "2 for a wrong command line. Ctrl-C stops at once; the files expanded so\n"
    "far, and the work copy of the archive, stay in DEST.\n";

const plat::cli::Voice kVoice{"qsetup", plat::cli::Hint::WholeHelp};

struct Options {
  std::string extract_to;  // --extract-to DEST
  std::string archive;     // expand ARCHIVE DEST [--key KEY]
  std::string dest;
  std::string key = qsetup::kInstallerKey;
};

// The option table, and the expand command with its own.
CLI::App* DeclareOptions(CLI::App& app, Options& o) {
  app.add_option("--extract-to", o.extract_to,
                 "Unpack the product this installer carries into the\nfolder DEST (created when missing), without "
                 "dialogs.")
      ->type_name("DEST")
      ->check(plat::cli::not_empty("--extract-to needs a folder"));
  app.get_help_ptr()->description("Show this text.");
  app.require_subcommand(0, 1);
  CLI::App* expand = app.add_subcommand(
      "expand",
      "Verify the archive file ARCHIVE and expand every entry into DEST.\nThe archive itself is left as "
      "it was: the reader works on a copy in DEST.");
  expand->add_option("ARCHIVE", o.archive, "the archive (\".qzp\" is added to a name without\nan extension)")
      ->required();
  expand->add_option("DEST", o.dest, "the folder to expand into (created when missing)")->required();
  expand->add_option("--key", o.key, "the scrambling key (default: the installer's own key)")->type_name("KEY");
  return expand;
}

std::string g_last;

void PrintProgress(const char* file, int) {
  if (file[0] != '\0' && g_last != file) {
    g_last = file;
    std::printf("  %s\n", file);
    std::fflush(stdout);
  }
}

void NoPump(bool) {}

// Creates DEST and its missing parents.
bool MakeFolders(const std::string& dest) {
  std::string path;
  for (std::size_t i = 0; i <= dest.size(); ++i) {
    if (i == dest.size() || dest[i] == '/') {
      if (!path.empty() && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (i < dest.size()) path += dest[i];
  }
  struct stat st;
  return ::stat(dest.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StripTrailing(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

int Expand(const std::string& archive_arg, const std::string& dest_arg, const char* key) {
  std::string dest = StripTrailing(dest_arg);
  if (!MakeFolders(dest)) {
    std::fprintf(stderr, "qsetup: cannot create the folder %s: %s\n", dest.c_str(), std::strerror(errno));
    return 1;
  }
  // The reader unscrambles its archive in place and deletes it afterwards,
  // so it gets a copy in the destination folder: the user's file stays.
  std::string archive = archive_arg;
  std::size_t base = archive.find_last_of('/');
  base = base == std::string::npos ? 0 : base + 1;
  if (archive.find('.', base) == std::string::npos) archive += qsetup::kDefaultArchiveExtension;
  std::FILE* in = std::fopen(archive.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "qsetup: cannot open the archive %s: %s\n", archive.c_str(), std::strerror(errno));
    std::printf("result %d: %s\n", qsetup::kExpandNoArchive, qsetup::ExpandResultText(qsetup::kExpandNoArchive));
    return 1;
  }
  std::string work = dest + "/" + qsetup::kWorkFileName;
  struct stat a, w;
  if (::fstat(fileno(in), &a) == 0 && ::stat(work.c_str(), &w) == 0 && a.st_dev == w.st_dev && a.st_ino == w.st_ino) {
    // Copying it onto itself would empty it.
    std::fclose(in);
    std::fprintf(stderr, "qsetup: the archive is the work file %s itself; rename or move it first\n", work.c_str());
    std::printf("result %d: %s\n", qsetup::kExpandNoArchive, qsetup::ExpandResultText(qsetup::kExpandNoArchive));
    return 1;
  }
  std::FILE* out = std::fopen(work.c_str(), "wb");
  bool copied = out != nullptr;
  char buf[qsetup::kCopyBlock];
  while (copied) {
    std::size_t n = std::fread(buf, 1, sizeof buf, in);
    if (n > 0 && std::fwrite(buf, 1, n, out) != n) copied = false;
    if (n < sizeof buf) {
      if (std::ferror(in)) copied = false;
      break;
    }
  }
  std::fclose(in);
  if (out != nullptr && std::fclose(out) != 0) copied = false;
  if (!copied) {
    std::remove(work.c_str());
    std::fprintf(stderr, "qsetup: cannot copy the archive into %s\n", dest.c_str());
    return 1;
  }
  std::printf("Expanding %s into %s\n", archive.c_str(), dest.c_str());
  int result = qsetup::ExpandArchive(work.c_str(), dest.c_str(), key, PrintProgress);
  std::remove(work.c_str());
  std::printf("result %d: %s\n", result, qsetup::ExpandResultText(result));
  return result == qsetup::kExpandOk ? 0 : 1;
}

int ExtractTo(const std::string& dest_arg) {
  std::string dest = StripTrailing(dest_arg);
  if (!MakeFolders(dest)) {
    std::fprintf(stderr, "qsetup: cannot create the folder %s: %s\n", dest.c_str(), std::strerror(errno));
    return 1;
  }
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "qsetup: cannot find the installer's own file\n");
    return 1;
  }
  self[n] = '\0';
  std::printf("Unpacking into %s\n", dest.c_str());
  bool ok = qsetup::ExtractPayloadFrom(self, dest.c_str(), NoPump, PrintProgress);
  if (!ok) {
    std::printf("Unpacking failed: the setup file is damaged or carries no product.\n");
    return 1;
  }
  std::printf("Done: every file was expanded and verified.\n");
  return 0;
}

}  // namespace

// The whole program; main() only keeps its exceptions in.
static int Main(int argc, char** argv) {
  Options o;
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 22);
  const CLI::App* expand = DeclareOptions(app, o);
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  const bool extract = !o.extract_to.empty();
  if (extract && expand->parsed()) return plat::cli::refuse(kVoice, "give --extract-to or expand, not both", &app);
  if (extract) return ExtractTo(o.extract_to);
  if (expand->parsed()) return Expand(o.archive, o.dest, o.key.c_str());
  if (argc == 1) {
    return plat::cli::refuse(kVoice, "the setup window is not available in this build; use the command line.", &app);
  }
  return plat::cli::refuse(kVoice, "give --extract-to DEST or expand ARCHIVE DEST", &app);
}

int main(int argc, char** argv) {
  return plat::cli::run_main("qsetup", [&] { return Main(argc, argv); });
}
