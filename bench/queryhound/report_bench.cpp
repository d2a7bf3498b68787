// Writing reports of 1,000, 10,000 and 100,000 hits of twelve engines with
// "No Duplicates" on (one URL in ten repeats an earlier one). The fitted
// complexity shows whether the time grows linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "queryhound/engine/report.h"

namespace {

void BM_Report(benchmark::State& state) {
  using namespace queryhound;
  const long hits = state.range(0);
  EngineList engines;
  for (int p = 1; p <= kMaxProfile; ++p) {
    EngineRecord e;
    e.name = "Engine " + std::to_string(p);
    e.profile = p;
    e.selected = true;
    engines.push_back(e);
  }
  DomainList domains;
  ResultList list;
  for (long i = 0; i < hits; ++i) {
    ResultJob job;
    job.profile = static_cast<int>(i % kMaxProfile) + 1;
    ResultRecord r;
    const long site = i % 10 == 9 ? i - 9 : i;  // every tenth hit repeats a URL
    r.title = "Red car site number " + std::to_string(i);
    r.url = "http://www.site" + std::to_string(site) + ".com/red/car.html";
    r.size = std::to_string(i % 100) + "K";
    r.abstract = "A description of red car site " + std::to_string(i) + ", about cars and the colour red.";
    AppendResult(list, job, r);
    if (i < kMaxProfile) AppendMarker(list, job, "http://engine" + std::to_string(i) + ".example/next");
  }
  ProfileCounters totals{};
  ProfileCounters displayed{};
  ReportSettings settings;
  settings.titles_only = false;
  settings.no_duplicates = true;
  settings.bold = true;
  settings.query = "red car";
  std::size_t bytes = 0;
  for (auto _ : state) {
    // As the report file is written: in pieces, never whole in memory.
    ReportInput in{list, engines, domains, false, totals, displayed, settings};
    bytes = 0;
    StreamReport(in, [&](std::string_view piece) {
      benchmark::DoNotOptimize(piece.data());
      bytes += piece.size();
    });
  }
  state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetComplexityN(hits);
}

BENCHMARK(BM_Report)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
