// The report writer over random result lists and settings: the first
// bytes pick the settings, the rest is split at 0x01 into fields, five to a
// record (title, URL, size, abstract, then one byte each of profile, type,
// flags and domain). The report is always complete and page text never
// opens a tag of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "queryhound/engine/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  using namespace queryhound;
  EngineList engines;
  for (int p = 1; p <= 5; ++p) {
    EngineRecord e;
    e.name = "E" + std::to_string(p);
    e.profile = p;
    e.selected = (data[0] >> p & 1) != 0;
    e.rules = data[3] & 31u;
    engines.push_back(e);
  }
  DomainList domains(3);
  const char* codes[] = {"uk", "de", "fr"};
  for (int i = 0; i < 3; ++i) {
    domains[i].code = codes[i];
    domains[i].name = codes[i];
    domains[i].selected = (data[1] >> i & 1) != 0;
  }
  ReportSettings settings;
  settings.sort = data[1] >> 3 & 3;
  settings.types = (data[2] & 63u) | WEB;
  settings.no_duplicates = (data[2] & 64) != 0;
  settings.titles_only = (data[2] & 128) != 0;
  settings.bold = (data[0] & 1) != 0;
  settings.query = "red car site:x.com \"a";

  std::vector<std::string_view> fields;
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  while (!rest.empty()) {
    std::size_t cut = rest.find('\x01');
    fields.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  ResultList list;
  for (std::size_t i = 0; i + 4 < fields.size(); i += 5) {
    ResultJob job;
    std::string_view code = fields[i + 4];
    unsigned char a = code.size() > 0 ? static_cast<unsigned char>(code[0]) : 0;
    unsigned char b = code.size() > 1 ? static_cast<unsigned char>(code[1]) : 0;
    job.profile = a % 14;
    job.type = 1u << (b % 6);
    job.flags = code.size() > 2 ? static_cast<unsigned char>(code[2]) * 8u : 0;
    job.domain = code.size() > 3 ? codes[static_cast<unsigned char>(code[3]) % 3] : "";
    ResultRecord r;
    r.title = std::string(fields[i]);
    r.url = std::string(fields[i + 1]);
    r.size = std::string(fields[i + 2]);
    r.abstract = std::string(fields[i + 3]);
    AppendResult(list, job, r);
  }
  ProfileCounters totals{};
  ProfileCounters displayed{};
  ReportInput in{list, engines, domains, (data[1] & 64) != 0, totals, displayed, settings};
  std::string report = BuildReport(in);
  static const std::string kEnd = "</BODY>\n</HTML>\n";
  if (report.size() < kEnd.size() || report.compare(report.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    std::abort();
  }
  if (report.find("<script") != std::string::npos || report.find("<SCRIPT") != std::string::npos) std::abort();
  return 0;
}
