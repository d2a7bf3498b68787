// Result-page parsing.
//
// A received page (headers included) is not turned into a document tree:
// the parser searches the raw text forward and backward for the marker
// phrases of the engine's profile. For each page it reads the announced
// total (added to the profile's counter), finds the address of the next
// result page (appended as a next-page marker) and walks the page link by
// link, keeping each link that looks like a hit with its title, abstract
// and, for some profiles, its size. Every rule that differs between
// engines is a row of the profile table in parser.cpp, so a profile is
// added by adding a row.
//
// Searches go through a memo per phrase (see PageText in parser.cpp): a
// phrase looked for again from a later position is not searched again
// while the earlier answer still holds, so a page is read in one pass even
// when a phrase is missing after every link.
#pragma once

#include <string>
#include <string_view>

#include "queryhound/engine/results.h"

namespace queryhound {

enum class PageOutcome {
  kParsed,     // totals, next-page marker and hits appended
  kNewsReply,  // the job asked the maker's server; nothing was done
};

// Parses one page for `job`. `text` is the complete received text; it is
// changed in place (profile 4 loses its "<b>" and "</b>"). When
// `maker_domain` is given and the job's URL holds it and "cgi", the page
// is the news reply and is left to its handler.
PageOutcome ParsePage(const ResultJob& job, std::string& text, ResultList& results, ProfileCounters& totals,
                      std::string_view maker_domain = {});

// What one page yields, for `--parse-page`: the announced total, the next
// page ("" when none) and the hits in order. Profiles 2, 3, 5, 6 and 8
// build the next page from the address the page was fetched from; without
// `url` it is shown as "$URL" (e.g. "$URL&navig10.x=5&navig10.y=5").
struct PageSummary {
  long total = 0;
  std::string next_page;
  std::vector<ResultRecord> hits;  // records with a title, domain checked
  long outside_domain = 0;         // hits dropped by the domain restriction
};
PageSummary SummarizePage(std::string text, int profile, std::string_view domain, std::string_view home_page,
                          std::string_view url = {});

// The text `queryhound --parse-page` prints: "Total: N", "Next: URL", then
// one line per hit: title, URL, size, abstract, separated by tabs (tabs and
// line breaks inside a field are printed as spaces).
std::string FormatPageSummary(const PageSummary& summary, bool domain_given);

}  // namespace queryhound
