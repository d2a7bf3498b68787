// One search with everything it feeds: the run, the result list, the
// per-profile counters and the report.
//
// HuntSession owns the program-wide lists a hunt works on and connects the
// run's seams: a received page goes to the page parser, a failed job to
// the failure marker, the finished hunt to the report writer and then to
// the browser. The main window and the command line both use it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/names.h"
#include "queryhound/engine/engines.h"
#include "queryhound/engine/report.h"
#include "queryhound/engine/results.h"
#include "queryhound/engine/search.h"

namespace queryhound {

struct HuntSession {
  HuntSession(RunView& view, std::shared_ptr<plat::NameService> names, plat::Hwnd hwnd = 0);

  // The job as the parser and the result list see it.
  static ResultJob ToResultJob(const SearchJob& job);

  // Writes the report of the current results to `path`.
  bool WriteReportFile(const std::string& path);
  // "Full >" (titles_only false) and "Brief>" (true): writes report_path
  // with "Titles Only" forced for this writing only, then opens it. The
  // session's own setting is left as it was.
  bool RewriteReport(bool titles_only);

  EngineList engines;
  DomainList domains;
  ResultList results;
  ProfileCounters totals{};     // announced hits per profile
  ProfileCounters displayed{};  // written rows per profile
  ReportSettings report;        // display options; types and query come from the run
  std::string report_path = kReportFileName;
  MessageFn message;                                  // message boxes
  std::function<void(const std::string& path)> open;  // the browser; empty: open nothing
  // The report's inserted blocks and the rows between two of block 2 (the
  // news channel); empty: none, and the default frequency.
  BlockWriter blocks;
  std::function<long()> block_frequency;
  bool report_written = false;
  std::unique_ptr<SearchRun> run;
};

}  // namespace queryhound
