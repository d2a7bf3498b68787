// Files replaced whole: the bytes go to a new file beside the target,
// created exclusively under an unpredictable name, flushed to disk, then
// renamed over the target. A crash or a failed write never leaves a torn
// file, and a link planted at the target's name or at a guessable
// temporary name is replaced rather than followed.
//
//   int error = 0;
//   if (!plat::write_whole_file("options.dat", bytes, error))
//     show("Cannot create options.dat: " + std::string(std::strerror(error)));
#pragma once

#include <string>

namespace plat {

// The mode a replaced file gets, exactly: an ordinary file that others may
// read, as an editor would leave it.
inline constexpr unsigned kWholeFileMode = 0644;

// Replaces `path` with `bytes`. False when the new file cannot be made,
// written, flushed or renamed, with `error` set to the errno of the step
// that failed; the old file is then as it was and no temporary file stays.
[[nodiscard]] bool write_whole_file(const std::string& path, const std::string& bytes, int& error,
                                    unsigned mode = kWholeFileMode);

}  // namespace plat
