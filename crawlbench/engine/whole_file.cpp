#include "crawlbench/engine/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace crawlbench {

namespace {

// Permissions of the files the program writes (before the umask). mkstemp
// makes them 0600; data files are readable by others, as fopen makes them.
constexpr mode_t kFileMode = 0644;

// Creates a new file beside `path` with O_EXCL under a random name; its
// descriptor, or -1. `temp` receives the name.
int CreateTemporary(const std::string& path, std::string& temp) {
  std::vector<char> name(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back(0);
  int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  temp.assign(name.data());
  mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(fd, kFileMode & ~mask);  // a file left 0600 still works
  return fd;
}

}  // namespace

std::FILE* CreateFreshFile(const std::string& path) {
  std::string temp;
  int fd = CreateTemporary(path, temp);
  if (fd < 0) return nullptr;
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    ::close(fd);
    std::remove(temp.c_str());
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace crawlbench
