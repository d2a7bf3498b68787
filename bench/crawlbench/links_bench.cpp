// A page of 1,000,000 links (half pages, half files) explored with the
// default settings: every link becomes an item, every page a node under
// the site and every file a row of the list, all inserted in sorted place.
// Reported: seconds for the whole walk, with the nodes and rows made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "crawlbench/engine/document.h"
#include "crawlbench/engine/thread_hub.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kLinks = 1000000;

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
  for (auto _ : state) {
    fixture::TempDir scratch("crawlbench-links");
    crawlbench::Crawler crawler;
    crawlbench::COptions o;
    o.include_extensions = "ZIP";
    o.download_directory = scratch.path() + "/dl/";
    crawler.SetOptions(o);
    crawler.log.Open(scratch.path() + "/cbench.log");
    crawlbench::CrawlerFrame frame(crawler);
    frame.AddSite(web.url("/huge.htm"));
    if (!frame.WaitIdle(plat::Millis(600000))) {
      state.SkipWithError("the walk did not end");
      return;
    }
    nodes = frame.tree().Count();
    rows = frame.files().Count();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PageOfAMillionLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
