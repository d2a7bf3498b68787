/*
 * Provides ASCII case folding, whole-file reading and writing, folder creation, and an .ini model
 * kept as raw lines. IniFile::parse splits text into lines and drops a trailing carriage return
 * from each. section, get, set and remove_section find a section by scanning for its header line,
 * and treat every line up to the next header as that section's body. text joins the lines again
 * with the caller's newline. Lines that are not touched stay verbatim, so comments, blank lines
 * and spacing survive a read-modify-write.
 */
#include "platform/winprefix/internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>

#include "platform/whole_file.h"

namespace plat::winprefix::detail {

namespace {

// Reads are made in blocks of this size; the files read whole here are
// small settings, registry and link files.
constexpr std::size_t kReadBlock = 65536;

// Only spaces and tabs are stripped, and from both ends; empty or all-blank text gives "". For
// example "  a b\t" gives "a b".
std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string> header_name(const std::string& line) {
  const std::string t = trim(line);
  // A header needs at least "[]", and the name inside is trimmed again, so "[ Version ]" gives
  // "Version" and "[]" gives "".
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return trim(t.substr(1, t.size() - 2));
}

}  // namespace

std::string upper(std::string text) {
  // Only ASCII a-z change; every other byte, UTF-8 included, passes through unchanged.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool same_text(const std::string& a, const std::string& b) { return a.size() == b.size() && upper(a) == upper(b); }

std::optional<std::string> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char block[kReadBlock];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    // A read interrupted by a signal is retried; any other error closes the descriptor and gives
    // nothing, so partial contents are never returned.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    // A zero-byte read is end of file, so an empty file gives an empty string rather than nothing.
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool write_file_whole(const std::string& path, const std::string& bytes) {
  int error = 0;
  // The error code is dropped here, so callers learn only success or failure.
  return plat::write_whole_file(path, bytes, error);
}

bool make_folders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Success is judged by is_directory afterwards, so a folder that already existed counts as
  // success and a file in the way counts as failure.
  return std::filesystem::is_directory(path, ec);
}

IniFile IniFile::parse(const std::string& text) {
  IniFile ini;
  std::size_t start = 0;
  // "a\r\nb\n" gives "a","b"; a final newline adds no empty line, but "a\n\n" gives "a","". Empty
  // text gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines_.push_back(line);
    start = end + 1;
  }
  return ini;
}

std::size_t IniFile::find_section(const std::string& name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::string> h = header_name(lines_[i]);
    // With duplicate headers the first one wins.
    if (h && same_text(*h, name)) return i;
  }
  return std::string::npos;
}

std::size_t IniFile::section_end(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && !header_name(lines_[i])) ++i;
  // Returns the next header's index, or lines_.size() when the section runs to the end.
  return i;
}

std::vector<std::pair<std::string, std::string>> IniFile::section(const std::string& name) const {
  std::vector<std::pair<std::string, std::string>> out;
  const std::size_t header = find_section(name);
  if (header == std::string::npos) return out;
  const std::size_t end = section_end(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const std::string& line = lines_[i];
    const std::size_t eq = line.find('=');
    const std::string t = trim(line);
    // The split point comes from the untrimmed line; lines without '=' and lines starting with ';'
    // are skipped.
    if (eq == std::string::npos || t.empty() || t[0] == ';') continue;
    // The split is at the first '=', so " Key = a=b " gives ("Key", "a=b").
    out.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
  }
  return out;
}

std::optional<std::string> IniFile::get(const std::string& section_name, const std::string& key) const {
  for (const auto& [k, v] : section(section_name))
    if (same_text(k, key)) return v;
  return std::nullopt;
}

void IniFile::set(const std::string& section_name, const std::string& key, const std::string& value) {
  const std::string line = key + "=" + value;
  std::size_t header = find_section(section_name);
  if (header == std::string::npos) {
    // A new section is parted from a non-blank last line by one empty line.
    if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + section_name + "]");
    lines_.push_back(line);
    return;
  }
  std::size_t end = section_end(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const std::size_t eq = lines_[i].find('=');
    if (eq != std::string::npos && same_text(trim(lines_[i].substr(0, eq)), key)) {
      // The whole line is replaced, so its old spacing is lost; only the first match changes.
      lines_[i] = line;
      return;
    }
  }
  // Behind the section's last non-blank line, so a blank line before the
  // next section stays where it was.
  while (end > header + 1 && trim(lines_[end - 1]).empty()) --end;
  // With "[A]","x=1","","[B]", end backs off from 3 to 2, so the new line lands after x=1 and
  // before the blank.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), line);
}

bool IniFile::remove_section(const std::string& section_name) {
  const std::size_t header = find_section(section_name);
  if (header == std::string::npos) return false;
  const std::size_t end = section_end(header);
  // The header and everything up to the next header go, comments and blank lines included; a later
  // duplicate section stays.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header), lines_.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

std::string IniFile::text(const std::string& newline) const {
  std::string out;
  // Every line gets the newline, the last one included, so the text always ends with one.
  for (const std::string& line : lines_) out += line + newline;
  return out;
}

}  // namespace plat::winprefix::detail
