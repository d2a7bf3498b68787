// The line grammar of the data files: markers found by containment, the
// lists derived from them, and the banner and search rules.
#include "sitedock/engine/stations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitedock/engine/datafile.h"

namespace sitedock {
namespace {

// The first line carries the ID, the two x##~ lines let the later one win, "Top News" contains
// "News~", two Daily lines share a name with different URLs, one News line has no site name, and
// only ad_0 and ad_1 have banner lines.
const Lines kStations = {
    "id~u42",
    "x##~http://127.0.0.1:1/portal/",
    "ad_0.gif~zero",
    "ad_1.gif~one",
    "main~News",
    "main~Top News",
    "main~books",
    "s##~http://search.example/?q=",
    "News~Daily~http://daily.example/",
    "Top News~Herald~http://herald.example/",
    "News~Daily~http://daily-mirror.example/",
    "News~~http://nameless.example/",
    "books~Library~http://library.example/",
    "x##~http://127.0.0.1:2/last/",
};

TEST(Stations, MarkersAreFoundAnywhereInTheLine) {
  EXPECT_EQ(ReadId(kStations), "u42");
  EXPECT_EQ(ReadId({"main~News", "id~late"}), kNoId) << "only the first line holds the ID";
  // Found by containment: "id~" in the middle of the first line still yields the rest, so "junk
  // id~x7" gives "x7".
  EXPECT_EQ(ReadId({"junk id~x7"}), "x7");
  // The expected order puts "books" before "News", so the categories are not sorted by byte value.
  EXPECT_EQ(Categories(kStations), (Lines{"books", "News", "Top News"}));
  EXPECT_EQ(BaseAddress("http://builtin/", kStations), "http://127.0.0.1:2/last/") << "the last x##~ line wins";
  EXPECT_EQ(BaseAddress("http://builtin/", {"main~News"}), "http://builtin/");
  EXPECT_EQ(SearchPrefix(kStations), "http://search.example/?q=");
  EXPECT_EQ(SearchPrefix({}), kNone);
}

TEST(Stations, TopNewsIsListedUnderNews) {
  // "News~" is found inside "Top News~Herald~", so Herald is listed under News; both Daily lines
  // stay, the nameless line gives nothing, and the result is sorted rather than in file order.
  EXPECT_EQ(SitesOf(kStations, "News"), (Lines{"Daily", "Daily", "Herald"}));
  EXPECT_EQ(SitesOf(kStations, "Top News"), (Lines{"Herald"}));
  EXPECT_TRUE(SitesOf(kStations, "Weather").empty());
}

TEST(Stations, GoOpensEveryMatchingLine) {
  // Both lines starting "News~Daily~" match, and their URLs come back in file order.
  EXPECT_EQ(LaunchUrls(kStations, "News~Daily~"), (Lines{"http://daily.example/", "http://daily-mirror.example/"}));
  EXPECT_TRUE(LaunchUrls(kStations, "News~Nothing~").empty());
}

TEST(Stations, FavouritesComeFromTheStationLine) {
  EXPECT_EQ(FavoriteFor(kStations, "books", "Library"), "Library~http://library.example/");
  EXPECT_EQ(FavoriteFor(kStations, "Top News", "Herald"), "Herald~http://herald.example/");
  EXPECT_FALSE(FavoriteFor(kStations, "books", "Daily"));
  // Lines without a tilde or with an empty name before it are dropped; the rest give the text
  // before the tilde, sorted.
  EXPECT_EQ(FavoriteNames({"web mail~u", "no tilde", "~empty name", "Mail One~v"}), (Lines{"Mail One", "web mail"}));
}

TEST(Stations, BannersCycleAndSkipBackToTheFirst) {
  Lines all = {"ad_0.gif~a", "ad_1.gif~b", "ad_2.gif~c", "ad_3.gif~d", "ad_4.gif~e", "ad_5.gif~f"};
  std::vector<std::string> seen;
  std::string banner = kDefaultBanner;
  // From kDefaultBanner the first step gives ad_1.gif; seven steps walk ad_1 to ad_5, wrap to
  // ad_0, then reach ad_1 again.
  for (int i = 0; i < 7; ++i) seen.push_back(banner = NextBanner(banner, all));
  EXPECT_EQ(seen, (std::vector<std::string>{"ad_1.gif", "ad_2.gif", "ad_3.gif", "ad_4.gif", "ad_5.gif", "ad_0.gif",
                                            "ad_1.gif"}));
  EXPECT_EQ(NextBanner("ad_1.gif", kStations), "ad_0.gif") << "no station line names ad_2.gif";
  // BannerKey gives the text after the banner name's tilde; a name with no line gives kNone.
  EXPECT_EQ(BannerKey(kStations, "ad_1.gif"), "one");
  EXPECT_EQ(BannerKey(kStations, "ad_4.gif"), kNone);
}

TEST(Stations, SearchTurnsSpacesIntoPlus) {
  EXPECT_EQ(SearchQuery("two words"), "two+words");
  // Only spaces change: leading and trailing ones become '+' too, and '&' passes through
  // unencoded.
  EXPECT_EQ(SearchQuery(" a&b c "), "+a&b+c+");
}

TEST(DataFile, LinesEndInCrLfAndAnyLineEndIsRead) {
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  // A blank line between two CRLFs stays as an empty entry, while the final CRLF adds none.
  EXPECT_EQ(SplitLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb\r\n");
  // After returns the text following the first occurrence of the marker, and empty text when the
  // marker is absent.
  EXPECT_EQ(After("Top News~Herald", "News~"), "Herald");
  EXPECT_EQ(After("abc", "x"), "");
}

}  // namespace
}  // namespace sitedock
