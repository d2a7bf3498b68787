// pewrite: writes a DLL-shaped PE file whose version resource says the
// version given, for the demo payload's system libraries.
//
//   pewrite OUT VERSION [--product VERSION] [--no-version] [--size BYTES]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/pe_file.h"

namespace {

// Printed to stdout for --help and to stderr after every refusal; the exit statuses it lists are
// the ones main returns.
const char kUsage[] =
    "usage: pewrite OUT VERSION [--product VERSION] [--no-version] [--size BYTES]\n"
    "\n"
    "Writes OUT, a PE32 DLL image without code whose version resource holds the\n"
    "fixed file version VERSION (\"4.71.1712.5\"; missing parts are 0).\n"
    "\n"
    "  --product VERSION  the fixed product version (default: VERSION)\n"
    "  --no-version       write the image without any version resource\n"
    "  --size BYTES       pad the image's resource section to about BYTES\n"
    "\n"
    "Exit status: 0 written, 1 OUT could not be written, 2 bad command line.\n";

// The padding a demo library may ask for; more is no library.
constexpr unsigned long kMaxSize = 64UL << 20;

// Prints the reason and then the full usage, and returns 2 so each bad command line can end with
// `return refuse(...)`.
int refuse(const char* message) {
  std::fprintf(stderr, "pewrite: %s\n%s", message, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is recognised only as the sole argument; with OUT and VERSION present, "--help" later on
  // is refused as unknown.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 3) return refuse("OUT and VERSION are required");
  fixture::PeImage image;
  if (!fixture::parse_pe_version(argv[2], image.file_version)) return refuse("VERSION must look like 4.71.1712.5");
  // The product version follows the file version unless a later --product overrides it.
  image.product_version = image.file_version;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-version") {
      image.resource = fixture::VersionResource::Absent;
    } else if (arg == "--product" && i + 1 < argc) {
      if (!fixture::parse_pe_version(argv[++i], image.product_version))
        return refuse("--product needs a version such as 4.71.1712.5");
    } else if (arg == "--size" && i + 1 < argc) {
      char* end = nullptr;
      // Base 10 with `end` checked for the terminator rejects "12k" or "0x10"; "--size 4096"
      // becomes 4096 zero bytes of filler.
      const unsigned long size = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || size > kMaxSize) return refuse("--size needs a whole number of bytes up to 64 MB");
      image.filler.assign(size, '\0');
    } else {
      return refuse(("unknown or incomplete argument '" + arg + "'").c_str());
    }
  }
  // Exit 1 is kept for write failures so scripts can tell them apart from command-line errors,
  // which exit 2.
  if (!fixture::write_pe_file(argv[1], image)) {
    std::fprintf(stderr, "pewrite: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
