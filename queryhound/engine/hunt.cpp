/*
 * Builds a hunt by wiring the search run's hooks to the session's result list, counters and report
 * path. Each received page is parsed into the shared results, a failed job gets a marker row, and
 * the finished run writes the report and then opens it.
 */
#include "queryhound/engine/hunt.h"

#include "queryhound/engine/parser.h"

namespace queryhound {

ResultJob HuntSession::ToResultJob(const SearchJob& job) {
  ResultJob r;
  r.profile = job.profile;
  r.type = job.type;
  r.domain = job.domain;
  r.url = job.url;
  r.home_page = job.home_page;
  r.flags = job.flags;
  r.engine_selected = true;
  return r;
}

HuntSession::HuntSession(RunView& view, std::shared_ptr<plat::NameService> names, plat::Hwnd hwnd) {
  run = std::make_unique<SearchRun>(engines, domains, view, std::move(names), hwnd);
  RunHooks& h = run->hooks();
  // Clearing report_written at each run start keeps open_browser from opening the previous run's
  // report when this run's write fails.
  h.reset_results = [this] {
    results.clear();
    totals.fill(0);
    displayed.fill(0);
    report_written = false;
  };
  h.parse_page = [this](const SearchJob& job, std::string& text) {
    ParsePage(ToResultJob(job), text, results, totals);
  };
  h.append_marker = [this](const SearchJob& job) { AppendMarker(results, ToResultJob(job), ""); };
  h.result_count = [this] { return results.hits; };
  h.write_report = [this] { report_written = WriteReportFile(report_path); };
  // The URL argument is ignored; only a report this run wrote is opened, and nothing happens while
  // open is empty.
  h.open_browser = [this](const std::string&) {
    if (report_written && open) open(report_path);
  };
}

bool HuntSession::WriteReportFile(const std::string& path) {
  ReportSettings settings = report;
  settings.types = run->settings().types;
  settings.query = run->settings().query;
  ReportInput input{results,
                    engines,
                    domains,
                    run->domain_restricted(),
                    totals,
                    displayed,
                    settings,
                    blocks,
                    block_frequency ? block_frequency() : kDefaultBlockFrequency};
  return WriteReport(path, input, message);
}

bool HuntSession::RewriteReport(bool titles_only) {
  // Restored right after writing, so the next run's write_report uses the session's own choice
  // again.
  const bool kept = report.titles_only;
  report.titles_only = titles_only;
  report_written = WriteReportFile(report_path);
  report.titles_only = kept;
  if (report_written && open) open(report_path);
  return report_written;
}

}  // namespace queryhound
