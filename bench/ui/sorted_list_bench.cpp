// Rows into a list box of the headless window model, 10,000 and 100,000 of
// them, into a sorted (kSort) and an unsorted list. The keys are engine
// names in random order, the way a submitter loads its engine list; a
// sorted insert finds its place and shifts one block of rows.
// Aim: 100,000 sorted rows in under 0.5 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace {

using namespace plat;
using namespace plat::ui;

std::vector<std::string> engine_names(int n) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  std::uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    names.push_back("Engine " + std::to_string(s % 1'000'000));
  }
  return names;
}

void fill(benchmark::State& state, unsigned style) {
  const int rows = static_cast<int>(state.range(0));
  const std::vector<std::string> names = engine_names(rows);
  Template t;
  t.width = t.height = 300;
  t.controls = {list_box(1, {0, 0, 300, 300}, style)};
  for (auto _ : state) {
    state.PauseTiming();
    Hwnd h = create_dialog(t, nullptr, 0, false);
    state.ResumeTiming();
    for (const std::string& n : names) benchmark::DoNotOptimize(list_add(h, 1, n));
    state.PauseTiming();
    destroy_window(h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SortedList(benchmark::State& state) { fill(state, kSort); }
void BM_UnsortedList(benchmark::State& state) { fill(state, 0); }

BENCHMARK(BM_SortedList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsortedList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
