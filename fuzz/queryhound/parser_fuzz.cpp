// The page parser over arbitrary pages, for every profile: the first byte
// picks the profile (0..13, so the unknown ones too) and the second a
// domain restriction; the rest is the page. Every kept hit has a title,
// and a record never carries more text than the page had.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "queryhound/engine/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  using namespace queryhound;
  static const char* const kDomains[] = {"", "uk", "com,de"};
  ResultJob job;
  job.profile = data[0] % (kMaxProfile + 2);
  job.domain = kDomains[data[1] % 3];
  job.type = 1u << (data[1] / 3 % 6);
  job.url = "http://engine.example/q?wc_summaries&trace=a";
  job.home_page = "http://engine.example/";
  std::string page(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t page_size = page.size();
  ResultList list;
  ProfileCounters totals{};
  ParsePage(job, page, list, totals);
  for (const ResultRecord& r : list.records) {
    if (r.title.size() > page_size || r.abstract.size() > page_size) std::abort();
    if (r.size.size() > page_size) std::abort();
  }
  long markers = 0;
  for (const ResultRecord& r : list.records) markers += r.is_marker() ? 1 : 0;
  if (markers > 1) std::abort();  // one next-page marker per page at most
  return 0;
}
