// The news and update channel: the reply's command lines, the block index
// and its "$COUNT", the order of the maker-server jobs, and whole runs of
// the main window against a fixture update server.
#include "queryhound/engine/news.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"
#include "queryhound/ui/controls.h"
#include "queryhound/ui/main_window.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace queryhound {
namespace {

namespace ui = plat::ui;
namespace headless = plat::ui::headless;

// Defaulted equality lets EXPECT_EQ compare whole vectors of boxes, including their order.
struct Said {
  std::string caption, text;
  bool operator==(const Said&) const = default;
};

// A channel whose message boxes are written down.
struct Channel {
  Settings settings;
  std::vector<Said> said;
  // Members are built in declaration order, so settings and said exist before news binds to them.
  // The callback receives (text, caption), and Said stores them the other way round. The lambda
  // captures this, so a Channel must stay where it was built.
  NewsChannel news{settings, [this](const std::string& text, const std::string& caption) {
                     said.push_back({caption, text});
                   }};
};

TEST(NewsReply, EachCommandLineDoesItsPart) {
  Channel c;
  c.settings.newsserver = "http://127.0.0.1:9";
  c.settings.upgrade = 2;
  // A command's text runs up to ";". Lines whose key is not upper case or that lack "#" are
  // ignored, and the last line, which has no line feed, shows no box.
  c.news.HandleReply(
      "HTTP/1.0 200 OK\r\n\r\n"
      "#NEWS=5,Hello;\n"
      "#MESSAGE=Plain;ignored\n"
      "#MESSAGEV=201,Old release;\n"
      "#MESSAGEV=202,Not shown;\n"
      "#MESSAGEVEQ=202,This release;\n"
      "#VER1=203;Please update\n"
      "#VERSION=2049\n"
      "#FREQ=00125\n"
      "#UPGRADE=3\n"
      "#FILE=4;http://127.0.0.1:9/files/tips.txt \n"
      "  #news=9,lower case keys are no command\n"
      "NEWS=8,no hash\n"
      "#MESSAGE=last line without a line feed");
  // Five boxes, in reply order. "#MESSAGEV=202" and the unterminated last line produce none.
  const std::vector<Said> want = {{"Newsflash from Hound HQ", "Hello"},
                                  {"Message from Hound HQ", "Plain"},
                                  {"Message from Hound HQ", "Old release"},
                                  {"Message from Hound HQ", "This release"},
                                  {"Message from Hound HQ", "Please update"}};
  EXPECT_EQ(c.said, want);
  EXPECT_EQ(c.settings.news, 5);
  // "#VER1=203" records 203 as the last warned version.
  EXPECT_EQ(c.settings.lastwarn, 203);
  // The expectations record 2049 being stored as 204, and "00125" giving a frequency of 12.
  EXPECT_EQ(c.settings.version, 204);
  EXPECT_EQ(c.news.frequency(), 12);
  EXPECT_EQ(c.settings.upgradenew, 3);
  // "#UPGRADE=3" is above the configured 2, so the upgrade is stored as pending and the index
  // download becomes due.
  EXPECT_TRUE(c.news.index_due());
  EXPECT_EQ(c.settings.filenew, 4);
  // The blank after the URL is trimmed off.
  EXPECT_EQ(c.news.pending_download(), "http://127.0.0.1:9/files/tips.txt");
  EXPECT_EQ(c.news.replies_handled(), 1);

  // The same news again shows nothing: "news=" is 5.
  c.said.clear();
  c.news.HandleReply("#NEWS=5,Hello;\n#UPGRADE=2\n");
  // Neither line is newer than what was stored: the news number is already 5 and the upgrade
  // number 2 is not above 2.
  EXPECT_TRUE(c.said.empty());
}

TEST(NewsReply, AFileLineNeedsAPlainFileName) {
  // Each URL is refused: an empty last segment, dots, a drive letter or backslash, no slash at
  // all, or a tab in the name.
  for (const char* url : {"http://x/", "http://x/..", "http://x/a..b", "http://x/c:\\evil.exe", "http://x/a\\b",
                          "no-slash.txt", "http://x/tab\tname"}) {
    Channel c;
    c.news.HandleReply(std::string("#FILE=1;") + url + "\n");
    EXPECT_EQ(c.news.pending_download(), "") << url;
    EXPECT_EQ(c.settings.filenew, 0) << url;
    // Each refused line is recorded once, and filenew stays 0.
    EXPECT_EQ(c.news.refused().size(), 1u) << url;
  }
  // Only the segment after the last "/" is used, with surrounding blanks trimmed.
  EXPECT_EQ(DownloadFileName("http://x/dir/ tips.txt "), "tips.txt");
}

TEST(NewsBlocks, MarkersKindsAndEnds) {
  // A marker is "%%", a kind character and two digits. Kinds "*" and "$" are kept and "-" is not.
  // A block runs to a line starting with "|", and the rest of that line is ignored. Text before
  // the first marker is ignored, and a block with no closing "|" is dropped.
  auto blocks = ParseBlocks(
      "junk\n"
      "%%*00 first\n<b>zero</b>\nline two\n|\n"
      "%%-01 skipped kind\nnot a block\n|\n"
      "%%$02\n<i>two $COUNT and $COUNT</i>\n| end\n"
      "%%*07 no such block\nseven\n|\n"
      "%%*03\nnever ended\n");
  ASSERT_TRUE(blocks[0]);
  EXPECT_EQ(*blocks[0], "<b>zero</b>\nline two\n");
  EXPECT_FALSE(blocks[1]);
  ASSERT_TRUE(blocks[2]);
  EXPECT_EQ(*blocks[2], "<i>two $COUNT and $COUNT</i>\n");
  EXPECT_FALSE(blocks[3]);
}

TEST(NewsBlocks, CountIsOneNumberPerBlockAndAdvances) {
  fixture::TempDir dir;
  const std::string idx = dir.file("search.idx");
  std::ofstream(idx) << "%%*02\nrow $COUNT of $COUNT\n|\n";
  Channel c;
  c.settings.next = 98;
  c.news.ReadBlocks(idx);
  std::string out;
  // Each write replaces every "$COUNT" in the block with the same number, appends a blank line and
  // advances next. 98, then 99, then it wraps to 1 rather than 100 or 0, leaving next at 2.
  c.news.WriteBlock(out, 2);
  c.news.WriteBlock(out, 2);
  c.news.WriteBlock(out, 2);
  c.news.WriteBlock(out, 1);  // no text: nothing, no count
  EXPECT_EQ(out, "row 98 of 98\n\nrow 99 of 99\n\nrow 1 of 1\n\n");
  EXPECT_EQ(c.settings.next, 2);

  // No index: no blocks.
  Channel none;
  // A missing index file is not an error; it just leaves every block empty.
  none.news.ReadBlocks(dir.file("missing.idx"));
  std::string nothing;
  for (int k = 0; k < kBlockCount; ++k) none.news.WriteBlock(nothing, k);
  EXPECT_EQ(nothing, "");
}

TEST(NewsJobs, NewsFirstThenTheDownloadsAndNothingWithoutAServer) {
  Channel c;
  SearchJob job;
  EXPECT_FALSE(c.news.NextJob(job));  // no server: no maker job at all
  c.settings.newsserver = "http://127.0.0.1:9/";
  ASSERT_TRUE(c.news.NextJob(job));
  EXPECT_EQ(job.kind, JobKind::kNews);
  EXPECT_EQ(job.name, "Hound HQ");
  // The server's trailing slash is not doubled when the path is joined on.
  EXPECT_EQ(job.url, "http://127.0.0.1:9/cgi-bin/qhx/getfile?filename=qh");
  EXPECT_TRUE(c.news.IsMakerUrl(job.url));
  EXPECT_FALSE(c.news.NextJob(job));  // once a run
  // StartRun starts a new run. Since no reply has been handled yet, the news job is queued again.
  c.news.StartRun();
  ASSERT_TRUE(c.news.NextJob(job));  // no reply yet: asked again
  // "#UPGRADE=1" counts as newer than the default settings, because the index download gets queued
  // after it.
  c.news.HandleReply("#UPGRADE=1\n#FILE=1;http://127.0.0.1:9/f/a.txt\n");
  c.news.StartRun();
  // Once a reply has been handled, the run begins with the file download, then the index, and the
  // news is not asked again.
  ASSERT_TRUE(c.news.NextJob(job));
  EXPECT_EQ(job.kind, JobKind::kDownload);
  EXPECT_EQ(job.url, "http://127.0.0.1:9/f/a.txt");
  ASSERT_TRUE(c.news.NextJob(job));
  EXPECT_EQ(job.url, "http://127.0.0.1:9/download/search.idx");
  EXPECT_FALSE(c.news.NextJob(job));
}

// The main window with an update server of the fixture web.
class NewsWindowTest : public ::testing::Test {
 protected:
  // The window reads engines.dat, domain.dat, default.src and search.ini, and writes report.htm
  // and downloads, all by relative path, so each test works inside its own temporary directory.
  // headless::reset clears the recorded message boxes.
  void SetUp() override {
    ASSERT_TRUE(web.ok()) << web.error();
    char buf[PATH_MAX];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    old_cwd = buf;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    headless::reset();
    base = "http://127.0.0.1:" + std::to_string(web.port());
    web.on("/s", fixture::Response::text("<html>Infoseek found 1,234 pages<dl><dt><a href=\"http://hit.test/a\">Red "
                                         "car</a><dd>about red cars<br>(Size 12K)</dl></html>"));
    // Engine 1 points at the fixture route /s, whose page holds exactly one hit.
    std::ofstream("engines.dat") << "NAME=Alpha\nREQ=" << base << "/s?q=$QUERY\nID=1\n";
    std::ofstream("domain.dat") << "uk United Kingdom\n";
    std::ofstream("default.src") << "engine=1,\nBODY=\n";
  }
  // The window is destroyed while the temporary directory is still the working directory. The
  // (void)! cast discards chdir's result without a warning.
  void TearDown() override {
    window.reset();
    (void)!::chdir(old_cwd.c_str());
  }
  plat::Hwnd Open() {
    MainWindowSetup setup;
    setup.discover_browser = false;
    window = std::make_unique<MainWindow>(std::move(setup));
    EXPECT_TRUE(window->Create());
    return window->hwnd();
  }
  // Spins the event loop until the run reports complete; the ten-second cap turns a hang into a
  // failure.
  void Hunt(plat::Hwnd h) {
    ASSERT_TRUE(ui::user::type(h, ids::kQuery, "red car"));
    ASSERT_TRUE(ui::user::click(h, ids::kStart));
    ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return window->hunt().run->complete(); },
                                                      std::chrono::milliseconds(10000)));
  }
  int NewsBoxes() {
    int n = 0;
    // A bool adds as 0 or 1.
    for (const headless::Question& q : headless::questions()) n += q.caption == "Newsflash from Hound HQ";
    return n;
  }
  // A missing file gives an empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fixture::FixtureServer web;
  fixture::TempDir dir;
  std::string old_cwd;
  std::string base;
  std::unique_ptr<MainWindow> window;
};

TEST_F(NewsWindowTest, NewsOnceTheIndexAndTheFileAreFetchedAndUsed) {
  web.on("/cgi-bin/qhx/getfile?filename=qh",
         fixture::Response::text("#NEWS=5,Hello;\n#UPGRADE=3\n#FILE=1;" + base + "/files/tips.txt\n", "text/plain"));
  web.on("/download/search.idx", fixture::Response::text("%%*00\n<p>Block $COUNT here, $COUNT again</p>\n|\n"));
  web.on("/files/tips.txt", fixture::Response::text("tips\n", "text/plain"));
  // upgrade=2 in search.ini makes the reply's "#UPGRADE=3" newer, so the index download is
  // triggered.
  std::ofstream("search.ini") << "timeout=20\nupgrade=2\nnewsserver=" << base << "\n";
  plat::Hwnd h = Open();
  Hunt(h);
  EXPECT_EQ(NewsBoxes(), 1);
  EXPECT_EQ(window->settings().news, 5);
  // The upgrade and file numbers are stored as current once their downloads finish.
  EXPECT_EQ(window->settings().upgrade, 3);
  EXPECT_EQ(window->settings().file, 1);
  EXPECT_EQ(Read("tips.txt"), "tips\n");
  // The index is saved as received; "$COUNT" is replaced only when a block is written into the
  // report.
  EXPECT_NE(Read("search.idx").find("$COUNT"), std::string::npos);
  const std::string report = Read("report.htm");
  // The block number starts at 0 for the first report.
  EXPECT_NE(report.find("<p>Block 0 here, 0 again</p>"), std::string::npos);
  EXPECT_EQ(report.find("Hound HQ"), std::string::npos);  // maker jobs leave no line
  // The maker's replies add nothing to the result list.
  EXPECT_EQ(ui::list_count(h, kResultList), 1);

  // The next run asks no news; the report's block shows the next number.
  Hunt(h);
  EXPECT_EQ(NewsBoxes(), 1);
  EXPECT_NE(Read("report.htm").find("<p>Block 1 here, 1 again</p>"), std::string::npos);

  // At the next start the news is old: nothing is shown.
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kQuit));
  window.reset();
  headless::reset();
  h = Open();
  Hunt(h);
  EXPECT_EQ(NewsBoxes(), 0);
  EXPECT_NE(Read("report.htm").find("<p>Block 2 here"), std::string::npos);
}

TEST_F(NewsWindowTest, WithoutAReachableServerTheHuntStillWorks) {
  // Port 9 of loopback (discard) has no server here.
  std::ofstream("search.ini") << "timeout=20\nnewsserver=http://127.0.0.1:9\n";
  plat::Hwnd h = Open();
  Hunt(h);
  EXPECT_EQ(ui::list_count(h, kResultList), 1);
  // The unreachable maker job ends without a handled reply, and the engine's hit is still listed.
  EXPECT_EQ(window->news().replies_handled(), 0);
  const std::string report = Read("report.htm");
  EXPECT_EQ(report.find("Hound HQ"), std::string::npos);
}

}  // namespace
}  // namespace queryhound
