// rangeprobe's command line: runs a scan on the scan engine the window uses
// (rangeprobe/engine/scan.h), printing the address it scans from, each hit
// line as it arrives and the four counters at the end. With no arguments
// and a display it opens the window instead; with --ui-script the window
// runs from a script (platform/ui/script.h), headless or shown.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "platform/interrupt.h"
#include "platform/loop.h"
#include "platform/names.h"
#include "platform/ui/app.h"
#include "platform/ui/names.h"
#include "platform/ui/script_main.h"
#include "platform/ui/ui.h"
#include "rangeprobe/engine/address.h"
#include "rangeprobe/engine/scan.h"
#include "rangeprobe/ui/form_names.h"
#include "rangeprobe/ui/netsurfer.h"
#include "rangeprobe/ui/pictures.h"
#include "rangeprobe/ui/screens.h"

namespace {

using namespace rangeprobe;
namespace ui = plat::ui;

// The usage lines and what the program does, before the option table in
// --help; Ctrl-C, failures and exit statuses after it.
constexpr const char* kDescription =
    "usage: rangeprobe [OPTIONS] A.B.C.D     scan from this start address\n"
    "       rangeprobe [OPTIONS] --lookup HOST\n"
    "                                       look HOST up, then scan from its address\n"
    "       rangeprobe [--hosts FILE] [--seed N] --ui-script FILE [--show]\n"
    "                                       run the scanner window from a script\n"
    "       rangeprobe [--hosts FILE] [--seed N] --show\n"
    "                                       open the scanner window\n"
    "       rangeprobe --help\n"
    "       rangeprobe                      (with a display) open the scanner window\n"
    "\n"
    "Ten reverse lookups run at once. Each named address found is printed as a\n"
    "hit line: the address, spaces up to column 21, the host name. At the end\n"
    "the four counters are printed (Try's, Hits, Total Try's, Total Hits).\n"
    "Each part of A.B.C.D is a whole number 0 or more; a part above 254 is\n"
    "used as 254. With --random the start address is checked, but every\n"
    "address asked is drawn at random.\n";

constexpr const char* kFooter =
    "Ctrl-C stops the scan as the window's S button does: the wait message,\n"
    "then each lookup still out is waited for and the final counters are\n"
    "printed. A second Ctrl-C stops waiting at once. When stderr is a\n"
    "terminal, the tries and hits so far are shown there every 10 s.\n"
    "\n"
    "A lookup that fails (the name service reports an error, or gives no\n"
    "answer within 60 s) ends its slot with \"Socket Error\", reported on\n"
    "stderr; the other slots go on.\n"
    "\n"
    "Exit status: 0 when the scan ended or was stopped; 1 when --lookup found\n"
    "no address, the hosts file could not be read or every slot ended with a\n"
    "socket error; 2 for bad arguments or a start address that is not four\n"
    "whole numbers; 130 when Ctrl-C came before the scan started. With\n"
    "--ui-script: 0 when the script ran to its end, 2 when one of its lines\n"
    "could not be read or done (\"script:LINE: ...\" on stderr).\n";

// The group of the command-line scan's own options: with the window its
// option boxes and fields take their place.
constexpr const char* kScanGroup = "Options (the window's option boxes)";
// Options of both the scan and the window.
constexpr const char* kLookupGroup = "Lookups (the scan and the window)";

const plat::cli::Voice kVoice{"rangeprobe", plat::cli::Hint::SeeHelp,
                              [](const std::string& arg) { return "unknown option " + arg; }};

struct Options {
  std::vector<std::string> addresses;  // as given; one is the start address
  std::optional<std::string> address;
  std::string lookup_host;  // --lookup HOST
  std::optional<std::string> lookup;
  bool random = false;  // the window's default is random; a command line asks for it
  bool carry = false;
  bool reset = true;
  bool clear = false;
  bool bell = false;
  long max_tries = 0;
  std::string hosts;
  std::uint32_t seed = 0;
  std::string ui_script;    // --ui-script FILE
  bool show = false;        // --show
  std::string style;        // --style NAME
  std::string screens;      // --screens DIR
  std::string scan_option;  // the first of the scan's own options given, for refusing it with the window
};

int Usage(const std::string& error) { return plat::cli::refuse(kVoice, error); }

// The option table: every option once, with its check and its help.
void DeclareOptions(CLI::App& app, Options& o) {
  namespace cli = plat::cli;
  // Each pair writes one setting; the last one given wins.
  app.add_flag("--random{true}", o.random,
               "random addresses, until stopped (the window's default;\nhere only when asked for)")
      ->group(kScanGroup)
      ->trigger_on_parse();
  app.add_flag("--no-random{false}", o.random,
               "walk up from the start address; the scan ends when the\nfourth part passes 254 (default)")
      ->group(kScanGroup)
      ->trigger_on_parse();
  app.add_flag("--carry", o.carry,
               "after .254 carry into the third part (10.0.0.254 is\nfollowed by 10.0.1.0) until the third part is "
               "254")
      ->group(kScanGroup);
  app.add_option("--max-tries", o.max_tries,
                 "start no more than N lookups (at least the first ten),\nlist their answers, then stop")
      ->type_name("N")
      ->group(kScanGroup)
      ->check(cli::whole_number(1, LONG_MAX, "--max-tries needs a whole number of 1 or more"));
  app.add_option("--lookup", o.lookup_host,
                 "look HOST up and move its address into the start\naddress, then scan from there")
      ->type_name("HOST")
      ->group(kScanGroup)
      ->check(cli::not_empty("--lookup needs a host name"));
  app.add_flag("--reset{true}", o.reset, "with --lookup: scan from A.B.C.1 (default)")
      ->group(kScanGroup)
      ->trigger_on_parse();
  app.add_flag("--no-reset{false}", o.reset, "with --lookup: scan from the address found itself")
      ->group(kScanGroup)
      ->trigger_on_parse();
  app.add_flag("--clear", o.clear, "clear the hit list at the start (no effect on output)")->group(kScanGroup);
  app.add_flag("--bell", o.bell, "ring the terminal bell (on stderr) at each hit")->group(kScanGroup);
  app.add_option("--hosts", o.hosts,
                 "answer every lookup from FILE, in the hosts-file format\n(\"ADDRESS NAME [ALIASES]\", \"#\" "
                 "comments), instead of\nthe system's name service; for offline use")
      ->type_name("FILE")
      ->group(kLookupGroup)
      ->check(cli::not_empty("--hosts needs a file"));
  app.add_option("--seed", o.seed, "seed of the random addresses (default: the clock)")
      ->type_name("N")
      ->group(kLookupGroup)
      ->check(cli::whole_number(1, 0xFFFFFFFFLL, "--seed needs a whole number from 1 to 4294967295"));
  const char* window = "The window (the scan options above are then its option boxes instead)";
  plat::cli::add_window_options(app, {o.ui_script, o.show, &o.style, o.screens}, "rangeprobe", window,
                                "Start4Address, G, LookForHost, ListBox2, ...");
  // "-1.0.0.1" is a start address too (no option starts with a digit); its
  // negative part is refused when the fields are read.
  app.add_option("A.B.C.D", o.addresses, "the start address")->group("");
  app.get_help_ptr()->description("show this text")->group(window);
}

// The first of the scan's own options on the command line; empty when none.
std::string FirstScanOption(const CLI::App& app) {
  for (const CLI::Option* opt : app.parse_order()) {
    if (opt->get_group() == kScanGroup) return opt->get_name();
  }
  return "";
}

// Checks the options against each other; 0, else the exit status (the
// refusal printed).
int CheckOptions(const CLI::App& app, Options& o) {
  if (o.addresses.size() > 1) return Usage("more than one start address");
  if (!o.addresses.empty()) o.address = o.addresses.front();
  if (!o.lookup_host.empty()) o.lookup = o.lookup_host;
  o.scan_option = FirstScanOption(app);
  if (!o.screens.empty()) return 0;
  if (!o.ui_script.empty() || o.show) {
    if (o.address) return Usage("with --ui-script or --show the start address is typed into the window");
    if (!o.scan_option.empty())
      return Usage(o.scan_option + " is an option of the command-line scan; the window has its own boxes");
    return 0;
  }
  if (!o.style.empty()) return Usage("--style is an option of the window (--show)");
  if (o.address && o.lookup) return Usage("give a start address or --lookup, not both");
  if (!o.address && !o.lookup) return Usage("no start address");
  return 0;
}

int RunWindow(std::shared_ptr<plat::NameService> names, std::uint32_t seed = 0) {
  plat::EventLoop& loop = plat::EventLoop::current();
  NetSurferSettings settings;
  settings.names = std::move(names);
  settings.seed = seed;
  NetSurferHooks hooks;
  hooks.closed = [&loop] { loop.quit(0); };
  // The window model has no sound of its own: AutoBell rings the terminal's.
  hooks.beep = [] {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  };
  TNetSurfer form(settings, hooks);
  if (!form.Create()) return 1;
  (void)ui::name_window(form.hwnd(), NetSurferNames());  // the window was just made: it exists
  form.FormActivate();
  return loop.run();
}

// The command line's view of a scan: hit lines on stdout, socket errors and
// the bell on stderr, the options from the command line. It runs the scan
// on the thread's event loop until the scan is idle or Ctrl-C ends it.
class CommandLineScan : private ScanView {
 public:
  CommandLineScan(const Options& opt, std::shared_ptr<plat::NameService> names)
      : opt_(opt), loop_(plat::EventLoop::current()), scan_(Settings(opt, std::move(names)), *this) {}

  // Scans from `parts` (or from the address --lookup finds); the exit status.
  int Run(const std::array<std::string, 4>& parts) {
    if (!plat::watch_interrupts([this](int) { Interrupt(); })) {
      std::fprintf(stderr, "rangeprobe: cannot watch for Ctrl-C: %s\n", std::strerror(errno));
      return 1;
    }
    StartProgress();
    if (opt_.lookup) {
      scan_.LookUpName(*opt_.lookup);
    } else if (!StartFrom(parts)) {
      return 2;  // the conversion error is printed
    }
    loop_.run();
    if (started_) PrintCounters();
    if (progress_) plat::destroy_window(progress_);
    return status_;
  }

 private:
  static ScanSettings Settings(const Options& opt, std::shared_ptr<plat::NameService> names) {
    ScanSettings s;
    s.names = std::move(names);
    s.max_tries = opt.max_tries;
    s.seed = opt.seed;
    return s;
  }

  // Reads the start address and starts the scan; false (the error printed)
  // when a part is not a whole number.
  bool StartFrom(const std::array<std::string, 4>& parts) {
    AddressCursor start;
    std::string error;
    if (!ReadStartAddress(parts, start, error)) {
      std::fprintf(stderr, "rangeprobe: %s\n", error.c_str());
      return false;
    }
    scan_.Start(start);
    started_ = true;
    if (opt_.random) {
      std::printf("Scanning random addresses%s\n", opt_.max_tries ? "" : " until stopped (Ctrl-C)");
    } else {
      std::printf("Scanning from %s\n", start.Text().c_str());
    }
    std::fflush(stdout);
    return true;
  }

  // Ctrl-C: the first stops the scan as S does, a second stops waiting.
  void Interrupt() {
    ++interrupts_;
    if (!started_ || scan_.Idle()) {
      status_ = started_ ? 0 : 130;
      loop_.quit(status_);
    } else if (interrupts_ == 1) {
      std::printf("%s%s\n", kWaitLine1, kWaitLine2);
      std::fflush(stdout);
      scan_.Stop();
    } else {
      std::fprintf(stderr, "rangeprobe: not waiting for the lookups still out\n");
      loop_.quit(0);
    }
  }

  // Every 10 s on a terminal: how far the scan is.
  void StartProgress() {
    constexpr unsigned kProgressTimer = 1;
    constexpr unsigned kProgressPeriodMs = 10000;
    if (!::isatty(STDERR_FILENO)) return;
    progress_ = plat::create_window([this](plat::Hwnd, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
      if (msg == plat::WM_TIMER && started_ && !scan_.Idle()) {
        std::fprintf(stderr, "rangeprobe: %ld tries, %ld hits so far\n", scan_.Counters().number_trys,
                     scan_.Counters().number_hits);
      }
      return 0;
    });
    // Without the timer there are no progress lines; the scan runs the same.
    (void)plat::set_timer(progress_, kProgressTimer, kProgressPeriodMs);
  }

  void PrintCounters() {
    const ScanCounters& c = scan_.Counters();
    std::printf("Try's: %ld  Hits: %ld  Total Try's: %ld  Total Hits: %ld\n", c.number_trys, c.number_hits,
                c.total_trys, c.total_hits);
    // Every slot ended on an error: the name service could not be used, so
    // the empty result is no answer.
    int failed = 0;
    for (int k = 1; k <= kScanSlots; ++k) failed += scan_.SlotText(k) == kSlotSocketError ? 1 : 0;
    if (failed == kScanSlots && status_ == 0) {
      std::fprintf(stderr, "rangeprobe: every lookup slot ended with a socket error\n");
      status_ = 1;
    }
  }

  // ScanView.
  ScanOptions ReadOptions() override { return ScanOptions{opt_.random, opt_.carry}; }
  void ScanStarted() override {}
  void SlotAsking(int, const std::string&) override {}
  void SlotHit(int, const std::string&, const std::string& line) override {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (opt_.bell) std::fputc('\a', stderr);
  }
  void SlotNoHit(int) override {}
  void SlotRest(int, const std::string&) override {}
  void SlotError(int, const std::string& address, const std::string& description) override {
    std::fprintf(stderr, "rangeprobe: Socket Error looking up %s: %s\n", address.c_str(), description.c_str());
  }
  void ShowCounters(const ScanCounters&) override {}
  void ScanIdle() override { loop_.quit(0); }
  // --lookup: the address found becomes the start address (its fourth part
  // 1 with --reset), and the scan starts from there.
  void NameLookedUp(const std::string& address) override {
    std::printf("%s: %s\n", opt_.lookup->c_str(), address.empty() ? "Not Found" : address.c_str());
    std::fflush(stdout);
    if (address.empty() || !StartFrom(StartFieldsOf(address, opt_.reset))) {
      status_ = 1;
      loop_.quit(1);
    }
  }

  const Options& opt_;
  plat::EventLoop& loop_;
  Scan scan_;
  bool started_ = false;
  int status_ = 0;
  int interrupts_ = 0;
  plat::Hwnd progress_ = 0;
};

}  // namespace

// The whole program; main() only keeps its exceptions in.
static int Main(int argc, char** argv) {
  // The system name service is made here and never destroyed: a lookup
  // that never returns must not hold up the end of the program.
  static auto* system_names = new plat::SystemNameService();
  std::shared_ptr<plat::NameService> names(system_names, [](plat::NameService*) {});
  ui::AppIdentity identity{"rangeprobe", "RangeProbe", ProgramIcon(), ""};
  ui::set_app_identity(identity);

  Options opt;
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 18);
  DeclareOptions(app, opt);
  if (argc == 1) {
    if (ui::open_desktop()) return RunWindow(names);
    std::fputs(plat::cli::help_text(app).c_str(), stderr);
    return plat::cli::kBadCommandLine;
  }
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  if (int rc = CheckOptions(app, opt); rc != 0) return rc;
  std::array<std::string, 4> parts;
  if (opt.address && !SplitDotted(*opt.address, parts)) {
    return Usage("\"" + *opt.address + "\" is not a start address A.B.C.D");
  }
  if (!opt.hosts.empty()) {
    auto table = std::make_shared<plat::TableNameService>();
    std::string error;
    if (!table->load_hosts_file(opt.hosts, error)) {
      std::fprintf(stderr, "rangeprobe: %s: %s\n", opt.hosts.c_str(), error.c_str());
      return 1;
    }
    names = table;
  }
  if (!opt.screens.empty()) {
    identity.style = opt.style;
    ui::set_app_identity(identity);
    return ui::run_screens("rangeprobe", Screens(), opt.screens);
  }
  if (!opt.ui_script.empty() || opt.show) {
    identity.style = opt.style;
    ui::set_app_identity(identity);
    ui::WindowRun run{"rangeprobe", opt.ui_script, opt.show ? ui::Display::Show : ui::Display::Headless};
    return ui::run_windows(run, [&] { return RunWindow(names, opt.seed); });
  }

  CommandLineScan scan(opt, names);
  int status = scan.Run(parts);
  if (names->outstanding() > 0) {
    // Left after a second Ctrl-C: lookups that may never return. Their
    // threads are not waited for, and nothing may be torn down under them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}

int main(int argc, char** argv) {
  return plat::cli::run_main("rangeprobe", [&] { return Main(argc, argv); });
}
