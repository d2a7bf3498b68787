// The HTML report, "report.htm".
//
// When a run completes (and again for "Full >" and "Brief>") every hit of
// the run is written into one HTML 3.2 page: a head, an index of links to
// the sections, the body grouped by engine (sort modes 0 "Group" and
// 2 "By Engine") or by domain (1 "By Domain"), one section per kind of
// search with fixed-width rows (link, size, URL or title) and, unless
// "Titles Only", the abstracts; error lines for failed requests, image
// links to each engine's further results and a summary of announced and
// displayed hits per engine. The writer marks the records it has handled
// (kJobHandled in their flags) and counts the displayed hits per profile.
//
// Inserted blocks: the caller may pass a BlockWriter; it is asked for
// block 0 at the end of the head, block 1 right after it, block 2 after
// every `freq` rows and block 3 after the summary.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "queryhound/engine/engines.h"
#include "queryhound/engine/results.h"

namespace queryhound {

inline constexpr const char* kReportFileName = "report.htm";
inline constexpr const char* kProductName = "queryhound";
inline constexpr const char* kProductVersion = "2.02";

enum SortMode : int {
  kSortGroup = 0,
  kSortByDomain = 1,
  kSortByEngine = 2,
};

// Rows between two insertions of block 2, until the news channel sets it.
constexpr long kDefaultBlockFrequency = 500;
// The first column of a row shows this many characters of its text.
constexpr std::size_t kReportColumnWidth = 60;
// Third column and abstract are cut at this many characters.
constexpr std::size_t kReportTextLimit = 1924;

// The display settings of the main window, read when the report is written.
struct ReportSettings {
  unsigned types = WEB;  // SearchType bits ticked
  int sort = kSortGroup;
  bool no_duplicates = true;
  bool titles_only = true;
  bool bold = true;   // "Bold Kewords"
  std::string query;  // words to mark in bold
};

// Appends inserted block `block` (0..3) to `out`; nothing when it has none.
using BlockWriter = std::function<void(std::string& out, int block)>;

struct ReportInput {
  ResultList& results;
  const EngineList& engines;
  DomainList& domains;             // the listed counts are scratch space
  bool domain_restricted = false;  // some job of the run had a domain
  const ProfileCounters& totals;   // announced hits per profile
  ProfileCounters& displayed;      // written rows per profile (output)
  ReportSettings settings;
  BlockWriter blocks;  // may be empty
  long block_frequency = kDefaultBlockFrequency;
};

// The report as text.
std::string BuildReport(ReportInput& input);

// The same report handed to `sink` in pieces of about 64 KB, so that a
// report of many hits is never held whole in memory.
using ReportSink = std::function<void(std::string_view piece)>;
void StreamReport(ReportInput& input, const ReportSink& sink);

// Writes the report to `path` (the run uses kReportFileName in the working
// directory). When the file cannot be created shows "Unable to open file
// 'report.htm'" (caption "Error") and returns false; a failed write
// returns false too (without a message).
bool WriteReport(const std::string& path, ReportInput& input, const MessageFn& message);

// The duplicate-URL set: a compressed prefix tree of URL fragments. Each
// node holds a fragment, a link to the alternative for a different next
// character and a link to the continuation; an insert splits a node where
// the new URL leaves it. Comparison is exact (case-sensitive).
class UrlSet {
 public:
  // True when `url` was not in the set (it is now).
  bool insert(std::string_view url);
  bool contains(std::string_view url) const;
  void clear() {
    nodes_.clear();
    fragments_.clear();
    has_empty_ = false;
  }
  std::size_t node_count() const { return nodes_.size(); }

 private:
  // The links and the first character of a node are kept apart from its
  // fragment, so walking a chain of alternatives reads little memory.
  struct Node {
    int alternative = -1;   // sibling: a different next character
    int continuation = -1;  // child: what follows the fragment
    char first = 0;         // fragments_[i][0]
    bool terminal = false;  // a URL ends after the fragment
  };
  int add_node(std::string_view fragment, int continuation, bool terminal);

  std::vector<Node> nodes_;             // nodes_[0] is the first root alternative
  std::vector<std::string> fragments_;  // the text of node i
  bool has_empty_ = false;              // the empty URL
};

// One column of page text as written into a row: every case-insensitive
// occurrence of a query word becomes "<b>word</b>" in the query's form
// (when `bold`), and a "<" of the page text becomes "&lt;" so that page
// text cannot open a tag in the report. Public for the tests.
std::string MarkQueryWords(std::string_view column, std::string_view query, bool bold = true);

}  // namespace queryhound
