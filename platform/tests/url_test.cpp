/*
 * Table-driven checks of plat::parse_url and plat::split_host_port: each row gives the input,
 * whether it parses, and the expected parts. The loops seed the outputs with stale values before
 * each call, so a refused input must clear the server (parse_url) or leave host untouched
 * (split_host_port).
 */
#include "platform/url.h"

#include <gtest/gtest.h>

namespace {

// One parse_url row; for refused rows only url and ok are checked.
struct UrlCase {
  const char* url;
  bool ok;
  unsigned service;
  const char* server;
  const char* object;
  unsigned port;
};

TEST(ParseUrl, TableOfCases) {
  // Default ports follow the scheme: 80, 443, 21 and 70, and 0 for file. An empty port after ':'
  // falls back to 80, while 0, 65536 and non-digits refuse the URL.
  const UrlCase cases[] = {
      // Nothing after the server gives "/".
      {"http://www.example.com", true, plat::kServiceHttp, "www.example.com", "/", 80},
      {"http://www.example.com/", true, plat::kServiceHttp, "www.example.com", "/", 80},
      {"http://www.example.com/a/b.htm?x=1&y=2#top", true, plat::kServiceHttp, "www.example.com",
       "/a/b.htm?x=1&y=2#top", 80},
      {"http://host:8080/x", true, plat::kServiceHttp, "host", "/x", 8080},
      {"http://host:/x", true, plat::kServiceHttp, "host", "/x", 80},
      // A query right after the server still belongs to the object.
      {"http://host?q=1", true, plat::kServiceHttp, "host", "/?q=1", 80},
      // Scheme case is ignored; the server's case is kept (the crawler
      // compares servers case-sensitively).
      {"HTTP://WWW.Example.COM/Index.HTM", true, plat::kServiceHttp, "WWW.Example.COM", "/Index.HTM", 80},
      {"  http://host/padded  ", true, plat::kServiceHttp, "host", "/padded", 80},
      {"http://user:pw@host:81/p", true, plat::kServiceHttp, "host", "/p", 81},
      {"http://10.1.2.3/", true, plat::kServiceHttp, "10.1.2.3", "/", 80},
      {"http://[::1]:8080/", true, plat::kServiceHttp, "[::1]", "/", 8080},
      {"https://secure.example/", true, plat::kServiceHttps, "secure.example", "/", 443},
      {"ftp://ftp.example.com/pub/file.zip", true, plat::kServiceFtp, "ftp.example.com", "/pub/file.zip", 21},
      {"gopher://g.example/1", true, plat::kServiceGopher, "g.example", "/1", 70},
      {"file:///c:/dir/page.htm", true, plat::kServiceFile, "", "/c:/dir/page.htm", 0},
      // Refused: no "://", relative links, unknown schemes, bad ports.
      {"www.example.com/index.htm", false, 0, "", "", 0},
      {"/index.htm", false, 0, "", "", 0},
      {"http:/host/x", false, 0, "", "", 0},
      {"http:host", false, 0, "", "", 0},
      {"mailto:someone@example.com", false, 0, "", "", 0},
      {"javascript:alert(1)", false, 0, "", "", 0},
      {"news://server/group", false, 0, "", "", 0},
      {"://host/", false, 0, "", "", 0},
      {"", false, 0, "", "", 0},
      {"http://", false, 0, "", "", 0},
      {"http:///path", false, 0, "", "", 0},
      {"http://host:0/", false, 0, "", "", 0},
      {"http://host:65536/", false, 0, "", "", 0},
      {"http://host:8o/", false, 0, "", "", 0},
      // Control characters would split a request line.
      {"http://host/a\r\nX-Injected: 1", false, 0, "", "", 0},
      {"http://host/a\nb", false, 0, "", "", 0},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    plat::ParsedUrl u;
    // Seeded so that a refused parse must actively clear the server.
    u.server = "stale";
    ASSERT_EQ(plat::parse_url(c.url, u), c.ok);
    if (!c.ok) {
      EXPECT_EQ(u.server, "");  // a refused URL leaves nothing behind
      continue;
    }
    EXPECT_EQ(u.service, c.service);
    EXPECT_EQ(u.server, c.server);
    EXPECT_EQ(u.object, c.object);
    EXPECT_EQ(u.port, c.port);
  }
}

TEST(ParseUrl, UserAndPasswordAreTakenApart) {
  plat::ParsedUrl u;
  // User and password split at the first ':' of the user part, so "s3cr:t" stays whole as the
  // password; the server starts after the '@'.
  ASSERT_TRUE(plat::parse_url("http://ann:s3cr:t@host/", u));
  EXPECT_EQ(u.user, "ann");
  EXPECT_EQ(u.password, "s3cr:t");
  EXPECT_EQ(u.server, "host");
  // An "@" in the object is not user information.
  ASSERT_TRUE(plat::parse_url("http://host/mail@me", u));
  EXPECT_EQ(u.user, "");
  EXPECT_EQ(u.object, "/mail@me");
}

TEST(SplitHostPort, Cases) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    unsigned port;
  } cases[] = {
      {"host", true, "host", 80},   {"host:8080", true, "host", 8080},
      {"host:", true, "host", 80},  {"1.2.3.4:3128", true, "1.2.3.4", 3128},
      {"[::1]", true, "[::1]", 80}, {"", false, "", 0},
      {":80", false, "", 0},        {"host:99999", false, "", 0},
      {"host:x", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Seeded so a failed split must leave host as it was; port is checked only on success.
    std::string host = "unchanged";
    std::uint16_t port = 1;
    // A missing or empty port gives 80; an empty host, a port above 65535 or a port with
    // non-digits fails.
    ASSERT_EQ(plat::split_host_port(c.text, host, port), c.ok);
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_EQ(host, "unchanged");
    }
  }
}

}  // namespace
