// Query building: from the user's query, the match mode and one request's
// profile, type and domain to the exact URL (or raw POST request) sent.
//
// BuildQueryText writes the search text in the engine's syntax (a plain
// path, and an operator path with "+", "url:", "site:" ... for profiles
// 1, 3, 4, 6, 8, 9, 10); EscapeQueryText makes it safe for a URL or a form
// body; FillTemplate puts it and the other values into the engine's
// request template.
#pragma once

#include <string>
#include <string_view>

#include "queryhound/engine/engines.h"

namespace queryhound {

// The query box holds at most this many characters.
constexpr std::size_t kMaxQueryLength = 1024;

// One request as the builder sees it: profile, type bit and domain code
// ("" = none) of the job, and the engine's home page for POST headers.
struct QueryTarget {
  int profile = 0;
  unsigned type = WEB;
  std::string domain;
  std::string home_page;
};

// Search text for one request. On the operator path a query enclosed in
// double quotes switches `mode` to kMatchExact; the caller keeps the new
// mode for the rest of the run.
std::string BuildQueryText(std::string_view query, MatchMode& mode, int profile, unsigned type,
                           const std::string& domain);

// URL escaping of the search text; see the table in query.cpp. Control
// bytes (CR, LF, TAB ...) are escaped too so that a query can never split
// the request it is sent in.
std::string EscapeQueryText(std::string_view text);

// What EscapeControlBytes does with a space: a request target escapes it
// (it would start a second protocol word), a form body keeps it.
enum class SpaceRule { kKeep, kEscape };
// Every control byte (below 0x20, and 0x7F) as "%XX", and with
// SpaceRule::kEscape every space as "%20": text from a definition file or
// a server's Location can then never end a request line or add a header.
std::string EscapeControlBytes(std::string_view text, SpaceRule spaces = SpaceRule::kKeep);

// Fills the request template `templ` (the job's URL) for `target`.
// `hits` is the "Hits:" value. A template holding "$HTTP" becomes the URL
// part up to the host followed by the complete raw POST request.
std::string FillTemplate(std::string_view templ, const QueryTarget& target, std::string_view query, MatchMode& mode,
                         long hits);

// Replacement helpers shared with the run.
// Replace every occurrence of `from` (left to right, continuing after the
// inserted text).
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);
// Replace the first occurrence; false when there is none.
bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to);
// Case-insensitive find; npos when absent.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0);

}  // namespace queryhound
