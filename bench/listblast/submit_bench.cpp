// 120 requests, 5 sites x 24 engines (4 workers per site, 6 engines each),
// against a loopback server that answers every request after 200 ms. The
// workers of all sites run side by side, so the run should take about
// engines per worker x 200 ms; "ratio" is the measured time over that ideal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "listblast/engine/submission.h"
#include "listblast/ui/formview.h"
#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kSites = 5;
constexpr int kEngines = 24;
constexpr int kAnswerDelayMs = 200;

void BM_Submission(benchmark::State& state) {
  fixture::FixtureServer web;
  fixture::Response slow = fixture::Response::text("thanks");
  slow.delay_ms = kAnswerDelayMs;
  web.on("/add", slow);
  fixture::TempDir dir("lbl-bench");
  std::string file = dir.file("submit.dat");
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kEngines; ++i)
      out << "ENGINE=Engine " << (100 + i) << "\r\nREQUEST=" << web.url("/add") << "?u=$URL&e=$EMAIL\r\n"
          << "CATEGORIES=\r\nHOMEPAGE=\r\nSUBMITPAGE=\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=\r\n";
  }
  const int workers = listblast::ThreadsPerSite(kSites, kEngines);
  const int rounds = kEngines / workers;  // whole rounds of answers each worker waits for
  const double ideal_ms = static_cast<double>(rounds * kAnswerDelayMs);
  double worst = 0;
  for (auto _ : state) {
    plat::ui::headless::reset();
    listblast::FORMVIEW form;
    form.Create(false);
    form.LoadEngineFile(file);
    form.pers.email = "bench@x.test";
    for (int s = 0; s < kSites; ++s) {
      form.sheets[static_cast<std::size_t>(s)].prop.url = "http://site" + std::to_string(s) + ".test/";
      form.AddSite(s);
    }
    form.ChooseAllEngines();
    web.clear_requests();
    auto t0 = std::chrono::steady_clock::now();
    form.StartSubmission(false);
    // The run ends when every worker has ended (busy flags cleared), not
    // when the supervisor's next 50 ms poll re-enables the form.
    plat::EventLoop::current().spin_until(
        [&] {
          for (int s = 0; s < kSites; ++s)
            if (form.StatusWindow(s).Counter(listblast::IDC_WAITING) != 0) return false;
          return true;
        },
        std::chrono::seconds(30));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    worst = std::max(worst, ms);
    plat::EventLoop::current().spin_until([&] { return !form.Submitting(); }, std::chrono::seconds(5));
    // Every request must have been answered and counted as passed.
    long passed = 0;
    for (int s = 0; s < kSites; ++s) passed += form.StatusWindow(s).Counter(listblast::IDC_PASSED);
    if (web.request_count() != kSites * kEngines || passed != kSites * kEngines) {
      state.SkipWithError("not every request was answered and passed");
      break;
    }
  }
  state.counters["requests"] = static_cast<double>(web.request_count());
  state.counters["ideal_ms"] = ideal_ms;
  state.counters["worst_ms"] = worst;
  state.counters["worst_ratio"] = worst / ideal_ms;
}
BENCHMARK(BM_Submission)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
