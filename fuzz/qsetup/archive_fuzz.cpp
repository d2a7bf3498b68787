// ExpandArchive over arbitrary archive bodies. The fuzz input is taken as
// the unscrambled body and sealed (scrambled, check value appended), so the
// reader gets past the whole-archive check and parses the entries. Every
// run must end with 0 or a negative result, delete the archive, and write
// nothing outside the destination folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qsetup/engine/archive.h"
#include "qsetup/engine/packer.h"
#include "qsetup/tests/test_util.h"

namespace {

using qsetup::testutil::RemoveTree;

std::string g_sandbox;

// Anything in the sandbox besides the destination folder escaped it.
void CheckSandbox() {
  DIR* d = ::opendir(g_sandbox.c_str());
  if (d == nullptr) std::abort();
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && n != "dest") {
      std::fprintf(stderr, "file outside the destination: %s\n", n.c_str());
      std::abort();
    }
  }
  ::closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (g_sandbox.empty()) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/qsetup-fuzz-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    g_sandbox = tmpl;
    std::atexit([] { RemoveTree(g_sandbox); });
  }
  std::string dest = g_sandbox + "/dest";
  ::mkdir(dest.c_str(), 0777);
  // The archive lives inside the destination, as the work file does.
  std::string archive_path = dest + "/tempfile.$$$";

  std::vector<std::uint8_t> body(data, data + size);
  std::vector<std::uint8_t> archive = qsetup::SealArchive(body, "");
  if (std::FILE* f = std::fopen(archive_path.c_str(), "wb")) {
    std::fwrite(archive.data(), 1, archive.size(), f);
    std::fclose(f);
  }
  int r = qsetup::ExpandArchive(archive_path.c_str(), dest.c_str(), "", nullptr);
  if (r > 0 || r == -4 || r < -7) std::abort();
  if (::access(archive_path.c_str(), F_OK) == 0) std::abort();
  CheckSandbox();
  RemoveTree(dest);
  return 0;
}
