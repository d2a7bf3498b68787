/*
 * Implements the harvest decisions that need no network. AnyToken scans a ';'-separated filter
 * list token by token for both filters. DownloadPath builds each candidate name from a sanitized
 * base and extension plus an optional four-digit copy number.
 */
#include "crawlbench/engine/harvest.h"

#include <cstdio>

#include "crawlbench/engine/strings.h"

namespace crawlbench {

namespace {

template <typename F>
bool AnyToken(const std::string& list, F&& test) {
  std::size_t start = 0;
  // The loop runs while start <= size so that a last token with no trailing ';' is still tested.
  // For "jpg;;gif" it tests "jpg", skips the empty token and then tests "gif".
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && test(list.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool MatchesIncludeExtensions(std::string_view ext, const std::string& include) {
  return AnyToken(include, [&](const std::string& token) {
    // Only ext.size() characters are compared, so a token passes when it begins with ext.
    return StrNICmpN(ext.data(), token.c_str(), static_cast<long>(ext.size()));
  });
}

bool MatchesExcludeMask(const std::string& url, const std::string& masks) {
  return AnyToken(masks, [&](const std::string& token) { return StrIStr(url, token) != std::string::npos; });
}

std::string SafeNamePart(std::string_view part, std::size_t max_length) {
  // The part is cut to max_length first, and only then are unsafe characters replaced.
  std::string out(part.substr(0, max_length));
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      c = '_';
  }
  return out;
}

std::string DirectoryPrefix(const std::string& directory) {
  std::string dir = directory;
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string DownloadPath(const std::string& dir_prefix, std::string_view base, std::string_view ext, int count) {
  std::string b = SafeNamePart(base);
  std::string e = SafeNamePart(ext, kMaxExtensionLength);
  std::string name;
  if (count == 0) {
    name = b + "." + e;
  } else {
    char num[16];
    // "%04d" pads to four digits: count 1 gives "pic0001.jpg", while 12345 gives "pic12345.jpg".
    // Sixteen bytes hold any int.
    std::snprintf(num, sizeof num, "%04d", count);
    name = b + num + "." + e;
  }
  // A URL ending in "/.." gives the name "..": that would name the folder
  // above the download directory.
  if (name.find_first_not_of('.') == std::string::npos) name.assign(name.size(), '_');
  return dir_prefix + name;
}

}  // namespace crawlbench
