// Helpers for the qsetup tests: a fresh temporary folder, whole-file reads
// and writes, and deterministic sample data.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace qsetup::testutil {

using Bytes = std::vector<std::uint8_t>;

// Removes path and everything below it, and returns quietly when path does not exist. Because it
// uses lstat, a symbolic link is unlinked and never followed into.
inline void RemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  // A folder first gets owner read, write and search rights (0700), so a read-only test folder can
  // still be listed and emptied. Its children go before rmdir, which needs an empty folder.
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), 0700);
    if (DIR* d = ::opendir(path.c_str())) {
      // All names are collected and the handle is closed before any recursion, so entries are not
      // deleted while the folder is being read and only one handle is open at a time.
      std::vector<std::string> names;
      while (struct dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
      for (const auto& n : names) RemoveTree(path + "/" + n);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// Names below path, "/" between levels, sorted; folders end with "/".
inline void ListTree(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  // An empty rel stands for root itself, so top-level names come out without a leading "/".
  DIR* d = ::opendir((rel.empty() ? root : root + "/" + rel).c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  for (const auto& n : names) {
    std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st;
    ::lstat((root + "/" + r).c_str(), &st);
    // The lstat result means a link to a folder is listed as a plain name and is not descended.
    if (S_ISDIR(st.st_mode)) {
      out.push_back(r + "/");
      ListTree(root, r, out);
    } else {
      out.push_back(r);
    }
  }
}
// The sort runs once over the whole list. Since '.' sorts before '/', the order is "a.txt", "a/",
// "a/b".
inline std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  ListTree(root, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

using TempDir = fixture::TempDir;

// Uses lstat, so a link whose target is gone still counts as existing.
inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// When the file cannot be opened, the stream reads nothing and the result is empty.
inline Bytes ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const Bytes& data) {
  // Truncation replaces any old content, and binary mode keeps bytes from any newline translation.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A small generator of its own, so sample data never depends on rand().
struct Lcg {
  std::uint32_t s;
  explicit Lcg(std::uint32_t seed) : s(seed) {}
  std::uint32_t Next() {
    // The arithmetic wraps modulo 2^32 through unsigned overflow. From seed 0, s becomes
    // 1013904223 and Next returns 1013904223 >> 8 = 3960563.
    s = s * 1664525u + 1013904223u;
    // The low 8 bits are dropped, because the low bits of a power-of-two LCG repeat with short
    // periods; 24 bits remain.
    return s >> 8;
  }
};

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  Lcg g(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g.Next());
  return b;
}

// Each word is followed by a space, or by a newline about one time in eleven. The result is then
// cut to exactly n bytes, even in the middle of a word.
inline Bytes Text(std::size_t n, std::uint32_t seed) {
  static const char* const kWords[] = {
      "the",  "installer", "finds", "archive", "behind", "its",     "marker", "and",    "expands", "every", "entry",
      "into", "folder",    "with",  "time",    "stamps", "Topicor", "web",    "search", "engine",  "of",    "a"};
  Lcg g(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = kWords[g.Next() % (sizeof kWords / sizeof kWords[0])];
    b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    b.push_back(g.Next() % 11 == 0 ? '\n' : ' ');
  }
  b.resize(n);
  return b;
}

// Text, random bytes, runs and little-endian counters in turns.
inline Bytes Mixed(std::size_t n, std::uint32_t seed) {
  Lcg g(seed);
  Bytes b;
  while (b.size() < n) {
    // Each chunk is between 512 and 8703 bytes.
    std::size_t chunk = 512 + g.Next() % 8192;
    switch (g.Next() % 4) {
      case 0: {
        Bytes t = Text(chunk, g.Next());
        b.insert(b.end(), t.begin(), t.end());
        break;
      }
      case 1: {
        // A random piece is only a quarter of chunk long.
        Bytes r = RandomBytes(chunk / 4, g.Next());
        b.insert(b.end(), r.begin(), r.end());
        break;
      }
      case 2: b.insert(b.end(), chunk, static_cast<std::uint8_t>(g.Next())); break;
      default:
        // Writes chunk/4 counters v, v+3, v+6 and so on, each as 4 bytes with the low byte first.
        for (std::uint32_t i = 0, v = g.Next(); i < chunk / 4; ++i, v += 3) {
          for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        }
    }
  }
  // The last chunk usually overshoots, and resize trims it to n. The same seed always gives the
  // same bytes.
  b.resize(n);
  return b;
}

}  // namespace qsetup::testutil
