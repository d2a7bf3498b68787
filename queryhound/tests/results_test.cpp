/*
 * Checks the result-list helpers table by table. DomainMatch tests a URL's host against a
 * comma-separated list of codes, and StripMarkup removes tags and entities. AppendResult,
 * AppendMarker and AppendHit clean a record, fill it from its job and push it into a ResultList.
 * The append tests watch the list's on_append callback to see the running hit count and whether
 * each record is listable. The last test drives push_raw, ApplyVisibility and erase directly, to
 * check that the hits counter stays in step with the records.
 */
#include "queryhound/engine/results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace queryhound {
namespace {

// Each row holds a URL, the codes string and the expected answer, and both inputs are printed on
// failure so the failing row can be found.
TEST(ResultDomainMatch, Cases) {
  struct Case {
    const char* url;
    const char* codes;
    bool match;
  };
  const Case cases[] = {
      {"http://www.shop.co.uk/page.html", "uk", true},
      {"http://www.shop.co.UK/", "uk", true},
      {"http://www.shop.com/", "uk", false},
      {"http://www.shop.com/", "uk,com", true},
      {"http://www.shop.de:8080/x", "uk, de", true},  // port cut, codes trimmed
      {"http://www.shop.de?q=uk", "uk", false},       // query cut before the test
      {"http://www.shop.fr#top", "fr", true},
      {"http://192.168.1.20/red/", "uk", true},  // numeric host always matches
      {"http://localhost/", "uk", false},        // no dot: no match
      {"www.shop.nl/index.html", "nl", true},    // no "//": the whole URL
      {"", "uk", true},                          // missing URL
      {"http://www.shop.com/", "", true},        // missing codes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DomainMatch(c.url, c.codes), c.match) << c.url << " / " << c.codes;
  }
}

// Per the rows, a tag ends only at a '>' outside quotes, and an entity is a '&' run closed by ';'.
// An nbsp entity in any case becomes a space, and every other entity vanishes, so "AT&amp;T" gives
// "ATT".
TEST(ResultStripMarkup, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a <b>bold</b> word", "a bold word"},
      {"<a href=\"x>y\">link</a>", "link"},  // ">" inside quotes does not end the tag
      {"1 < 2 and more", "1 < 2 and more"},  // "<" without ">" stays text
      {"x&nbsp;y&NBSP;z", "x y z"},
      {"AT&amp;T", "ATT"},
      {"AT&T and more", "AT&T and more"},  // "&" without ";" is kept
      {"a&b; c&d;", "a c"},
      {"<\"unclosed quote>", "<\"unclosed quote>"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripMarkup(c.in), c.out) << c.in;
}

// The expectations show outer blanks trimmed, each tab, CR or LF inside turned into a space (so CR
// LF gives two), '#' and '*' dropped, and numeric entities such as &#160; removed even from the
// URL.
TEST(ResultAppend, CleansTheRecordAndCompletesItFromTheJob) {
  ResultList list;
  std::vector<long> counts;
  // on_append is handed each appended record with the hit count after it, so one titled record
  // records 1.
  list.on_append = [&](const ResultRecord&, long hits) { counts.push_back(hits); };
  ResultJob job;
  job.profile = 3;
  job.type = SITE;
  job.flags = 2048;
  ResultRecord r;
  r.title = "  Red\tCar\n#1*&#160; <i>Club</i>\r ";
  r.url = " http://www.red.com/a&#160;b \n";
  r.size = " <b>12K</b> ";
  r.abstract = " The *best*\tred cars\r\nin <b>town</b> #1 ";
  AppendResult(list, job, r);
  ASSERT_EQ(list.records.size(), 1u);
  const ResultRecord& got = list.records[0];
  EXPECT_EQ(got.title, "Red Car 1 Club");
  EXPECT_EQ(got.url, "http://www.red.com/ab");
  EXPECT_EQ(got.size, "12K");
  EXPECT_EQ(got.abstract, "The best red cars  in town 1");
  EXPECT_EQ(got.profile, 3);
  EXPECT_EQ(got.type, static_cast<unsigned>(SITE));
  EXPECT_EQ(got.flags, 2048u);
  EXPECT_TRUE(got.visible);
  EXPECT_TRUE(got.listable());
  EXPECT_EQ(counts, std::vector<long>{1});
}

// A size that does not begin with a digit after cleaning is cleared, so "Size 4K" empties while
// "4K" stays; an empty size stays empty.
TEST(ResultAppend, SizeMustStartWithADigit) {
  ResultList list;
  ResultJob job;
  for (const char* size : {"n/a", "Size 4K", "", "4K"}) {
    ResultRecord r;
    r.title = "t";
    r.size = size;
    AppendResult(list, job, r);
  }
  EXPECT_EQ(list.records[0].size, "");
  EXPECT_EQ(list.records[1].size, "");
  EXPECT_EQ(list.records[2].size, "");
  EXPECT_EQ(list.records[3].size, "4K");
}

// With job.domain "uk", the .com hit gets kOutsideDomain added to its type and the domain copied
// in, and listable() turns false. The .co.uk hit and the numeric host keep the plain WEB type.
TEST(ResultAppend, HitOutsideTheDomainIsFlaggedAndNotListed) {
  ResultList list;
  std::vector<bool> listed;
  list.on_append = [&](const ResultRecord& r, long) { listed.push_back(r.listable()); };
  ResultJob job;
  job.type = WEB;
  job.domain = "uk";
  for (const char* url : {"http://www.shop.com/", "http://www.shop.co.uk/", "http://10.0.0.7/"}) {
    ResultRecord r;
    r.title = "hit";
    r.url = url;
    AppendResult(list, job, r);
  }
  EXPECT_EQ(list.records[0].type, WEB + kOutsideDomain);
  EXPECT_EQ(list.records[1].type, static_cast<unsigned>(WEB));
  EXPECT_EQ(list.records[2].type, static_cast<unsigned>(WEB));
  EXPECT_EQ(list.records[0].domain, "uk");
  EXPECT_EQ(listed, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(list.hits, 3);  // every title counts, as the count box shows
}

// A marker is a record with no title that carries its job's flags; neither marker here counts as a
// hit, and the failed one is not listable.
TEST(ResultAppend, MarkersAndEmptyTitles) {
  ResultList list;
  ResultJob failed;
  failed.profile = 4;
  failed.flags = kJobUnreachable | kJobError;
  AppendMarker(list, failed, "");
  ResultJob parsed;
  parsed.profile = 2;
  parsed.domain = "uk";
  AppendMarker(list, parsed, "http://www.hotbot.com/?act.search=x");
  ASSERT_EQ(list.records.size(), 2u);
  EXPECT_TRUE(list.records[0].is_marker());
  EXPECT_EQ(list.records[0].flags, kJobUnreachable | kJobError);
  EXPECT_FALSE(list.records[0].listable());
  // A marker's next page outside the domain is flagged like a hit.
  EXPECT_TRUE(list.records[1].outside_domain());
  EXPECT_EQ(list.hits, 0);

  // A hit whose title vanishes in the clean-up is not kept by the parser's
  // append: it would pass for a marker.
  ResultRecord r;
  r.title = "#*&#160;";
  r.url = "http://x.com/";
  // Cleaning removes '#', '*' and the entity, leaving an empty title, so AppendHit returns false
  // and the list keeps its two markers.
  EXPECT_FALSE(AppendHit(list, parsed, r));
  EXPECT_EQ(list.records.size(), 2u);
}

// push_raw skips cleaning but still counts titled records: a and b count and the untitled m does
// not, giving 2. ApplyVisibility keeps visible only records whose profile belongs to a selected
// engine, here profile 1. Erasing the titled b drops hits to 1.
TEST(ResultList, VisibilityFollowsTheEnginesAndEraseCounts) {
  EngineList engines(2);
  engines[0].profile = 1;
  engines[0].selected = true;
  engines[1].profile = 2;
  ResultList list;
  ResultRecord a;
  a.title = "a";
  a.profile = 1;
  ResultRecord b;
  b.title = "b";
  b.profile = 2;
  ResultRecord m;
  m.profile = 2;
  list.push_raw(a);
  list.push_raw(b);
  list.push_raw(m);
  EXPECT_EQ(list.hits, 2);
  ApplyVisibility(list, engines);
  EXPECT_TRUE(list.records[0].visible);
  EXPECT_FALSE(list.records[1].visible);
  list.erase(1);
  list.erase(7);  // out of range: nothing
  EXPECT_EQ(list.hits, 1);
  EXPECT_EQ(list.records.size(), 2u);
}

}  // namespace
}  // namespace queryhound
