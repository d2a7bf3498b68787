// Files the program rewrites ("options.dat", the history files, the log)
// are never opened by their own name for writing: a planted link of that
// name would have its target clobbered. A new file is made beside the
// target under an unpredictable name, created exclusively (O_EXCL), and
// renamed over the target, which replaces a link rather than following it.
//
//   WriteWholeFile("options.dat", bytes);        // written, then renamed
//   std::FILE* log = CreateFreshFile("cbench.log");   // renamed at once, then written
#pragma once

#include <cstdio>
#include <string>

namespace crawlbench {

// Writes `bytes` to a new file beside `path` and renames it over `path`.
// False when the file cannot be made, written or renamed; the old file is
// then left as it was and no temporary file stays behind.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// An empty new file put in place of `path` (whatever was there, a link
// included, is replaced), open for writing. Null when it cannot be made.
std::FILE* CreateFreshFile(const std::string& path);

}  // namespace crawlbench
