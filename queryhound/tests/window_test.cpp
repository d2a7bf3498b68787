// The main window through the window model (headless): Start follows the
// query box, the type boxes follow the engines' rules, a double click
// opens the hit, and a whole session -- hunt, detail window, Delete, save,
// quit, start again -- finds the same results.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"
#include "queryhound/ui/art.h"
#include "queryhound/ui/controls.h"
#include "queryhound/ui/main_window.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace queryhound {
namespace {

namespace ui = plat::ui;
using std::chrono::milliseconds;

const char* kPage =
    "<html>Infoseek found 1,234 pages<dl><dt><a href=\"http://hit.test/a\">Red car</a>"
    "<dd>about red cars<br>(Size 12K)</dl></html>";

// A working directory of its own for each test (the window reads and
// writes its files there), given back afterwards.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.ok()) << web.error();
    char buf[PATH_MAX];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    old_cwd = buf;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ui::headless::reset();
    web.on("/s", fixture::Response::text(kPage));
    const std::string base = "http://127.0.0.1:" + std::to_string(web.port());
    std::ofstream("engines.dat") << "NAME=Alpha\nREQ=" << base << "/s?q=$QUERY\nID=1\n"
                                 << "NAME=Beta\nREQ=" << base << "/s?b=$QUERY\nID=2\nRULE=SITE\n";
    std::ofstream("domain.dat") << "uk United Kingdom\nde Germany\n";
    std::ofstream("search.ini") << "timeout=20\n";
  }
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

  fixture::FixtureServer web;
  fixture::TempDir dir;
  std::string old_cwd;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, StartFollowsTheQueryBoxAndTheTypeBoxesFollowTheRules) {
  plat::Hwnd h = Open();
  EXPECT_EQ(ui::get_caption(h), "queryhound - [default.src]");
  EXPECT_FALSE(ui::is_enabled(h, ids::kStart));
  ASSERT_TRUE(ui::user::type(h, ids::kQuery, "red car"));
  EXPECT_TRUE(ui::is_enabled(h, ids::kStart));
  ASSERT_TRUE(ui::user::type(h, ids::kQuery, ""));
  EXPECT_FALSE(ui::is_enabled(h, ids::kStart));

  // Only Beta has RULE=SITE: "Site Names" is there while Beta is selected.
  ui::tab_select(h, kTabs, 1);
  const int beta = ids::kFirstEngineBox + 1;
  if (ui::is_checked(h, beta)) {
    ASSERT_TRUE(ui::user::click(h, beta));
  }
  EXPECT_FALSE(ui::is_enabled(h, ids::kSiteNames));
  ASSERT_TRUE(ui::user::click(h, beta));
  EXPECT_TRUE(ui::is_enabled(h, ids::kSiteNames));
  EXPECT_TRUE(ui::is_enabled(h, ids::kWebPages));
}

TEST_F(MainWindowTest, AWholeSessionSurvivesARestart) {
  plat::Hwnd h = Open();
  ui::tab_select(h, kTabs, 1);
  for (int box : {ids::kFirstEngineBox, ids::kFirstEngineBox + 1}) {
    if (!ui::is_checked(h, box)) {
      ASSERT_TRUE(ui::user::click(h, box));
    }
  }
  ui::tab_select(h, kTabs, 0);
  ASSERT_TRUE(ui::user::type(h, ids::kQuery, "red car"));
  ASSERT_TRUE(ui::user::click(h, ids::kStart));
  EXPECT_EQ(ui::get_text(h, ids::kStart), "Status");
  ASSERT_TRUE(
      plat::EventLoop::current().spin_until([&] { return window->hunt().run->complete(); }, milliseconds(10000)));
  EXPECT_EQ(ui::get_text(h, ids::kStatus), " Hunt Complete");
  EXPECT_EQ(ui::get_text(h, ids::kStart), "Search");
  ASSERT_EQ(ui::list_count(h, kResultList), 2);  // the same hit from both engines
  EXPECT_EQ(ui::list_get_text(h, kResultList, 0), "Red car");
  EXPECT_EQ(ui::list_get_text(h, kResultList, 0, 1), "12K");
  // The report was written and opened.
  ASSERT_FALSE(ui::headless::opened().empty());
  EXPECT_NE(ui::headless::opened().back().find("/report.htm"), std::string::npos);

  // A double click opens the hit.
  ASSERT_TRUE(ui::user::double_click(h, kResultList, 0));
  EXPECT_EQ(ui::headless::opened().back(), "http://hit.test/a");

  // The detail window of the second row; its Delete drops that hit.
  ASSERT_TRUE(ui::user::select(h, kResultList, 1));
  plat::Hwnd detail = window->detail_window();
  ASSERT_NE(detail, 0u);
  EXPECT_EQ(ui::get_caption(detail), "Red car");
  ASSERT_TRUE(ui::user::click(detail, 1352));
  ASSERT_EQ(ui::list_count(h, kResultList), 1);
  EXPECT_EQ(ui::get_text(h, ids::kCount), "1");
  ASSERT_TRUE(ui::user::click(detail, ui::IDOK));
  EXPECT_EQ(window->detail_window(), 0u);

  // Save As "cars", quit, start again: the same project and results.
  ui::headless::answer_file(dir.file("cars"));
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kSaveAs));
  EXPECT_EQ(ui::get_caption(h), "queryhound - [cars.src]");
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kQuit));
  window.reset();

  h = Open();
  EXPECT_EQ(ui::get_caption(h), "queryhound - [cars.src]");
  EXPECT_EQ(ui::get_text(h, ids::kQuery), "red car");
  ASSERT_EQ(ui::list_count(h, kResultList), 1);
  EXPECT_EQ(ui::list_get_text(h, kResultList, 0), "Red car");
  EXPECT_EQ(ui::list_get_text(h, kResultList, 0, 1), "12K");
  EXPECT_EQ(ui::get_text(h, ids::kCount), "1");

  // Delete, then a new run with the same engines.
  ui::headless::answer_message(ui::IDYES);
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kDelete));
  EXPECT_EQ(ui::get_caption(h), "queryhound - [default.src]");
  EXPECT_EQ(ui::list_count(h, kResultList), 0);
  EXPECT_FALSE(std::ifstream(dir.file("cars.src")).good());
  ASSERT_TRUE(ui::user::type(h, ids::kQuery, "blue car"));
  ASSERT_TRUE(ui::user::click(h, ids::kStart));
  ASSERT_TRUE(
      plat::EventLoop::current().spin_until([&] { return window->hunt().run->complete(); }, milliseconds(10000)));
  EXPECT_EQ(ui::list_count(h, kResultList), 2);
}

TEST_F(MainWindowTest, TheAboutBoxShowsVersionBuildAndRelease) {
  std::ofstream("search.ini") << "version=7\n";
  Open();
  plat::Hwnd about = window->OpenAbout(false);
  ASSERT_NE(about, 0u);
  EXPECT_EQ(ui::get_text(about, about_ids::kVersion), "queryhound version 2.02");
  EXPECT_EQ(ui::get_text(about, about_ids::kBuild), "Build: 006");
  EXPECT_EQ(ui::get_text(about, about_ids::kRelease), "007");
  ui::end_dialog(about, ui::IDOK);
}

// The pictures shipped in queryhound/data/ are the ones the program draws.
TEST(Art, TheShippedPicturesAreTheDrawnOnes) {
  const std::string src = __FILE__;
  const std::string data = src.substr(0, src.rfind("/tests/")) + "/data/";
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(data + kBannerFile), BannerBitmap().data);
  EXPECT_EQ(read(data + kIconFile), ProgramIcon().data);
  EXPECT_EQ(BannerBitmap().width, kBannerWidth);
  EXPECT_EQ(ProgramIcon().height, kIconSide);
}

// The shipped help covers every window, and the Help menu's pages exist.
TEST(Help, TheShippedPagesCoverEveryWindow) {
  const std::string src = __FILE__;
  const std::string data = src.substr(0, src.rfind("/tests/")) + "/data/";
  std::ifstream in(data + kHelpFile);
  const std::string help(std::istreambuf_iterator<char>(in), {});
  for (const char* title : {"The main window", "Preferences", "Search Engines", "Select Region", "The detail window",
                            "The result window", "Report page", "Engines page", "Search page"}) {
    EXPECT_NE(help.find(title), std::string::npos) << title;
  }
  for (const char* page : {kFaqFile, kHomePageFile}) EXPECT_TRUE(std::ifstream(data + page).good()) << page;
}

}  // namespace
}  // namespace queryhound
