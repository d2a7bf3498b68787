/*
 * Implements whole-file reading and writing with standard error messages, CR LF normalisation, and
 * positional reading of CR-terminated values. Writes go through plat::write_whole_file unless a
 * test hook, kept behind a mutex, marks the path as failing.
 */
#include "submitpad/engine/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/whole_file.h"

namespace submitpad {

namespace {

// Bytes read at a time; the files are a few hundred bytes.
constexpr std::size_t kReadBlock = 4096;

// Function-local statics give the hook and its mutex one instance each, built on first use.
std::mutex& FaultMutex() {
  static std::mutex m;
  return m;
}
std::function<bool(const std::string&)>& FaultHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}
bool WriteFaultFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(FaultMutex());
  return FaultHook() && FaultHook()(path);
}

std::string OpenError(const std::string& path, int err) {
  return "Cannot open file \"" + path + "\". " + std::strerror(err) + ".";
}
std::string CreateError(const std::string& path, int err) {
  return "Cannot create file \"" + path + "\". " + std::strerror(err) + ".";
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = OpenError(path, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A directory reports EISDIR; anything else refused here reports EINVAL.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    error = OpenError(path, err);
    return std::nullopt;
  }
  std::string data;
  char block[kReadBlock];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    // An interrupted read is retried; any other failure closes the file and reports its errno.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      error = OpenError(path, err);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  // When the hook answers true, the write reports ENOSPC without calling the platform writer.
  int err = WriteFaultFor(path) ? ENOSPC : 0;  // a test's failed write: the old file stays
  if (err == 0 && plat::write_whole_file(path, bytes, err)) return true;
  error = CreateError(path, err);
  return false;
}

std::string NormaliseLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kCr) {
      out += kCrLf;
      // A CR followed by LF counts as one break, so "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n".
      if (i + 1 < text.size() && text[i + 1] == kLf) ++i;
    } else if (c == kLf) {
      out += kCrLf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ReadValue(const std::string& text, std::size_t& pos) {
  if (pos >= text.size()) {
    pos = text.size();
    return "";
  }
  std::size_t cr = text.find(kCr, pos);
  // With no CR left, the value runs to the end. In "ab\r\ncd", pos 0 reads "ab" and stops at 2;
  // after SkipLineEnd(CrLf), pos 4 reads "cd" and stops at 6.
  if (cr == std::string::npos) cr = text.size();
  std::string value = text.substr(pos, cr - pos);
  pos = cr;
  return value;
}

void SkipLineEnd(const std::string& text, std::size_t& pos, LineEnd end) {
  const std::size_t step = end == LineEnd::CrLf ? 2 : 1;
  // Clamped to the size, so skipping after a last value that has no line end leaves pos at the end
  // instead of beyond it.
  pos = std::min(text.size(), pos + step);
}

void SetWriteFaultForTests(std::function<bool(const std::string& path)> fail) {
  std::lock_guard<std::mutex> lock(FaultMutex());
  FaultHook() = std::move(fail);
}

}  // namespace submitpad
