// The bundled fixture site, explored and harvested end to end. Its link to
// the external site names 127.0.0.2:18089; the pages are served with that
// address rewritten to a second server of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "crawlbench/tests/harness.h"

namespace crawlbench {
namespace {

using crawlbench::testing::Harness;
using crawlbench::testing::ReadAll;
using fixture::FixtureServer;
using fixture::Response;

const std::string kSite = CRAWLBENCH_FIXTURE_SITE;
const std::string kExternalInPages = "127.0.0.2:18089";

// Serves the site folder under /crawlbench/, rewriting the external address.
void ServeSite(FixtureServer& web, const std::string& external_hostport) {
  web.on_prefix("/crawlbench/", [external_hostport](const fixture::Request& r) {
    std::string path = kSite + r.path.substr(std::string("/crawlbench").size());
    if (path.find("..") != std::string::npos) return Response::status_only("HTTP/1.0 403 Forbidden");
    if (std::filesystem::is_directory(path)) path += "/index.html";
    if (!std::filesystem::is_regular_file(path)) return Response::status_only("HTTP/1.0 404 Not Found");
    std::string body = ReadAll(path);
    for (std::size_t at; (at = body.find(kExternalInPages)) != std::string::npos;)
      body.replace(at, kExternalInPages.size(), external_hostport);
    return Response::text(body,
                          path.ends_with("html") || path.ends_with("htm") ? "text/html" : "application/octet-stream");
  });
}

TEST(FixtureSite, ExploreEverythingAndHarvest) {
  FixtureServer web, ext("127.0.0.2");
  ASSERT_TRUE(ext.ok());
  std::string ext_hostport = "127.0.0.2:" + std::to_string(ext.port());
  ServeSite(web, ext_hostport);
  ServeSite(ext, ext_hostport);
  COptions o;
  o.local_follow_max = -1;
  o.auto_follow = 1;
  o.check_length = kCheckWhenFound;
  o.exclude_masks = "thumbs";
  Harness h(o);
  ASSERT_TRUE(h.frame->AddSite(web.url("/crawlbench/index.html")));
  ASSERT_TRUE(h.WaitIdle());

  std::set<std::string> fetched;
  for (const std::string& p : Harness::Paths(web)) fetched.insert(p);
  for (const char* page : {"/crawlbench/index.html", "/crawlbench/docs/license.html", "/crawlbench/docs/guide/ch6.html",
                           "/crawlbench/gallery/view3.htm", "/crawlbench/news.shtml", "/crawlbench/about",
                           "/crawlbench/frames/inner.html", "/crawlbench/files/old/index.html"})
    EXPECT_TRUE(fetched.count(page)) << page;
  // Above the start folder: shown, not followed.
  EXPECT_FALSE(fetched.count("/outside.html"));
  EXPECT_NE(h.NodeOf(web.url("/outside.html")), 0u);
  EXPECT_EQ(h.NodeOf("mailto:webmaster@127.0.0.1"), 0u);
  // The external site was explored under its own node.
  EXPECT_TRUE(ext.request_count() >= 3);

  std::set<std::string> rows;
  for (const std::string& r : h.FileRows()) rows.insert(r);
  EXPECT_TRUE(rows.count(web.url("/crawlbench/files/setup.exe")));         // from an area tag
  EXPECT_TRUE(rows.count(web.url("/crawlbench/files/old/archive2.ZIP")));  // extension in capitals
  EXPECT_TRUE(rows.count("http://" + ext_hostport + "/crawlbench/ext/ext.zip"));
  EXPECT_FALSE(rows.count(web.url("/crawlbench/files/data2.zip")));          // 200000 bytes: too large
  EXPECT_FALSE(rows.count(web.url("/crawlbench/gallery/pic0.jpg")));         // 5000 bytes: too small
  EXPECT_FALSE(rows.count(web.url("/crawlbench/files/readme.txt")));         // not an included extension
  EXPECT_FALSE(rows.count(web.url("/crawlbench/gallery/thumbs/pic1.gif")));  // excluded

  h.frame->SelectAll();
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  std::string dl = h.dir.path() + "/dl/";
  EXPECT_EQ(ReadAll(dl + "setup.exe"), ReadAll(kSite + "/files/setup.exe"));
  EXPECT_EQ(ReadAll(dl + "archive2.ZIP"), ReadAll(kSite + "/files/old/archive2.ZIP"));
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(h.dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, rows.size() + 1);  // the downloads and the log, nothing elsewhere
}

}  // namespace
}  // namespace crawlbench
