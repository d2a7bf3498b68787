// The log is never opened by its own name for writing: a planted link of
// that name would have its target clobbered. A new file is made beside the
// target under an unpredictable name, created exclusively (O_EXCL), and
// renamed over the target, which replaces a link rather than following it.
// (Files written in one piece, "options.dat" and the history files, go
// through plat::write_whole_file the same way.)
//
//   std::FILE* log = CreateFreshFile("cbench.log");   // renamed at once, then written
#pragma once

#include <cstdio>
#include <string>

namespace crawlbench {

// An empty new file put in place of `path` (whatever was there, a link
// included, is replaced), open for writing. Null when it cannot be made.
std::FILE* CreateFreshFile(const std::string& path);

}  // namespace crawlbench
