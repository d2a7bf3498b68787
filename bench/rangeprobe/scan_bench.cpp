// Scan throughput.
//
// BM_DelayedScan: every lookup is answered 100 ms after it is asked, 200
// lookups in order. Ten at once, the ideal is 200 / 10 * 100 ms = 2 s; the
// counter "vs_ideal" is the measured time over that.
// BM_ScanCostPerLookup: the instant table double, random addresses; the
// counter "per_lookup" (seconds, wall time) is what the scan itself costs
// for one lookup: window model, component, name service bookkeeping,
// messages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/loop.h"
#include "platform/names.h"
#include "rangeprobe/ui/netsurfer.h"

namespace {

using namespace rangeprobe;
using Clock = std::chrono::steady_clock;

// Answers "no name" for everything, each answer `delay` after its question.
class DelayedNames : public plat::TableNameService {
 public:
  explicit DelayedNames(std::chrono::milliseconds delay) : delay_(delay), worker_([this] { Work(); }) {}
  ~DelayedNames() override {
    {
      std::lock_guard<std::mutex> l(qmu_);
      stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }

 protected:
  void dispatch(plat::LookupId id) override {
    {
      std::lock_guard<std::mutex> l(qmu_);
      queue_.push_back({Clock::now() + delay_, id});
    }
    cv_.notify_all();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> l(qmu_);
    while (!stop_) {
      if (queue_.empty()) {
        cv_.wait(l);
        continue;
      }
      auto [due, id] = queue_.front();
      if (Clock::now() < due) {
        cv_.wait_until(l, due);
        continue;
      }
      queue_.pop_front();
      l.unlock();
      run_lookup(id);
      l.lock();
    }
  }

  std::chrono::milliseconds delay_;
  std::mutex qmu_;
  std::condition_variable cv_;
  std::deque<std::pair<Clock::time_point, plat::LookupId>> queue_;
  bool stop_ = false;
  std::thread worker_;
};

// One scan of `tries` lookups from 10.10.10.0; false if it did not end.
bool RunScan(std::shared_ptr<plat::NameService> names, bool random, long tries) {
  NetSurferSettings s;
  s.names = std::move(names);
  s.max_tries = tries;
  s.seed = 99;
  TNetSurfer form(s);
  if (!form.Create(false)) return false;
  plat::Hwnd h = form.hwnd();
  plat::ui::check(h, ids::AutoRad, random);
  plat::ui::check(h, ids::AutoBell, false);
  for (int id : {ids::Start4Address, ids::Start3Address, ids::Start2Address}) plat::ui::set_text(h, id, "10");
  plat::ui::set_text(h, ids::Start1Address, "0");
  return form.Startup() &&
         plat::EventLoop::current().spin_until([&] { return form.Idle(); }, std::chrono::minutes(2)) &&
         form.NumberTrys() == tries;
}

void BM_DelayedScan(benchmark::State& state) {
  constexpr long kTries = 200;
  constexpr long kRounds = kTries / 10;  // ten lookups at a time
  constexpr double kIdealSeconds = kRounds * 0.1;
  auto names = std::make_shared<DelayedNames>(std::chrono::milliseconds(100));
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!RunScan(names, false, kTries)) state.SkipWithError("the scan did not make its lookups");
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["seconds"] = seconds;
  state.counters["vs_ideal"] = seconds / kIdealSeconds;
}
BENCHMARK(BM_DelayedScan)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScanCostPerLookup(benchmark::State& state) {
  const long tries = state.range(0);
  auto names = std::make_shared<plat::TableNameService>();
  for (auto _ : state) {
    if (!RunScan(names, true, tries)) state.SkipWithError("the scan did not make its lookups");
  }
  state.SetItemsProcessed(state.iterations() * tries);
  // Wall time per lookup (the table answers at once, so it is all the scan's).
  state.counters["per_lookup"] = benchmark::Counter(
      static_cast<double>(tries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScanCostPerLookup)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
