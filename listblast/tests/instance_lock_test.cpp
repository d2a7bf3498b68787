// The single-instance rule: a second window is refused while the first
// runs, and starts after the first ended or was killed.
#include "listblast/engine/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "listblast/tests/test_files.h"
#include "platform/loop.h"
#include "testing/program.h"

extern char** environ;

namespace listblast {
namespace {

TEST(InstanceLock, OneHolderAtATimeAndTheLockOutlivesNoHolder) {
  test::TempDir dir;
  const std::string path = dir.file("LBL App.lock");
  InstanceLock first, second;
  ASSERT_EQ(first.Acquire(path), LockResult::kAcquired);
  EXPECT_EQ(second.Acquire(path), LockResult::kHeld);
  first.Release();
  EXPECT_EQ(second.Acquire(path), LockResult::kAcquired);  // the file is still there
  InstanceLock broken;
  EXPECT_EQ(broken.Acquire(dir.file("no/such/folder/LBL App.lock")), LockResult::kFailed);
  EXPECT_NE(broken.error(), 0);
}

// The window program, run from a script as a user would start it.
class SecondInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1), 0);
    lock_path = dir.file("LBL App.lock");
    { std::ofstream(dir.file("long.txt")) << "wait 20000\n"; }
    { std::ofstream(dir.file("short.txt")) << "# the window opens and closes\n"; }
  }
  void TearDown() override {
    if (first > 0) {
      ::kill(first, SIGKILL);
      ::waitpid(first, nullptr, 0);
    }
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  // True when process `pid` holds an flock on the lock file. Read from
  // the kernel's table: a probe that took the lock itself could make the
  // instance it waits for find it taken.
  bool HeldBy(pid_t pid) const {
    struct stat st {};
    if (::stat(lock_path.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    for (std::string line; std::getline(locks, line);) {
      if (line.find("FLOCK") == std::string::npos || line.find(inode) == std::string::npos) continue;
      if (line.find(" " + std::to_string(pid) + " ") != std::string::npos) return true;
    }
    return false;
  }

  // Starts the first instance and waits until it holds the lock.
  bool StartFirst() {
    std::string bin = LISTBLAST_BIN, opt = "--ui-script", script = dir.file("long.txt");
    char* argv[] = {bin.data(), opt.data(), script.data(), nullptr};
    if (::posix_spawn(&first, bin.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Nothing wakes the loop when the lock is taken: look again every
    // few milliseconds, until a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (HeldBy(first)) return true;
      (void)plat::EventLoop::current().spin_until([] { return false; }, std::chrono::milliseconds(10));
    }
    return false;
  }
  fixture::ProgramOutcome RunSecond() {
    fixture::ProgramOptions o;
    o.cwd = dir.path();
    return fixture::run_program(LISTBLAST_BIN, {"--ui-script", dir.file("short.txt")}, o);
  }

  test::TempDir dir;
  std::string lock_path;
  pid_t first = 0;
};

TEST_F(SecondInstance, IsRefusedWhileTheFirstRunsAndStartsAfterItWasKilledOrEnded) {
  ASSERT_TRUE(StartFirst());
  fixture::ProgramOutcome refused = RunSecond();
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_NE(refused.out.find("A copy of LBL is already running"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("LBL Project"), std::string::npos) << refused.out;  // no main window

  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_EQ(::waitpid(first, nullptr, 0), first);
  first = 0;
  fixture::ProgramOutcome after_kill = RunSecond();
  EXPECT_EQ(after_kill.status, 0) << after_kill.out << after_kill.err;
  EXPECT_NE(after_kill.out.find("LBL Project - [Untitled.lbl]"), std::string::npos) << after_kill.out;
  // The instance before ended normally: the next starts too.
  fixture::ProgramOutcome after_end = RunSecond();
  EXPECT_EQ(after_end.status, 0) << after_end.out << after_end.err;
}

}  // namespace
}  // namespace listblast
