/*
 * Picks and starts a web browser for a page or file. DiscoverBrowser chooses a program in this
 * order: the configured one, the BROWSER variable, the desktop's default entry, then the first
 * known browser found on PATH. BrowserLauncher::Show makes the target into a URL and tries three
 * routes in turn, stopping at the first that works: DDE, starting the browser command, then the
 * desktop's shell open. SystemDdeClient hands out a client whose every call fails, so here the DDE
 * route always falls through. SpawnBrowser starts the browser detached and reports whether its
 * exec worked.
 */
#include "queryhound/ui/browser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "platform/ui/ui.h"

namespace queryhound {

namespace {

// The program names tried on PATH when neither the settings nor the
// desktop name a browser, most common first.
constexpr std::array<const char*, 8> kKnownBrowsers = {"firefox",  "chromium",  "chromium-browser", "google-chrome",
                                                       "epiphany", "konqueror", "falkon",           "x-www-browser"};
// Browsers that take "--new-window URL".
constexpr std::array<const char*, 9> kNewWindowBrowsers = {
    "firefox",       "chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
    "brave-browser", "vivaldi",  "microsoft-edge",   "opera"};
// One line of a helper's answer is all discovery reads.
constexpr std::size_t kAnswerLimit = 512;

// Every call fails, so ShowThroughDde stops at its first Connect and Show moves on to its other
// routes.
class NoDde : public DdeClient {
 public:
  bool Connect(const std::string&, const std::string&) override { return false; }
  bool Request(const std::string&, unsigned) override { return false; }
  void Disconnect() override {}
};

// Keeps the text after the last slash or backslash, so "/usr/bin/firefox" becomes "firefox". A
// name with neither separator comes back whole.
std::string BaseName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A string of nothing but whitespace becomes empty; otherwise b and e are both found and bound the
// kept part.
void Trim(std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  const std::size_t e = s.find_last_not_of(" \t\r\n");
  s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// First line a fixed helper command prints; "" when it fails. Only fixed
// command texts come here, never user input.
std::string FirstLineOf(const char* command) {
  FILE* pipe = ::popen(command, "r");
  if (pipe == nullptr) return "";
  std::array<char, kAnswerLimit> buf{};
  std::string line;
  // Only the first line is read, and at most kAnswerLimit - 1 characters of it; any later output
  // is ignored.
  if (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe) != nullptr) line = buf.data();
  ::pclose(pipe);
  Trim(line);
  return line;
}

// The program of a desktop entry "firefox.desktop": the first word of its
// Exec= line, from the user's and the system's application folders; the
// entry's name without ".desktop" when no file is found.
std::string ProgramOfDesktopEntry(const std::string& entry) {
  // The user's folder comes first, so the user's entry for a name wins over a system copy of the
  // same name.
  std::vector<std::string> dirs;
  const char* home = std::getenv("HOME");
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home != '\0') {
    dirs.emplace_back(data_home);
  } else if (home != nullptr) {
    dirs.push_back(std::string(home) + "/.local/share");
  }
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = data_dirs != nullptr && *data_dirs != '\0' ? data_dirs : "/usr/local/share:/usr/share";
  // Splits the list on colons and skips empty pieces, so "a::b" yields "a" and "b". On the last
  // piece colon is npos and substr takes the rest.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t colon = list.find(':', start);
    const std::string dir = list.substr(start, colon - start);
    if (!dir.empty()) dirs.push_back(dir);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  for (const std::string& dir : dirs) {
    std::ifstream in(dir + "/applications/" + entry);
    std::string line;
    // Only the first Exec= line of the first file that opens counts, and it is returned even if
    // the program part comes out empty.
    while (in && std::getline(in, line)) {
      if (line.rfind("Exec=", 0) != 0) continue;
      std::string exec = line.substr(5);
      exec = exec.substr(0, exec.find(' '));
      // Exec is already cut at its first space; a leading quote is dropped along with everything
      // from the next quote on.
      if (!exec.empty() && exec.front() == '"') exec = exec.substr(1, exec.find('"', 1) - 1);
      return exec;
    }
  }
  // With no file found, "firefox.desktop" gives "firefox".
  const std::size_t dot = entry.rfind(".desktop");
  return dot == std::string::npos ? entry : entry.substr(0, dot);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::unique_ptr<DdeClient> SystemDdeClient() { return std::make_unique<NoDde>(); }

// Only 1 asks for a new window; 0, negative or any other value reuses an open one.
WindowChoice WindowChoiceFromSetting(int newwin) {
  return newwin == 1 ? WindowChoice::kNewWindow : WindowChoice::kUseExisting;
}

// With no browser the service is "netscape". Otherwise it is the base name up to its first dot, so
// "/opt/x/firefox.exe" gives "firefox".
std::string DdeServiceName(const std::string& browser) {
  if (browser.empty()) return "netscape";
  const std::string name = BaseName(browser);
  return name.substr(0, name.find('.'));
}

std::string OpenUrlItem(const std::string& url, WindowChoice choice) {
  return "\"" + url + "\"" + (choice == WindowChoice::kNewWindow ? ",,0x0" : ",,0xFFFFFFFF");
}

// Any text with a colon counts as a URL already. "report.htm" in "/tmp/w" becomes
// "/tmp/w/report.htm".
std::string BrowserTarget(const std::string& text, const std::string& directory) {
  if (text.find(':') != std::string::npos) return text;
  return directory + "/" + text;
}

// Only names in kNewWindowBrowsers get the flag, e.g. {"/usr/bin/firefox", "--new-window", url}.
// Any other browser gets {browser, url}, and the URL always stays last.
std::vector<std::string> BrowserCommand(const std::string& browser, const std::string& url, WindowChoice choice) {
  std::vector<std::string> argv = {browser};
  if (choice == WindowChoice::kNewWindow) {
    const std::string name = BaseName(browser);
    for (const char* known : kNewWindowBrowsers) {
      if (name == known) {
        argv.emplace_back("--new-window");
        break;
      }
    }
  }
  argv.push_back(url);
  return argv;
}

BrowserLauncher::BrowserLauncher(std::unique_ptr<DdeClient> dde, Starter start, ShellOpen shell_open)
    : dde_(std::move(dde)), start_(std::move(start)), shell_open_(std::move(shell_open)) {}

// Returns true once WWW_Activate connects, even if a request fails or WWW_OpenURL cannot connect.
// Each successful Connect is paired with a Disconnect.
bool BrowserLauncher::ShowThroughDde(const std::string& service, const std::string& url, WindowChoice choice) {
  if (!dde_ || !dde_->Connect(service, "WWW_Activate")) return false;
  dde_->Request(kActivateItem, kDdeTimeoutMs);
  dde_->Disconnect();
  if (dde_->Connect(service, "WWW_OpenURL")) {
    dde_->Request(OpenUrlItem(url, choice), kDdeTimeoutMs);
    dde_->Disconnect();
  }
  return true;
}

// busy_ makes a call that arrives during a launch answer kBusy. kFailed comes back when every
// route fails or none is set. If getcwd fails, relative targets are joined to ".".
LaunchOutcome BrowserLauncher::Show(const std::string& target, const std::string& browser, WindowChoice choice) {
  if (busy_) return LaunchOutcome::kBusy;
  busy_ = true;
  char buf[4096];
  const std::string url = BrowserTarget(target, ::getcwd(buf, sizeof buf) != nullptr ? buf : ".");
  LaunchOutcome outcome = LaunchOutcome::kFailed;
  if (ShowThroughDde(DdeServiceName(browser), url, choice)) {
    outcome = LaunchOutcome::kDde;
  } else if (!browser.empty() && start_ && start_(BrowserCommand(browser, url, choice))) {
    outcome = LaunchOutcome::kStarted;
  } else if (shell_open_ && shell_open_(url)) {
    outcome = LaunchOutcome::kShellOpen;
  }
  busy_ = false;
  return outcome;
}

// Relies on BrowserCommand putting the URL last.
bool OpenThroughShell(const std::vector<std::string>& argv) {
  return !argv.empty() && plat::ui::shell_open(argv.back());
}

bool SpawnBrowser(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // A child that forks the browser and leaves at once, so the browser is
  // nobody's zombie; a close-on-exec pipe tells whether exec worked.
  int fds[2];
  // A successful exec closes the write end without writing anything, so the parent's read sees
  // end-of-file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  // The child starts a new session, forks the browser and exits at once; the parent reaps it
  // below.
  if (child == 0) {
    ::close(fds[0]);
    ::setsid();
    if (::fork() == 0) {
      ::execvp(args[0], args.data());
      // If exec fails, the grandchild sends its errno through the pipe so the parent can see the
      // failure.
      const int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  // Retries the wait whenever a signal interrupts it.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n = 0;
  // Blocks until every write end is closed, that is, until the grandchild has exec'd or exited.
  do {
    n = ::read(fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  // Zero bytes means exec worked. An errno that was read, or a read error, gives false.
  return n == 0;
}

BrowserCandidates FindBrowserCandidates() {
  BrowserCandidates c;
  // Only the first entry of a colon list is kept, so "firefox:chromium" gives "firefox".
  if (const char* env = std::getenv("BROWSER"); env != nullptr) {
    c.environment = env;
    c.environment = c.environment.substr(0, c.environment.find(':'));
  }
  // Both helpers name a desktop entry; xdg-mime is asked only when xdg-settings gives nothing.
  std::string entry = FirstLineOf("xdg-settings get default-web-browser 2>/dev/null");
  if (entry.empty()) entry = FirstLineOf("xdg-mime query default x-scheme-handler/http 2>/dev/null");
  if (!entry.empty()) c.desktop_default = ProgramOfDesktopEntry(entry);
  return c;
}

// A name with a slash is checked as it stands. Otherwise each PATH folder is tried in order, an
// empty entry meaning the current folder, and "/usr/bin:/bin" is used when PATH is unset.
std::string FindOnPath(const std::string& program) {
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
  const char* path = std::getenv("PATH");
  const std::string list = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon - start);
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + program;
    if (IsExecutableFile(full)) return full;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

// The configured browser, the environment entry and the desktop default are returned without
// checking that they exist. Only the known names go through find, and with no find the result is
// "".
std::string DiscoverBrowser(const std::string& configured, const BrowserCandidates& candidates,
                            const std::function<std::string(const std::string&)>& find) {
  if (!configured.empty()) return configured;
  if (!candidates.environment.empty()) return candidates.environment;
  if (!candidates.desktop_default.empty()) return candidates.desktop_default;
  for (const char* program : kKnownBrowsers) {
    std::string found = find ? find(program) : std::string();
    if (!found.empty()) return found;
  }
  return "";
}

}  // namespace queryhound
