/*
 * Implements the data files' line grammar and whole-file reading and writing. SplitLines and
 * JoinLines convert between raw text and Lines, and the marker helpers pick fields out of single
 * lines. LoadBytes reads a regular file with POSIX calls, and LoadLines splits the result.
 * SaveBytes first asks a test hook, which a mutex guards, whether to fail; otherwise it hands the
 * bytes to plat::write_whole_file, and SaveLines joins the lines before calling it. The hook and
 * its mutex are function-local statics, built on first use.
 */
#include "sitedock/engine/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/whole_file.h"

namespace sitedock {

namespace {

// Reads are done in blocks of this size; data files are a few kilobytes.
constexpr std::size_t kReadBlock = 64 * 1024;

// The static is constructed on first call, and C++ makes that construction thread-safe.
std::mutex& FaultMutex() {
  static std::mutex m;
  return m;
}
std::function<bool(const std::string&)>& FaultHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

// An empty hook means no fault. The hook runs while the mutex is held, so a hook must not call
// SetWriteFaultForTests itself, because std::mutex is not recursive.
bool WriteFaultFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(FaultMutex());
  return FaultHook() && FaultHook()(path);
}

// Only A to Z are folded; every other byte compares by its char value.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      cur += c;
      continue;
    }
    // CR followed by LF counts as one line end. For example "a\r\nb" gives {"a","b"}, while
    // "a\n\nb" gives {"a","","b"}.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(cur));
    cur.clear();
  }
  // Text with nothing after its last line end pushes no empty line, so "" gives an empty list and
  // "a\n" gives {"a"}.
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string text;
  // Every line, the last included, gets CR LF. SplitLines(JoinLines(x)) gives back x whenever no
  // line holds CR or LF.
  for (const std::string& l : lines) text += l + kCrLf;
  return text;
}

bool Contains(const std::string& line, const std::string& marker) { return line.find(marker) != std::string::npos; }

std::string After(const std::string& line, const std::string& marker) {
  std::size_t at = line.find(marker);
  // An empty marker is found at 0 and returns the whole line. After("main~News", "main~") gives
  // "News".
  return at == std::string::npos ? "" : line.substr(at + marker.size());
}

std::string BeforeTilde(const std::string& text) {
  std::size_t at = text.find('~');
  // With no "~" the result is "", not the whole text. BeforeTilde("News~x") gives "News".
  return at == std::string::npos ? "" : text.substr(0, at);
}

bool LessNoCase(const std::string& a, const std::string& b) {
  // Strings are compared character by character after ASCII folding, so "apple" sorts before
  // "Banana", and a prefix sorts before a longer string.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

void SortNoCase(Lines& lines) { std::stable_sort(lines.begin(), lines.end(), LessNoCase); }

std::optional<std::string> LoadBytes(const std::string& path) {
  // O_CLOEXEC keeps the descriptor out of any process the program starts.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Directories, pipes and other non-regular files are refused, which yields nullopt.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string data;
  char block[kReadBlock];
  while (ok) {
    ssize_t n = ::read(fd, block, sizeof block);
    // A read cut short by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // A read error ends the loop with ok false. A return of 0 is end of file.
    if (n <= 0) break;
    data.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return data;
}

std::optional<Lines> LoadLines(const std::string& path) {
  std::optional<std::string> bytes = LoadBytes(path);
  if (!bytes) return std::nullopt;
  return SplitLines(*bytes);
}

bool SaveBytes(const std::string& path, const std::string& bytes) {
  // The hook is checked before anything is written.
  if (WriteFaultFor(path)) return false;  // a test's failed write: the old file stays
  int error = 0;
  // The error code is dropped; callers see only success or failure.
  return plat::write_whole_file(path, bytes, error);
}

bool SaveLines(const std::string& path, const Lines& lines) { return SaveBytes(path, JoinLines(lines)); }

// Passing an empty function clears the hook.
void SetWriteFaultForTests(std::function<bool(const std::string& path)> fail) {
  std::lock_guard<std::mutex> lock(FaultMutex());
  FaultHook() = std::move(fail);
}

}  // namespace sitedock
