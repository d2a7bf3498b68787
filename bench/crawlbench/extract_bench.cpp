// Link extraction over a 1 MB page, beside one memchr pass for '<' over it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "crawlbench/engine/links.h"

namespace {

// Appends blocks of a paragraph, a link and an image until the page reaches at least `size` bytes,
// then cuts it to exactly `size`, so the last block may end mid-tag; Page() asks for 1 << 20 =
// 1,048,576 bytes.
std::string MakePage(std::size_t size) {
  std::string page = "<html><head><title>Big page</title></head><body>\n";
  for (int i = 0; page.size() < size; ++i) {
    page += "<p class=\"text\">Some words of text about item " + std::to_string(i) +
            ", with <b>bold</b> and <i>italic</i> runs.</p>\n";
    page += "<a href=\"dir" + std::to_string(i % 50) + "/page" + std::to_string(i) + ".html\">link</a>";
    page += " <img src='pics/p" + std::to_string(i) + ".jpg' alt=\"pic\">\n";
    // Every seventh block (i = 0, 7, 14, ...) adds a tag split by CR LF, with an unquoted href and
    // tabs, for NormalizeWhitespace and ExtractNextLink to meet.
    if (i % 7 == 0) page += "<td\r\n class=a href=x" + std::to_string(i) + ">\t\t</td>\n";
  }
  page.resize(size);
  return page;
}

const std::string& Page() {
  // Built once on first call and shared by all three benchmarks.
  static const std::string page = MakePage(1 << 20);
  return page;
}

void BM_Extract(benchmark::State& state) {
  // Copied and normalized once, outside the timed loop, so only extraction is timed here.
  std::string text = Page();
  crawlbench::NormalizeWhitespace(text);
  std::size_t links = 0;
  for (auto _ : state) {
    const char* cursor = text.c_str();
    std::string value;
    links = 0;
    while (crawlbench::ExtractNextLink(cursor, value)) ++links;
    benchmark::DoNotOptimize(links);
  }
  state.counters["links"] = static_cast<double>(links);
  // Bytes are counted on the normalized text, whose size may differ from Page().
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond);

void BM_NormalizeAndExtract(benchmark::State& state) {
  for (auto _ : state) {
    // Each pass copies and normalizes afresh, so both costs are timed.
    std::string text = Page();
    crawlbench::NormalizeWhitespace(text);
    const char* cursor = text.c_str();
    std::string value;
    std::size_t links = 0;
    while (crawlbench::ExtractNextLink(cursor, value)) ++links;
    benchmark::DoNotOptimize(links);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
}
BENCHMARK(BM_NormalizeAndExtract)->Unit(benchmark::kMillisecond);

void BM_MemchrLessThan(benchmark::State& state) {
  const std::string& text = Page();
  for (auto _ : state) {
    std::size_t n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    // Stepping past each '<' makes the next search start after it; memchr returning null ends the
    // pass.
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++n;
      ++p;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemchrLessThan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
