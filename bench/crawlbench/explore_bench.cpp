// Exploring a loopback site of 2,000 pages with local follow max -1 against
// the fixture server. Reported as pages per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "crawlbench/engine/crawler.h"
#include "crawlbench/engine/document.h"
#include "testing/fixture_server.h"

namespace {

constexpr int kPages = 2000;

struct Site {
  std::string root;
  fixture::FixtureServer web;
  Site() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crawlbench-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root + "/site");
    for (int i = 0; i < kPages; ++i) {
      std::ofstream page(root + "/site/page" + std::to_string(i) + ".html");
      page << "<html><body><h1>Page " << i << "</h1>\n";
      for (int k : {i + 1, 2 * i + 1, 3 * i + 2, i / 2, (i * 7) % kPages})
        page << "<a href=\"page" << (k % kPages) << ".html\">page " << k % kPages << "</a>\n";
      page << "<img src=\"pic" << i % 10 << ".gif\"></body></html>\n";
    }
    std::filesystem::copy_file(root + "/site/page0.html", root + "/site/index.html");
    web.set_root(root);
  }
  ~Site() {
    web.stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// Pages fetched (GET requests) since request number `from`.
std::size_t PagesSince(const fixture::FixtureServer& web, std::size_t from) {
  std::size_t n = 0;
  auto all = web.requests();
  for (std::size_t i = from; i < all.size(); ++i) n += all[i].method == "GET";
  return n;
}

Site& TheSite() {
  static Site site;
  return site;
}

void BM_CrawlbenchExplore(benchmark::State& state) {
  Site& site = TheSite();
  std::size_t pages = 0;
  for (auto _ : state) {
    std::size_t before = site.web.request_count();
    crawlbench::Crawler crawler;
    crawlbench::COptions o;
    o.local_follow_max = -1;
    crawler.SetOptions(o);
    crawlbench::CrawlerFrame frame(crawler);
    frame.AddSite(site.web.url("/site/index.html"));
    frame.WaitIdle(plat::Millis(600000));
    pages = PagesSince(site.web, before);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrawlbenchExplore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);


}  // namespace

BENCHMARK_MAIN();
