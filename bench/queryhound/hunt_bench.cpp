// The search run against a loopback server that answers at once.
//
// BM_HuntHeartbeats: a hunt of 120 jobs (12 engines times 10 domains) with
// the twenty slots; reports the heartbeats it took beside the ideal
// ceil(120 / 20) + 2 (one beat per round of twenty jobs, one to start and
// one to see every slot idle). BM_HuntHeartbeatsHttps: the same hunt over
// https:// (a TLS handshake per job, certificates of the test authority).
//
// BM_HuntCostPerJob: the run's own cost per job -- fill the template, build
// and send the request, read a 100 KB answer in 228-byte pieces -- with the
// page handed to an empty parser. The CPU time is the main thread's (the
// server runs on its own thread, and waiting for a heartbeat costs none),
// and "cpu_per_job" is that time divided by the jobs. BM_HuntCostPerJobHttps:
// the same over https://, handshake and decryption included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/loop.h"
#include "platform/names.h"
#include "platform/ui/ui.h"
#include "queryhound/engine/search.h"
#include "queryhound/ui/run_window.h"
#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace {

namespace qh = queryhound;

constexpr int kEngines = 12;
constexpr int kDomains = 10;
constexpr int kJobs = kEngines * kDomains;
constexpr int kIdealBeats = (kJobs + qh::kSlotCount - 1) / qh::kSlotCount + 2;
constexpr std::size_t kCostPageBytes = 100 * 1024;
// Long enough that a busy machine never sees 21 beats pass without data
// (which would end a job early); the main thread sleeps while it waits.
constexpr unsigned kCostBeatMs = 50;

enum class Scheme { kHttp, kHttps };

// An https bench trusts the test authority; set before its server's thread
// starts, as setenv is not thread-safe.
void TrustFor(Scheme scheme) {
  if (scheme == Scheme::kHttps) fixture::TestAuthority::instance().trust();
}

struct Bench {
  fixture::FixtureServer web;
  std::shared_ptr<plat::TableNameService> names = std::make_shared<plat::TableNameService>();
  qh::EngineList engines;
  qh::DomainList domains;
  plat::Hwnd dlg = 0;
  qh::DialogRunView view{0};
  std::unique_ptr<qh::SearchRun> run;
  long pages = 0;

  Bench(std::string page, int engine_count, int domain_count, unsigned beat_ms, Scheme scheme = Scheme::kHttp) {
    web.on_prefix("/s", fixture::Response::text(std::move(page)));
    // Fixed, valid entries; the test certificates name "localhost".
    (void)names->add("127.0.0.1", {"engine.test", "localhost"});
    std::string base = "http://engine.test:" + std::to_string(web.port());
    if (scheme == Scheme::kHttps) base = "https://localhost:" + std::to_string(web.listen_tls(fixture::TlsMode::kGood));
    for (int i = 1; i <= engine_count; ++i) {
      qh::EngineRecord e;
      e.name = "Engine " + std::to_string(i);
      e.profile = i <= qh::kMaxProfile ? i : 0;
      e.request_template = base + "/s?q=$QUERY&n=$HITS&d=$DOMAIN";
      e.home_page = "http://engine.test/";
      e.selected = true;
      engines.push_back(e);
    }
    for (int d = 0; d < domain_count; ++d) {
      qh::DomainRecord r;
      r.code = "d" + std::to_string(d);
      r.name = "Domain " + std::to_string(d);
      r.selected = true;
      domains.push_back(r);
    }
    dlg = plat::ui::create_dialog(
        qh::MainWindowTemplate(),
        [this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) -> plat::LParam {
          return run && run->HandleMessage(msg, wp, lp) ? 1 : 0;
        },
        0, false);
    view.set_main(dlg);
    run = std::make_unique<qh::SearchRun>(engines, domains, view, names, dlg);
    qh::FetchOptions o;
    o.heartbeat_ms = beat_ms;
    run->set_options(o);
    run->hooks().parse_page = [this](const qh::SearchJob&, std::string&) { ++pages; };
    qh::RunSettings s;
    s.query = "red car";
    s.mode = qh::kMatchAll;
    s.types = qh::WEB;
    qh::WriteRunSettings(dlg, s);
  }
  ~Bench() {
    run.reset();
    if (dlg) plat::destroy_window(dlg);
  }
  bool Hunt() {
    pages = 0;
    if (!run->Start()) return false;
    return plat::EventLoop::current().spin_until([this] { return !run->running(); }, std::chrono::seconds(60));
  }
};

void HuntHeartbeats(benchmark::State& state, Scheme scheme) {
  TrustFor(scheme);
  Bench b("<html>hits</html>", kEngines, kDomains, static_cast<unsigned>(state.range(0)), scheme);
  long beats = 0;
  for (auto _ : state) {
    if (!b.Hunt() || b.pages != kJobs) {
      state.SkipWithError("the hunt did not complete with every page");
      return;
    }
    beats = b.run->heartbeats();
  }
  state.counters["jobs"] = kJobs;
  state.counters["heartbeats"] = static_cast<double>(beats);
  state.counters["ideal"] = kIdealBeats;
}
void BM_HuntHeartbeats(benchmark::State& state) { HuntHeartbeats(state, Scheme::kHttp); }
void BM_HuntHeartbeatsHttps(benchmark::State& state) { HuntHeartbeats(state, Scheme::kHttps); }
BENCHMARK(BM_HuntHeartbeats)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HuntHeartbeatsHttps)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void HuntCostPerJob(benchmark::State& state, Scheme scheme) {
  TrustFor(scheme);
  std::string page(kCostPageBytes, 'x');
  Bench b(page, kEngines, 0, kCostBeatMs, scheme);
  for (auto _ : state) {
    if (!b.Hunt() || b.pages != kEngines) {
      state.SkipWithError("the hunt did not complete with every page");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kEngines);
  // Main-thread CPU seconds per job (printed with its SI prefix, e.g. "4ms").
  state.counters["cpu_per_job"] = benchmark::Counter(
      kEngines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_HuntCostPerJob(benchmark::State& state) { HuntCostPerJob(state, Scheme::kHttp); }
void BM_HuntCostPerJobHttps(benchmark::State& state) { HuntCostPerJob(state, Scheme::kHttps); }
BENCHMARK(BM_HuntCostPerJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuntCostPerJobHttps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
