/*
 * Writes printf-style entries to one file under a mutex; each entry is formatted first without the
 * lock, then written, flushed and echoed under it.
 */
#include "crawlbench/engine/log_file.h"

#include <cstdarg>
#include <vector>

#include "crawlbench/engine/whole_file.h"

namespace crawlbench {

bool CLogFile::Open(const std::string& path) {
  std::lock_guard lock(mu_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = CreateFreshFile(path);
  return file_ != nullptr;
}

void CLogFile::Close() {
  std::lock_guard lock(mu_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool CLogFile::IsOpen() const {
  std::lock_guard lock(mu_);
  return file_ != nullptr;
}

void CLogFile::Write(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  // Measuring consumes a va_list, hence the copy; the second pass on args fills n bytes plus the
  // NUL.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string entry;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    entry.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
  std::lock_guard lock(mu_);
  if (file_ != nullptr) {
    std::fwrite(entry.data(), 1, entry.size(), file_);
    std::fflush(file_);
  }
  // The echo runs with mu_ still held, so it must not call back into this log.
  if (echo_) echo_(entry);
}

}  // namespace crawlbench
