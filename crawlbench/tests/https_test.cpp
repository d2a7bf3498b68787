// Sites over https: items that know the scheme, its port and its server;
// the bundled site explored and harvested over https exactly as over http,
// over a few kept-open connections; redirects between the two schemes; and
// every certificate fault refused with its text, in the log and on the
// command line, never a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "crawlbench/engine/links.h"
#include "crawlbench/engine/url_item.h"
#include "crawlbench/tests/harness.h"
#include "testing/fixture_server.h"
#include "testing/program.h"
#include "testing/tls_authority.h"

namespace crawlbench {
namespace {

using crawlbench::testing::CountOf;
using crawlbench::testing::Harness;
using crawlbench::testing::ReadAll;
using fixture::FixtureServer;
using fixture::Response;
using fixture::TlsMode;

const std::string kSite = CRAWLBENCH_FIXTURE_SITE;

// Makes the test authority trusted; before any thread of the test starts.
void TrustTestAuthority() {
  const fixture::TestAuthority& ca = fixture::TestAuthority::instance();
  ASSERT_TRUE(ca.ok()) << ca.error();
  ca.trust();
}

// `text` with every `from` written as `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(HttpsItems, KnowTheSchemeItsDefaultPortAndTheirServer) {
  const struct {
    const char* url;
    unsigned service;
    int port;
    const char* origin;
  } cases[] = {
      {"https://host/a/b.htm", kServiceHttps, 443, "https://host"},
      {"HTTPS://host:443/a", kServiceHttps, 443, "https://host"},
      {"https://host:8443/a", kServiceHttps, 8443, "https://host:8443"},
      {"https://host:80/a", kServiceHttps, 80, "https://host:80"},
      {"http://host:443/a", kServiceHttp, 443, "http://host:443"},
      {"http://host/a", kServiceHttp, 80, "http://host"},
  };
  for (const auto& c : cases) {
    CUrlItem item(c.url);
    EXPECT_EQ(item.kind, kKindPage) << c.url;
    EXPECT_EQ(item.service, c.service) << c.url;
    EXPECT_EQ(item.port, c.port) << c.url;
    EXPECT_EQ(item.Origin(), c.origin) << c.url;
  }

  // One server: the same scheme, server name as written, and port.
  const struct {
    const char *a, *b;
    bool same;
  } pairs[] = {
      {"https://host/a.htm", "https://host:443/b/c.htm", true},
      {"https://host/a.htm", "http://host/a.htm", false},
      {"https://host:8080/a.htm", "http://host:8080/a.htm", false},
      {"https://host/a.htm", "https://host:8443/a.htm", false},
      {"https://host/a.htm", "https://HOST/a.htm", false},
  };
  for (const auto& p : pairs) EXPECT_EQ(CUrlItem(p.a).SameServer(CUrlItem(p.b)), p.same) << p.a << " " << p.b;

  // Links on an https page stay on https, with the page's port.
  CVisitedSet visited;
  const struct {
    const char *page, *link, *result;
  } links[] = {
      {"https://host/dir/index.htm", "/x/y.zip", "https://host/x/y.zip"},
      {"https://host:8443/dir/index.htm", "/x/y.zip", "https://host:8443/x/y.zip"},
      {"https://host/dir/index.htm", "../up.htm", "https://host/up.htm"},
      {"https://host/dir/index.htm", "http://other/p.htm", "http://other/p.htm"},
  };
  for (const auto& l : links) {
    std::string link = l.link;
    EXPECT_TRUE(ResolveLink(CUrlItem(l.page), link, visited)) << l.link;
    EXPECT_EQ(link, l.result) << l.page << " " << l.link;
  }
}

TEST(HttpsItems, AddSiteTakesHttpsAndStillRefusesOtherSchemes) {
  Harness h;
  std::string error;
  for (const char* refused : {"ftp://127.0.0.1/x", "file:///etc/passwd", "httpsx://127.0.0.1/", "https://"}) {
    error.clear();
    EXPECT_FALSE(h.frame->AddSite(refused, &error)) << refused;
    EXPECT_EQ(error, "You must specify a HTTP URL.") << refused;
  }
  EXPECT_EQ(h.frame->tree().Count(), 0u);
}

// Serves the bundled site under /crawlbench/ on every port of `web`, each
// answer keeping its connection open for the next request.
void ServeSiteKeptAlive(FixtureServer& web) {
  web.on_prefix("/crawlbench/", [](const fixture::Request& r) {
    std::string path = kSite + r.path.substr(std::string("/crawlbench").size());
    Response out;
    if (path.find("..") != std::string::npos) {
      out = Response::status_only("HTTP/1.1 403 Forbidden");
    } else {
      if (std::filesystem::is_directory(path)) path += "/index.html";
      if (std::filesystem::is_regular_file(path)) {
        out = Response::text(
            ReadAll(path), path.ends_with("htm") || path.ends_with("html") ? "text/html" : "application/octet-stream");
        out.status = "HTTP/1.1 200 OK";
      } else {
        out = Response::status_only("HTTP/1.1 404 Not Found");
      }
    }
    out.keep_alive = true;
    return out;
  });
}

// What one crawl of the bundled site gave, with the site's base URL
// written as "BASE": the tree (one line a node, indented by its depth),
// the file rows, the downloaded files by name, and the connections and
// GETs the server saw for it.
struct Harvest {
  std::vector<std::string> tree;
  std::vector<std::string> files;
  std::map<std::string, std::string> downloads;
  std::size_t connections = 0;
  std::size_t gets = 0;
  std::size_t requests = 0;
  std::size_t plain_requests = 0;  // requests that did not arrive over TLS
};

// The tree's lines below `parent`. The tree sorts by the whole URL, so
// that an external "http://" node sorts before "https://" pages but after
// "http://" ones; the lines are sorted with the base already replaced.
void TreeLines(const Harness& h, NodeHandle parent, const std::string& indent, const std::string& base,
               std::vector<std::string>& out) {
  std::map<std::string, NodeHandle> children;
  for (NodeHandle n : h.frame->tree().Children(parent))
    children.emplace(Replaced(std::string(h.frame->tree().Get(n)->text), base, "BASE"), n);
  for (const auto& [text, n] : children) {
    out.push_back(indent + text);
    TreeLines(h, n, indent + "  ", base, out);
  }
}

Harvest ExploreAndHarvest(FixtureServer& web, const std::string& base) {
  Harvest got;
  web.clear_requests();
  const std::size_t before = web.connections_accepted();
  COptions o;
  o.local_follow_max = -1;
  o.check_length = kCheckWhenFound;
  o.exclude_masks = "thumbs";
  Harness h(o);
  EXPECT_TRUE(h.frame->AddSite(base + "/crawlbench/index.html"));
  EXPECT_TRUE(h.WaitIdle());
  h.frame->SelectAll();
  h.frame->DownloadSelected();
  EXPECT_TRUE(h.WaitIdle());
  TreeLines(h, 0, "", base, got.tree);
  for (const std::string& row : h.FileRows()) got.files.push_back(Replaced(row, base, "BASE"));
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(h.dir.path() + "/dl", ec))
    got.downloads[e.path().filename().string()] = ReadAll(e.path().string());
  got.connections = web.connections_accepted() - before;
  for (const fixture::Request& r : web.requests()) {
    ++got.requests;
    got.gets += r.method == "GET" ? 1 : 0;
    got.plain_requests += r.secure ? 0 : 1;
  }
  EXPECT_EQ(CountOf(h.Log(), "connection problem"), 0) << h.Log();
  return got;
}

TEST(HttpsSite, ExploresAndHarvestsExactlyAsOverHttp) {
  TrustTestAuthority();
  FixtureServer web;
  ASSERT_NE(web.listen_tls(TlsMode::kGood), 0) << web.error();
  ServeSiteKeptAlive(web);

  const Harvest plain = ExploreAndHarvest(web, web.base_url());
  const Harvest secure = ExploreAndHarvest(web, web.tls_base_url());

  EXPECT_GT(plain.tree.size(), 10u);
  EXPECT_GT(plain.downloads.size(), 3u);
  EXPECT_EQ(secure.tree, plain.tree);
  EXPECT_EQ(secure.files, plain.files);
  EXPECT_EQ(secure.downloads, plain.downloads);
  EXPECT_EQ(secure.gets, plain.gets);
  EXPECT_EQ(secure.requests, plain.requests);  // HEADs included
  EXPECT_EQ(secure.plain_requests, 0u);
  EXPECT_EQ(plain.plain_requests, plain.requests);
  // The pages, HEADs and downloads share a few kept-open connections (one
  // browse thread, a few download threads, a 404 that closes its own):
  // far fewer than one a request.
  for (const Harvest* h : {&plain, &secure}) {
    EXPECT_GT(h->gets, 20u);
    EXPECT_LE(h->connections * 4, h->gets) << h->connections << " connections for " << h->gets << " GETs";
  }
}

TEST(HttpsSite, RedirectsLeadBetweenHttpAndHttps) {
  TrustTestAuthority();
  FixtureServer web;
  ASSERT_NE(web.listen_tls(TlsMode::kGood), 0) << web.error();
  // A start page and a file that each move to the other scheme.
  const struct {
    std::string start, other;
  } cases[] = {
      {web.base_url(), web.tls_base_url()},
      {web.tls_base_url(), web.base_url()},
  };
  for (const auto& c : cases) {
    web.clear_script();
    web.clear_requests();
    web.on("/start.htm", Response::redirect(c.other + "/landing.htm"));
    web.on("/landing.htm", Response::text("<a href=moved.zip>"));
    web.on("/moved.zip", Response::redirect(c.other + "/real.zip", "HTTP/1.1 301 Moved Permanently"));
    web.on("/real.zip", Response::text("zip over the other scheme", "application/zip"));
    Harness h;
    ASSERT_TRUE(h.frame->AddSite(c.start + "/start.htm"));
    ASSERT_TRUE(h.WaitIdle());
    // The link on the page is resolved against the URL that was asked for.
    ASSERT_EQ(h.FileRows(), std::vector<std::string>{c.start + "/moved.zip"}) << h.Log();
    h.frame->SelectAll();
    h.frame->DownloadSelected();
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(ReadAll(h.dir.path() + "/dl/moved.zip"), "zip over the other scheme") << h.Log();
    const bool other_is_tls = c.other.rfind("https:", 0) == 0;
    for (const fixture::Request& r : web.requests()) {
      const bool moved_here = r.path == "/landing.htm" || r.path == "/real.zip";
      EXPECT_EQ(r.secure, moved_here == other_is_tls) << r.path << " from " << c.start;
    }
  }
}

struct Fault {
  TlsMode mode;
  const char* text;
};

const Fault kFaults[] = {
    {TlsMode::kExpired, "certificate has expired"},        {TlsMode::kWrongName, "certificate is not for 127.0.0.1"},
    {TlsMode::kSelfSigned, "self-signed certificate"},     {TlsMode::kPlainText, "server does not speak TLS"},
    {TlsMode::kStallHandshake, "TLS handshake timed out"},
};

TEST(HttpsSite, EveryCertificateFaultIsLoggedAndNothingIsRead) {
  TrustTestAuthority();
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=page.htm><a href=f.zip>"));
  for (const Fault& f : kFaults) {
    const std::uint16_t port = web.listen_tls(f.mode);
    ASSERT_NE(port, 0) << web.error();
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/index.htm";
    Harness h;  // connecting (the handshake with it) bounded by 2 s
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(h.frame->AddSite(url));
    ASSERT_TRUE(h.WaitIdle()) << f.text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << f.text;
    const std::string log = h.Log();
    EXPECT_EQ(CountOf(log, "File " + url + " connection problem: " + f.text + "\n"), 1) << log;
    EXPECT_EQ(h.crawler.unreadable_sites.load(), 1) << f.text;
    const NodeHandle site = h.NodeOf(url);
    ASSERT_NE(site, 0u) << f.text;
    EXPECT_EQ(h.frame->tree().Image(site), kImageExplored) << f.text;
    EXPECT_EQ(h.frame->tree().Count(), 1u) << f.text;
    EXPECT_EQ(h.frame->files().Count(), 0u) << f.text;
  }
  EXPECT_EQ(web.request_count(), 0u);
}

TEST(HttpsCommandLine, EveryCertificateFaultEndsTheRunWithItsTextAndStatusOne) {
  TrustTestAuthority();  // the program inherits SSL_CERT_FILE
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=page.htm><a href=f.zip>"));
  ASSERT_NE(web.listen_tls(TlsMode::kGood), 0) << web.error();
  fixture::TempDir cwd;
  fixture::ProgramOptions o;
  o.cwd = cwd.path();
  o.deadline = std::chrono::seconds(30);

  fixture::ProgramOutcome good = fixture::run_program(CRAWLBENCH_BIN, {"--timeout", "2", web.tls_url("/index.htm")}, o);
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("    " + web.tls_url("/page.htm") + " [not explored]"), std::string::npos) << good.out;

  for (const Fault& f : kFaults) {
    const std::string url = "https://127.0.0.1:" + std::to_string(web.listen_tls(f.mode)) + "/index.htm";
    // A stalled handshake ends by the program's own time-out, not the deadline.
    fixture::ProgramOutcome r = fixture::run_program(CRAWLBENCH_BIN, {"--timeout", "2", url}, o);
    EXPECT_FALSE(r.timed_out) << f.text;
    EXPECT_EQ(r.status, 1) << f.text << "\n" << r.err;
    EXPECT_NE(r.err.find("File " + url + " connection problem: " + f.text), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("  " + url + " [explored]\nFiles (0):"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace crawlbench
