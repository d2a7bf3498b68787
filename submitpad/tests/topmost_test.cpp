// The tool window really asks to stay on top: under a private Xvfb, the
// window state that window managers read (_NET_WM_STATE) holds
// _NET_WM_STATE_ABOVE, read back with xprop. The server is started here
// and the window is made in a child run of this binary, since Qt picks its
// platform once per process.
#ifdef SUBMITPAD_DESKTOP

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/app.h"
#include "platform/ui/desktop_test.h"
#include "submitpad/engine/engine_list.h"
#include "submitpad/ui/forms.h"
#include "testing/temp_dir.h"

#ifdef SUBMITPAD_LSAN_SUPP
#include "lsan_supp.h"  // Qt's, the font and the bus libraries' allocations kept until exit
#endif

extern char** environ;

namespace submitpad {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChildVar = "SUBMITPAD_XVFB_CHILD";
// How long the X server and the window get to come up.
constexpr std::chrono::milliseconds kDeadline = 10s;

std::string FindInPath(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string f = p.substr(start, end - start) + "/" + name;
    if (::access(f.c_str(), X_OK) == 0) return f;
    start = end + 1;
  }
  return {};
}

// Runs a program to its end; its exit status, -1 when it could not start.
int RunToEnd(const std::vector<std::string>& args, std::string* out = nullptr) {
  int fds[2];
  if (out && ::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out) {
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (out) {
    ::close(fds[1]);
    char buf[4096];
    ssize_t n = 0;
    while (rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
  }
  if (rc != 0) return -1;
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A private X server on a display number it picks and tells through
// -displayfd; it ends with the test.
class Xvfb {
 public:
  // "" when it runs, else why not.
  std::string Start() {
    const std::string exe = FindInPath("Xvfb");
    if (exe.empty()) return "Xvfb is not installed";
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> args = {
        exe, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string num;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(kDeadline.count())) <= 0) break;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      num += c;
    }
    ::close(fds[0]);
    if (num.empty()) return "Xvfb gave no display number";
    display_ = ":" + num;
    return "";
  }
  const std::string& display() const { return display_; }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
    }
  }
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(Topmost, TheToolWindowIsAboveOthersForTheWindowManager) {
  if (std::getenv(kChildVar)) GTEST_SKIP() << "in the child";
  if (FindInPath("xprop").empty()) GTEST_SKIP() << "xprop missing";
  Xvfb x;
  const std::string why = x.Start();
  if (why == "Xvfb is not installed") GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ::setenv(kChildVar, "1", 1);
  ::setenv("DISPLAY", x.display().c_str(), 1);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string saved = platform ? platform : "";
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  std::string out;
  const int rc = RunToEnd({self, "--gtest_filter=TopmostChild.*"}, &out);
  ::unsetenv(kChildVar);
  ::unsetenv("DISPLAY");
  if (platform)
    ::setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
  else
    ::unsetenv("QT_QPA_PLATFORM");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(TopmostChild, Run) {
  if (!std::getenv(kChildVar)) GTEST_SKIP() << "runs as Topmost's child";
  ASSERT_TRUE(plat::ui::open_desktop());
  fixture::TempDir dir;
  std::filesystem::copy_file(std::string(SUBMITPAD_DATA) + "/" + kEngineListFile, dir / kEngineListFile);
  {
    SubmitPad pad(dir.path());
    ASSERT_TRUE(pad.Create());
    const plat::Hwnd h = pad.form1().hwnd();
    unsigned long xid = 0;
    ASSERT_TRUE(plat::EventLoop::current().spin_until(
        [&] {
          xid = plat::ui::desktop_test::native_window(h);
          return xid != 0;
        },
        kDeadline));
    std::string prop;
    ASSERT_EQ(RunToEnd({FindInPath("xprop"), "-id", std::to_string(xid), "_NET_WM_STATE"}, &prop), 0);
    EXPECT_NE(prop.find("_NET_WM_STATE_ABOVE"), std::string::npos) << prop;
  }
  plat::ui::close_desktop();
}

}  // namespace
}  // namespace submitpad

#endif  // SUBMITPAD_DESKTOP
