// queryhound's start-up with a project of 10,000 records, and the project
// file's speed.
//
// BM_StartUp: from nothing to the main window shown and filled: the
// definitions, "search.ini" and the 10,000-record "default.src" read, the
// window made and its result list filled (aim: under 300 ms). Without a
// display the window model runs headless; with QT_QPA_PLATFORM set (the
// offscreen platform is enough) the Qt desktop draws the window, and the
// time runs until its widgets show the model. Shut-down is not timed.
// BM_ProjectSave / BM_ProjectLoad: SaveProject and LoadProject of that
// project through the file; counter "MB_per_s".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/desktop_test.h"
#include "queryhound/engine/project.h"
#include "queryhound/ui/main_window.h"

namespace {

using namespace queryhound;

constexpr int kRecords = 10000;

// A working folder with twelve engines, the domains, the settings and a
// project of kRecords hits; removed at the end.
class Folder {
 public:
  Folder() {
    char tmpl[] = "/tmp/qh-bench.XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    path_ = made != nullptr ? made : "/tmp";
    char buf[PATH_MAX];
    old_ = ::getcwd(buf, sizeof buf) != nullptr ? buf : "/";
    (void)!::chdir(path_.c_str());
    std::ofstream engines("engines.dat");
    for (int p = 1; p <= kMaxProfile; ++p) {
      engines << "NAME=Engine " << p << "\nREQ=http://127.0.0.1:9/s" << p << "?q=$QUERY\nID=" << p << "\n";
    }
    std::ofstream("domain.dat") << "uk United Kingdom\nde Germany\nfr France\ncom Commercial\n";
    // The browser is named, so start-up asks the desktop nothing.
    std::ofstream("search.ini") << "browser=/usr/bin/true\ndeffile=default.src\n";
    std::ofstream project("default.src");
    project << "OWNER=queryhound 202\nquery=red car\nengine=1,2,3,4,5,6,7,8,9,10,11,12,\nBODY=\n";
    for (int i = 0; i < kRecords; ++i) {
      project << "Red car site number " << i << "<1>http://www.site" << i << ".com/red/car.html<2>" << (i % 90) + 1
              << "K<3>32<4>2052<5><6>" << (i % kMaxProfile) + 1 << "<7><8>A description of red car site " << i
              << ", about cars and the colour red.\n";
    }
  }
  ~Folder() {
    (void)!::chdir(old_.c_str());
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

 private:
  std::string path_;
  std::string old_;
};

void BM_StartUp(benchmark::State& state) {
  Folder folder;
  const bool desktop = std::getenv("QT_QPA_PLATFORM") != nullptr && plat::ui::open_desktop();
  for (auto _ : state) {
    MainWindowSetup setup;
    setup.discover_browser = false;
    auto window = std::make_unique<MainWindow>(std::move(setup));
    if (!window->Create()) {
      state.SkipWithError("the main window was not made");
      break;
    }
    if (desktop) plat::ui::desktop_test::flush();
    benchmark::DoNotOptimize(window->hwnd());
    state.PauseTiming();
    window.reset();  // saves the settings and the project: not start-up
    state.ResumeTiming();
  }
  state.SetLabel(desktop ? "desktop" : "headless");
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

struct Loaded {
  Project project;
  EngineList engines;
  DomainList domains;
  ProfileCounters totals{};
  ResultList results;
  ProjectState state() { return ProjectState{project, engines, domains, totals, results}; }
};

void BM_ProjectLoad(benchmark::State& state) {
  Folder folder;
  const auto bytes = static_cast<double>(std::filesystem::file_size("default.src"));
  Loaded l;
  for (auto _ : state) {
    ProjectState s = l.state();
    LoadProject("default.src", s);
    benchmark::DoNotOptimize(l.results.records.data());
  }
  state.counters["MB_per_s"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectSave(benchmark::State& state) {
  Folder folder;
  Loaded l;
  ProjectState s = l.state();
  LoadProject("default.src", s);
  const auto bytes = static_cast<double>(FormatProject(s).size());
  for (auto _ : state) {
    if (!SaveProject("saved.src", s, nullptr)) {
      state.SkipWithError("cannot write");
      break;
    }
  }
  state.counters["MB_per_s"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
