// Pulling links out of a page and making them absolute.
//
// A page is cleaned once (NormalizeWhitespace), then ExtractNextLink walks
// it from a cursor, returning one link value per call: the value of href in
// <a> and <area>, of src in <img> and <frame> (and so <iframe>). Each value
// goes through ResolveLink against the page it was found on; a true result
// is a new absolute URL without fragment or query, its dot segments
// resolved.
#pragma once

#include <cstddef>
#include <string>

#include "crawlbench/engine/url_item.h"
#include "crawlbench/engine/visited.h"

namespace crawlbench {

// Longest link value taken; longer values are skipped whole, since a cut
// value would name some other resource.
inline constexpr std::size_t kMaxLinkLength = 1023;

// Rewrites the text in place: printable ASCII is kept, each run of white
// space becomes one space, every other byte (control bytes, NUL, bytes
// 0x80 and up) is dropped.
void NormalizeWhitespace(std::string& text);
// The same over a NUL-terminated buffer.
void NormalizeWhitespace(char* text);

// Tries one (tag word, attribute) pair inside the tag that starts at
// cursor (just after its '<'). On success cursor is left just after the
// attribute name. The tag ends at '>' (or at the next '<', or the end of
// the text); on failure cursor is unchanged.
bool MatchTagAttribute(const char*& cursor, const char* tag_word, const char* attribute);

// From cursor (in a NUL-terminated, normalised text) finds the next link
// value, stores it and moves cursor past it. False when no further link.
bool ExtractNextLink(const char*& cursor, std::string& value);

// Cuts a page URL back to its directory: after the '/' before ".htm" (or
// ".shtm") in the object. URLs without either are left as they are.
void PageDirectory(std::string& url);

// Longest URL a link may resolve to. Longer ones are refused: a site whose
// links grow with every level must not be followed for ever.
inline constexpr std::size_t kMaxUrlLength = 1023;

// What StripUrlTail does with a trailing '/'. A link that ends in '/'
// names a folder: dropping the slash costs a redirect, and a folder named
// "python3.11/" would be taken for a file with the extension "11".
enum class FolderSlash { kDrop, kKeep };

// Cuts at the first '#', then at the first '?', then (kDrop) drops one
// trailing '/'.
void StripUrlTail(std::string& url, FolderSlash slash = FolderSlash::kDrop);

// Resolves the "." and ".." segments of the URL's path as browsers do
// ("/a/./b/../c" is "/a/c"); ".." never climbs above the root. URLs
// without "://" are left alone.
void RemoveDotSegments(std::string& url);

// Writes a '%' that does not start an escape (two hex digits) as "%25",
// so that the server reads the character the page meant.
void EscapeBarePercent(std::string& url);

// Turns link into an absolute URL in place, relative to page: fragment and
// query cut, a folder's trailing '/' kept, dot segments resolved, a bare
// '%' escaped. True when the result is usable (at most kMaxUrlLength
// characters) and not yet in visited.
bool ResolveLink(const CUrlItem& page, std::string& link, const CVisitedSet& visited);

// ResolveLink for the many links of one page: what depends on the page
// alone (its server's root and its folder) is worked out once.
//
//   PageLinks links(page);
//   while (ExtractNextLink(cursor, value)) if (links.Resolve(value, visited)) ...
class PageLinks {
 public:
  explicit PageLinks(const CUrlItem& page);
  // As ResolveLink(page, link, visited).
  bool Resolve(std::string& link, const CVisitedSet& visited) const;

 private:
  std::string root_;       // the page's scheme, server (and port): its Origin()
  std::string directory_;  // the page's url cut back to its folder
};

}  // namespace crawlbench
