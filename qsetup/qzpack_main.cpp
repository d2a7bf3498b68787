// qzpack: packs files and folders into a qsetup archive, and by default
// into an installer (the qsetup program, the marker, the archive).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qsetup/engine/archive.h"
#include "qsetup/engine/packer.h"

namespace {

constexpr const char* kUsage =
    "Usage: qzpack [-o OUT] [--key KEY] [--bare] [--mode binary|ascii]\n"
    "              [--dict 1024|2048|4096] [--installer PROGRAM] PATH...\n"
    "\n"
    "Packs the files given and every file below the folders given into an\n"
    "installer. A folder's files are stored with names relative to that\n"
    "folder (\"\\\" between levels), a file under its own name; each keeps its\n"
    "modification time and its read-only state, and names starting with \".\"\n"
    "are marked hidden. Empty folders are not stored.\n"
    "\n"
    "  -o OUT         the file to write (default: \"setup\", or \"payload.qzp\"\n"
    "                 with --bare)\n"
    "  --key KEY      scramble the archive with KEY (default: the installer's\n"
    "                 own key; an installer always unpacks with its own key,\n"
    "                 so other keys suit archives for `qsetup expand --key`)\n"
    "  --bare         write the archive alone, for `qsetup expand`\n"
    "  --mode MODE    literal coding: binary (plain bytes, the default) or\n"
    "                 ascii (the fixed code table that favours text)\n"
    "  --dict SIZE    window of the compressor in bytes: 1024, 2048 or 4096\n"
    "                 (default 4096)\n"
    "  --installer PROGRAM\n"
    "                 the installer program to put in front (default: the\n"
    "                 qsetup program beside qzpack)\n"
    "  --help         show this text\n"
    "  --             every later argument is a PATH, even one starting with \"-\"\n"
    "\n"
    "Exit status: 0 when the output was written, 1 on an error, 2 for a\n"
    "wrong command line.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "qzpack: %s\n\n%s", problem, kUsage);
  return 2;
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

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::string key = qsetup::kInstallerKey;
  std::string stub;
  bool bare = false;
  std::uint8_t mode = qsetup::dcl::kModeBinary;
  unsigned dict = 4096;
  std::vector<std::string> paths;
  bool only_paths = false;  // after "--" every argument is a path

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (only_paths) {
      paths.push_back(a);
      continue;
    }
    if (a == "--") {
      only_paths = true;
      continue;
    }
    auto value = [&](const char* opt) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)opt;
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-o" || a == "--key" || a == "--mode" || a == "--dict" || a == "--installer") {
      const char* v = value(a.c_str());
      if (v == nullptr) return Usage((a + " needs a value").c_str());
      if (a == "-o") {
        out = v;
      } else if (a == "--key") {
        key = v;
      } else if (a == "--installer") {
        stub = v;
      } else if (a == "--mode") {
        std::string m = v;
        if (m == "binary") {
          mode = qsetup::dcl::kModeBinary;
        } else if (m == "ascii") {
          mode = qsetup::dcl::kModeAscii;
        } else {
          return Usage("--mode is binary or ascii");
        }
      } else {
        std::string d = v;
        dict = d == "1024" ? 1024 : d == "2048" ? 2048 : d == "4096" ? 4096 : 0;
        if (dict == 0) return Usage("--dict is 1024, 2048 or 4096");
      }
    } else if (a == "--bare") {
      bare = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      paths.push_back(a);
    }
  }
  if (paths.empty()) return Usage("nothing to pack: give at least one file or folder");
  if (out.empty()) out = bare ? "payload.qzp" : "setup";
  if (stub.empty()) stub = BesideMe("qsetup");

  std::vector<qsetup::PackInput> inputs;
  std::string error;
  if (!qsetup::CollectInputs(paths, inputs, error)) {
    std::fprintf(stderr, "qzpack: %s\n", error.c_str());
    return 1;
  }
  if (inputs.empty()) std::fprintf(stderr, "qzpack: warning: no files found; the archive will be empty\n");

  std::vector<std::uint8_t> body;
  std::uint64_t total_in = 0;
  std::size_t index = 0;
  for (const qsetup::PackInput& in : inputs) {
    ++index;
    std::vector<std::uint8_t> data;
    if (!ReadFile(in.path, data)) {
      std::fprintf(stderr, "qzpack: cannot read %s: %s\n", in.path.c_str(), std::strerror(errno));
      return 1;
    }
    std::size_t before = body.size();
    if (!qsetup::AppendEntry(body, in.name, in.dos_time, in.attributes, data.data(), data.size(), mode, dict)) {
      std::fprintf(stderr, "qzpack: cannot pack %s\n", in.path.c_str());
      return 1;
    }
    total_in += data.size();
    std::printf("[%zu/%zu] %s  %zu -> %zu bytes%s\n", index, inputs.size(), in.name.c_str(), data.size(),
                body.size() - before - 2 - in.name.size() - qsetup::kEntryFixedSize,
                (in.attributes & qsetup::kAttrReadOnly) ? "  (read-only)" : "");
    std::fflush(stdout);
  }

  std::vector<std::uint8_t> archive = qsetup::SealArchive(body, key.c_str());
  std::vector<std::uint8_t> file;
  if (bare) {
    file.swap(archive);
  } else if (!qsetup::BuildInstaller(stub, archive, file, error)) {
    std::fprintf(stderr, "qzpack: %s\n", error.c_str());
    return 1;
  }

  // Write beside the target and rename, so a failed run leaves no half file.
  std::string tmp = out + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (ok && !bare) ok = ::chmod(tmp.c_str(), 0755) == 0;
  if (ok) ok = std::rename(tmp.c_str(), out.c_str()) == 0;
  if (!ok) {
    std::fprintf(stderr, "qzpack: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    std::remove(tmp.c_str());
    return 1;
  }
  std::printf("%s: %zu files, %llu bytes packed into an archive of %zu bytes (%s, %s mode, %u-byte window)\n",
              out.c_str(), inputs.size(), static_cast<unsigned long long>(total_in), archive.empty() ? file.size() : archive.size(),
              bare ? "archive only" : "installer", mode == qsetup::dcl::kModeAscii ? "ascii" : "binary", dict);
  return 0;
}
