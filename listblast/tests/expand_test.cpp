/*
 * Checks how engine request templates are filled in. ExpandText runs its placeholder steps in a
 * fixed order over the text as it grows, and each step replaces one or two occurrences. Values are
 * form-encoded, and spaces become "+" only in some fields. The tests also cover CategoryValue
 * picking an entry from a comma list and SplitRequestUrl's host, port and object. ExpandTemplate's
 * choice of GET or POST, its headers and Referer, and the escaping that keeps site data from
 * breaking a request are checked last. Each test starts from the fixed person and site in Data and
 * changes single fields.
 */
#include "listblast/engine/expand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listblast {
namespace {

// Shared inputs for every test. Only keywords 0 to 2 are set, and the list holds ten, so the
// keyword lists below end in runs of separators for the seven empty ones.
struct Data {
  PersProp pers;
  CURLSheet site;
  std::string url = "http://www.mysite.example/index.html";
  Data() {
    pers.first = "Ann";
    pers.last = "Lee";
    pers.company = "Big Blue Widgets";
    pers.email = "ann@mysite.example";
    site.prop.title = "My Site";
    site.prop.keywords[0] = "red";
    site.prop.keywords[1] = "green apple";
    site.prop.keywords[2] = "blue";
    // Category index 1 matters only where a test passes a category list.
    site.desc.category = 1;
  }
  // The category list defaults to empty, and CategoryValue gives "" for an empty list, so
  // $CATEGORY expands to nothing unless a test supplies one.
  std::string Expand(const std::string& tmpl, const std::string& cats = "") const {
    return ExpandText(tmpl, pers, site, url, cats);
  }
};

// Each case traces one rule. $FIRSTNAME's step runs twice and each run replaces one occurrence, so
// the third copy stays.
TEST(ExpandText, ReplacementStepsInOrder) {
  Data d;
  struct Case {
    const char* what;
    std::string tmpl;
    std::string want;
  };
  // $KEYWORD2 keeps its space while $COMPANY and $TITLE get "+". The second $EMAIL stays because
  // its step runs once. An empty $PHONE simply vanishes. Characters written in the template itself
  // are not encoded.
  std::vector<Case> cases = {
      {"$FIRSTNAME three times: only two replaced", "$FIRSTNAME/$FIRSTNAME/$FIRSTNAME", "Ann/Ann/$FIRSTNAME"},
      {"space to plus only in the listed fields", "c=$COMPANY&t=$TITLE&k=$KEYWORD2",
       "c=Big+Blue+Widgets&t=My+Site&k=green apple"},
      {"keyword lists include the empty fields", "$KEYWORDS|$KEYCOMMAS",
       "red+green apple+blue+++++++|red,+green apple,+blue,+,+,+,+,+,+,+"},
      {"unknown and repeated placeholders stay", "$EMAIL $EMAIL $NOPE $URL",
       "ann@mysite.example $EMAIL $NOPE http://www.mysite.example/index.html"},
      {"$NOHTTPURL drops the scheme", "u=$NOHTTPURL", "u=www.mysite.example/index.html"},
      {"$KEYWORDA is keyword 10, $KEYWORD1 is not a prefix match of it", "$KEYWORD1,$KEYWORDA", "red,"},
      {"the template's own text stays as written", "&=#%+\xE9$PHONE", "&=#%+\xE9"},
  };
  // The case's description goes into the failure message, so a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(d.Expand(c.tmpl), c.want) << c.what;
}

// Trace: "Lee & Sons = 100% #1" becomes "Lee+%26+Sons+%3D+100%25+%231". "&", "=", "%" and "#" are
// escaped, and "+" in the email becomes %2B so it is not read as a space. "@", ":", "/" and "?"
// pass through.
TEST(ExpandText, ValuesAreFormEncodedAndTheKeywordSeparatorsStay) {
  Data d;
  d.pers.company = "Lee & Sons = 100% #1";
  d.pers.email = "me+x@example.com";
  d.site.prop.keywords[0] = "caf\xE9 au lait";
  d.site.prop.keywords[1] = "a,b";
  d.site.prop.keywords[2].clear();
  // The stray "%zz" is escaped to "%25zz" rather than kept as an escape, and the query's "=" and
  // "&" become %3D and %26.
  d.url = "http://x.example/a%zz?p=1&q=2";
  EXPECT_EQ(d.Expand("c=$COMPANY&e=$EMAIL&u=$URL&n=$NOHTTPURL"),
            "c=Lee+%26+Sons+%3D+100%25+%231&e=me%2Bx@example.com&u=http://x.example/a%25zz?p%3D1%26q%3D2"
            "&n=x.example/a%25zz?p%3D1%26q%3D2");
  // The "+" and ",+" separators stay raw. A comma inside a keyword is not escaped, the high byte
  // becomes %E9, and clearing keyword 2 adds one more empty slot: eight "+" after "a,b".
  EXPECT_EQ(d.Expand("$KEYWORDS|$KEYCOMMAS|$KEYWORD1"),
            "caf%E9 au lait+a,b++++++++|caf%E9 au lait,+a,b,+,+,+,+,+,+,+,+|caf%E9 au lait");
  // The engine's category values are its own text, written as it wants them.
  EXPECT_EQ(d.Expand("$CATEGORY", "x+y%20z,b&c"), "b&c");
}

// Only address, city, state, country and description (and company and title above) turn spaces
// into "+". Names, logins, phone numbers, zip, email and both URLs keep them.
TEST(ExpandText, SpacesBecomePlusOnlyInTheAddressLikeFields) {
  Data d;
  d.pers.address = "1 Main St";
  d.pers.city = "New Haven";
  d.pers.state = "New York";
  d.pers.country = "United States";
  d.pers.first = "Ann Marie";
  d.pers.tel = "555 1234";
  d.pers.fax = "555 9999";
  d.pers.zip = "06 510";
  d.pers.email = "a b@x";
  d.site.prop.username = "ann lee";
  d.site.prop.password = "p w";
  d.site.desc.description = "Seeds and tools";
  d.url = "http://x.example/a b";
  EXPECT_EQ(d.Expand("$ADDRESS|$CITY|$STATE|$COUNTRY|$DESCRIPTION"),
            "1+Main+St|New+Haven|New+York|United+States|Seeds+and+tools");
  EXPECT_EQ(d.Expand("$FIRSTNAME|$USERNAME|$PASSWORD|$PHONE|$FAX|$ZIPCODE|$EMAIL|$URL|$NOHTTPURL"),
            "Ann Marie|ann lee|p w|555 1234|555 9999|06 510|a b@x|http://x.example/a b|x.example/a b");
  // Steps listed twice replace two occurrences, the others one.
  EXPECT_EQ(d.Expand("$LASTNAME$LASTNAME$LASTNAME|$PASSWORD$PASSWORD$PASSWORD|$USERNAME$USERNAME"),
            "LeeLee$LASTNAME|p wp w$PASSWORD|ann lee$USERNAME");
}

TEST(ExpandText, InsertedValuesAreSeenByLaterSteps) {
  Data d;
  // Each step works on the text the earlier steps produced, so a value that holds a placeholder is
  // expanded again.
  d.pers.first = "A$LASTNAME";
  // Step 2 replaces the "$LASTNAME" that step 1 inserted, step 4 the template's own.
  EXPECT_EQ(d.Expand("f=$FIRSTNAME&l=$LASTNAME"), "f=ALee&l=Lee");
}

// $NOHTTPURL is left as written when the site URL has no scheme to drop, while $URL still inserts
// the URL whole.
TEST(ExpandText, NoHttpUrlWithoutSchemeStaysInTheRequest) {
  Data d;
  d.url = "www.mysite.example";
  EXPECT_EQ(d.Expand("u=$NOHTTPURL&v=$URL"), "u=$NOHTTPURL&v=www.mysite.example");
}

// An index past the end picks the last entry, as 12 and 13 do. Entries keep their leading spaces,
// and an empty list or an empty entry gives "".
TEST(CategoryValue, PicksEntryOrLastOrEmpty) {
  struct Case {
    std::string list;
    int category;
    std::string want;
  };
  std::vector<Case> cases = {
      {"x0,x1,x2", 0, "x0"}, {"x0,x1,x2", 12, "x2"}, {"x0,x1,x2", 2, "x2"}, {"x0, x1,x2", 1, " x1"},
      {"", 5, ""},           {"only", 13, "only"},   {"a,,c", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CategoryValue(c.list, c.category), c.want) << c.list << " " << c.category;
  // The same rule applies inside ExpandText: category 12 on a three-entry list gives "x2".
  Data d;
  d.site.desc.category = 12;
  EXPECT_EQ(d.Expand("cat=$CATEGORY", "x0,x1,x2"), "cat=x2");
}

// Defaults: port 80, object "/" when there is no path, and "/?q=1" when the query follows the host
// directly. An empty port after ":" also means 80, and a URL without a scheme is accepted.
TEST(SplitRequestUrl, HostPortObject) {
  struct Case {
    std::string url;
    bool ok;
    std::string host;
    int port;
    std::string object;
  };
  // Failure cases: no host, port 99999, a non-digit port, a space in the host, and CR LF in the
  // host. Each must give ok=false, empty host and object, and port 80.
  std::vector<Case> cases = {
      {"http://a.example/add?x=1", true, "a.example", 80, "/add?x=1"},
      {"http://a.example", true, "a.example", 80, "/"},
      {"http://a.example:8080", true, "a.example", 8080, "/"},
      {"https://a.example:81/p", true, "a.example", 81, "/p"},
      {"a.example/p", true, "a.example", 80, "/p"},
      {"http://a.example?q=1", true, "a.example", 80, "/?q=1"},
      {"http://a.example:/p", true, "a.example", 80, "/p"},
      {"", false, "", 80, ""},
      {"http://", false, "", 80, ""},
      {"http://a.example:99999/", false, "", 80, ""},
      {"http://a.example:8x/", false, "", 80, ""},
      {"http://bad host/", false, "", 80, ""},
      {"http://evil\r\nX: 1/", false, "", 80, ""},
  };
  for (const Case& c : cases) {
    SplitUrl s = SplitRequestUrl(c.url);
    EXPECT_EQ(s.ok, c.ok) << c.url;
    EXPECT_EQ(s.host, c.host) << c.url;
    EXPECT_EQ(s.port, c.port) << c.url;
    EXPECT_EQ(s.object, c.object) << c.url;
  }
}

// Builds an engine row named "E" with categories "c0,c1". Tests override the flags and the submit
// page when they need the REFERER flag or a particular Referer source.
EngineRow Engine(std::string request, std::string flags = "", std::string submit = "http://www.sub.example/add.html") {
  return EngineRow{"E", std::move(request), "c0,c1", std::move(submit), std::move(flags)};
}

// A GET sends text/html headers, no body and no Referer. A "/POSTIT " marker makes a POST: the
// text before the marker is the object and the text after it is the body.
TEST(ExpandTemplate, GetAndPostRequests) {
  Data d;
  SubmitRequest get = ExpandTemplate(Engine("http://a.example/add?url=$URL&e=$EMAIL"), d.pers, d.site, d.url);
  EXPECT_EQ(get.verb, Verb::kGet);
  EXPECT_EQ(get.host, "a.example");
  EXPECT_EQ(get.port, 80);
  EXPECT_EQ(get.object, "/add?url=http://www.mysite.example/index.html&e=ann@mysite.example");
  EXPECT_FALSE(get.referer);
  EXPECT_EQ(get.headers, "Accept: text/html\r\nContent-type: text/html\r\n");
  EXPECT_EQ(get.body, "");

  SubmitRequest post = ExpandTemplate(Engine("http://b.example/cgi/add/POSTIT url=$URL&email=$EMAIL", "REFERER"),
                                      d.pers, d.site, d.url);
  EXPECT_EQ(post.verb, Verb::kPost);
  EXPECT_EQ(post.host, "b.example");
  EXPECT_EQ(post.port, 80);
  EXPECT_EQ(post.object, "/cgi/add");
  EXPECT_EQ(post.body, "url=http://www.mysite.example/index.html&email=ann@mysite.example");
  ASSERT_TRUE(post.referer);
  EXPECT_EQ(*post.referer, "sub.example/add.html");

  // Marker at the very end after an explicit port: POST with an empty body.
  SubmitRequest empty = ExpandTemplate(Engine("http://c.example:8081/go/POSTIT "), d.pers, d.site, d.url);
  EXPECT_EQ(empty.verb, Verb::kPost);
  EXPECT_EQ(empty.port, 8081);
  EXPECT_EQ(empty.object, "/go");
  EXPECT_EQ(empty.body, "");
  EXPECT_FALSE(empty.referer);  // no "REFERER" flag

  // "/POSTIT" without its space is no marker.
  SubmitRequest nomark = ExpandTemplate(Engine("http://c.example/go/POSTITx=1", "REFERER"), d.pers, d.site, d.url);
  EXPECT_EQ(nomark.verb, Verb::kGet);
  EXPECT_EQ(nomark.object, "/go/POSTITx=1");
  EXPECT_FALSE(nomark.referer);  // GETs never carry one

  // A "#" in the submit page would end the Referer's target: escaped.
  SubmitRequest hash = ExpandTemplate(Engine("http://c.example/POSTIT a", "REFERER", "http://www.sub.example/add#form"),
                                      d.pers, d.site, d.url);
  EXPECT_EQ(*hash.referer, "sub.example/add%23form");
  // Only a POST carries the form content type. The GET above sent text/html.
  EXPECT_EQ(hash.headers, "Accept: text/html\r\nContent-type: application/x-www-form-urlencoded\r\n");

  // A submit page without "http://www." is used whole.
  SubmitRequest whole = ExpandTemplate(Engine("http://c.example/POSTIT a", "REFERER", "http://sub.example/x"), d.pers,
                                       d.site, d.url);
  EXPECT_EQ(*whole.referer, "http://sub.example/x");
}

// In a GET target, CR LF becomes %0D%0A, a description's space becomes "+", a keyword's space
// becomes %20, and a tab becomes %09. None of them can end the request line.
TEST(ExpandTemplate, SiteDataCannotSplitTheRequest) {
  Data d;
  d.site.desc.description = "line one\r\nHost: evil";
  d.site.prop.keywords[0] = "a b";
  d.site.prop.title = "t\tab";
  SubmitRequest get = ExpandTemplate(Engine("http://a.example/add?d=$DESCRIPTION&k=$KEYWORD1&t=$TITLE"), d.pers, d.site,
                                     d.url);
  EXPECT_EQ(get.object, "/add?d=line+one%0D%0AHost:+evil&k=a%20b&t=t%09ab");
  SubmitRequest post = ExpandTemplate(
      Engine("http://a.example/add/POSTIT d=$DESCRIPTION&k=$KEYWORD1", "REFERER", "http://www.sub.example/a b\r\nX: y"),
      d.pers, d.site, d.url);
  // The body is sent with its length and keeps its bytes.
  EXPECT_EQ(post.body, "d=line+one\r\nHost:+evil&k=a b");
  // The Referer header gets the same escaping, so the CR LF in the submit page cannot start an
  // extra header.
  EXPECT_EQ(*post.referer, "sub.example/a%20b%0D%0AX:%20y");
  // Data poured into the host part makes the URL unusable, not a second header.
  SubmitRequest host = ExpandTemplate(Engine("http://$DESCRIPTION/x"), d.pers, d.site, d.url);
  EXPECT_EQ(host.host, "");
  EXPECT_EQ(host.object, "");
  // A "#" would end the target at the HTTP client and lose what follows.
  d.site.desc.description = "We are #1 #2";
  SubmitRequest hash = ExpandTemplate(Engine("http://a.example/add?d=$DESCRIPTION&e=$EMAIL"), d.pers, d.site, d.url);
  // "#" becomes %23 in both the GET target and the POST body.
  EXPECT_EQ(hash.object, "/add?d=We+are+%231+%232&e=ann@mysite.example");
  SubmitRequest hash_post = ExpandTemplate(Engine("http://a.example/add/POSTIT d=$DESCRIPTION"), d.pers, d.site, d.url);
  EXPECT_EQ(hash_post.body, "d=We+are+%231+%232");
}

}  // namespace
}  // namespace listblast
