// rangeprobe's command line: runs a scan on the scanner window's own
// engine (the window headless), printing the address it scans from, each
// hit line as it arrives and the four counters at the end. With no
// arguments and a display it opens the window instead.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/loop.h"
#include "platform/names.h"
#include "platform/ui/app.h"
#include "platform/ui/ui.h"
#include "rangeprobe/engine/address.h"
#include "rangeprobe/ui/netsurfer.h"

namespace {

using namespace rangeprobe;
namespace ui = plat::ui;

constexpr const char* kUsage =
    "usage: rangeprobe [OPTIONS] A.B.C.D     scan from this start address\n"
    "       rangeprobe [OPTIONS] --lookup HOST\n"
    "                                       look HOST up, then scan from its address\n"
    "       rangeprobe --help\n"
    "       rangeprobe                      (with a display) open the scanner window\n"
    "\n"
    "Ten reverse lookups run at once. Each named address found is printed as a\n"
    "hit line: the address, spaces up to column 21, the host name. At the end\n"
    "the four counters are printed (Try's, Hits, Total Try's, Total Hits).\n"
    "Each part of A.B.C.D is a whole number 0 or more; a part above 254 is\n"
    "used as 254. With --random the start address is checked, but every\n"
    "address asked is drawn at random.\n"
    "\n"
    "Options (the window's option boxes):\n"
    "  --random        random addresses, until stopped (default, as the window)\n"
    "  --no-random     walk up from the start address; the scan ends when the\n"
    "                  fourth part passes 254\n"
    "  --carry         after .254 carry into the third part (10.0.0.254 is\n"
    "                  followed by 10.0.1.0) until the third part is 254\n"
    "  --max-tries N   start no more than N lookups (at least the first ten),\n"
    "                  list their answers, then stop\n"
    "  --lookup HOST   look HOST up and move its address into the start\n"
    "                  address, then scan from there\n"
    "  --reset         with --lookup: scan from A.B.C.1 (default)\n"
    "  --no-reset      with --lookup: scan from the address found itself\n"
    "  --clear         clear the hit list at the start (no effect on output)\n"
    "  --bell          ring the terminal bell (on stderr) at each hit\n"
    "  --hosts FILE    answer every lookup from FILE, in the hosts-file format\n"
    "                  (\"ADDRESS NAME [ALIASES]\", \"#\" comments), instead of\n"
    "                  the system's name service; for offline use\n"
    "  --seed N        seed of the random addresses (default: the clock)\n"
    "\n"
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
    "whole numbers; 130 when Ctrl-C came before the scan started.\n";

struct Options {
  std::optional<std::string> address;
  std::optional<std::string> lookup;
  bool random = true;
  bool carry = false;
  bool reset = true;
  bool clear = false;
  bool bell = false;
  long max_tries = 0;
  std::string hosts;
  std::uint32_t seed = 0;
};

int Usage(const std::string& error) {
  std::fprintf(stderr, "rangeprobe: %s\n(see rangeprobe --help)\n", error.c_str());
  return 2;
}

bool ParseCount(const std::string& text, long& out) {
  if (text.empty() || text.size() > 18) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Returns 0 on success, else the exit status (usage printed).
int ParseArgs(int argc, char** argv, Options& o, bool& help) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      help = true;
      return 0;
    } else if (a == "--random") {
      o.random = true;
    } else if (a == "--no-random") {
      o.random = false;
    } else if (a == "--carry") {
      o.carry = true;
    } else if (a == "--reset") {
      o.reset = true;
    } else if (a == "--no-reset") {
      o.reset = false;
    } else if (a == "--clear") {
      o.clear = true;
    } else if (a == "--bell") {
      o.bell = true;
    } else if (a == "--max-tries") {
      if (!value(v) || !ParseCount(v, o.max_tries) || o.max_tries < 1)
        return Usage("--max-tries needs a whole number of 1 or more");
    } else if (a == "--lookup") {
      if (!value(v) || v.empty()) return Usage("--lookup needs a host name");
      o.lookup = v;
    } else if (a == "--hosts") {
      if (!value(v) || v.empty()) return Usage("--hosts needs a file");
      o.hosts = v;
    } else if (a == "--seed") {
      long seed = 0;
      if (!value(v) || !ParseCount(v, seed) || seed < 1 || seed > 0xFFFFFFFFL)
        return Usage("--seed needs a whole number from 1 to 4294967295");
      o.seed = static_cast<std::uint32_t>(seed);
    } else if (a.size() > 1 && a[0] == '-' && (a[1] < '0' || a[1] > '9')) {
      // "-1.0.0.1" is a start address with a negative part, refused when
      // the fields are read.
      return Usage("unknown option " + a);
    } else if (o.address) {
      return Usage("more than one start address");
    } else {
      o.address = a;
    }
  }
  if (o.address && o.lookup) return Usage("give a start address or --lookup, not both");
  if (!o.address && !o.lookup) return Usage("no start address");
  return 0;
}

constexpr std::array<int, 4> kStartFieldIds{ids::Start4Address, ids::Start3Address, ids::Start2Address,
                                            ids::Start1Address};

// The address a scan starts from, as Startup reads the fields.
std::string StartText(plat::Hwnd hwnd) {
  AddressCursor c;
  for (std::size_t i = 0; i < 4; ++i) {
    std::string error;
    if (!ReadStartField(ui::get_text(hwnd, kStartFieldIds[i]), c.part[i], error)) return "?";
  }
  return c.Text();
}

int RunWindow(std::shared_ptr<plat::NameService> names) {
  plat::EventLoop& loop = plat::EventLoop::current();
  NetSurferSettings settings;
  settings.names = std::move(names);
  NetSurferHooks hooks;
  hooks.closed = [&loop] { loop.quit(0); };
  // The window model has no sound of its own: AutoBell rings the terminal's.
  hooks.beep = [] {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  };
  TNetSurfer form(settings, hooks);
  if (!form.Create()) return 1;
  return loop.run();
}

}  // namespace

int main(int argc, char** argv) {
  // The system name service is made here and never destroyed: a lookup
  // that never returns must not hold up the end of the program.
  static auto* system_names = new plat::SystemNameService();
  std::shared_ptr<plat::NameService> names(system_names, [](plat::NameService*) {});

  if (argc == 1) {
    if (ui::open_desktop()) return RunWindow(names);
    std::fputs(kUsage, stderr);
    return 2;
  }
  Options opt;
  bool help = false;
  if (int rc = ParseArgs(argc, argv, opt, help); rc != 0) return rc;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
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

  plat::EventLoop& loop = plat::EventLoop::current();
  bool started = false;
  int status = 0;
  NetSurferSettings settings;
  settings.names = names;
  settings.max_tries = opt.max_tries;
  settings.seed = opt.seed;
  NetSurferHooks hooks;
  hooks.hit = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  hooks.beep = [] { std::fputc('\a', stderr); };
  hooks.error = [](const std::string& message) { std::fprintf(stderr, "rangeprobe: %s\n", message.c_str()); };
  hooks.socket_error = [](int, const std::string& address, const std::string& description) {
    std::fprintf(stderr, "rangeprobe: Socket Error looking up %s: %s\n", address.c_str(), description.c_str());
  };
  hooks.idle = [&loop] { loop.quit(0); };
  TNetSurfer* form_ptr = nullptr;
  std::function<void()> announce;
  hooks.lookup_done = [&] {
    std::string found = ui::get_text(form_ptr->hwnd(), ids::LookForAddress);
    std::printf("%s: %s\n", opt.lookup->c_str(), found.c_str());
    std::fflush(stdout);
    if (form_ptr->Idle()) {  // "Not Found": no scan
      status = 1;
      loop.quit(1);
    } else {
      announce();
    }
  };
  TNetSurfer form(settings, hooks);
  form_ptr = &form;
  if (!form.Create()) {
    std::fprintf(stderr, "rangeprobe: the scanner window could not be made\n");
    return 1;
  }
  plat::Hwnd hwnd = form.hwnd();
  ui::check(hwnd, ids::AutoRad, opt.random);
  ui::check(hwnd, ids::AutoAdd, opt.carry);
  ui::check(hwnd, ids::AutoReset, opt.reset);
  ui::check(hwnd, ids::AutoCS, opt.clear);
  ui::check(hwnd, ids::AutoBell, opt.bell);
  ui::check(hwnd, ids::AutoStart, true);

  announce = [&] {
    started = true;
    if (opt.random) {
      std::printf("Scanning random addresses%s\n", opt.max_tries ? "" : " until stopped (Ctrl-C)");
    } else {
      std::printf("Scanning from %s\n", StartText(hwnd).c_str());
    }
    std::fflush(stdout);
  };

  int interrupts = 0;
  bool watching = plat::watch_interrupts([&](int) {
    ++interrupts;
    if (!started || form.Idle()) {
      status = started ? 0 : 130;
      loop.quit(status);
    } else if (interrupts == 1) {
      std::printf("%s%s\n", kWaitLine1, kWaitLine2);
      std::fflush(stdout);
      form.SClick();
    } else {
      std::fprintf(stderr, "rangeprobe: not waiting for the lookups still out\n");
      loop.quit(0);
    }
  });
  if (!watching) {
    std::fprintf(stderr, "rangeprobe: cannot watch for Ctrl-C: %s\n", std::strerror(errno));
    return 1;
  }

  // Every 10 s on a terminal: how far the scan is.
  constexpr unsigned kProgressTimer = 1;
  constexpr unsigned kProgressPeriodMs = 10000;
  plat::Hwnd progress = 0;
  if (::isatty(STDERR_FILENO)) {
    progress = plat::create_window([&](plat::Hwnd, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
      if (msg == plat::WM_TIMER && started && !form.Idle()) {
        std::fprintf(stderr, "rangeprobe: %ld tries, %ld hits so far\n", form.NumberTrys(), form.NumberHits());
      }
      return 0;
    });
    plat::set_timer(progress, kProgressTimer, kProgressPeriodMs);
  }

  if (opt.lookup) {
    ui::set_text(hwnd, ids::LookForHost, *opt.lookup);
    form.LookForHostEnter();
  } else {
    for (std::size_t i = 0; i < 4; ++i) ui::set_text(hwnd, kStartFieldIds[i], parts[i]);
    if (!form.Startup()) return 2;  // the conversion error is printed
    announce();
  }
  loop.run();
  if (started) {
    std::printf("Try's: %ld  Hits: %ld  Total Try's: %ld  Total Hits: %ld\n", form.NumberTrys(), form.NumberHits(),
                form.TotalTrys(), form.TotalHits());
    // Every slot ended on an error: the name service could not be used, so
    // the empty result is no answer.
    int failed = 0;
    for (int k = 1; k <= ids::kSlots; ++k) failed += ui::get_text(hwnd, ids::Search(k)) == "Socket Error" ? 1 : 0;
    if (failed == ids::kSlots && status == 0) {
      std::fprintf(stderr, "rangeprobe: every lookup slot ended with a socket error\n");
      status = 1;
    }
  }
  if (progress) plat::destroy_window(progress);
  if (names->outstanding() > 0) {
    // Left after a second Ctrl-C: lookups that may never return. Their
    // threads are not waited for, and nothing may be torn down under them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
