// The panes in the window model follow what the threads report.
#include <gtest/gtest.h>

#include "crawlbench/tests/harness.h"
#include "crawlbench/ui/panes.h"

namespace crawlbench {
namespace {

namespace pu = plat::ui;
using crawlbench::testing::Harness;
using fixture::FixtureServer;
using fixture::Response;

// The index links two pages and two zip files; nolen.zip is served without a Content-Length
// header.
TEST(Panes, TreeAndFileListShowTheExploredSite) {
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=b.htm><a href=a.htm><a href=big.zip><a href=nolen.zip>"));
  web.on("/big.zip", Response::text(std::string(20000, 'z')));
  Response nolen = Response::text(std::string(20000, 'n'));
  nolen.content_length = false;
  web.on("/nolen.zip", nolen);
  COptions o;
  // With kCheckWhenFound, big.zip shows its 20000-byte length, while nolen.zip, which has no
  // length header, shows "<Unknown>".
  o.check_length = kCheckWhenFound;
  Harness h(o);
  ui::CrawlerPanes panes(*h.frame);
  ASSERT_TRUE(h.frame->AddSite(web.url("/index.htm")));
  ASSERT_TRUE(h.WaitIdle());
  plat::Hwnd dlg = panes.hwnd();
  std::vector<pu::Node> top = pu::tree_children(dlg, ui::kSiteTreeId, pu::kRoot);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(pu::tree_get_text(dlg, ui::kSiteTreeId, top[0]), web.url("/index.htm"));
  EXPECT_EQ(pu::tree_get_image(dlg, ui::kSiteTreeId, top[0]), kImageExplored);
  std::vector<pu::Node> pages = pu::tree_children(dlg, ui::kSiteTreeId, top[0]);
  ASSERT_EQ(pages.size(), 2u);
  // a.htm comes first although the index links it after b.htm, so the children are sorted.
  EXPECT_EQ(pu::tree_get_text(dlg, ui::kSiteTreeId, pages[0]), web.url("/a.htm"));  // sorted
  EXPECT_EQ(pu::tree_get_image(dlg, ui::kSiteTreeId, pages[1]), kImageNotExplored);
  ASSERT_EQ(pu::list_count(dlg, ui::kFileListId), 2);
  EXPECT_EQ(pu::list_get_text(dlg, ui::kFileListId, 0, 0), web.url("/big.zip"));
  EXPECT_EQ(pu::list_get_text(dlg, ui::kFileListId, 0, 1), "20000");
  EXPECT_EQ(pu::list_get_text(dlg, ui::kFileListId, 1, 1), "<Unknown>");
  EXPECT_EQ(pu::list_get_image(dlg, ui::kFileListId, 1), ui::kFileImage);
  EXPECT_EQ(pu::list_column_title(dlg, ui::kFileListId, 1), "Size");

  // Searching "nolen" selects only row 1.
  h.frame->FindFiles("nolen", true);
  EXPECT_EQ(pu::list_selected(dlg, ui::kFileListId), std::vector<int>{1});
  COptions none = h.crawler.Options();
  // With download_threads set to 0, DownloadSelected still takes the selected row out of the list,
  // leaving one row.
  none.download_threads = 0;
  h.crawler.SetOptions(none);
  h.frame->DownloadSelected();
  EXPECT_EQ(pu::list_count(dlg, ui::kFileListId), 1);
}

}  // namespace
}  // namespace crawlbench
