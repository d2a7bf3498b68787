// A whole hunt through HuntSession: fetched pages reach the page parser,
// failed jobs their failure marker, the finished hunt the report file.
#include "queryhound/engine/hunt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/names.h"
#include "platform/ui/ui.h"
#include "queryhound/ui/run_window.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace queryhound {
namespace {

// The main window with a hunt session behind it; the report goes into a
// fresh folder that is removed with the window.
struct HuntWindow {
  // Declared first so that it is built before dir reads its path and destroyed after every other
  // member, so the report folder outlives the session that writes into it.
  fixture::TempDir tmp;
  std::string dir = tmp.path();
  // Stays null until the constructor body builds it; messages that reach the dialog procedure
  // while the window is still being created must find it empty.
  std::unique_ptr<HuntSession> session;
  plat::Hwnd dlg = 0;
  DialogRunView view{0};

  explicit HuntWindow(std::shared_ptr<plat::NameService> names) {
    dlg = plat::ui::create_dialog(
        MainWindowTemplate(),
        [this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) -> plat::LParam {
          // A message counts as handled (1) only once a session exists and its run takes it;
          // messages before the session is built, or after it is reset, get 0.
          return session && session->run->HandleMessage(msg, wp, lp) ? 1 : 0;
        },
        0, false);
    // The view must know the window before the session is built on it, because the session
    // receives the view at construction.
    view.set_main(dlg);
    session = std::make_unique<HuntSession>(view, std::move(names), dlg);
    session->report_path = dir + "/report.htm";
  }
  // The session is reset before the window goes, so messages sent while the window is destroyed
  // find no session and stay unhandled.
  ~HuntWindow() {
    session.reset();
    plat::destroy_window(dlg);
  }
  // A copy would share one window, and its dialog procedure would still point at the original
  // through the captured this.
  HuntWindow(const HuntWindow&) = delete;
  HuntWindow& operator=(const HuntWindow&) = delete;
};

TEST(HuntSession, PagesBecomeResultsAndTheReportIsWritten) {
  fixture::FixtureServer web;
  ASSERT_TRUE(web.ok());
  // One hit of 2048 bytes under an announced total of 1,234, which the later checks expect to see
  // in the count, the totals and the list.
  web.on("/hotbot",
         fixture::Response::text("<html><i>Web Results </i><b>1,234</b> matches."
                                 "<p><a href=\"http://www.redcar.example/\">Red Car Page</a><BR>All about red cars.<br>"
                                 "<font size=-1>98%&nbsp; 2048 bytes, 3 Jan 98</font></html>"));
  auto names = std::make_shared<plat::TableNameService>();
  EXPECT_TRUE(names->add("127.0.0.1", {"hot.test"}));
  // Lookups of gone.test fail, so the Gone engine ends with a failure marker, whose text the
  // report must carry.
  names->add_failure("gone.test", plat::WSAHOST_NOT_FOUND);

  HuntWindow w(names);
  ASSERT_FALSE(w.dir.empty());
  plat::Hwnd dlg = w.dlg;
  HuntSession& hunt = *w.session;
  hunt.report.titles_only = false;
  std::vector<std::string> opened;
  hunt.open = [&opened](const std::string& path) { opened.push_back(path); };
  ConnectResultList(dlg, hunt);
  // A stale row: the single-row check after the hunt shows that the run clears rows left from an
  // earlier run.
  plat::ui::list_add(dlg, kResultList, "left from an earlier run");

  // No domain is chosen, so the request check below expects the &domain=$DOMAIN part to vanish and
  // the space in the query to become "+".
  ParseEngines("NAME=HotBot\nID=2\nHOME=http://hot.test/\nREQ=http://hot.test:" + std::to_string(web.port()) +
                   "/hotbot?MT=$QUERY&domain=$DOMAIN\n"
                   "NAME=Gone\nID=3\nREQ=http://gone.test/s?q=$QUERY\n",
               hunt.engines);
  for (auto& e : hunt.engines) e.selected = true;
  FetchOptions o;
  // A short heartbeat keeps the test quick.
  o.heartbeat_ms = 15;
  hunt.run->set_options(o);
  RunSettings s;
  s.query = "red car";
  WriteRunSettings(dlg, s);
  ASSERT_TRUE(hunt.run->Start());
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return !hunt.run->running(); }, std::chrono::seconds(15)));

  EXPECT_EQ(web.requests().at(0).target, "/hotbot?MT=red+car");
  EXPECT_EQ(hunt.results.hits, 1);
  // The totals are indexed by the engine's ID, 2 here, and hold the number announced on the page
  // with its comma removed.
  EXPECT_EQ(hunt.totals[2], 1234);
  EXPECT_EQ(plat::ui::get_text(dlg, ids::kCount), "1");
  // The hit is listed as it arrives; markers and the old rows are not.
  ASSERT_EQ(plat::ui::list_count(dlg, kResultList), 1);
  EXPECT_EQ(plat::ui::list_get_text(dlg, kResultList, 0, 0), "Red Car Page");
  EXPECT_EQ(plat::ui::list_get_text(dlg, kResultList, 0, 1), "2048");
  ASSERT_TRUE(hunt.report_written);
  EXPECT_EQ(opened, std::vector<std::string>{hunt.report_path});
  std::ifstream in(hunt.report_path);
  std::stringstream report;
  report << in.rdbuf();
  EXPECT_NE(report.str().find("http://www.redcar.example/"), std::string::npos);
  EXPECT_NE(report.str().find("Gone: Search Engine Host could not be reached."), std::string::npos);
}

// "Brief>" and "Full >" write the report with "Titles Only" on or off for
// that writing only: the window's box and the session keep their setting.
TEST(HuntSession, BriefAndFullWriteWithoutChangingTheSetting) {
  HuntWindow w(std::make_shared<plat::TableNameService>());
  ASSERT_FALSE(w.dir.empty());
  plat::Hwnd dlg = w.dlg;
  HuntSession& hunt = *w.session;
  std::vector<std::string> opened;
  hunt.open = [&opened](const std::string& path) { opened.push_back(path); };
  ParseEngines("NAME=Infoseek\nID=1\nREQ=http://a.test/\n", hunt.engines);
  hunt.engines[0].selected = true;
  ResultJob job;
  job.profile = 1;
  ResultRecord hit;
  hit.title = "Red Car";
  hit.url = "http://www.redcar.example/";
  hit.abstract = "All about red cars.";
  AppendResult(hunt.results, job, hit);

  RunSettings s;
  s.query = "red";
  WriteRunSettings(dlg, s);
  ReportSettings shown;
  shown.titles_only = false;
  WriteReportOptions(dlg, shown);

  // Rereads the file on every call, so each case sees the report just written by its button.
  auto report = [&] {
    std::ifstream in(hunt.report_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  struct Case {
    int button;
    const char* link;
    bool abstract;
  } cases[] = {{report_ids::kBrief, "LINK=\"#000000\"", false}, {report_ids::kFull, "LINK=\"#B00000\"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // True means the button was a report button and was handled; the Start button gives false.
    ASSERT_TRUE(HandleReportButton(dlg, hunt, c.button));
    std::string text = report();
    EXPECT_NE(text.find(c.link), std::string::npos);
    EXPECT_EQ(text.find("All about <b>red</b> cars.") != std::string::npos, c.abstract);
    EXPECT_FALSE(plat::ui::is_checked(dlg, report_ids::kTitlesOnly));
    EXPECT_FALSE(hunt.report.titles_only);
  }
  // One opening per press.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_FALSE(HandleReportButton(dlg, hunt, ids::kStart));
}

// A file of fifteen engines with ids up to 15: only the first twelve get a
// box and can be selected, ids past 12 count as none, and a report with
// them selected anyway stays within the per-profile counters.
TEST(HuntSession, MoreThanTwelveEngines) {
  HuntWindow w(std::make_shared<plat::TableNameService>());
  plat::Hwnd dlg = w.dlg;
  HuntSession& hunt = *w.session;
  std::string file;
  for (int i = 1; i <= 15; ++i) {
    file += "NAME=Engine " + std::to_string(i) + "\nID=" + std::to_string(i) + "\nREQ=http://e" + std::to_string(i) +
            ".test/?q=$QUERY\n";
  }
  ParseEngines(file, hunt.engines);
  ASSERT_EQ(hunt.engines.size(), 15u);
  // Index 12 is the thirteenth engine: an ID of 13 leaves it with profile 0.
  EXPECT_EQ(hunt.engines[12].profile, 0);
  FillEngineBoxes(dlg, hunt.engines);
  // Ticks every box, yet reading them back selects only the engines that own one of the twelve
  // boxes.
  for (int i = 0; i < kMaxEngineBoxes; ++i) plat::ui::check(dlg, ids::kFirstEngineBox + i, true);
  ReadEngineBoxes(dlg, hunt.engines);
  for (std::size_t i = 0; i < hunt.engines.size(); ++i) EXPECT_EQ(hunt.engines[i].selected, i < 12) << i;
  EXPECT_EQ(plat::ui::get_text(dlg, ids::kFirstEngineBox + 11), "Engine 12");

  // Selecting all fifteen anyway, plus a hit under profile 0, checks that writing the report stays
  // within the per-profile counters and still names Engine 15.
  for (auto& e : hunt.engines) e.selected = true;
  ResultJob job;
  job.profile = 0;
  ResultRecord hit;
  hit.title = "Zero";
  hit.url = "http://zero.example/";
  AppendResult(hunt.results, job, hit);
  ASSERT_TRUE(hunt.WriteReportFile(hunt.report_path));
  std::ifstream in(hunt.report_path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("&nbsp;&nbsp;Engine 15</font></td>"), std::string::npos);
}

}  // namespace
}  // namespace queryhound
