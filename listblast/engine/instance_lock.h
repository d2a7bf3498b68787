// The single-instance rule: one listblast window per user. The named mutex
// "LBL App" of the program's platform is a lock file, "LBL App.lock", in
// $XDG_RUNTIME_DIR (the working folder when that is not set), held with
// flock for the life of the process. The kernel drops the lock when the
// process ends however it ends, so a crashed or killed instance never
// blocks a new start; a lock file left behind is simply taken again.
//
//   InstanceLock lock;
//   switch (lock.Acquire(InstanceLock::DefaultPath())) {
//     case LockResult::kHeld: ... "A copy of LBL is already running", end
//     case LockResult::kFailed: ... "LBL Mutex failed GetLastError = %ld", lock.error()
//     case LockResult::kAcquired: ... run; the destructor releases it
//   }
#pragma once

#include <string>

namespace listblast {

inline constexpr const char* kInstanceLockName = "LBL App";
inline constexpr const char* kMsgAlreadyRunning = "A copy of LBL is already running";
// printf format with the system's error number.
inline constexpr const char* kMsgLockFailed = "LBL Mutex failed GetLastError = %ld";
// Sockets need no start-up here; the text is kept for that step.
inline constexpr const char* kMsgSocketsFailed = "Windows sockets initialization failed.";

enum class LockResult { kAcquired, kHeld, kFailed };

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // "$XDG_RUNTIME_DIR/LBL App.lock", or "LBL App.lock" in the working
  // folder when the variable is unset or empty.
  static std::string DefaultPath();

  // Opens (creating it if need be) and locks `path` without waiting.
  // kHeld when another process holds it; kFailed with error() set when the
  // file cannot be opened or locked.
  LockResult Acquire(const std::string& path);
  // The errno of the last failure.
  long error() const { return error_; }
  // Unlocks and closes; nothing when not held.
  void Release();

 private:
  int fd_ = -1;
  long error_ = 0;
};

}  // namespace listblast
