// CLogFile: "cbench.log", one printf-style entry per Write, flushed at once.
// Entries from different threads never interleave. When the file could not
// be opened, entries are dropped (but still handed to the echo, if any).
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace crawlbench {

inline constexpr const char* kLogFileName = "cbench.log";
// Error texts put into log entries are cut to this many characters.
inline constexpr std::size_t kMaxErrorText = 1023;

class CLogFile {
 public:
  CLogFile() = default;
  ~CLogFile() { Close(); }
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // Puts a new empty file in place of path (never writing through a link
  // of that name). False when it cannot be made.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;

  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Called with every entry after it was written (the command line prints
  // them as progress). Set before any thread writes.
  void SetEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }

 private:
  mutable std::mutex mu_;
  std::FILE* file_ = nullptr;
  std::function<void(const std::string&)> echo_;
};

}  // namespace crawlbench
