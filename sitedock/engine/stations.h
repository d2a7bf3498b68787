// What the window shows, derived from the station and favourite lines.
//
// The station list (stations.dat) holds, by line kind: "id~" + the user's
// identifier (only the first line counts), "x##~" + the portal's base
// address (the last such line wins), "main~" + a category, "s##~" + the
// search prefix (the last wins), category~site~URL for each site, and
// banner file~key for each banner. The favourite list (favorites.dat)
// holds site~URL lines. Every line is matched by containment, so a
// category "News" also lists the sites of "Top News".
//
//   Lines stations = *LoadLines("stations.dat");
//   std::string id = ReadId(stations);                   // "none" until assigned
//   Lines categories = Categories(stations);             // sorted, no case
//   Lines sites = SitesOf(stations, categories[0]);      // sorted
//   for (std::string url : LaunchUrls(stations, "News~Daily~")) open(url);
//
// All functions are pure; none fails.
#pragma once

#include <optional>
#include <string>

#include "sitedock/engine/datafile.h"

namespace sitedock {

// Markers and fixed names of the station list.
inline constexpr const char* kIdMarker = "id~";
inline constexpr const char* kBaseMarker = "x##~";
inline constexpr const char* kCategoryMarker = "main~";
inline constexpr const char* kSearchMarker = "s##~";
// The identifier before the portal has assigned one.
inline constexpr const char* kNoId = "none";
// What a search, key or held-key value is when nothing is there.
inline constexpr const char* kNone = "none";
// The default banner, shown at start and whenever the next one is unknown.
inline constexpr const char* kDefaultBanner = "ad_0.gif";
// Banners are ad_0.gif .. ad_5.gif.
inline constexpr int kBannerCount = 6;

// The value of "id~" in the first line, else "none".
std::string ReadId(const Lines& stations);
// The rest of every "main~" line, sorted without regard to case.
Lines Categories(const Lines& stations);
// `builtin`, then the rest of each "x##~" line (the last one wins).
std::string BaseAddress(const std::string& builtin, const Lines& stations);
// The value of the last "s##~" line, else "none".
std::string SearchPrefix(const Lines& stations);
// The site names of `category`: for each line holding category + "~", the
// rest up to its next "~" (no further "~": empty, not listed); sorted.
Lines SitesOf(const Lines& stations, const std::string& category);
// For each line containing `key`, the rest after it when not empty (the
// URLs the Go button opens), in file order.
Lines LaunchUrls(const Lines& lines, const std::string& key);
// The favourite line for a site: from the last line holding "~" + site +
// "~" and category + "~", the part after category + "~". nullopt when no
// line holds both.
std::optional<std::string> FavoriteFor(const Lines& stations, const std::string& category, const std::string& site);
// The favourites' names: the text before the first "~" of each line that
// has one, when not empty; sorted.
Lines FavoriteNames(const Lines& favourites);
// The banner after `current` ("ad_0.gif" -> "ad_1.gif", ... "ad_5.gif" ->
// "ad_0.gif"), or "ad_0.gif" when no station line contains its name.
std::string NextBanner(const std::string& current, const Lines& stations);
// The site key of `banner`: the text after the name and the one character
// that follows it, from the last station line containing the name; "none"
// when no line does.
std::string BannerKey(const Lines& stations, const std::string& banner);
// The search query: `text` with every space turned into "+".
std::string SearchQuery(const std::string& text);

}  // namespace sitedock
