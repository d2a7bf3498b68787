// Showing a page or a file in the user's web browser.
//
// The launcher first tries a DDE conversation with the browser (service:
// the browser program's name up to its first "."; topics "WWW_Activate"
// and "WWW_OpenURL"). Linux has no DDE: the system's DdeClient never
// connects, so the launcher starts the browser program with the URL
// ("--new-window" added for New Window when the browser is one known to
// take it), falls back to the desktop's "open", and reports a failure for
// the "Browser Error" box. Tests hand in a DdeClient double that connects
// and records the item strings.
//
// The browser itself is discovered at start: the "browser=" setting when
// set; else $BROWSER, else the desktop's default web browser
// (xdg-settings, then xdg-mime); else the first of a short list of browser
// programs found on PATH.
//
//   BrowserLauncher launcher(SystemDdeClient(), SpawnBrowser, plat::ui::shell_open);  // at a desktop
//   std::string browser = DiscoverBrowser(settings.browser, FindBrowserCandidates(), FindOnPath);
//   if (launcher.Show("chelp.htm", browser, WindowChoice::kUseExisting) == LaunchOutcome::kFailed) ...
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace queryhound {

// The DDE client of the platform, as the launcher uses it.
class DdeClient {
 public:
  virtual ~DdeClient() = default;
  // Opens a conversation with `service` on `topic`; false when no server
  // answers.
  virtual bool Connect(const std::string& service, const std::string& topic) = 0;
  // A request transaction for `item` in text format; false when it failed
  // or timed out.
  virtual bool Request(const std::string& item, unsigned timeout_ms) = 0;
  virtual void Disconnect() = 0;
};
// The system's: no DDE server exists here, so every Connect fails.
std::unique_ptr<DdeClient> SystemDdeClient();

// "newwin=": 0 Use Existing, 1 New Window.
enum class WindowChoice { kUseExisting, kNewWindow };
WindowChoice WindowChoiceFromSetting(int newwin);

enum class LaunchOutcome {
  kBusy,       // a launch was already in progress: nothing done
  kDde,        // handed to the browser through DDE
  kStarted,    // the browser program was started
  kShellOpen,  // the desktop's "open" took it
  kFailed,     // nothing could show it: "Browser Error"
};

// The DDE request's timeout.
inline constexpr unsigned kDdeTimeoutMs = 10000;
inline constexpr const char* kActivateItem = "0xFFFFFFFF,0x0";
// Text of the "Browser Error" box (string 1441) and its caption (1443).
inline constexpr const char* kBrowserErrorText =
    "\"Unable to open the specified Browser. Please check the queryhound Configuration.\"";
inline constexpr const char* kBrowserErrorCaption = "Browser Error";

// The DDE service name: the program's file name up to its first ".";
// "netscape" when no browser is set.
std::string DdeServiceName(const std::string& browser);
// The "WWW_OpenURL" item: "\"URL\",,0x0" (New Window) or
// "\"URL\",,0xFFFFFFFF" (Use Existing).
std::string OpenUrlItem(const std::string& url, WindowChoice choice);
// A text without ":" is a file of `directory`: its path; anything else is
// returned as it is.
std::string BrowserTarget(const std::string& text, const std::string& directory);
// The command that starts `browser` on `url`: the program, "--new-window"
// for New Window when the program is known to take it, the URL.
std::vector<std::string> BrowserCommand(const std::string& browser, const std::string& url, WindowChoice choice);

class BrowserLauncher {
 public:
  // Starts a program (argv[0] searched on PATH) without waiting for it;
  // false when it could not be started.
  using Starter = std::function<bool(const std::vector<std::string>& argv)>;
  using ShellOpen = std::function<bool(const std::string& target)>;
  BrowserLauncher(std::unique_ptr<DdeClient> dde, Starter start, ShellOpen shell_open);

  // Shows `target` (a URL, or a file of the working directory) in
  // `browser`; see the header comment for the order of attempts.
  LaunchOutcome Show(const std::string& target, const std::string& browser, WindowChoice choice);

 private:
  bool ShowThroughDde(const std::string& service, const std::string& url, WindowChoice choice);

  std::unique_ptr<DdeClient> dde_;
  Starter start_;
  ShellOpen shell_open_;
  bool busy_ = false;
};

// Starts the program detached (a real process: for a desktop).
bool SpawnBrowser(const std::vector<std::string>& argv);
// Hands the URL (the command's last word) to the window model's "open"
// instead: without a display (tests, headless scripts) it is recorded.
bool OpenThroughShell(const std::vector<std::string>& argv);

// Browser discovery.
struct BrowserCandidates {
  std::string desktop_default;  // the desktop's default web browser
  std::string environment;      // $BROWSER
};
// Asks the desktop (xdg-settings, then xdg-mime) and the environment.
BrowserCandidates FindBrowserCandidates();
// The program's full path when `program` is found on PATH (or is a path
// to an executable file); "" otherwise.
std::string FindOnPath(const std::string& program);
// The browser to use: `configured` when set; else $BROWSER's first entry,
// else the desktop default; else the first of the known browser programs
// that `find` finds; "" when there is none.
std::string DiscoverBrowser(const std::string& configured, const BrowserCandidates& candidates,
                            const std::function<std::string(const std::string&)>& find);

}  // namespace queryhound
