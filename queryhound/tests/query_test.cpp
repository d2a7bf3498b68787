/*
 * These tests cover how a query becomes a request. BuildQueryText turns the query, mode, engine
 * profile, search type and domain into search text, and it may switch the mode to exact.
 * EscapeQueryText form-encodes that text. FillTemplate combines both into an engine's URL
 * template: it replaces the "$" placeholders, rewrites some fixed parameters by profile, and for
 * "$HTTP" templates builds a POST header block. Parameterized cases print as profile, mode, type,
 * domain and text, so a failing case names itself.
 */
#include "queryhound/engine/query.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace queryhound {
namespace {

// Modes are mapped to words by index, so kMatchAny, kMatchAll and kMatchExact must be 0, 1 and 2
// in that order. A value outside that range prints "?".
const char* ModeWord(MatchMode mode) {
  static const char* const kWords[] = {"any", "all", "exact"};
  return mode >= kMatchAny && mode <= kMatchExact ? kWords[mode] : "?";
}

// Only a single type bit has a name. A combination such as WEB | SITE prints "?".
const char* TypeWord(unsigned type) {
  switch (type) {
    case SITE: return "SITE";
    case LINK: return "LINK";
    case URL: return "URL";
    case USENET: return "USENET";
    case TITLE: return "TITLE";
    case WEB: return "WEB";
    default: return "?";
  }
}

struct BuildCase {
  const char* query;
  MatchMode mode;
  int profile;
  unsigned type;
  const char* domain;
  const char* text;  // search text
  MatchMode mode_after;
};

// A case as its test is named: profile, mode, type, domain, then the text
// that varies (the query, or the template).
void PrintCase(std::ostream* os, int profile, MatchMode mode, unsigned type, const char* domain,
               const std::string& text) {
  *os << "p" << profile << " " << ModeWord(mode) << " " << TypeWord(type);
  // An empty domain prints nothing, so cases without a domain read "p2 all WEB [red car]".
  if (*domain) *os << " ." << domain;
  *os << " " << text;
}

// gtest calls PrintTo to show a parameter. The brackets make leading and trailing spaces in the
// query visible.
void PrintTo(const BuildCase& c, std::ostream* os) {
  PrintCase(os, c.profile, c.mode, c.type, c.domain, std::string("[") + c.query + "]");
}

class BuildQuery : public ::testing::TestWithParam<BuildCase> {};

// The mode is passed by reference because BuildQueryText can change it, as it does for quoted
// queries on some profiles.
TEST_P(BuildQuery, Text) {
  const BuildCase& c = GetParam();
  MatchMode mode = c.mode;
  EXPECT_EQ(BuildQueryText(c.query, mode, c.profile, c.type, c.domain), c.text);
  EXPECT_EQ(mode, c.mode_after);
}

// A SITE search with no domain expands to these six site: terms, one for each suffix listed.
const char* kSixShop = "site:shop.com site:shop.edu site:shop.net site:shop.org site:shop.gov site:shop.mil";

// The cases show these rules. Profiles 2, 5, 7, 11 and 12 keep the words, and only 5 and 12 append
// " AND .uk". Profile 1 collapses spaces and puts "+" before each later word in all mode, and
// joins words with "-" in exact mode. A quoted query switches profiles 1 and 3 to exact. A SITE
// domain is kept only when the name has no dot of its own, and anything after the dotted name is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildQuery,
    ::testing::Values(
        // plain path
        BuildCase{"red car", kMatchAll, 2, WEB, "", "red car", kMatchAll},
        BuildCase{"red \"car\"", kMatchExact, 7, WEB, "", "\"red car\"", kMatchExact},
        BuildCase{"red car", kMatchAny, 12, WEB, "uk", "red car AND .uk", kMatchAny},
        BuildCase{"red car", kMatchAny, 5, SITE, "uk", "red car AND .uk", kMatchAny},
        BuildCase{"red car", kMatchAny, 11, WEB, "uk", "red car", kMatchAny},
        BuildCase{"\"red car\"", kMatchAny, 2, WEB, "", "\"red car\"", kMatchAny},  // no switch off the operator path
        // operator path: modes
        BuildCase{"  red   car ", kMatchAll, 1, WEB, "", "red +car", kMatchAll},
        BuildCase{"red car", kMatchExact, 1, WEB, "", "red-car", kMatchExact},
        BuildCase{"\"red car\"", kMatchAny, 3, WEB, "", "\"red car\"", kMatchExact},
        BuildCase{"\"red car\"", kMatchAll, 1, WEB, "", "red-car", kMatchExact},
        BuildCase{"red car", kMatchAny, 3, WEB, "", "red car", kMatchAny},
        // types
        BuildCase{"x", kMatchAny, 1, URL, "", "url:x", kMatchAny},
        BuildCase{"x", kMatchAny, 1, LINK, "", "link:x", kMatchAny},
        BuildCase{"x", kMatchAny, 1, TITLE, "", "title:x", kMatchAny},
        BuildCase{"x", kMatchAny, 1, USENET, "", "x", kMatchAny},
        BuildCase{"x", kMatchAny, 4, TITLE, "", "t:x", kMatchAny},
        // SITE
        BuildCase{"shop", kMatchAny, 1, SITE, "", kSixShop, kMatchAny},
        BuildCase{"shop here", kMatchAny, 1, SITE, "uk",
                  "site:shop.com.uk site:shop.edu.uk site:shop.net.uk site:shop.org.uk site:shop.gov.uk "
                  "site:shop.mil.uk",
                  kMatchAny},
        BuildCase{"shop", kMatchAny, 1, SITE, "com", "site:shop.com", kMatchAny},
        BuildCase{"shop.net", kMatchAny, 1, SITE, "uk", "site:shop.net", kMatchAny},
        BuildCase{"Shop.NET-x", kMatchAny, 1, SITE, "", "site:Shop.NET", kMatchAny},
        BuildCase{"shop", kMatchAny, 3, SITE, "com", "host:shop.com", kMatchAny},
        BuildCase{"shop", kMatchAny, 3, SITE, "",
                  "host:shop.com host:shop.edu host:shop.net host:shop.org host:shop.gov host:shop.mil", kMatchAny},
        // domain restriction and profile rewriting
        BuildCase{"query", kMatchAny, 4, WEB, "de", "query +u:de", kMatchAny},
        BuildCase{"query", kMatchAny, 3, WEB, "de", "query domain:.de", kMatchAny},
        BuildCase{"query", kMatchAny, 9, WEB, "de", "query +de", kMatchAny},
        BuildCase{"query", kMatchAny, 10, WEB, "de", "query +de", kMatchAny},
        BuildCase{"query", kMatchAny, 1, WEB, "de", "query +url:.de", kMatchAny},
        BuildCase{"query", kMatchAny, 6, URL, "de", "query +.de", kMatchAny},
        BuildCase{"query", kMatchAny, 8, WEB, "de", "query +.de", kMatchAny}));

// Space becomes "+". Each listed punctuation mark becomes "%" plus two uppercase hex digits.
TEST(EscapeQueryText, Table) {
  EXPECT_EQ(EscapeQueryText("red +car"), "red+%2Bcar");
  EXPECT_EQ(EscapeQueryText("\"red car\""), "%22red+car%22");
  EXPECT_EQ(EscapeQueryText("%+ !#$^&()=[]{};':\",/<>?\\|~`"),
            "%25%2B+%21%23%24%5E%26%28%29%3D%5B%5D%7B%7D%3B%27%3A%22%2C%2F%3C%3E%3F%5C%7C%7E%60");
  // "-", ".", "_", "*", "@" and a byte above 127 pass through unchanged.
  EXPECT_EQ(EscapeQueryText("a-b.c_d*e@f\xE9"), "a-b.c_d*e@f\xE9");
  // A line break must never reach the request line.
  EXPECT_EQ(EscapeQueryText("a\r\nHost: evil\tb"), "a%0D%0AHost%3A+evil%09b");
}

// 5000 quotes each escape to "%22". The escaped length is therefore exactly three times
// kMaxQueryLength, which shows that BuildQueryText cut the text before escaping.
TEST(EscapeQueryText, LongAndAllEscapable) {
  std::string q(5000, '"');
  MatchMode mode = kMatchAny;
  std::string text = EscapeQueryText(BuildQueryText(q, mode, 2, WEB, ""));
  EXPECT_EQ(text.size(), kMaxQueryLength * 3);  // cut at the query box's length
  mode = kMatchAll;
  // Only spaces in all mode on profile 1 leave no words, so the result is empty rather than a
  // stray "+".
  text = BuildQueryText(std::string(5000, ' '), mode, 1, WEB, "");
  EXPECT_EQ(text, "");
}

// Target defaults to a WEB search with no domain and no home page, which is what most FillTemplate
// cases need.
QueryTarget Target(int profile, unsigned type = WEB, std::string domain = "", std::string home = "") {
  QueryTarget t;
  t.profile = profile;
  t.type = type;
  t.domain = std::move(domain);
  t.home_page = std::move(home);
  return t;
}

struct FillCase {
  const char* templ;
  int profile;
  unsigned type;
  const char* domain;
  MatchMode mode;
  const char* url;
};

void PrintTo(const FillCase& c, std::ostream* os) { PrintCase(os, c.profile, c.mode, c.type, c.domain, c.templ); }

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, Url) {
  const FillCase& c = GetParam();
  MatchMode mode = c.mode;
  // Every case fills "red car" with 25 hits, so "$HITS" always becomes 25.
  EXPECT_EQ(FillTemplate(c.templ, Target(c.profile, c.type, c.domain), "red car", mode, 25), c.url);
}

// "$QUERY" and "$HITS" are replaced everywhere, but "$MODE" and "$DOMAIN" only at their first
// place. Any mode writes "or" and exact writes "and". An empty domain drops the whole
// "&domain=$DOMAIN" pair on profile 2, gives "world" on profile 11 and an empty value on profile
// 5. Profile 3 rewrites "SM=MC" by type and mode. Profile 7 turns "SW=web" into "SW=usenet" for
// USENET.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fill,
    ::testing::Values(
        FillCase{"http://h/s?q=$QUERY&n=$HITS&m=$HITS", 2, WEB, "", kMatchAny, "http://h/s?q=red+car&n=25&m=25"},
        FillCase{"http://h/s?a=$MODE&b=$MODE", 2, WEB, "", kMatchAny, "http://h/s?a=or&b=$MODE"},
        FillCase{"http://h/s?a=$MODE", 2, WEB, "", kMatchExact, "http://h/s?a=and"},
        FillCase{"http://h/s?q=$QUERY&domain=$DOMAIN&x=1", 2, WEB, "", kMatchAll, "http://h/s?q=red+car&x=1"},
        FillCase{"http://h/s?q=$QUERY&domain=$DOMAIN&x=1", 2, WEB, "uk", kMatchAll,
                 "http://h/s?q=red+car&domain=.uk&x=1"},
        FillCase{"http://h/s?r=$DOMAIN", 11, WEB, "", kMatchAny, "http://h/s?r=world"},
        FillCase{"http://h/s?r=$DOMAIN&s=$DOMAIN", 5, WEB, "", kMatchAny, "http://h/s?r=&s=$DOMAIN"},
        FillCase{"http://h/s?q=x&SM=MC", 3, LINK, "", kMatchAny, "http://h/s?q=x&SM=url"},
        FillCase{"http://h/s?q=x&SM=MC", 3, WEB, "", kMatchAny, "http://h/s?q=x&SM=SC"},
        FillCase{"http://h/s?q=x&SM=MC", 3, WEB, "", kMatchExact, "http://h/s?q=x&SM=phrase"},
        FillCase{"http://h/s?q=x&SM=MC", 3, WEB, "", kMatchAll, "http://h/s?q=x&SM=MC"},
        FillCase{"http://h/s?SW=web&q=$QUERY", 7, USENET, "", kMatchAny, "http://h/s?SW=usenet&q=red+car"},
        FillCase{"http://h/s?SW=web", 7, WEB, "", kMatchAny, "http://h/s?SW=web"},
        FillCase{"http://h/fixed", 1, WEB, "", kMatchAny, "http://h/fixed"}));

// The escaped search text goes into the template.
TEST(FillTemplate, QueryIsEscaped) {
  MatchMode mode = kMatchAll;
  // On profile 1 in all mode, the query goes through BuildQueryText first, so its "+" arrives as
  // "%2B".
  EXPECT_EQ(FillTemplate("http://h/?q=$QUERY", Target(1), "  red   car ", mode, 10), "http://h/?q=red+%2Bcar");
  // The quoted query switches the run to exact mode before "$MODE" is filled.
  mode = kMatchAny;
  // On profile 3, the quoted query sets exact mode before "$MODE" is filled, so "$MODE" becomes
  // "and" rather than "or". The caller's mode is changed too.
  EXPECT_EQ(FillTemplate("http://h/?q=$QUERY&m=$MODE", Target(3), "\"red car\"", mode, 10),
            "http://h/?q=%22red+car%22&m=and");
  EXPECT_EQ(mode, kMatchExact);
  mode = kMatchAny;
  // On profile 2, the backtick is escaped, but "@" and "*" are kept.
  EXPECT_EQ(FillTemplate("http://h/?q=$QUERY", Target(2), "a`b@c*d", mode, 10), "http://h/?q=a%60b@c*d");
  // Placeholders typed into the query are escaped, never expanded.
  EXPECT_EQ(FillTemplate("http://h/?q=$QUERY&n=$HITS", Target(2), "$HITS", mode, 10), "http://h/?q=%24HITS&n=10");
}

// Everything after "$HTTP" is the body, and the text before it becomes the first header line.
// Content-Length counts the body plus its trailing CRLF: "field=red+car&n=30" is 18 bytes, so 20.
TEST(FillTemplate, PostHeaderBlock) {
  MatchMode mode = kMatchAny;
  std::string body = "field=red+car&n=30";
  std::string expect_head =
      "http://host/POST /path HTTP 1.0\r\n"
      "Referer: http://home/\r\n"
      "Connection: Keep-Alive\r\n"
      "User-Agent: Mozilla/4.03 [en] (Win95; I)\r\n"
      "Content-Length: " +
      std::to_string(body.size() + 2) +
      "\r\n"
      "Content-type: application/x-www-form-urlencoded\r\n"
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
      "Accept-Charset: iso-8859-1,*,utf-8\r\n"
      "\r\n";
  EXPECT_EQ(FillTemplate("http://host/POST /path $HTTPfield=$QUERY&n=$HITS", Target(2, WEB, "", "http://home/"),
                         "red car", mode, 30),
            expect_head + body + "\r\n");
  // No Referer for a home page beginning with "*".
  std::string filled = FillTemplate("http://host/POST /p $HTTPq=1", Target(2, WEB, "", "*none"), "x", mode, 1);
  EXPECT_EQ(filled.find("Referer"), std::string::npos);
  // The body "q=1" is 3 bytes, and with CRLF the length is 5.
  EXPECT_NE(filled.find("Content-Length: 5\r\n"), std::string::npos);
  // A CR inside the home page's line never splits the header block.
  filled = FillTemplate("http://host/POST /p $HTTPq=1", Target(2, WEB, "", "http://home/\rX-Injected: 1"), "x", mode,
                        1);
  // The CR is removed from the home page, so the injected text stays part of the Referer value
  // instead of starting a header line of its own.
  EXPECT_NE(filled.find("Referer: http://home/X-Injected: 1\r\nConnection: Keep-Alive\r\n"), std::string::npos);
}

}  // namespace
}  // namespace queryhound
