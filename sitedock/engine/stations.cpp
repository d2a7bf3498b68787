/*
 * Pure functions that read station and favourite lines by marker containment, used by Portal for
 * its boxes, addresses and banners. ReadId looks only at the first line. BaseAddress,
 * SearchPrefix, FavoriteFor and BannerKey scan every line and keep the last match. Categories,
 * SitesOf and FavoriteNames return their results sorted with SortNoCase; duplicates are kept.
 */
#include "sitedock/engine/stations.h"

#include <algorithm>

namespace sitedock {

std::string ReadId(const Lines& stations) {
  // An empty list also gives kNoId.
  if (stations.empty() || !Contains(stations.front(), kIdMarker)) return kNoId;
  return After(stations.front(), kIdMarker);
}

Lines Categories(const Lines& stations) {
  Lines out;
  for (const std::string& line : stations)
    if (Contains(line, kCategoryMarker)) out.push_back(After(line, kCategoryMarker));
  SortNoCase(out);
  return out;
}

std::string BaseAddress(const std::string& builtin, const Lines& stations) {
  std::string base = builtin;
  for (const std::string& line : stations)
    if (Contains(line, kBaseMarker)) base = After(line, kBaseMarker);
  return base;
}

std::string SearchPrefix(const Lines& stations) {
  std::string prefix = kNone;
  for (const std::string& line : stations)
    if (Contains(line, kSearchMarker)) prefix = After(line, kSearchMarker);
  return prefix;
}

Lines SitesOf(const Lines& stations, const std::string& category) {
  // Line "a~News~Site~u" with category "News": After gives "Site~u", and BeforeTilde gives "Site".
  const std::string key = category + "~";
  Lines out;
  for (const std::string& line : stations) {
    if (!Contains(line, key)) continue;
    std::string name = BeforeTilde(After(line, key));
    // A name needs a "~" after it. "News~Site" alone gives "", which is dropped.
    if (!name.empty()) out.push_back(std::move(name));
  }
  SortNoCase(out);
  return out;
}

Lines LaunchUrls(const Lines& lines, const std::string& key) {
  Lines out;
  for (const std::string& line : lines) {
    if (!Contains(line, key)) continue;
    std::string url = After(line, key);
    // Every match is kept, in file order, unsorted.
    if (!url.empty()) out.push_back(std::move(url));
  }
  return out;
}

std::optional<std::string> FavoriteFor(const Lines& stations, const std::string& category, const std::string& site) {
  const std::string site_key = "~" + site + "~";
  const std::string category_key = category + "~";
  std::optional<std::string> found;
  for (const std::string& line : stations)
    if (Contains(line, site_key) && Contains(line, category_key)) found = After(line, category_key);
  return found;
}

Lines FavoriteNames(const Lines& favourites) {
  Lines out;
  for (const std::string& line : favourites) {
    // Lines with no "~", or one that comes first, give no name.
    std::string name = BeforeTilde(line);
    if (!name.empty()) out.push_back(std::move(name));
  }
  SortNoCase(out);
  return out;
}

std::string NextBanner(const std::string& current, const Lines& stations) {
  // The digit at position 4 ("ad_0.gif"); anything else counts as 0.
  constexpr std::size_t kDigitAt = 3;
  int digit = 0;
  if (current.size() > kDigitAt && current[kDigitAt] >= '0' && current[kDigitAt] <= '9')
    digit = current[kDigitAt] - '0';
  const int next = (digit + 1) % kBannerCount;
  const std::string name = "ad_" + std::to_string(next) + ".gif";
  const bool known = std::any_of(stations.begin(), stations.end(),
                                 [&](const std::string& l) { return Contains(l, name); });
  // "ad_0.gif" becomes "ad_1.gif", but only when some station line mentions it; otherwise the
  // default banner.
  return known ? name : kDefaultBanner;
}

std::string BannerKey(const Lines& stations, const std::string& banner) {
  std::string key = kNone;
  for (const std::string& line : stations) {
    std::size_t at = line.find(banner);
    if (at == std::string::npos) continue;
    // Line "ad_1.gif~K" with banner "ad_1.gif" gives K. A banner at the very end of a line gives
    // "".
    const std::size_t from = at + banner.size() + 1;  // the name and the "~" after it
    key = from <= line.size() ? line.substr(from) : "";
  }
  return key;
}

std::string SearchQuery(const std::string& text) {
  std::string q = text;
  // Only spaces are changed; every other character passes unchanged.
  std::replace(q.begin(), q.end(), ' ', '+');
  return q;
}

}  // namespace sitedock
