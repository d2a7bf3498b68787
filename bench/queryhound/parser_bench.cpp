// Parsing a 500,000-byte profile-3 page of 1,000 hits, beside one
// case-insensitive search over the same page for a phrase it does not
// hold. Both report bytes per second; the parser should stay within ten
// times the single search.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "queryhound/engine/parser.h"

namespace {

constexpr std::size_t kPageBytes = 500000;
constexpr int kHits = 1000;

std::string Profile3Page() {
  std::string page = "<html><head><title>AltaVista: red car</title></head><body>\n";
  page += "<b>About 1,000 matches were found.</b><dl>\n";
  for (int i = 0; i < kHits; ++i) {
    std::string n = std::to_string(i);
    page += "<dt><b><a href=\"http://www.site" + n + ".com/red/car.html\"><strong>Red car site number " + n +
            "</strong></a></b><dd>\n[URL: www.site" + n + ".com/red/car.html]<br>\nA description of red car site " + n +
            ", with some words about cars, paint and the colour red.<br>\n<font size=-1>Last modified " +
            "4-Jan-98 - page size " + n + "K - in English</font>\n";
  }
  page += "<p>Pages: <a href=\"/cgi-bin/query?pg=q&stq=10\">2</a></p>\n";
  // Pad to the page cap with more of the page's own kind of text.
  while (page.size() < kPageBytes - 200) page += "<!-- filler: the engine's footer, links and notices --> \n";
  page.append(kPageBytes - page.size() - 15, ' ');
  page += "</body></html>\n";
  return page;
}

void BM_ParseProfile3Page(benchmark::State& state) {
  std::string page = Profile3Page();
  queryhound::ResultJob job;
  job.profile = 3;
  job.url = "http://altavista.digital.com/cgi-bin/query?q=red+car";
  std::size_t hits = 0;
  for (auto _ : state) {
    queryhound::ResultList list;
    queryhound::ProfileCounters totals{};
    queryhound::ParsePage(job, page, list, totals);
    hits = list.records.size() - 1;
    benchmark::DoNotOptimize(list.records.data());
  }
  if (hits != kHits) state.SkipWithError("wrong number of hits");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
  state.counters["hits"] = static_cast<double>(hits);
}

// The yardstick: a plain case-insensitive search, first byte in either
// case, then the rest compared.
std::size_t FindNoCase(std::string_view t, std::string_view needle) {
  static const std::array<unsigned char, 256> lower = [] {
    std::array<unsigned char, 256> l{};
    for (int i = 0; i < 256; ++i) l[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return l;
  }();
  const unsigned char first = lower[static_cast<unsigned char>(needle[0])];
  for (std::size_t i = 0; i + needle.size() <= t.size(); ++i) {
    if (lower[static_cast<unsigned char>(t[i])] != first) continue;
    std::size_t k = 1;
    while (k < needle.size() &&
           lower[static_cast<unsigned char>(t[i + k])] == lower[static_cast<unsigned char>(needle[k])]) {
      ++k;
    }
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

void BM_CaseInsensitiveSearch(benchmark::State& state) {
  std::string page = Profile3Page();
  for (auto _ : state) {
    std::size_t at = FindNoCase(page, "were not found in the 'lycos' catalog");
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

BENCHMARK(BM_ParseProfile3Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaseInsensitiveSearch)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
