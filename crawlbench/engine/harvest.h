// The decisions of file harvesting that need no network: the include and
// exclude filters, the size limits and the name a downloaded file gets.
#pragma once

#include <string>
#include <string_view>

namespace crawlbench {

// True when some ';'-separated token of include begins with ext, ignoring
// case (tokens are not trimmed; empty tokens are skipped).
bool MatchesIncludeExtensions(std::string_view ext, const std::string& include);
// True when some ';'-separated token of masks occurs in url, ignoring case.
bool MatchesExcludeMask(const std::string& url, const std::string& masks);

// Longest file name written; longer names from a URL are shortened.
inline constexpr std::size_t kMaxFileNameLength = 200;
inline constexpr std::size_t kMaxExtensionLength = 40;

// A file name from a URL made safe to create inside the download folder:
// separators, control bytes and characters that no file system takes are
// replaced by '_'; an over-long base name is shortened.
std::string SafeNamePart(std::string_view part, std::size_t max_length = kMaxFileNameLength);

// The directory as a path prefix: backslashes become '/', and a '/' is
// added when missing, so the files land inside the directory.
std::string DirectoryPrefix(const std::string& directory);

// The path tried for the count-th copy: dir + base + "." + ext for count 0,
// then dir + base + "%04d" + "." + ext. A name made only of dots ("..")
// has them replaced by '_'.
std::string DownloadPath(const std::string& dir_prefix, std::string_view base, std::string_view ext, int count);

}  // namespace crawlbench
