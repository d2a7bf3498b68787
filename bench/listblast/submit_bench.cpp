// 120 requests, 5 sites x 24 engines (4 workers per site, 6 engines each),
// against a loopback server that answers every request after 200 ms. The
// workers of all sites run side by side, so the run should take about
// engines per worker x 200 ms; "ratio" is the measured time over that ideal.
//
// Three ways to the same run:
//   BM_SubmissionRun            the run alone, no windows (the baseline)
//   BM_Submission               the form started in code, its five status
//                               windows showing every change
//   BM_SubmissionThroughWindow  as a user does it: sites through the "URL
//                               Details" sheet, "&Add All-->", "&Submit"
//                               answered Yes, the counters read from the
//                               status windows
// The windows must not slow the run by more than 5 % over the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/submission.h"
#include "listblast/engine/submit_run.h"
#include "listblast/ui/formview.h"
#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace {

namespace ui = plat::ui;
using Clock = std::chrono::steady_clock;

constexpr int kSites = 5;
constexpr int kEngines = 24;
constexpr int kAnswerDelayMs = 200;
constexpr int kIterations = 5;
// How often a wait looks at the windows again: workers change them without
// waking the loop.
constexpr std::chrono::milliseconds kRecheck{1};
constexpr std::chrono::seconds kRunLimit{30};

std::string SiteUrl(int s) { return "http://site" + std::to_string(s) + ".test/"; }

// The fixture web, the engine file and the counters every variant reports.
struct Bench {
  fixture::FixtureServer web;
  fixture::TempDir dir{"lbl-bench"};
  std::string file = dir.file("submit.dat");
  double ideal_ms = 0;
  double worst = 0;

  Bench() {
    fixture::Response slow = fixture::Response::text("thanks");
    slow.delay_ms = kAnswerDelayMs;
    web.on("/add", slow);
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kEngines; ++i)
      out << "ENGINE=Engine " << (100 + i) << "\r\nREQUEST=" << web.url("/add") << "?u=$URL&e=$EMAIL\r\n"
          << "CATEGORIES=\r\nHOMEPAGE=\r\nSUBMITPAGE=\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=\r\n";
    const int workers = listblast::ThreadsPerSite(kSites, kEngines);
    const int rounds = kEngines / workers;  // whole rounds of answers each worker waits for
    ideal_ms = static_cast<double>(rounds * kAnswerDelayMs);
  }

  // Pumps the loop until `done`; false after kRunLimit.
  static bool SpinUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kRunLimit;
    while (!done() && Clock::now() < deadline) (void)plat::EventLoop::current().spin_until(done, kRecheck);
    return done();
  }

  // Records one iteration that started at `t0`.
  void Record(benchmark::State& state, Clock::time_point t0) {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    worst = std::max(worst, ms);
  }

  // False (the bench skipped) unless every request arrived and passed.
  bool Check(benchmark::State& state, long passed) {
    if (web.request_count() == kSites * kEngines && passed == kSites * kEngines) return true;
    state.SkipWithError("not every request was answered and passed");
    return false;
  }

  void Report(benchmark::State& state) const {
    state.counters["requests"] = static_cast<double>(web.request_count());
    state.counters["ideal_ms"] = ideal_ms;
    state.counters["worst_ms"] = worst;
    state.counters["worst_ratio"] = worst / ideal_ms;
  }
};

// The run's views, all ignored: the run without windows.
class NoView : public listblast::SubmitView {
 public:
  void ShowRowStatus(int, int, const std::string&) override {}
  void ShowCounters(int, const listblast::SiteCounters&) override {}
  void ShowProgress(int, int) override {}
  void EngineNotFound(const std::string&) override {}
  void SiteIdle(int) override {}
  void RunEnded() override {}
};

void BM_SubmissionRun(benchmark::State& state) {
  Bench b;
  listblast::EngineTable engines;
  if (!listblast::LoadEngineFile(b.file, engines)) {
    state.SkipWithError("engine file");
    return;
  }
  NoView view;
  listblast::SubmitRun run(engines, view);
  run.StartSupervisor();
  listblast::PersProp pers;
  pers.email = "bench@x.test";
  std::array<listblast::CURLSheet, listblast::kSiteSlots> sheets{};
  listblast::SubmitPlan plan;
  for (int i = 0; i < engines.size(); ++i) plan.engines.push_back(engines.Name(i));
  for (int s = 0; s < kSites; ++s) {
    sheets[static_cast<std::size_t>(s)].prop.url = SiteUrl(s);
    plan.sites.push_back({SiteUrl(s), s, true});
  }
  for (auto _ : state) {
    b.web.clear_requests();
    auto t0 = Clock::now();
    run.Start(pers, sheets, plan);
    // Ended when every site's list has nothing waiting.
    Bench::SpinUntil([&] {
      for (int s = 0; s < kSites; ++s)
        if (run.Counters(s).waiting != 0) return false;
      return true;
    });
    b.Record(state, t0);
    Bench::SpinUntil([&] { return !run.Active(); });
    long passed = 0;
    for (int s = 0; s < kSites; ++s) passed += run.Counters(s).passed;
    if (!b.Check(state, passed)) break;
  }
  b.Report(state);
}
BENCHMARK(BM_SubmissionRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// Nothing waits in any of the form's status windows.
bool NothingWaiting(listblast::FORMVIEW& form) {
  for (int s = 0; s < kSites; ++s)
    if (form.StatusWindow(s).Counter(listblast::IDC_WAITING) != 0) return false;
  return true;
}

long PassedInWindows(listblast::FORMVIEW& form) {
  long passed = 0;
  for (int s = 0; s < kSites; ++s) passed += form.StatusWindow(s).Counter(listblast::IDC_PASSED);
  return passed;
}

void BM_Submission(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    ui::headless::reset();
    listblast::FORMVIEW form;
    form.Create(false);
    form.LoadEngineFile(b.file);
    form.pers.email = "bench@x.test";
    for (int s = 0; s < kSites; ++s) {
      form.sheets[static_cast<std::size_t>(s)].prop.url = SiteUrl(s);
      form.AddSite(s);
    }
    form.ChooseAllEngines();
    b.web.clear_requests();
    auto t0 = Clock::now();
    form.StartSubmission(false);
    // The run ends when every worker has ended, not when the supervisor's
    // next 50 ms poll enables the form again.
    Bench::SpinUntil([&] { return NothingWaiting(form); });
    b.Record(state, t0);
    Bench::SpinUntil([&] { return !form.Submitting(); });
    if (!b.Check(state, PassedInWindows(form))) break;
  }
  b.Report(state);
}
BENCHMARK(BM_Submission)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// Answers the site sheet that the next "&Add " opens.
void AnswerSiteSheet(int s) {
  (void)plat::EventLoop::current().handle()->post([s] {  // the loop is this thread's: it takes it
    plat::Hwnd h = ui::top_dialog();
    ui::user::type(h, listblast::IDC_SITE_URL, SiteUrl(s));
    ui::user::type(h, listblast::IDC_SITE_TITLE, "Site " + std::to_string(s));
    ui::user::click(h, ui::IDOK);
  });
}

void BM_SubmissionThroughWindow(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    ui::headless::reset();
    listblast::FORMVIEW form;
    form.Create();
    form.LoadEngineFile(b.file);
    form.FirstShow();
    const plat::Hwnd h = form.hwnd();
    (void)plat::EventLoop::current().handle()->post([] {  // the loop is this thread's: it takes it
      plat::Hwnd sheet = ui::top_dialog();
      ui::user::type(sheet, listblast::IDC_PERS_EMAIL, "bench@x.test");
      ui::user::click(sheet, ui::IDOK);
    });
    ui::user::click(h, listblast::IDC_PERSONAL);
    for (int s = 0; s < kSites; ++s) {
      AnswerSiteSheet(s);
      ui::user::click(h, listblast::IDC_ADD_URL);
    }
    ui::user::click(h, listblast::IDC_ADD_ALL_ENGINES);
    b.web.clear_requests();
    ui::headless::answer_message(ui::IDYES);
    auto t0 = Clock::now();
    ui::user::click(h, listblast::IDC_SUBMIT);
    Bench::SpinUntil([&] { return NothingWaiting(form); });
    b.Record(state, t0);
    Bench::SpinUntil([&] { return !form.Submitting(); });
    if (!b.Check(state, PassedInWindows(form))) break;
  }
  b.Report(state);
}
BENCHMARK(BM_SubmissionThroughWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
