// qzpack: packs files and folders into a qsetup archive, and by default
// into an installer (the qsetup program, the marker, the archive).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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
    "Exit status: 0 when the output was written, 1 on an error, 2 for a\n"
    "wrong command line. Ctrl-C stops at once; OUT is then left as it was\n"
    "(OUT.part may hold what was being written).\n";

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
                 "scramble the archive with KEY (default: the installer's\nown key; an installer always unpacks with "
                 "its own key,\nso other keys suit archives for `qsetup expand --key`)")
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

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& data) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// Appends one entry per input to `body`, printing a line for each; adds
// the bytes read to `total_in`. False (the reason printed) when a file
// cannot be read or packed.
bool PackEntries(const Options& o, const std::vector<qsetup::PackInput>& inputs, std::vector<std::uint8_t>& body,
                 std::uint64_t& total_in) {
  std::size_t index = 0;
  for (const qsetup::PackInput& in : inputs) {
    ++index;
    std::vector<std::uint8_t> data;
    if (!ReadFile(in.path, data)) {
      std::fprintf(stderr, "qzpack: cannot read %s: %s\n", in.path.c_str(), std::strerror(errno));
      return false;
    }
    std::size_t before = body.size();
    if (!qsetup::AppendEntry(body, in.name, in.dos_time, in.attributes, data.data(), data.size(), o.mode, o.dict)) {
      std::fprintf(stderr, "qzpack: cannot pack %s\n", in.path.c_str());
      return false;
    }
    total_in += data.size();
    std::printf("[%zu/%zu] %s  %zu -> %zu bytes%s\n", index, inputs.size(), in.name.c_str(), data.size(),
                body.size() - before - 2 - in.name.size() - qsetup::kEntryFixedSize,
                (in.attributes & qsetup::kAttrReadOnly) ? "  (read-only)" : "");
    std::fflush(stdout);
  }
  return true;
}

// Writes `file` to `out` (executable unless `bare`). Written beside the
// target and renamed, so a failed run leaves no half file. False (the
// reason printed) on failure.
bool WriteOutput(const std::string& out, const std::vector<std::uint8_t>& file, bool bare) {
  std::string tmp = out + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (ok && !bare) ok = ::chmod(tmp.c_str(), 0755) == 0;
  if (ok) ok = std::rename(tmp.c_str(), out.c_str()) == 0;
  if (!ok) {
    std::fprintf(stderr, "qzpack: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    std::remove(tmp.c_str());
  }
  return ok;
}

// Packs, seals and writes; the exit status.
int Pack(Options& o) {
  if (o.out.empty()) o.out = o.bare ? "payload.qzp" : "setup";
  if (o.stub.empty()) o.stub = BesideMe("qsetup");

  std::vector<qsetup::PackInput> inputs;
  std::string error;
  if (!qsetup::CollectInputs(o.paths, inputs, error)) {
    std::fprintf(stderr, "qzpack: %s\n", error.c_str());
    return 1;
  }
  if (inputs.empty()) std::fprintf(stderr, "qzpack: warning: no files found; the archive will be empty\n");

  std::vector<std::uint8_t> body;
  std::uint64_t total_in = 0;
  if (!PackEntries(o, inputs, body, total_in)) return 1;

  std::vector<std::uint8_t> archive = qsetup::SealArchive(body, o.key.c_str());
  std::vector<std::uint8_t> file;
  if (o.bare) {
    file.swap(archive);
  } else if (!qsetup::BuildInstaller(o.stub, archive, file, error)) {
    std::fprintf(stderr, "qzpack: %s\n", error.c_str());
    return 1;
  }
  if (!WriteOutput(o.out, file, o.bare)) return 1;
  std::printf("%s: %zu files, %llu bytes packed into an archive of %zu bytes (%s, %s mode, %u-byte window)\n",
              o.out.c_str(), inputs.size(), static_cast<unsigned long long>(total_in),
              archive.empty() ? file.size() : archive.size(), o.bare ? "archive only" : "installer",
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
  return Pack(o);
}

int main(int argc, char** argv) {
  return plat::cli::run_main("qzpack", [&] { return Main(argc, argv); });
}
