/*
 * Tests for the page parser, run over fixture pages and short inline snippets. Each test builds a
 * ResultJob with a profile number, URLs and an optional domain, then calls ParsePage. ParsePage
 * adds per-profile totals into a ProfileCounters array and appends records to a ResultList. The
 * Parse helper sorts those records into hits and next-page markers, and the tests check totals,
 * links, sizes, descriptions, domain flags, maker-reply detection, summary text, and behaviour on
 * broken or very large input.
 */
#include "queryhound/engine/parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace queryhound {
namespace {

// Resolves the fixture directory from this source file's own location, so the tests do not depend
// on the working directory. A missing file fails the test through EXPECT but still returns an
// empty string, and the caller goes on with an empty page.
std::string FixturePage(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "testing" / "web" /
                              "queryhound";
  std::ifstream in(dir / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One ParsePage call's output. The list keeps the records in their original order, while hits and
// markers are copies split by is_marker.
struct Parsed {
  ResultList list;
  // The empty braces value-initialise the counters to zero; ParsePage adds into them rather than
  // overwriting, as AddUpOverPagesOfOneProfile shows.
  ProfileCounters totals{};
  std::vector<ResultRecord> hits;
  std::vector<ResultRecord> markers;
};

// The page is taken by value, so the caller's string stays as it was. An empty domain means no
// domain restriction.
Parsed Parse(std::string page, int profile, const std::string& url = "http://engine.example/q?x=1",
             const std::string& home = "http://engine.example/", const std::string& domain = "") {
  Parsed p;
  ResultJob job;
  job.profile = profile;
  job.url = url;
  job.home_page = home;
  job.domain = domain;
  ParsePage(job, page, p.list, p.totals);
  // Markers are the next-page records; every other record counts as a hit, including ones flagged
  // outside the domain.
  for (const ResultRecord& r : p.list.records) (r.is_marker() ? p.markers : p.hits).push_back(r);
  return p;
}

// Every profile on its fixture page: the total, the next page and the hits.
TEST(ParserFixturePages, EveryProfile) {
  struct Case {
    int profile;
    const char* file;
    const char* home;
    const char* url;
    // The total is read from the counter slot of this case's profile, not from any summed value.
    long total;
    const char* next;
    // Size is kept as raw page text, so its form differs by profile: "5.2K", "12,345" or "12K, 345
    // words:".
    std::vector<std::vector<std::string>> hits;  // title, URL, size, abstract
  };
  // One row per profile, as written.
  // clang-format off
  const Case cases[] = {
      {1, "p1-infoseek.html", "http://www.infoseek.com", "http://www.infoseek.com/Titles?qt=red+car", 1234567,
       "http://www.infoseek.com/Titles?qt=red+car&st=11",
       {{"Red Cars Online", "http://www.redcars.com/", "5.2K", "Everything about red cars, with pictures of the classics."},
        {"Car Paint: Red", "http://www.carpaint.co.uk/red.html", "12K", "How to paint a car red  keep it shiny."}}},
      {2, "p2-hotbot.html", "http://www.hotbot.com/", "http://www.hotbot.com/?MT=red+car&act.search=Search", 5678,
       "http://www.hotbot.com/?MT=red+car&act.search=Search",
       {{"Rotes Auto", "http://www.redcar.de/", "12,345", "Die Seite ueber rote Autos."},
        {"Red Car Club", "http://www.redcarclub.org/", "2048", "Meetings of red car owners."},
        {"Last Link Without Break", "http://www.lastlink.com/", "", ""}}},
      {3, "p3-altavista.html", "http://altavista.digital.com/", "http://altavista.digital.com/cgi-bin/query?q=red+car",
       2000, "http://altavista.digital.com/cgi-bin/query?q=red+car&navig10.x=5&navig10.y=5",
       {{"Red Car World", "http://www.carworld.co.uk/red.html", "3K", "Reviews of red cars from Britain."},
        {"Red Sport", "http://www.redsport.com/", "8K", "Red sports cars for sale."}}},
      {4, "p4-yahoo.html", "http://www.yahoo.com", "http://search.yahoo.com/bin/search?p=red+car", 345,
       "http://www.yahoo.com/bin/search?p=red+car&b=21",
       {{"Red Auto France", "http://www.redauto.fr/", "", "French red car club."},
        {"Red Wheels", "http://www.redwheels.com/", "", "Wheels painted red, for all cars."}}},
      {5, "p5-webcrawler.html", "http://www.webcrawler.com/",
       "http://www.webcrawler.com/cgi-bin/WebQuery?searchText=red+car&mode=wc_summaries", 4321,
       "http://www.webcrawler.com/cgi-bin/WebQuery?searchText=red+car&mode=wc_more&start=10",
       {{"Red Car Club", "http://www.redcarclub.com/", "", "A club for owners of red cars."},
        {"Rosso Corsa", "http://www.rosso.it/", "", "Italian red racing cars."}}},
      {6, "p6-excite.html", "http://www.excite.com/", "http://www.excite.com/search.gw?search=red+car&trace=a", 98765,
       "http://www.excite.com/search.gw?search=red+car&look=default&collection=web"
       "&start=0&showSummary=false&perPage=10&next=Next+Results",
       {{"Red Cars UK", "http://www.redcars.co.uk/", "", "Club of red car owners in Britain."},
        {"Scored Page", "http://www.scored.com/", "", ""}}},  // "87% Title of page" is a score
      {7, "p7-lycos.html", "http://www.lycos.com/", "http://www.lycos.com/cgi-bin/pursuit?query=red+car", 2345,
       "http://www.lycos.com/cgi-bin/pursuit?query=red+car&first=11",
       {{"Red Car Home", "http://www.redcar.com/", "", "The home of the red car."},
        {"Red Car Mirror", "http://192.168.10.5/red/", "", "A mirror of the red car home."}}},
      {8, "p8-magellan.html", "http://www.mckinley.com/", "http://www.mckinley.com/search.cgi?query=red+car&trace=a",
       567,
       "http://www.mckinley.com/search.cgi?query=red+car&look=default&collection=web"
       "&start=0&showSummary=false&perPage=10&next=Next+Results",
       {{"Red Racing", "http://www.redrace.com/", "", "Racing in red cars."},
        {"Red Cars Australia", "http://www.carsred.com.au/", "", "Red cars down under."},
        {"No Break Here", "http://www.nobreak.com/", "", ""}}},
      {9, "p9-planetsearch.html", "http://www.planetsearch.com", "http://www.planetsearch.com/?q=red+car", 4321,
       "http://www.planetsearch.com/?a=1&q=red+car&start=11",
       {{"Rote Autos", "http://www.redcar.de/", "12K, 345 words:", "German red car pages."},
        {"Red Cab Company", "http://www.redcab.com/", "3K, 120 words:", "Taxis painted red."}}},
      {10, "p10-whatuseek.html", "http://www.whatuseek.com", "http://www.whatuseek.com/cgi-bin/query.cgi?q=red+car",
       20, "http://www.whatuseek.com/cgi-bin/query.cgi?q=red+car&page=2",
       {{"Red Cars Holland", "http://www.redcars.nl/", "8K", "Dutch red car site."},
        {"Red Van", "http://www.redvan.com/", "4K", "Vans, red ones."}}},
      {11, "p11-euroseek.html", "http://www.euroseek.net/", "http://www.euroseek.net/query?q=red+car", 6789,
       "http://www.euroseek.net/query?q=red+car&start=11",
       {{"Voitures Rouges", "http://www.voitures-rouges.fr/", "", "Le site des voitures rouges."},
        {"Rode Auto", "http://www.rodeauto.nl/", "", "Rode auto's in Nederland."}}},
      {12, "p12-lycos-a2z.html", "http://a2z.lycos.com/", "http://a2z.lycos.com/a2z/search?query=red+car", 150,
       "http://a2z.lycos.com/a2z/search?query=red+car&first=11",
       {{"Red Cars", "http://www.redcars.com/", "", "All about red cars."},
        {"Red Bikes", "http://www.redbike.com/", "", "Red bicycles and scooters."}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Parsed p = Parse(FixturePage(c.file), c.profile, c.url, c.home);
    EXPECT_EQ(p.totals[c.profile], c.total);
    // Every fixture page yields exactly one marker, even for a profile whose next link is just its
    // own job URL (profile 2).
    ASSERT_EQ(p.markers.size(), 1u);
    EXPECT_EQ(p.markers[0].url, c.next);
    ASSERT_EQ(p.hits.size(), c.hits.size());
    for (std::size_t i = 0; i < c.hits.size(); ++i) {
      const ResultRecord& r = p.hits[i];
      EXPECT_EQ((std::vector<std::string>{r.title, r.url, r.size, r.abstract}), c.hits[i]) << "hit " << i;
      EXPECT_EQ(r.profile, c.profile);
      // No domain is given here, so every hit must be listable.
      EXPECT_TRUE(r.listable());
    }
  }
}

// Each phrase is tried on its own profile only. The number is read with thousands commas removed,
// and tags or a ">" in front of it are skipped.
TEST(ParserTotals, NumbersAndBackScans) {
  struct Case {
    int profile;
    const char* page;
    long total;
  };
  // Profile 10 takes the upper end of a "11-30" range, so it records 30. Profile 11 accepts
  // "&nbsp;" between "of" and the number.
  const Case cases[] = {
      {1, "Infoseek found 1,234,567 pages", 1234567},
      {1, "INFOSEEK FOUND <b>42</b> pages", 42},
      {1, "nothing announced here", 0},
      {2, "Returned 12,000 documents", 12000},
      {2, "<i>Results </i> <b>7,654</b>", 7654},
      {3, "about 2,000 matches were found", 2000},
      {3, "about 12 matches were found", 12},
      {3, "<b>1,234,567 matches were found</b>", 1234567},
      {3, "About 345 documents match your query.", 345},
      {3, "Documents 1-10 of 9,999 matching the query", 9999},
      {3, "Results of about 1,500 pages", 1500},
      {4, "Found 77 sites", 77},
      {5, "Top 10 of 2048", 2048},
      {6, "Excite found >123 hits. About", 123},
      {7, "Web pages 1-10 of 555 relevant", 555},
      {7, "Summary of results 1-10 of 555", 555},  // " of " needs a digit on both sides
      {8, "<b>9876</b> results returned, by relevance", 9876},
      {9, "(out of total 4321)", 4321},
      {10, "<a href=\"x\">hits 11-30</a>", 30},
      {11, "1 - 10 (of&nbsp;6789)", 6789},
      {12, "Sites 1-10 of 150", 150},
      {12, "<b>1 - 10 of 99999999999999999999999</b>", 9223372036854775807L},  // held at the limit
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.page, c.profile);
    EXPECT_EQ(p.totals[c.profile], c.total) << c.profile << ": " << c.page;
  }
}

// Totals build up across pages: 1,000 plus 234 gives 1234 in slot 1. Slots of other profiles stay
// zero.
TEST(ParserTotals, AddUpOverPagesOfOneProfile) {
  ResultList list;
  ProfileCounters totals{};
  ResultJob job;
  job.profile = 1;
  // The std::string loop variable gives ParsePage a modifiable string for each page.
  for (std::string page : {"Infoseek found 1,000 pages", "Infoseek found 234 pages"}) {
    ParsePage(job, page, list, totals);
  }
  EXPECT_EQ(totals[1], 1234);
  EXPECT_EQ(totals[0] + totals[2], 0);
}

// Each case yields exactly one marker, and its URL is empty when the profile's rule finds no link.
TEST(ParserNextPage, Rules) {
  struct Case {
    int profile;
    const char* page;
    const char* url;
    const char* home;
    const char* next;
  };
  const Case cases[] = {
      // Profile 2 has no link: the next page is the job's own URL.
      {2, "no count at all", "http://hotbot.example/?act.search=1", "", "http://hotbot.example/?act.search=1"},
      // Relative links joined to the home page with one "/".
      {1, "Infoseek found 5 <a href=\"/p?st=1\">back</a> <a href=\"/x?st=21\">next&nbsp;10</a>", "",
       "http://is.example", "http://is.example/x?st=21"},
      {4, "Site Matches <a href=\"bin/next\">Next</a>", "", "http://y.example/", "http://y.example/bin/next"},
      // No phrase, no link.
      {1, "<a href=\"/x\">next&nbsp;10</a>", "", "http://is.example", ""},
      {3, "about 12 matches were found <a href=\"/p\">3</a>", "http://av.example/q", "", ""},
      {11, "(of 10) <a href=\"http://eu.example/n\">Next &gt;</a>", "", "", "http://eu.example/n"},
      // Default rule: "Go to page:" after the count, else the last "Next Page".
      {7, "1-10 of 20 <p>Go to page: <a href=\"/p2\">2</a>", "", "http://ly.example/dir/home.html",
       "http://ly.example/dir/p2"},
      {12, "1-10 of 20 <a href=next.html>Next Page</a>", "", "http://a2z.example/", "http://a2z.example/next.html"},
      {12, "1-10 of 20 <a href=next.html target=_top>Next Page</a>", "", "http://a2z.example",
       "http://a2z.example/next.html"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.page, c.profile, c.url, c.home);
    ASSERT_EQ(p.markers.size(), 1u) << c.page;
    EXPECT_EQ(p.markers[0].url, c.next) << c.profile << ": " << c.page;
  }
}

// Which links become hits, by anchor and profile.
TEST(ParserLinkWalk, AnchorsAndOwnLinks) {
  struct Case {
    int profile;
    const char* link;
    bool hit;
  };
  const Case cases[] = {
      {4, "<a href=\"/Recreation/\">Recreation</a>", false},
      {4, "<a href = \" /local.html\">Local</a>", false},
      {4, "<a href=\"#top\">Top</a>", false},
      {4, "<a href=\"http://x.com/\"><img src=\"x.gif\"></a>", false},
      {4, "<a href=\"http://x.com/\">Text</a>", true},
      {4, "<a href=\"mailto:me@x.com\">Mail me</a>", false},
      {4, "<a href=\"http://docs.yahoo.com/help\">Help</a>", false},  // the engine's own site
      {7, "<a href=\"http://docs.yahoo.com/help\">Help</a>", true},   // ... is not Lycos's
      {7, "<a href=\"http://www.mailcity.com/\">Mail</a>", false},
      {5, "<a href=\"http://www.excite.com/x\">Excite</a>", false},  // the family's sites
      {6, "<a href=\"http://search.excite.com/s?q=1\">More</a>", false},
      {6, "<a href=\"http://search.excite.com/about\">About</a>", true},  // counts only with "?"
      {3, "<a href=\"http://altavista.digital.com/cgi-bin/q\">Again</a> desc<br>page size 1K", false},
      {3, "<a href=\"http://altavista.digital.com/av/about\">About</a> desc<br>page size 1K", true},
      {3, "<a href=\"http://x.com/\"><b>Bold</b></a> desc<br>page size 1K", true},
      {3, "<a href=\"http://x.com/\"><STRONG>Strong</STRONG></a> desc<br>page size 1K", true},
      {3, "<a href=\"http://x.com/\"><i>Italic</i></a> desc<br>page size 1K", false},
      {10, "<a href=\"http://x.com/\"><b>Bold</b></a> desc<br>(1K)", true},
      {10, "<a href=\"http://x.com/\"><strong>Strong</strong></a> desc<br>(1K)", false},
      {4, "<a href=\"http://x.com/\"><b>Bold</b></a>", true},  // profile 4 loses its <b> first
      {5, "<a href=\"http://x.com/\"><b>Bold</b></a>", false},
  };
  for (const Case& c : cases) {
    // The <html> wrapper supplies tags around the link without adding any text.
    Parsed p = Parse(std::string("<html>") + c.link + "</html>", c.profile);
    EXPECT_EQ(p.hits.size(), c.hit ? 1u : 0u) << c.profile << ": " << c.link;
  }
}

// The URL is read from the href value alone, in its quoted or unquoted form.
TEST(ParserLinkWalk, UrlForms) {
  Parsed p = Parse(
      "<a href=http://a.com/x target=_top>A</a> a. <a href=http://b.com/ title=\"t\">B</a> b. "
      "<a href=\"http://c.com/ d\">C</a> c.",
      4);
  ASSERT_EQ(p.hits.size(), 3u);
  EXPECT_EQ(p.hits[0].url, "http://a.com/x");  // unquoted: up to white space
  EXPECT_EQ(p.hits[1].url, "http://b.com/");   // not the quoted title
  // Inside quotes a blank is part of the URL; it ends the URL only when the value is unquoted.
  EXPECT_EQ(p.hits[2].url, "http://c.com/ d");
}

// Profiles 1, 3, 9 and 10 drop a hit whose size phrase is missing, while profiles 2 and 10 can
// still keep a hit with an empty size, as traced below.
TEST(ParserLinkWalk, HitsDroppedWithoutTheirSize) {
  // Profile 3 needs " size " and profile 1 "(Size" after the description;
  // the hits that have one are kept.
  Parsed p3 = Parse(
      "<a href=\"http://a.com/\">A</a> first<br>page size 2K - "
      "<a href=\"http://b.com/\">B</a> second, sizeless",
      3);
  // Only the first link has " size " after it, so "B" is dropped and "A" keeps "2K".
  ASSERT_EQ(p3.hits.size(), 1u);
  EXPECT_EQ(p3.hits[0].size, "2K");
  // The size ends at any white space, not only at a blank: a line break or
  // tab after it would otherwise carry the next line into the size column.
  for (const char* gap : {"\n", "\r\n", "\t"}) {
    Parsed p = Parse(std::string("<a href=\"http://a.com/\">A</a> first<br>page size 2K") + gap +
                         "<a href=\"http://b.com/\">B</a> second<br>page size 3K",
                     3);
    ASSERT_EQ(p.hits.size(), 2u) << ::testing::PrintToString(std::string(gap));
    EXPECT_EQ(p.hits[0].size, "2K");
  }
  Parsed p1 = Parse(
      "Infoseek found 2 <a href=\"http://a.com/\">A</a> first<br>(Size 4K) "
      "<a href=\"http://b.com/\">B</a> second, sizeless",
      1);
  ASSERT_EQ(p1.hits.size(), 1u);
  EXPECT_EQ(p1.hits[0].title, "A");
  EXPECT_EQ(p1.hits[0].size, "4K");
  // Profile 9: no "words:<" drops the hit; no "Summary:" ends the walk.
  Parsed p9 = Parse(
      "<a href=\"http://a.com/\">A</a><br>Summary: a<br><b>Size:</b> 1K, 9 words:<br>"
      "<a href=\"http://b.com/\">B</a><br>Summary: b<br>"
      "<a href=\"http://c.com/\">C</a><br>no summary<br>",
      9);
  ASSERT_EQ(p9.hits.size(), 1u);
  EXPECT_EQ(p9.hits[0].size, "1K, 9 words:");
  // Profile 2: the number before " bytes", thousands and all; a comma
  // after other text ends it. Without " bytes" the hit has no size.
  Parsed p2 = Parse(
      "<a href=\"http://a.com/\">A</a><BR>a<br>98%&nbsp; 12,345 bytes, 3 Jan 98 "
      "<a href=\"http://b.com/\">B</a><BR>b<br>3 Jan 98, 2048 bytes "
      "<a href=\"http://c.com/\">C</a><BR>c<br>no size",
      2);
  ASSERT_EQ(p2.hits.size(), 3u);
  EXPECT_EQ(p2.hits[0].size, "12,345");
  EXPECT_EQ(p2.hits[1].size, "2048");
  EXPECT_EQ(p2.hits[2].size, "");
  // Profile 10: no "(" drops the hit, no ")" keeps it without a size.
  Parsed p10 = Parse("<a href=\"http://a.com/\">A</a> text<br>(8K", 10);
  ASSERT_EQ(p10.hits.size(), 1u);
  EXPECT_EQ(p10.hits[0].size, "");
}

// All cases use profile 5. Text up to each "<br>" is one segment: a leading "NN%" score empties
// it, a segment holding a "%" gives way to the next segment, Usenet markup is stripped and cut
// before " from", leading dots and hyphens go, and &nbsp; becomes a trimmed blank.
TEST(ParserDescriptions, ScoresSegmentsAndUsenet) {
  struct Case {
    const char* page;
    const char* abstract;
  };
  const Case cases[] = {
      {"<a href=\"http://a.com/\">A</a> 87% Title of page<br>", ""},  // a relevance score
      {"<a href=\"http://a.com/\">A</a> 1998 results, 50% better<br>The next text.<br>", "The next text."},
      {"<a href=\"http://a.com/\">A</a> 12 Mar 98 - 100%<br><i>Usenet Article</i> in <b>rec.autos</b> from x<br>",
       "Usenet Article in rec.autos"},
      {"<a href=\"http://a.com/\">A</a> ... -- dots and hyphens go<br>", "dots and hyphens go"},
      {"<a href=\"http://a.com/\">A</a>&nbsp;<br> &nbsp;text after&nbsp;tags<br>", "text after tags"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.page, 5);
    ASSERT_EQ(p.hits.size(), 1u) << c.page;
    EXPECT_EQ(p.hits[0].abstract, c.abstract) << c.page;
  }
  // Profile 3 skips a "[URL: ...]" line before the description.
  Parsed p3 = Parse("<a href=\"http://a.com/\">A</a> [URL: a.com] <br>Desc<br> size 1K", 3);
  ASSERT_EQ(p3.hits.size(), 1u);
  EXPECT_EQ(p3.hits[0].abstract, "Desc");
}

// With domain "uk", the .com host is kept in the list but flagged. The .co.uk host and the
// dotted-number host both stay listable.
TEST(ParserDomain, RestrictionKeepsNumericHosts) {
  Parsed p = Parse(
      "<a href=\"http://www.shop.com/\">Com</a> x "
      "<a href=\"http://www.shop.co.uk/\">Uk</a> x "
      "<a href=\"http://194.72.6.57/red/\">Numeric</a> x",
      4, "http://engine.example/q", "http://engine.example/", "uk");
  ASSERT_EQ(p.hits.size(), 3u);
  EXPECT_TRUE(p.hits[0].outside_domain());
  // The flag is added to the record's type value, so the type reads WEB plus kOutsideDomain rather
  // than a separate field.
  EXPECT_EQ(p.hits[0].type, WEB + kOutsideDomain);
  EXPECT_FALSE(p.hits[0].listable());
  EXPECT_TRUE(p.hits[1].listable());
  EXPECT_TRUE(p.hits[2].listable());
  EXPECT_EQ(p.hits[1].domain, "uk");
}

// Under profiles 7 and 12 this page adds no record of any kind, not even a next-page marker, while
// profile 4 walks it and finds one hit.
TEST(ParserCatalogMiss, LycosPagesAddNoRecord) {
  const std::string page = FixturePage("p7-catalog-miss.html");
  for (int profile : {7, 12}) {
    Parsed p = Parse(page, profile);
    EXPECT_TRUE(p.list.records.empty()) << profile;
  }
  // Other profiles walk the same page.
  EXPECT_EQ(Parse(page, 4).hits.size(), 1u);
}

// The fifth argument names the maker's host. A job URL on that host makes ParsePage return
// kNewsReply without adding records or totals, even though the page has a countable phrase and a
// sized hit.
TEST(ParserNews, MakerRepliesAreLeftToTheirHandler) {
  ResultList list;
  ProfileCounters totals{};
  ResultJob job;
  job.profile = 1;
  job.url = "http://www.hound-hq.example/cgi-bin/news.cgi?v=2";
  std::string page = "Infoseek found 5 <a href=\"http://a.com/\">A</a> (Size 1K)";
  EXPECT_EQ(ParsePage(job, page, list, totals, "hound-hq.example"), PageOutcome::kNewsReply);
  EXPECT_TRUE(list.records.empty());
  EXPECT_EQ(totals[1], 0);
  // The same page without the host argument is parsed normally.
  EXPECT_EQ(ParsePage(job, page, list, totals), PageOutcome::kParsed);
}

TEST(ParserSummary, ParsePageOutput) {
  // Domain "de" puts the .com hit outside the domain, so only the numeric-host hit is listed. Its
  // size is empty, which is why the output shows two tabs in a row.
  PageSummary s = SummarizePage(FixturePage("p7-lycos.html"), 7, "de", "http://www.lycos.com/",
                                "http://www.lycos.com/q");
  EXPECT_EQ(FormatPageSummary(s, true),
            "Total: 2345\n"
            "Next: http://www.lycos.com/cgi-bin/pursuit?query=red+car&first=11\n"
            "Outside domain: 1\n"
            "Red Car Mirror\thttp://192.168.10.5/red/\t\tA mirror of the red car home.\n");
}

// Broken pages of every kind, under every profile: no crash, no hang, no
// read past the text (the asan build checks the last).
TEST(ParserBadInput, EveryProfileSurvives) {
  // Each page stops at the edge of some phrase or tag the parser looks for: an unfinished href, a
  // count phrase with no number, a "%" without a score, or an entity without ";".
  std::vector<std::string> pages = {
      "",
      "<",
      "<a href",
      "<a href=",
      "<a href=\"",
      "<a href=\"http://x.com/\"",
      "<a href=\"http://x.com/\">",
      "<a href=\"http://x.com/\">T",
      "<a href=x>T</a> 87%",
      "<a href=x>T</a> 1 2 3 4 5 6 7 8 9 %",
      "Infoseek found",
      "Results </i>",
      "Returned",
      " matches were found",
      "1 matches were found",
      "of about",
      "Site Matches \"",
      "Top  of ",
      "hits. About",
      "[hits. About",
      "</b> results returned,",
      "(out of",
      ">hits 11-",
      "(of ",
      " of 1",
      "1 of 1 Go to page:<",
      "Next Page",
      "<a href=x>Next Page",
      std::string("a\0b<a href=\"http://x.com/\0\">T\0itle</a>\0 size 1K", 45),
      "<a href=\"http://x.com/\">&amp &lt &nbsp &#160 &",
      "<a href=\"http://x.com/\">T</a><BR>" + std::string(5000, '&'),
      "<a href=\"http://x.com/\">T</a> 10% <b>x</b> Usenet Article",
      "<a href=\"http://x.com/\">T</a> 10 is 50%",
  };
  // Hundreds of thousands of unfinished "<a href=" tags exercise repeated rescans.
  std::string many;
  while (many.size() < 500000) many += "<a href=";
  pages.push_back(many);
  pages.push_back("<a href=\"http://x.com/\">" + std::string(100000, 'T') + "</a>");
  std::string unclosed;
  while (unclosed.size() < 60000) unclosed += "<a href=\"http://x.com/\">t</a> \"quote <tag ";
  pages.push_back(unclosed);
  // Profiles -1 and kMaxProfile + 1 are outside the valid range and must be handled without
  // failing.
  for (int profile = -1; profile <= kMaxProfile + 1; ++profile) {
    for (const std::string& page : pages) {
      Parsed p = Parse(page, profile);
      // Whatever else happens, no hit may come out with an empty title.
      for (const ResultRecord& r : p.hits) EXPECT_FALSE(r.title.empty());
    }
  }
  // pages[size - 2] is the page with the 100,000-character title, since "unclosed" was pushed
  // after it.
  Parsed longest = Parse(pages[pages.size() - 2], 4);
  ASSERT_EQ(longest.hits.size(), 1u);
  EXPECT_EQ(longest.hits[0].title.size(), 100000u);
}

// A 500,000-byte page of 1,000 hits: every hit, in one pass. Also a page
// where the size phrase never appears after any of its 25,000 links: the
// memo keeps that linear (it would take minutes otherwise).
TEST(ParserLargePages, OnePass) {
  // Each entry follows profile 3's layout: a <strong> title, a "[URL: ...]" line, the description
  // up to <br>, and " size NK" after it.
  std::string page = "<html>about 1,000 matches were found<dl>\n";
  for (int i = 0; i < 1000; ++i) {
    page += "<dt><a href=\"http://www.site" + std::to_string(i) + ".com/\"><strong>Site " + std::to_string(i) +
            "</strong></a><dd>[URL: www.site" + std::to_string(i) + ".com]<br>Description of site " +
            std::to_string(i) + ".<br><font size=-1>Last modified 1-Jan-98 - page size " + std::to_string(i) +
            "K - in English</font>\n";
  }
  // The 8 bytes reserved at the end are for "</html>\n", so the page comes to exactly 500,000
  // bytes.
  page.append(500000 - page.size() - 8, ' ');
  page += "</html>\n";
  ASSERT_EQ(page.size(), 500000u);
  // In place: the parser reads the page where it lies (the run hands it
  // its receive buffer) and makes no copy of it.
  {
    std::string text = page;
    const char* before = text.data();
    ResultList list;
    ProfileCounters totals{};
    ResultJob job;
    job.profile = 3;
    ParsePage(job, text, list, totals);
    // An unchanged data pointer shows the buffer was not reallocated, and the equal content shows
    // it was not written to.
    EXPECT_EQ(text.data(), before);
    EXPECT_EQ(text, page);
  }
  Parsed p = Parse(page, 3);
  ASSERT_EQ(p.hits.size(), 1000u);
  EXPECT_EQ(p.totals[3], 1000);
  EXPECT_EQ(p.hits[999].title, "Site 999");
  EXPECT_EQ(p.hits[999].size, "999K");
  EXPECT_EQ(p.hits[999].abstract, "Description of site 999.");

  std::string sizeless;
  while (sizeless.size() < 500000) sizeless += "<a href=x>t</a> y ";
  // These four profiles need a size phrase, and the repeated "<a href=x>t</a> y " never supplies
  // one, so no hit survives.
  for (int profile : {1, 3, 9, 10}) EXPECT_TRUE(Parse(sizeless, profile).hits.empty()) << profile;
}

}  // namespace

}  // namespace queryhound
