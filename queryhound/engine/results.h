// The result list of a run: one ResultRecord per hit, plus title-less
// marker records, in order of arrival.
//
// Every record enters the list through AppendResult, which completes it
// from its job (flags, profile, type, domain code), cleans its texts (line
// breaks, stray entities, markup), decides whether its host lies outside
// the job's domain (type + kOutsideDomain) and whether it is visible, and
// then tells the listener, which is how the main window's list and count
// box follow the run as hits arrive. Two kinds of marker share the list:
// the next-page marker appended for every parsed page (URL = the engine's
// next result page, or empty) and the failure marker of a job that ended
// without a parsed page (URL empty, flags = the job's error bits). The
// report (report.h) writes from this list, the project file stores it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "queryhound/engine/engines.h"

namespace queryhound {

// Job flags. A record carries a copy of its job's flags; kJobHandled is
// reused by the report to mark records it has already written.
enum ResultFlag : unsigned {
  kJobHandled = 1,
  kJobConnectFailed = 2,  // "Connect to Search Engine Host Failed"
  kJobRecorded = 4,       // accounted for at the idle step
  kJobError = 8,          // "Error connecting to Search Engine Host"
  kJobUnreachable = 256,  // "Search Engine Host could not be reached"
  kJobTimedOut = 1024,    // "Connect Timeout Error"
  kJobParsed = 2048,      // page received and parsed
};

// Added to a record's type when its host lies outside the job's domain:
// such a record is neither listed nor reported.
constexpr unsigned kOutsideDomain = 4096;

// Per-run counters indexed by profile number 0..12 (announced totals,
// displayed hits).
using ProfileCounters = std::array<long, kProfileSlots>;

struct ResultRecord {
  std::string title;     // anchor text; empty in marker records
  std::string url;       // the hit; in a next-page marker the next page
  std::string abstract;  // description following the hit
  std::string size;      // starts with a digit, or empty (none)
  std::string domain;    // the job's domain code, or empty (none)
  std::string spare;     // the project file's seventh field, kept as read
  unsigned flags = 0;    // the job's flags (ResultFlag bits)
  int profile = 0;       // engine of the job
  unsigned type = 0;     // SearchType bit of the job, + kOutsideDomain
  bool visible = false;  // the record's engine is selected

  bool is_marker() const { return title.empty(); }
  bool outside_domain() const { return (type & kOutsideDomain) != 0; }
  // Shown in the main window's result list.
  bool listable() const { return visible && !title.empty() && !outside_domain(); }
};

// What the parser and the append operation need to know of a job (the
// run copies it from its SearchJob).
struct ResultJob {
  int profile = 0;
  unsigned type = WEB;          // one SearchType bit
  std::string domain;           // domain code, "" = none
  std::string url;              // the URL the page was fetched from
  std::string home_page;        // for joining relative next-page links
  unsigned flags = 0;           // ResultFlag bits, copied into every record
  bool engine_selected = true;  // always so during a running search
};

struct ResultList {
  std::vector<ResultRecord> records;
  long hits = 0;  // records with a title: the "Hits" count box (1308)

  // Told after every append: the record as stored and the new hit count.
  // The main window inserts record.listable() ones into its list.
  std::function<void(const ResultRecord& record, long hits)> on_append;

  void clear() {
    records.clear();
    hits = 0;
  }
  // Appends as is, without clean-up (a project being loaded).
  void push_raw(ResultRecord record);
  // Removes one record (the detail window's "Delete").
  void erase(std::size_t index);
};

// Completes, cleans and appends a hit (or marker) found for `job`.
void AppendResult(ResultList& list, const ResultJob& job, ResultRecord record);

// The parser's append of one hit: as AppendResult, but a hit whose title
// is empty after the clean-up is dropped (it would pass for a marker).
// Returns whether the hit was appended.
bool AppendHit(ResultList& list, const ResultJob& job, ResultRecord record);

// Appends a marker record: a next-page marker (url = next page or "") or,
// from the run, the failure marker of a job (url "", job.flags = errors).
void AppendMarker(ResultList& list, const ResultJob& job, std::string url);

// True when the host of `url` is a numeric address or its last label is
// one of the comma-separated `codes` (case-insensitively), or when either
// is empty.
bool DomainMatch(std::string_view url, std::string_view codes);

// Gives every record the visibility of its engine (selected or not).
void ApplyVisibility(ResultList& list, const EngineList& engines);

// Deletes every tag (a "<" up to the next ">" outside double quotes),
// turns every "&nbsp;" into a space and deletes every remaining "&" up to
// the next ";" ("&" without a later ";" is kept). Linear in the text.
std::string StripMarkup(std::string_view text);

}  // namespace queryhound
