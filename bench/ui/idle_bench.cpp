// How much CPU an idle window costs: a shown dialog on the desktop (Qt's
// offscreen platform unless a display is there) left alone for 5 s, its
// process CPU time (getrusage) beside that of `sleep 5`, run afterwards so
// that the two never compete for the machine's cores.
//
//   ui_idle_bench            prints both and the aim; exit 1 when missed
//
// The aim: the idle window within 1 % of a core of `sleep 5`, i.e. less
// than 50 ms of CPU more over the 5 s. A polling tick every 50 ms would
// cost several times that.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/app.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIdleSeconds = 5;
constexpr double kAimShareOfCore = 0.01;  // 1 % of one core

double cpu_ms(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

double self_cpu_ms() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpu_ms(r);
}

// CPU time of `sleep N` as the kernel accounts it to the child; -1 when it
// could not run.
double sleep_cpu_ms(int seconds) {
  std::string arg = std::to_string(seconds);
  char* argv[] = {const_cast<char*>("sleep"), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  rusage r{};
  if (wait4(pid, &status, 0, &r) != pid) return -1;
  return cpu_ms(r);
}

}  // namespace

int main() {
  using namespace plat;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::set_app_identity({"ui_idle_bench", "", {}, ""});
  if (!ui::open_desktop()) {
    std::fprintf(stderr, "idle_bench: no desktop backend or display\n");
    return 2;
  }
  ui::Template t;
  t.caption = "Idle";
  t.width = 240;
  t.height = 120;
  t.controls = {ui::static_text(-1, "Nothing happens here.", {10, 10, 200, 16}),
                ui::edit(100, "typed text", {10, 34, 200, 22}),
                ui::button(ui::IDOK, "OK", {150, 86, 75, 23}, ui::kDefault)};
  Hwnd h = ui::create_dialog(t, [](Hwnd, unsigned, WParam, LParam) -> LParam { return 0; });
  EventLoop& loop = EventLoop::current();
  // Let the window be built and drawn before measuring.
  loop.run_until([] { return false; }, Millis(300));

  const double cpu0 = self_cpu_ms();
  const auto t0 = Clock::now();
  loop.run_until([] { return false; }, std::chrono::seconds(kIdleSeconds));
  const double wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  const double idle_ms = self_cpu_ms() - cpu0;
  ui::end_dialog(h, ui::IDOK);
  ui::close_desktop();

  const double sleep_ms = sleep_cpu_ms(kIdleSeconds);
  const double aim_ms = kAimShareOfCore * wall_ms;
  std::printf("idle window: %.1f ms CPU over %.0f ms (%.2f %% of a core)\n", idle_ms, wall_ms,
              100.0 * idle_ms / wall_ms);
  std::printf("sleep %d:     %.1f ms CPU\n", kIdleSeconds, sleep_ms);
  const double over = idle_ms - (sleep_ms < 0 ? 0 : sleep_ms);
  std::printf("difference:  %.1f ms (aim: under %.0f ms, 1 %% of a core) -> %s\n", over, aim_ms,
              over < aim_ms ? "met" : "MISSED");
  return over < aim_ms ? 0 : 1;
}
