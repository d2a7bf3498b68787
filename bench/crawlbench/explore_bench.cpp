// Exploring a loopback site of 2,000 pages with local follow max -1, four
// ways in the same run:
//   BM_CrawlbenchExplore  the engine alone (what the command line drives)
//   BM_CommandLine        the program: crawlbench --follow-local -1 URL
//   BM_WindowHeadless     the main frame, its tree and list filled, headless
//   BM_WindowDrawn        the same frame shown and drawn under Qt's offscreen
//                         platform (when the desktop backend is built)
// All are reported as pages per second: the pages the fixture server
// answered to a GET, over the wall-clock time of the walk. The window's
// cost is its rate against the command line's.
//
// The engine and the command line also walk the site over https, and
// against a server that keeps connections open (HTTP/1.1 keep-alive) or
// one that closes each after its answer, as the server of the folder
// does (the folder again under /kept/, answered with keep-alive): arguments
// {0 http | 1 https, 0 closing | 1 keep-alive}. Each
// reports "connections", the connections the server accepted in one walk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crawlbench/engine/document.h"
#include "crawlbench/engine/thread_hub.h"
#include "crawlbench/ui/ids.h"
#include "crawlbench/ui/main_frame.h"
#include "platform/ui/app.h"
#if CRAWLBENCH_BENCH_DESKTOP
#include "platform/ui/desktop_test.h"
#endif
#include "testing/fixture_server.h"
#include "testing/program.h"
#include "testing/temp_dir.h"
#include "testing/tls_authority.h"

namespace {

constexpr int kPages = 2000;

// Trusts the test authority; before the server's thread starts (setenv).
bool TrustTestAuthority() {
  const fixture::TestAuthority& ca = fixture::TestAuthority::instance();
  if (ca.ok()) ca.trust();
  return ca.ok();
}

enum class Scheme : int { kHttp = 0, kHttps = 1 };
enum class ServerConnections : int { kClose = 0, kKeepAlive = 1 };

struct Site {
  // The site's folder again, answered with keep-alive.
  static constexpr std::string_view kKept = "/kept/";
  const bool trusted = TrustTestAuthority();
  fixture::TempDir dir{"crawlbench-bench"};
  const std::string root = dir.path();
  fixture::FixtureServer web;
  Site() {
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
    // /site/ again as /kept/, each answer keeping its connection open. The
    // pages are flat, named by the bench itself: no ".." to refuse.
    web.on_prefix(std::string(kKept), [this](const fixture::Request& r) {
      const std::string file = root + "/site/" + r.path.substr(kKept.size());
      if (!std::filesystem::is_regular_file(file)) return fixture::Response::status_only("HTTP/1.1 404 Not Found");
      fixture::Response answer;
      answer.status = "HTTP/1.1 200 OK";
      answer.headers.push_back({"Content-Type", "text/html"});
      answer.body_file = file;
      answer.keep_alive = true;
      return answer;
    });
    if (trusted) web.listen_tls(fixture::TlsMode::kGood);
  }
  // The start page for a walk over `scheme` from a server that closes or
  // keeps its connections.
  std::string Start(Scheme scheme, ServerConnections connections) const {
    return (scheme == Scheme::kHttps ? web.tls_base_url() : web.base_url()) +
           std::string(connections == ServerConnections::kKeepAlive ? kKept : "/site/") + "index.html";
  }
  ~Site() { web.stop(); }
};

Site& TheSite() {
  static Site site;
  return site;
}

// Distinct pages answered to a GET since request number `from`.
std::size_t PagesSince(const fixture::FixtureServer& web, std::size_t from) {
  std::set<std::string> pages;
  auto all = web.requests();
  for (std::size_t i = from; i < all.size(); ++i)
    if (all[i].method == "GET" && all[i].path.ends_with(".html")) pages.insert(all[i].path);
  return pages.size();
}

// Times one walk of the site per iteration: `walk` (site, scratch folder)
// gives nullptr, or the reason it failed. Reports the pages of one walk and
// the pages per second over all walks.
template <typename Walk>
void TimeWalks(benchmark::State& state, Walk&& walk) {
  Site& site = TheSite();
  std::size_t pages = 0, total_pages = 0, connections = 0;
  double seconds = 0;
  for (auto _ : state) {
    fixture::TempDir scratch("crawlbench-walk");
    std::size_t before = site.web.request_count();
    const std::size_t accepted = site.web.connections_accepted();
    auto start = std::chrono::steady_clock::now();
    const char* failed = walk(site, scratch.path());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed != nullptr) {
      state.SkipWithError(failed);
      return;
    }
    pages = PagesSince(site.web, before);
    total_pages += pages;
    connections = site.web.connections_accepted() - accepted;
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["connections"] = static_cast<double>(connections);
  state.counters["pages_per_s"] = seconds > 0 ? static_cast<double>(total_pages) / seconds : 0;
}

// The walk's start page from the benchmark's arguments; "" (and the
// benchmark skipped) when https is asked and the authority failed.
std::string ChooseStart(benchmark::State& state) {
  const auto scheme = static_cast<Scheme>(state.range(0));
  const auto connections = static_cast<ServerConnections>(state.range(1));
  if (scheme == Scheme::kHttps && !TheSite().trusted) {
    state.SkipWithError("the test authority could not be made");
    return "";
  }
  return TheSite().Start(scheme, connections);
}

void BM_CrawlbenchExplore(benchmark::State& state) {
  const std::string start = ChooseStart(state);
  if (start.empty()) return;
  TimeWalks(state, [&start](Site&, const std::string& scratch) -> const char* {
    crawlbench::Crawler crawler;
    crawlbench::COptions o;
    o.local_follow_max = -1;
    o.download_directory = scratch + "/dl/";
    crawler.SetOptions(o);
    crawler.log.Open(scratch + "/cbench.log");
    crawlbench::CrawlerFrame frame(crawler);
    frame.AddSite(start);
    return frame.WaitIdle(plat::Millis(600000)) ? nullptr : "the walk did not end";
  });
}
BENCHMARK(BM_CrawlbenchExplore)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"https", "keepalive"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The site explored through the main frame as "Add Site" does, shown or
// not; the walk ends when the threads are idle and the panes show every
// node and row.
const char* WalkInTheWindow(Site& site, const std::string& scratch, bool shown) {
  crawlbench::Crawler crawler;
  crawlbench::COptions o;
  o.local_follow_max = -1;
  o.download_directory = scratch + "/dl/";
  crawler.SetOptions(o);
  crawler.log.Open(scratch + "/cbench.log");
  crawlbench::ui::FrameSettings settings;
  settings.visible = shown;
  crawlbench::ui::CMainFrame frame(crawler, settings);
  if (!frame.Create()) return "the window could not be made";
  frame.frame().AddSite(site.web.url("/site/index.html"));
  if (!frame.frame().WaitIdle(plat::Millis(600000))) return "the walk did not end";
#if CRAWLBENCH_BENCH_DESKTOP
  if (shown) plat::ui::desktop_test::flush();
#endif
  if (plat::ui::tree_count(frame.hwnd(), crawlbench::ui::kSiteTreeId) != static_cast<int>(frame.frame().tree().Count()))
    return "the tree control lags the tree";
  return nullptr;
}

void BM_WindowHeadless(benchmark::State& state) {
  TimeWalks(state, [](Site& site, const std::string& scratch) { return WalkInTheWindow(site, scratch, false); });
}
BENCHMARK(BM_WindowHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WindowDrawn(benchmark::State& state) {
#if CRAWLBENCH_BENCH_DESKTOP
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!plat::ui::desktop_active() && !plat::ui::open_desktop()) {
    state.SkipWithError("the offscreen desktop could not be opened");
    return;
  }
  TimeWalks(state, [](Site& site, const std::string& scratch) { return WalkInTheWindow(site, scratch, true); });
  plat::ui::close_desktop();
#else
  state.SkipWithError("built without the desktop backend");
#endif
}
BENCHMARK(BM_WindowDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CommandLine(benchmark::State& state) {
  const std::string start = ChooseStart(state);
  if (start.empty()) return;
  TimeWalks(state, [&start](Site&, const std::string& scratch) -> const char* {
    fixture::ProgramOptions o;
    o.cwd = scratch;
    o.deadline = std::chrono::minutes(10);
    // The program inherits SSL_CERT_FILE, the test authority.
    fixture::ProgramOutcome r = fixture::run_program(CRAWLBENCH_BIN, {"--follow-local", "-1", start}, o);
    if (r.timed_out) return "the program did not end";
    return r.status == 0 ? nullptr : "the program failed";
  });
}
BENCHMARK(BM_CommandLine)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"https", "keepalive"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
