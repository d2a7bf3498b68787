// Harvesting: length checks, the file list, the download queue and threads.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "crawlbench/engine/download_item.h"
#include "crawlbench/tests/harness.h"

namespace crawlbench {
namespace {

using crawlbench::testing::CountOf;
using crawlbench::testing::Harness;
using crawlbench::testing::ReadAll;
using fixture::FixtureServer;
using fixture::Response;

// Serves an index linking six names and five of the files behind them, at 5000, 200000, 20000,
// 20000 and 15000 bytes, so the cases below can tell too small, too large, in range and unknown
// lengths apart; a.txt is linked but not served.
void ServeFiles(FixtureServer& web) {
  web.on("/index.htm", Response::text("<a href=small.zip><a href=big.zip><a href=ok.zip>"
                                      "<a href=nolen.zip><a href=thumb_ok.zip><a href=a.txt>"));
  web.on("/small.zip", Response::text(std::string(5000, 's'), "application/zip"));
  web.on("/big.zip", Response::text(std::string(200000, 'b'), "application/zip"));
  web.on("/ok.zip", Response::text(std::string(20000, 'o'), "application/zip"));
  web.on("/thumb_ok.zip", Response::text(std::string(20000, 't'), "application/zip"));
  Response nolen = Response::text(std::string(15000, 'n'), "application/zip");
  // Sends this body with no Content-Length header, so a length check cannot learn its size; the
  // check-when-found case shows it as "<Unknown>" and keeps it.
  nolen.content_length = false;
  web.on("/nolen.zip", nolen);
}

TEST(Harvest, CheckLengthModesDecideTheList) {
  struct Case {
    unsigned char mode;
    std::vector<std::string> rows;  // paths, sorted as the list sorts them
    std::vector<std::string> sizes;
    // How many HEAD requests the server must have seen by the time exploring is idle.
    int heads;
  } cases[] = {
      {kCheckNever, {"/big.zip", "/nolen.zip", "/ok.zip", "/small.zip"}, {"", "", "", ""}, 0},
      {kCheckWhenFound, {"/nolen.zip", "/ok.zip"}, {"<Unknown>", "20000"}, 4},
      {kCheckWhenDownloaded, {"/big.zip", "/nolen.zip", "/ok.zip", "/small.zip"}, {"", "", "", ""}, 0},
  };
  // Each case gets a fresh server and harness, so request counts and list rows never carry over
  // from the case before.
  for (const Case& c : cases) {
    FixtureServer web;
    ServeFiles(web);
    COptions o;
    o.check_length = c.mode;
    // The upper-case mask still keeps thumb_ok.zip out of the list in every mode.
    o.exclude_masks = "THUMB";
    Harness h(o);
    ASSERT_TRUE(h.frame->AddSite(web.url("/index.htm")));
    ASSERT_TRUE(h.WaitIdle());
    std::vector<std::string> rows, sizes;
    for (std::size_t i = 0; i < h.frame->files().Count(); ++i) {
      // Cuts the server's base URL off each row, so rows compare as paths whatever port the server
      // got.
      rows.emplace_back(h.frame->files().At(i).text.substr(web.base_url().size()));
      sizes.push_back(h.frame->files().At(i).size);
    }
    EXPECT_EQ(rows, c.rows) << int(c.mode);
    EXPECT_EQ(sizes, c.sizes) << int(c.mode);
    EXPECT_EQ(Harness::Paths(web, "HEAD").size(), static_cast<std::size_t>(c.heads)) << int(c.mode);
  }
}

// Puts rows for the given paths into the list, as exploring would.
void List(Harness& h, FixtureServer& web, const std::vector<std::string>& paths) {
  for (const std::string& p : paths) h.frame->document().Add(new CUrlItem(web.url(p)));
}
void SelectAll(Harness& h) { h.frame->SelectAll(); }

// All three files have the same name; the first one written keeps it and later ones get four-digit
// numbers, so the last row, fetched first, is the one stored as plain pic.jpg.
TEST(Harvest, SameNameDownloadsGetNumberedAndStayInTheFolder) {
  FixtureServer web;
  web.on("/a/pic.jpg", Response::text("one", "image/jpeg"));
  web.on("/b/pic.jpg", Response::text("two", "image/jpeg"));
  web.on("/c/pic.jpg", Response::text("three", "image/jpeg"));
  Harness h;
  List(h, web, {"/a/pic.jpg", "/b/pic.jpg", "/c/pic.jpg"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  std::string dl = h.dir.path() + "/dl/";
  // Worked from the end of the queue: the lowest row is fetched last.
  EXPECT_EQ(ReadAll(dl + "pic.jpg"), "three");
  EXPECT_EQ(ReadAll(dl + "pic0001.jpg"), "two");
  EXPECT_EQ(ReadAll(dl + "pic0002.jpg"), "one");
  int files = 0;
  // The iterator does not recurse, so the files inside dl/ are not counted, only regular files at
  // the top of the folder.
  for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // only the log beside the folder
  EXPECT_EQ(h.frame->files().Count(), 0u);
  EXPECT_EQ(CountOf(h.Log(), "Downloaded "), 3);
  // Once every download is done, the fourth status field reads "0000".
  EXPECT_EQ(h.frame->status().text[3], "0000");
}

// With zero download threads the selected rows still leave the list and wait in the queue, and no
// request is made until threads are allowed and a start message arrives.
TEST(Harvest, OneThreadPerDownloadSelectedAndNoneWithZeroThreads) {
  FixtureServer web;
  for (int i = 0; i < 4; ++i) web.on("/f" + std::to_string(i) + ".zip", Response::text("data"));
  COptions o;
  o.download_threads = 0;
  Harness h(o);
  List(h, web, {"/f0.zip", "/f1.zip", "/f2.zip", "/f3.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(h.frame->files().Count(), 0u);
  EXPECT_EQ(h.crawler.download_queue.GetCount(), 4u);
  EXPECT_EQ(web.request_count(), 0u);

  // Allowing threads again: each Download Selected starts at most one.
  o.download_threads = 2;
  h.crawler.SetOptions(o);
  // Posts the same start message Download Selected sends; one thread then drains the queue from
  // its end, f3 first.
  h.crawler.Post(WM_START_DOWNLOAD, 0, 0);
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(Harness::Paths(web), (std::vector<std::string>{"/f3.zip", "/f2.zip", "/f1.zip", "/f0.zip"}));
}

TEST(Harvest, EachDownloadSelectedStartsAtMostOneThread) {
  FixtureServer web;
  // Every file stalls after a few bytes, so a thread stays busy with its
  // first file until the server goes away.
  for (int i = 0; i < 10; ++i)
    web.on("/s" + std::to_string(i) + ".zip", Response{.body = std::string(100, 's'), .stall_after = 10});
  COptions o;
  o.download_threads = 2;
  Harness h(o);
  plat::EventLoop& loop = plat::EventLoop::current();
  // True once exactly n download threads run and the server has seen at least the given number of
  // requests.
  auto running = [&h](long n, std::size_t requests, const fixture::FixtureServer& w) {
    return h.crawler.download_threads.load() == n && w.request_count() >= requests;
  };
  List(h, web, {"/s0.zip", "/s1.zip", "/s2.zip", "/s3.zip", "/s4.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(loop.spin_until([&] { return running(1, 1, web); }, plat::Millis(5000)));
  // Five files and two threads allowed: one thread, on the lowest row first.
  EXPECT_EQ(h.crawler.download_threads.load(), 1);
  EXPECT_EQ(Harness::Paths(web), std::vector<std::string>{"/s4.zip"});
  List(h, web, {"/s5.zip", "/s6.zip"});
  SelectAll(h);
  // The second call appends s5 and s6 and starts a second thread, which takes the queue's end, s6.
  h.frame->DownloadSelected();
  ASSERT_TRUE(loop.spin_until([&] { return running(2, 2, web); }, plat::Millis(5000)));
  EXPECT_EQ(Harness::Paths(web), (std::vector<std::string>{"/s4.zip", "/s6.zip"}));
  // A third one finds both threads running and starts none.
  List(h, web, {"/s7.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  // Pumps until no message is pending, so a thread this third call might start has had its chance
  // to appear before the count is checked.
  while (loop.pump(false)) {
  }
  EXPECT_EQ(h.crawler.download_threads.load(), 2);
  web.stop();  // the stalled transfers break off; the rest is refused
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(h.crawler.download_queue.GetCount(), 0u);
  EXPECT_EQ(h.crawler.download_threads.load(), 0);
}

// z.zip is the last row and is fetched first; its handler raises the cancel flag, so its transfer
// stops part way and a.zip and b.zip go back to the list in their own order.
TEST(Harvest, CancelDownloadKeepsThePartialFileAndPutsTheRestBack) {
  FixtureServer web;
  // Stays null until the harness exists; the handler reads it only when a request arrives, after
  // the pointer is set below.
  Crawler* crawler = nullptr;
  web.on("/z.zip", [&crawler](const fixture::Request&) {
    crawler->cancel_download.store(true);  // the user presses Cancel Download
    return Response::text(std::string(50000, 'z'));
  });
  for (const char* p : {"/a.zip", "/b.zip"}) web.on(p, Response::text("rest"));
  Harness h;
  crawler = &h.crawler;
  List(h, web, {"/a.zip", "/b.zip", "/z.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(Harness::Paths(web), std::vector<std::string>{"/z.zip"});
  EXPECT_TRUE(std::filesystem::exists(h.dir.path() + "/dl/z.zip"));
  EXPECT_LT(std::filesystem::file_size(h.dir.path() + "/dl/z.zip"), 50000u);
  EXPECT_EQ(CountOf(h.Log(), "Downloaded " + web.url("/z.zip") + " as "), 1);
  EXPECT_EQ(h.FileRows(), (std::vector<std::string>{web.url("/a.zip"), web.url("/b.zip")}));
  // rfind with position 0 tests for a prefix, so this checks that the status does not begin with
  // "Downloaded".
  EXPECT_NE(h.frame->status().text[0].rfind("Downloaded", 0), 0u);  // no "Downloaded" status
  EXPECT_FALSE(h.crawler.cancel_download.load());                   // cleared by the last thread
}

// Sizes are checked only at download time: big.zip is logged as too large and small.zip as too
// small, and neither is fetched; nolen.zip, whose length cannot be known, is fetched whole.
TEST(Harvest, SizeLimitsAtDownloadTimeAndFailedFetches) {
  FixtureServer web;
  ServeFiles(web);
  web.on("/missing.zip", Response::status_only("HTTP/1.0 404 Not Found"));
  COptions o;
  o.check_length = kCheckWhenDownloaded;
  Harness h(o);
  List(h, web, {"/big.zip", "/small.zip", "/nolen.zip", "/missing.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  std::string log = h.Log();
  EXPECT_EQ(CountOf(log, "Skipped " + web.url("/big.zip") + ": Too Large!\n"), 1);
  EXPECT_EQ(CountOf(log, "Skipped " + web.url("/small.zip") + ": Too Small!\n"), 1);
  // The HEAD's 404 leaves the length unknown; the GET is tried and answers 404 too.
  EXPECT_EQ(CountOf(log, "Skipped " + web.url("/missing.zip") + ": HTTP error 404!\n"), 2);
  std::string dl = h.dir.path() + "/dl/";
  EXPECT_FALSE(std::filesystem::exists(dl + "big.zip"));
  EXPECT_EQ(ReadAll(dl + "nolen.zip").size(), 15000u);  // unknown length is downloaded
  EXPECT_FALSE(std::filesystem::exists(dl + "missing.zip"));
  // A file whose fetch failed is not fetched again.
  CUrlItem* missing = nullptr;
  // Searches the document, not the file list, for the item behind the failed URL.
  for (std::size_t i = 0; i < h.frame->document().Count(); ++i)
    if (h.frame->document().GetAt(i)->url == web.url("/missing.zip")) missing = h.frame->document().GetAt(i);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->reachable.load(), 0);
  // Calls DownloadItem directly on the item marked unreachable, outside the queue, and expects
  // false.
  EXPECT_FALSE(DownloadItem(h.crawler, *missing));
}

TEST(Harvest, ABrokenTransferIsLoggedAndItsPartKept) {
  FixtureServer web;
  // The server closes the connection after 3000 of the 50000 bytes.
  web.on("/cut.zip", Response{.body = std::string(50000, 'c'), .close_after = 3000});
  Harness h;
  List(h, web, {"/cut.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  std::string log = h.Log();
  std::string url = web.url("/cut.zip");
  EXPECT_EQ(CountOf(log, "Download problem with " + url + ": "), 1) << log;
  EXPECT_EQ(CountOf(log, "Downloaded " + url + " as " + h.dir.path() + "/dl/cut.zip\n"), 1) << log;
  EXPECT_EQ(ReadAll(h.dir.path() + "/dl/cut.zip"), std::string(3000, 'c'));
  // A read error leaves the result true: the part is reported as downloaded.
  EXPECT_EQ(h.frame->status().text[0], "Downloaded " + url + "\n");
}

// A file that cannot be written whole (here: the process's file size
// limit, as a full disk would) is not reported as downloaded.
TEST(Harvest, AWriteErrorIsNotADownload) {
  FixtureServer web;
  web.on("/big.zip", Response::text(std::string(300000, 'w')));
  Harness h;
  List(h, web, {"/big.zip"});
  // Ignores SIGXFSZ, so writing past the file size limit makes the write fail instead of ending
  // the test process.
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // A 100000-byte limit is below the 300000-byte body, so the write must fail part way.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SelectAll(h);
  h.frame->DownloadSelected();
  // The result is kept, and the limit and the signal handler are restored before the assertion,
  // because a failing ASSERT returns at once and would leave them changed.
  bool idle = h.WaitIdle();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  ASSERT_TRUE(idle);
  std::string url = web.url("/big.zip");
  EXPECT_EQ(CountOf(h.Log(), "Download problem with " + url + ": "), 1) << h.Log();
  EXPECT_EQ(CountOf(h.Log(), "Downloaded " + url + " as "), 1);
  EXPECT_NE(h.frame->status().text[0], "Downloaded " + url + "\n");
}

// Names taken from URLs are written inside the download folder whatever
// they hold: "..", backslashes, a name made of dots.
TEST(Harvest, UnsafeNamesFromUrlsStayInTheDownloadFolder) {
  FixtureServer web;
  // Answers every path under /x/ with the same body.
  web.on_prefix("/x/", Response::text("dots"));
  Harness h;
  List(h, web, {"/x/..", "/x/..\\..\\evil.zip", "/x/..%2f..%2fpct.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  // All three requests were made, so every name reached the point of being written.
  ASSERT_EQ(web.request_count(), 3u);
  std::set<std::string> written;
  for (const auto& e : std::filesystem::recursive_directory_iterator(h.dir.path()))
    if (e.is_regular_file()) written.insert(e.path().string().substr(h.dir.path().size()));
  // ".." becomes "__", backslashes become underscores, and %2f is kept as written, so no file
  // lands outside dl/.
  EXPECT_EQ(written, (std::set<std::string>{"/cbench.log", "/dl/__", "/dl/.._.._evil.zip", "/dl/..%2f..%2fpct.zip"}));
  EXPECT_FALSE(std::filesystem::exists(h.dir.path() + "/../evil.zip"));
}

TEST(Harvest, DownloadFolderThatCannotBeMadeIsReported) {
  FixtureServer web;
  web.on("/f.zip", Response::text("x"));
  Harness h;
  COptions o = h.crawler.Options();
  o.download_directory = h.dir.path() + "/no/such/dl/";
  h.crawler.SetOptions(o);
  List(h, web, {"/f.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  // Exactly one message box is shown, naming the folder that could not be made.
  ASSERT_EQ(h.boxes.size(), 1u);
  EXPECT_EQ(h.boxes[0], "Failed to create " + o.download_directory + " directory");
}

TEST(Harvest, FindOneStepsThroughMatchesFindAllSelectsEvery) {
  FixtureServer web;
  Harness h;
  List(h, web, {"/a.zip", "/b.gif", "/c.ZIP", "/d.jpg"});
  // Without find-all, each call selects only the next match after the focus; c.ZIP matches too, so
  // matching ignores case.
  h.frame->FindFiles("zip", false);
  auto selected = [&h] {
    std::vector<std::size_t> s;
    for (std::size_t i = 0; i < h.frame->files().Count(); ++i)
      if (h.frame->files().At(i).selected) s.push_back(i);
    return s;
  };
  EXPECT_EQ(selected(), std::vector<std::size_t>{0});
  h.frame->FindFiles("zip", false);
  EXPECT_EQ(selected(), std::vector<std::size_t>{2});
  EXPECT_EQ(h.frame->files().focus, 2);
  h.frame->FindFiles("zip", true);
  EXPECT_EQ(selected(), (std::vector<std::size_t>{0, 2}));
  // Find-all selects rows 0 and 2 and leaves the focus on row 3, the last row it looked at.
  EXPECT_EQ(h.frame->files().focus, 3);  // the last row examined
}

}  // namespace
}  // namespace crawlbench

namespace crawlbench {
namespace {

// "When file is downloaded": a server that refuses HEAD (405) still
// answers GET, and the file is fetched as one of unknown length.
TEST(Harvest, AFailedHeadAtDownloadTimeStillFetchesTheFile) {
  FixtureServer web;
  // Refuses only HEAD, so the length check at download time fails while the GET still succeeds.
  web.on("/nohead.zip", [](const fixture::Request& r) {
    if (r.method == "HEAD") return Response::status_only("HTTP/1.0 405 Method Not Allowed");
    return Response::text(std::string(20000, 'h'), "application/zip");
  });
  COptions o;
  o.check_length = kCheckWhenDownloaded;
  Harness h(o);
  List(h, web, {"/nohead.zip"});
  SelectAll(h);
  h.frame->DownloadSelected();
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(Harness::Paths(web, "HEAD"), std::vector<std::string>{"/nohead.zip"});
  EXPECT_EQ(Harness::Paths(web, "GET"), std::vector<std::string>{"/nohead.zip"});
  EXPECT_EQ(ReadAll(h.dir.path() + "/dl/nohead.zip").size(), 20000u);
  // The failed HEAD is not counted as a download failure.
  EXPECT_EQ(h.crawler.download_failures.load(), 0);
}

}  // namespace
}  // namespace crawlbench
