// ExpandArchive over arbitrary archive bodies. The body is sealed
// (scrambled, check value appended), so the reader gets past the
// whole-archive check and parses the entries. An input whose first byte is
// even is the body itself; an odd one alters a valid body of a small
// product (bytes 1 and 2 give the offset, the rest is XORed in from there
// and runs on past its end), which reaches damaged names, sizes and streams
// behind valid entries. Every run must end with 0 or a negative result,
// delete the archive, and write nothing outside the destination folder.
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

// Two folder levels, an empty file, both literal modes.
const std::vector<std::uint8_t>& ValidBody() {
  static const std::vector<std::uint8_t> body = [] {
    std::vector<std::uint8_t> b;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "the installer expands every entry; ";
    qsetup::AppendEntry(b, "readme.txt", 0x2AEF6DAF, 0x20, text.data(), text.size(), 1, 1024);
    qsetup::AppendEntry(b, "Help\\img\\empty.dat", 0x2AEF6DAF, 0x21, "", 0, 0, 4096);
    const char bin[] = "\x01\x02\x03\x01\x02\x03\x01\x02\x03\xff\xfe\x00\x00\x00\x00\x00";
    qsetup::AppendEntry(b, "Help\\logo.bin", 0x2AEF6DAF, 0x20, bin, sizeof bin, 0, 2048);
    return b;
  }();
  return body;
}

std::vector<std::uint8_t> BodyOf(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || (data[0] & 1) == 0) return std::vector<std::uint8_t>(data, data + size);
  std::vector<std::uint8_t> body = ValidBody();
  std::size_t at = (data[1] | static_cast<std::size_t>(data[2]) << 8) % (body.size() + 1);
  for (std::size_t i = 3; i < size; ++i, ++at) {
    if (at < body.size()) {
      body[at] ^= data[i];
    } else {
      body.push_back(data[i]);
    }
  }
  return body;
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

  std::vector<std::uint8_t> body = BodyOf(data, size);
  std::vector<std::uint8_t> archive = qsetup::SealArchive(body, "");
  if (std::FILE* f = std::fopen(archive_path.c_str(), "wb")) {
    std::fwrite(archive.data(), 1, archive.size(), f);
    std::fclose(f);
  }
  int r = qsetup::ExpandArchive(archive_path.c_str(), dest.c_str(), "", nullptr);
  if (r > 0 || r == -4 || r < -8) std::abort();
  if (r != 0 && body == ValidBody()) std::abort();
  if (::access(archive_path.c_str(), F_OK) == 0) std::abort();
  CheckSandbox();
  RemoveTree(dest);
  return 0;
}
