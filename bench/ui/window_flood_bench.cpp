// The Qt backend under a flood of model changes from worker threads, on
// Qt's offscreen platform.
//
// BM_ListViewRows: a worker adds 10,000 rows to a list view while the
// window thread runs its loop; measured until the view shows every row.
// Counters: "window_cpu_ms" (CPU time of the window thread: refreshes and
// drawing), "wall_ms".
// BM_StatusFlood: 4 workers change a status bar's text 500 times a second
// each (2,000 changes a second) for 3 s; halfway through a click is posted
// to a button as the input queue would deliver it. Counters:
// "window_cpu_pct" (the window thread's CPU time over the flood, percent
// of one core), "click_ms" (from posting the click to the procedure
// receiving BN_CLICKED; aim: under 100), "changes".
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/desktop_test.h"
#include "platform/ui/ui.h"

namespace {

namespace ui = plat::ui;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;
constexpr int kWorkers = 4;
constexpr int kChangesPerWorkerPerSecond = 500;  // 2,000 a second together
constexpr auto kFlood = std::chrono::seconds(3);
enum { kList = 10, kStatus = 11, kButton = 12 };

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bool open() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return ui::open_desktop();
}

ui::Template flood_window() {
  ui::Template t;
  t.caption = "Flood";
  t.width = 500;
  t.height = 360;
  t.controls = {ui::list_view(kList, {10, 10, 480, 280}), ui::button(kButton, "Stop", {10, 300, 80, 26}),
                ui::status_bar(kStatus, "Ready", {0, 336, 500, 24})};
  return t;
}

void BM_ListViewRows(benchmark::State& state) {
  if (!open()) {
    state.SkipWithError("no desktop");
    return;
  }
  for (auto _ : state) {
    plat::Hwnd h = ui::create_dialog(flood_window(), [](plat::Hwnd w, unsigned m, plat::WParam, plat::LParam) {
      if (m == ui::WM_INITDIALOG) {
        ui::list_add_column(w, kList, "Address", 200);
        ui::list_add_column(w, kList, "Host", 260);
      }
      return plat::LParam{0};
    });
    auto& loop = plat::EventLoop::current();
    loop.spin_until([] { return false; }, plat::Millis(50));  // drawn once
    const double cpu0 = thread_cpu_ms();
    const auto t0 = Clock::now();
    std::thread worker([h] {
      for (int i = 0; i < kRows; ++i) {
        int r = ui::list_add(h, kList, "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
        ui::list_set_text(h, kList, r, 1, "host-" + std::to_string(i) + ".example.test");
      }
    });
    const std::string want = std::to_string(kRows) + ":";
    const bool done = loop.spin_until(
        [&] {
          return ui::desktop_test::widget_text(h, kList).rfind(want, 0) == 0 && ui::list_count(h, kList) == kRows;
        },
        plat::Millis(60000));
    worker.join();
    state.counters["wall_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.counters["window_cpu_ms"] = thread_cpu_ms() - cpu0;
    if (!done) state.SkipWithError("the rows never arrived");
    plat::destroy_window(h);
  }
}
BENCHMARK(BM_ListViewRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StatusFlood(benchmark::State& state) {
  if (!open()) {
    state.SkipWithError("no desktop");
    return;
  }
  for (auto _ : state) {
    Clock::time_point clicked{};
    plat::Hwnd h = ui::create_dialog(flood_window(), [&](plat::Hwnd, unsigned m, plat::WParam wp, plat::LParam) {
      if (m == plat::WM_COMMAND && plat::loword(static_cast<plat::LParam>(wp)) == kButton) clicked = Clock::now();
      return plat::LParam{0};
    });
    auto& loop = plat::EventLoop::current();
    loop.spin_until([] { return false; }, plat::Millis(50));
    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    std::vector<std::thread> workers;
    const double cpu0 = thread_cpu_ms();
    const auto t0 = Clock::now();
    for (int k = 0; k < kWorkers; ++k)
      workers.emplace_back([&, k] {
        const auto period = std::chrono::microseconds(1000000 / kChangesPerWorkerPerSecond);
        auto next = Clock::now();
        for (long n = 0; !stop; ++n) {
          ui::set_text(h, kStatus, "worker " + std::to_string(k) + ": " + std::to_string(n));
          ++changes;
          next += period;
          std::this_thread::sleep_until(next);
        }
      });
    // Halfway: a click as the input queue delivers it (posted events).
    loop.spin_until([] { return false; }, plat::Millis(std::chrono::duration_cast<plat::Millis>(kFlood / 2)));
    QWidget* button = ui::desktop_test::widget(h, kButton);
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    const auto posted = Clock::now();
    QApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    loop.spin_until([&] { return clicked != Clock::time_point{}; }, plat::Millis(5000));
    const double click_ms = std::chrono::duration<double, std::milli>(clicked - posted).count();
    loop.spin_until([&] { return Clock::now() - t0 >= kFlood; }, plat::Millis(10000));
    stop = true;
    for (auto& w : workers) w.join();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.counters["window_cpu_pct"] = 100.0 * (thread_cpu_ms() - cpu0) / wall;
    state.counters["click_ms"] = clicked == Clock::time_point{} ? -1.0 : click_ms;
    state.counters["changes"] = static_cast<double>(changes.load());
    plat::destroy_window(h);
  }
}
BENCHMARK(BM_StatusFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
