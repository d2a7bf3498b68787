/*
 * Holds an exclusive flock on a lock file for the object's life. Acquire opens and locks without
 * waiting, Release and the destructor unlock and close, and an fd_ of -1 means nothing is held.
 */
#include "listblast/engine/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace listblast {

namespace {
// Read and write for the user only: the lock is the user's own.
constexpr mode_t kLockFileMode = 0600;
}  // namespace

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::DefaultPath() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string name = std::string(kInstanceLockName) + ".lock";
  if (dir == nullptr || *dir == '\0') return name;
  return std::string(dir) + "/" + name;
}

LockResult InstanceLock::Acquire(const std::string& path) {
  // Releasing first lets a second Acquire replace the held lock instead of leaking its descriptor;
  // O_NOFOLLOW refuses a symlink at path.
  Release();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd < 0) {
    error_ = errno;
    return LockResult::kFailed;
  }
  // EINTR is retried; only EWOULDBLOCK, a lock held elsewhere, gives kHeld.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    ::close(fd);
    return error_ == EWOULDBLOCK ? LockResult::kHeld : LockResult::kFailed;
  }
  fd_ = fd;
  return LockResult::kAcquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  (void)::flock(fd_, LOCK_UN);  // closing drops it anyway
  ::close(fd_);
  fd_ = -1;
}

}  // namespace listblast
