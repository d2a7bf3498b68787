// A page of 1,000,000 links (half pages, half files) explored with the
// default settings: every link becomes an item, every page a node under
// the site and every file a row of the list, all inserted in sorted place.
// Reported: seconds for the whole walk, with the nodes and rows made, the
// split between the walk and freeing what it made, and the process's peak
// resident memory (the page's text and the server's copy of it included).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include "crawlbench/engine/document.h"
#include "crawlbench/engine/thread_hub.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kLinks = 1000000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds of the calling thread (the window thread of the walk).
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The page's text: links in an order that is not the sorted one, so every
// insert lands in the middle.
std::string HugePage() {
  std::string page = "<html><body>\n";
  page.reserve(static_cast<std::size_t>(kLinks) * 24);
  for (int i = 0; i < kLinks; ++i) {
    const int k = static_cast<int>((static_cast<long long>(i) * 7919) % kLinks);
    page += "<a href=p" + std::to_string(k) + (k % 2 == 0 ? ".htm>" : ".zip>") + "\n";
  }
  return page + "</body></html>\n";
}

void BM_PageOfAMillionLinks(benchmark::State& state) {
  fixture::FixtureServer web;
  web.on("/huge.htm", fixture::Response::text(HugePage()));
  std::size_t nodes = 0, rows = 0;
  double walk_s = 0, teardown_s = 0, window_cpu_s = 0, teardown_cpu_s = 0;
  for (auto _ : state) {
    fixture::TempDir scratch("crawlbench-links");
    auto start = Clock::now();
    const double cpu_start = ThreadCpuSeconds();
    auto crawler = std::make_unique<crawlbench::Crawler>();
    crawlbench::COptions o;
    o.include_extensions = "ZIP";
    o.download_directory = scratch.path() + "/dl/";
    crawler->SetOptions(o);
    crawler->log.Open(scratch.path() + "/cbench.log");
    auto frame = std::make_unique<crawlbench::CrawlerFrame>(*crawler);
    frame->AddSite(web.url("/huge.htm"));
    if (!frame->WaitIdle(plat::Millis(600000))) {
      state.SkipWithError("the walk did not end");
      return;
    }
    nodes = frame->tree().Count();
    rows = frame->files().Count();
    auto walked = Clock::now();
    const double cpu_walked = ThreadCpuSeconds();
    frame.reset();
    crawler.reset();
    walk_s = Seconds(walked - start);
    teardown_s = Seconds(Clock::now() - walked);
    window_cpu_s = cpu_walked - cpu_start;
    teardown_cpu_s = ThreadCpuSeconds() - cpu_walked;
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["rows"] = static_cast<double>(rows);
  // The walk (fetch, links, items, nodes, rows) and the freeing of it all.
  state.counters["walk_s"] = walk_s;
  state.counters["teardown_s"] = teardown_s;
  // CPU of the window thread during the walk (messages, document, views),
  // and of the freeing.
  state.counters["window_cpu_s"] = window_cpu_s;
  state.counters["teardown_cpu_s"] = teardown_cpu_s;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}
BENCHMARK(BM_PageOfAMillionLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
