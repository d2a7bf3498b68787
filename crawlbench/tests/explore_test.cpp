// Exploring sites served on loopback: limits, failures, cancelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "crawlbench/engine/explorer.h"
#include "crawlbench/tests/harness.h"

namespace crawlbench {
namespace {

using crawlbench::testing::CountOf;
using crawlbench::testing::Harness;
using fixture::FixtureServer;
using fixture::Response;

// A small site: /a/index.htm links a page beside it, one below, one in
// another directory, one above, a file, an invalid link and itself.
void ServeSite(FixtureServer& web, const std::string& external = "") {
  web.on("/a/index.htm", Response::text("<html><A HREF=\"p1.htm\">1</A> <a href=sub/p2.htm>2</a>"
                                        "<a href=/b/x.htm>3</a><a href=../top.htm>4</a>"
                                        "<img src=pic.gif><a href=mailto:me@host>m</a>"
                                        "<a href=index.htm#top>self</a>" +
                                        (external.empty() ? "" : "<a href=" + external + ">ext</a>") + "</html>"));
  web.on("/a/p1.htm", Response::text("<a href=p1b.htm>"));
  web.on("/a/p1b.htm", Response::text("end"));
  web.on("/a/sub/p2.htm", Response::text("<a href=../p1.htm>back</a>"));
  web.on("/b/x.htm", Response::text("other directory"));
  web.on("/top.htm", Response::text("top"));
  web.on("/a/pic.gif", Response::text(std::string(20000, 'g'), "image/gif"));
}

TEST(Explore, DefaultsReadOnlyTheStartPage) {
  FixtureServer web;
  ServeSite(web);
  Harness h;
  // The tree and the list change only on the window thread (this one).
  const std::thread::id window_thread = std::this_thread::get_id();
  int changes = 0, elsewhere = 0;
  auto note = [&] { ++changes, elsewhere += std::this_thread::get_id() != window_thread; };
  h.frame->tree().on_change = [&](NodeHandle) { note(); };
  h.frame->files().on_change = [&](CFileList::Change, std::size_t) { note(); };
  ASSERT_TRUE(h.frame->AddSite(web.url("/a/index.htm")));
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_GT(changes, 5);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(Harness::Paths(web), std::vector<std::string>{"/a/index.htm"});
  NodeHandle site = h.NodeOf(web.url("/a/index.htm"));
  ASSERT_NE(site, 0u);
  EXPECT_EQ(h.frame->tree().Image(site), kImageExplored);
  // Page links are shown under the site, not explored.
  for (const char* path : {"/a/p1.htm", "/a/sub/p2.htm", "/b/x.htm", "/top.htm"}) {
    NodeHandle n = h.NodeOf(web.url(path));
    ASSERT_NE(n, 0u) << path;
    EXPECT_EQ(h.frame->tree().Get(n)->parent, site) << path;
    EXPECT_EQ(h.frame->tree().Image(n), kImageNotExplored) << path;
  }
  EXPECT_EQ(h.FileRows(), std::vector<std::string>{web.url("/a/pic.gif")});
  EXPECT_EQ(h.frame->files().At(0).size, "");  // length never checked
  // The start URL is not in the visited set, so its own link makes a node.
  EXPECT_EQ(h.frame->tree().Children(site).size(), 5u);
  std::string log = h.Log();
  EXPECT_EQ(CountOf(log, "Browsing " + web.url("/a/index.htm") + "\n"), 1);
  EXPECT_EQ(CountOf(log, "Finished browsing " + web.url("/a/index.htm") + "\n"), 1);
  EXPECT_EQ(h.frame->status().text[0], "Finished browsing " + web.url("/a/index.htm"));
  EXPECT_EQ(h.frame->status().text[2], "00");
  EXPECT_EQ(h.crawler.browse_threads.load(), 0);
  // The request went to the URL's own port with the crawler's agent name.
  ASSERT_GE(web.requests().size(), 1u);
  EXPECT_EQ(web.requests()[0].header("User-Agent"), "CBench100");
}

TEST(Explore, LocalFollowLimitsAndParentDirectories) {
  struct Case {
    int local_max;
    bool follow_parent;
    std::vector<std::string> fetched;
  } cases[] = {
      {0, false, {"/a/index.htm"}},
      {1, false, {"/a/index.htm", "/a/p1.htm"}},
      {-1, false, {"/a/index.htm", "/a/p1.htm", "/a/sub/p2.htm", "/a/index.htm", "/a/p1b.htm"}},
      {-1, true, {"/a/index.htm", "/a/p1.htm", "/a/sub/p2.htm", "/b/x.htm", "/top.htm", "/a/index.htm", "/a/p1b.htm"}},
  };
  for (const Case& c : cases) {
    FixtureServer web;
    ServeSite(web);
    COptions o;
    o.local_follow_max = c.local_max;
    o.follow_parent = c.follow_parent ? 1 : 0;
    Harness h(o);
    ASSERT_TRUE(h.frame->AddSite(web.url("/a/index.htm")));
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(Harness::Paths(web), c.fetched) << "max " << c.local_max << " parent " << c.follow_parent;
  }
}

TEST(Explore, ExternalSitesFollowTheirLimits) {
  struct Case {
    bool auto_follow;
    int follow_max;
    int max_depth;
    bool ext_read;
    bool third_read;
  } cases[] = {
      {false, 100, 2, false, false}, {true, 100, 2, true, false},  // the first site queues, the second does not
      {true, 100, 3, true, true},    {true, -1, 2, false, false},  // -1 follows no external site
      {true, 100, 1, false, false},
  };
  for (const Case& c : cases) {
    FixtureServer web, ext("127.0.0.2"), third("127.0.0.3");
    ASSERT_TRUE(ext.ok() && third.ok());
    ServeSite(web, ext.url("/"));
    ext.on("/", Response::text("<a href=" + third.url("/t.htm") + ">"));
    third.on("/t.htm", Response::text("third"));
    COptions o;
    o.auto_follow = c.auto_follow;
    o.external_follow_max = c.follow_max;
    o.external_max_depth = c.max_depth;
    Harness h(o);
    ASSERT_TRUE(h.frame->AddSite(web.url("/a/index.htm")));
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(ext.request_count() > 0, c.ext_read) << c.follow_max << "/" << c.max_depth;
    EXPECT_EQ(third.request_count() > 0, c.third_read) << c.follow_max << "/" << c.max_depth;
    // The external page is shown whether followed or not.
    EXPECT_NE(h.NodeOf(ext.url("/")), 0u);
    // Its own pages are shown too, under its node.
    if (c.ext_read) {
      EXPECT_NE(h.NodeOf(third.url("/t.htm"), h.NodeOf(ext.url("/"))), 0u);
    }
  }
}

TEST(Explore, ExternalSiteWaitsForItsNodeWhenTheWindowIsLate) {
  FixtureServer web, ext("127.0.0.2");
  ASSERT_TRUE(ext.ok());
  web.on("/index.htm", Response::text("<a href=" + ext.url("/") + ">ext</a>"));
  ext.on("/", Response::text("<a href=/e1.htm>e1</a>"));
  COptions o;
  o.auto_follow = true;
  Harness h(o);
  ASSERT_TRUE(h.frame->AddSite(web.url("/index.htm")));
  // The window (this thread) takes no message yet: the browse thread is
  // done with the first site and gets to the external one before the
  // window has made its node. It must not go on without it.
  ASSERT_TRUE(web.wait_for_requests(1, std::chrono::seconds(5)));
  EXPECT_FALSE(ext.wait_for_requests(1, std::chrono::milliseconds(300)));
  ASSERT_TRUE(h.WaitIdle());
  NodeHandle site = h.NodeOf(web.url("/index.htm"));
  ASSERT_NE(site, 0u);
  NodeHandle other = h.NodeOf(ext.url("/"), site);
  ASSERT_NE(other, 0u);
  EXPECT_NE(h.NodeOf(ext.url("/e1.htm"), other), 0u);
  EXPECT_EQ(ext.request_count(), 1u);
}

TEST(Explore, ServerNamesAreComparedExactly) {
  FixtureServer web;
  std::string port = std::to_string(web.port());
  web.on("/index.htm", Response::text("<a href=http://LOCALHOST:" + port +
                                      "/up.htm>"
                                      "<a href=http://localhost:" +
                                      port + "/low.htm>"));
  web.on("/up.htm", Response::text("x"));
  web.on("/low.htm", Response::text("x"));
  COptions o;
  o.local_follow_max = -1;
  Harness h(o);
  ASSERT_TRUE(h.frame->AddSite("http://localhost:" + port + "/index.htm"));
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(Harness::Paths(web), (std::vector<std::string>{"/index.htm", "/low.htm"}));
  EXPECT_NE(h.NodeOf("http://LOCALHOST:" + port + "/up.htm"), 0u);
}

TEST(Explore, FetchOffersTheFixedLoginAndFollowsRedirects) {
  FixtureServer web;
  web.on("/old.htm", Response::redirect("/new/index.htm"));
  web.on("/new/index.htm", [](const fixture::Request& r) {
    if (r.header("Authorization") != "Basic bWl2bzptaXZv")  // "mivo:mivo"
      return Response{.status = "HTTP/1.0 401 Unauthorized", .headers = {{"WWW-Authenticate", "Basic realm=\"x\""}}};
    return Response::text("<a href=found.htm>");
  });
  Harness h;
  ASSERT_TRUE(h.frame->AddSite(web.url("/old.htm")));
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(Harness::Paths(web), (std::vector<std::string>{"/old.htm", "/new/index.htm", "/new/index.htm"}));
  // Links resolve against the item's own url, not where the redirect led.
  EXPECT_NE(h.NodeOf(web.url("/found.htm")), 0u);
  EXPECT_EQ(CountOf(h.Log(), "Finished browsing " + web.url("/old.htm") + "\n"), 1);
}

TEST(Explore, AStartPageThatCannotBeFetchedLogsOneEntry) {
  FixtureServer web;
  web.on("/gone.htm", Response::status_only("HTTP/1.0 404 Not Found"));
  web.on("/loop.htm", Response::redirect("/loop.htm"));
  std::string refused;
  {
    FixtureServer closed;
    refused = closed.url("/x.htm");
  }
  struct Case {
    std::string url;
    std::string entry;
  } cases[] = {
      {web.url("/gone.htm"), "Skipped " + web.url("/gone.htm") + ": HTTP error 404!\n"},
      {refused, "File " + refused + " connection problem: "},
      {web.url("/loop.htm"), web.url("/loop.htm")},
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_TRUE(h.frame->AddSite(c.url));
    ASSERT_TRUE(h.WaitIdle());
    std::string log = h.Log();
    EXPECT_EQ(CountOf(log, c.entry), c.entry == c.url ? 2 : 1) << log;  // loop: Browsing + the failure
    EXPECT_EQ(CountOf(log, "\n"), 2) << log;                            // Browsing and the failure
    EXPECT_EQ(CountOf(log, "Finished browsing"), 0);
    EXPECT_EQ(h.frame->tree().Image(h.NodeOf(c.url)), kImageExplored);
    EXPECT_EQ(h.crawler.browse_threads.load(), 0);
    EXPECT_EQ(h.frame->status().text[2], "00");
  }
}

TEST(Explore, CancelBrowseStopsWithinOneLink) {
  FixtureServer web;
  std::string index;
  for (int i = 0; i < 40; ++i) index += "<a href=p" + std::to_string(i) + ".htm>";
  web.on("/index.htm", Response::text(index));
  Harness h;
  COptions o;
  o.local_follow_max = -1;
  h.crawler.SetOptions(o);
  Crawler* crawler = &h.crawler;
  web.on_prefix("/p", [crawler](const fixture::Request& r) {
    if (r.path == "/p2.htm") crawler->cancel_browse.store(true);  // the user presses Cancel Browse
    return Response::text("page");
  });
  ASSERT_TRUE(h.frame->AddSite(web.url("/index.htm")));
  ASSERT_TRUE(h.WaitIdle());
  std::vector<std::string> paths = Harness::Paths(web);
  EXPECT_EQ(paths.back(), "/p2.htm");
  EXPECT_EQ(paths.size(), 4u);
  int unexplored = 0;
  for (NodeHandle n : h.frame->tree().Children(h.NodeOf(web.url("/index.htm"))))
    unexplored += h.frame->tree().Image(n) == kImageNotExplored;
  EXPECT_EQ(unexplored, 37);
  EXPECT_FALSE(h.crawler.cancel_browse.load());  // reset once the thread count reached 0
}

TEST(Explore, AFileGivenAsASiteGoesToTheFileList) {
  FixtureServer web;
  web.on("/x.zip", Response::text("<a href=inner.htm>", "application/zip"));
  Harness h;
  ASSERT_TRUE(h.frame->AddSite(web.url("/x.zip")));
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(h.FileRows(), std::vector<std::string>{web.url("/x.zip")});
  EXPECT_EQ(Harness::Paths(web), std::vector<std::string>{"/x.zip"});  // still read as a page
  EXPECT_EQ(h.frame->tree().Count(), 1u);                              // only the link found on it
}

TEST(Explore, AddSiteTakesHttpUrlsOnly) {
  Harness h;
  std::string error;
  EXPECT_FALSE(h.frame->AddSite("ftp://host/x", &error));
  EXPECT_EQ(error, "You must specify a HTTP URL.");
  EXPECT_FALSE(h.frame->AddSite("http://", &error));
  EXPECT_EQ(h.frame->tree().Count(), 0u);
  // A text without ':' gets "http://"; the start URL is stripped.
  ASSERT_TRUE(h.frame->AddSite("127.0.0.2/dir/?x=1#top"));
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_NE(h.NodeOf("http://127.0.0.2/dir"), 0u);
}

TEST(Explore, BadPagesNeitherCrashNorHang) {
  FixtureServer web;
  std::string nul_page = std::string("<a href=\0a.htm>", 15) + "<img src=" + std::string(1 << 20, 'v') + ">" +
                         "<a href=" + std::string(10000, 'L') + ".htm>" + "<a <b <c";
  web.on("/nul.htm", Response::text(nul_page));
  web.on("/stall.htm", Response{.body = "<a href=early.htm> and then nothing", .stall_after = 18});
  // All of the body sent, no length given, and the connection never closed.
  web.on("/forever.htm", Response{.body = "<a href=sent.htm>", .stall_after = 1000, .content_length = false});
  COptions o;
  o.local_follow_max = -1;
  Harness h(o);
  plat::http::Timeouts t = h.crawler.session.timeouts();
  t.receive = plat::Millis(300);  // how long a silent server is waited for
  h.crawler.session.set_timeouts(t);
  for (const char* p : {"/nul.htm", "/stall.htm", "/forever.htm"}) ASSERT_TRUE(h.frame->AddSite(web.url(p)));
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_NE(h.NodeOf(web.url("/a.htm")), 0u);                                // the NUL was dropped by the cleaning
  EXPECT_EQ(h.NodeOf(web.url("/" + std::string(10000, 'L') + ".htm")), 0u);  // too long a link: skipped
  EXPECT_NE(h.NodeOf(web.url("/early.htm")), 0u);                            // what arrived before the stall
  EXPECT_NE(h.NodeOf(web.url("/sent.htm")), 0u);
  for (const char* p : {"/nul.htm", "/stall.htm", "/forever.htm"})
    EXPECT_EQ(h.frame->tree().Image(h.NodeOf(web.url(p))), kImageExplored) << p;
}

// Steps taken while the window is busy ride on the one message on its
// way; the bar ends where single steps would leave it (past 100 it starts
// over), and steps taken while no window listens do not stop later ones.
TEST(Explore, ProgressStepsTakenWhileTheWindowIsBusyAllCount) {
  Harness h;
  std::thread worker([&h] {
    for (int i = 0; i < 250; ++i) h.crawler.ProgressStep();
  });
  worker.join();
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(h.frame->status().activity, 50);
  h.crawler.SetWindow(0);
  h.crawler.ProgressStep();  // nobody to tell: dropped
  h.crawler.SetWindow(h.frame->hwnd());
  h.crawler.ProgressStep();
  h.crawler.ProgressStep();
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(h.frame->status().activity, 52);
}

TEST(Explore, APageWithAHundredThousandLinks) {
  FixtureServer web;
  std::string many;
  char link[32];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(link, sizeof link, "<a href=f%06d.htm>", i);
    many += link;
  }
  web.on("/many.htm", Response::text(many));
  Harness h;
  ASSERT_TRUE(h.frame->AddSite(web.url("/many.htm")));
  ASSERT_TRUE(h.WaitIdle(std::chrono::milliseconds(60000)));
  EXPECT_EQ(h.frame->tree().Children(h.NodeOf(web.url("/many.htm"))).size(), 100000u);
  EXPECT_EQ(Harness::Paths(web).size(), 1u);
}

}  // namespace
}  // namespace crawlbench

namespace crawlbench {
namespace {

// Links as real documentation trees write them: a page that links itself
// through "./", folders with a dot in their name and a trailing slash, a
// bare '%'. The walk ends, and each request is the one a browser makes.
TEST(Explore, ResolvedLinksAreTheUrlsABrowserRequests) {
  FixtureServer web;
  web.on("/doc/self.htm", Response::text("<a href=./self.htm><a href=./sub/../self.htm><a href=python3.11/>"
                                         "<a href=100%.htm><a href=./deeper/./index.htm>"));
  web.on("/doc/python3.11/", Response::text("<a href=./index.html><a href=../self.htm>"));
  web.on("/doc/python3.11/index.html", Response::text("inside"));
  web.on("/doc/100%25.htm", Response::text("percent"));
  web.on("/doc/deeper/index.htm", Response::text("<a href=./index.htm><a href=../deeper/./index.htm>"));
  COptions o;
  o.local_follow_max = -1;
  Harness h(o);
  ASSERT_TRUE(h.frame->AddSite(web.url("/doc/self.htm")));
  ASSERT_TRUE(h.WaitIdle());
  std::vector<std::string> paths = Harness::Paths(web);
  std::sort(paths.begin(), paths.end());
  // The start URL is not in the visited set: its own link reads it once
  // more, and then it is known.
  EXPECT_EQ(paths, (std::vector<std::string>{"/doc/100%25.htm", "/doc/deeper/index.htm", "/doc/python3.11/",
                                             "/doc/python3.11/index.html", "/doc/self.htm", "/doc/self.htm"}));
  // The folder is a page in the tree, not a file with the extension "11/".
  EXPECT_NE(h.NodeOf(web.url("/doc/python3.11/")), 0u);
  EXPECT_TRUE(h.FileRows().empty());
}

}  // namespace
}  // namespace crawlbench
