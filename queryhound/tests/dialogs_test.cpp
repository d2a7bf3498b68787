// The main window's dialogs through the window model (headless): the
// region dialog's pages, the preferences' rules, the detail and result
// windows, and the browser launcher with a DDE double.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "platform/ui/names.h"
#include "platform/ui/ui.h"
#include "queryhound/ui/browser.h"
#include "queryhound/ui/controls.h"
#include "queryhound/ui/dialogs.h"
#include "queryhound/ui/main_window.h"
#include "testing/temp_dir.h"

namespace queryhound {
namespace {

namespace ui = plat::ui;
namespace headless = plat::ui::headless;

// Runs `act` on the modal dialog the next command opens.
void WhenModal(const std::function<void(plat::Hwnd)>& act) {
  // The task is posted to the current event loop, so it runs only when the loop next turns, which
  // happens inside the modal dialog opened by the command that follows. WhenModal must therefore
  // be called before that command, and the task must close the dialog itself for the command to
  // return. Because this helper returns void, a failing ASSERT ends only the helper.
  ASSERT_TRUE(plat::EventLoop::current().handle()->post([act] { act(ui::top_dialog()); }));
}

// A DDE client that answers (or not) and writes down what it was asked.
struct DdeLog {
  // Every Connect, Request and Disconnect, in call order, as text with its arguments.
  std::vector<std::string> calls;
  // What Connect returns. False makes every DDE attempt fail at connecting, so the launcher moves
  // on to its next way of opening.
  bool answers = true;
};
// The launcher owns this client, so the log is shared: the test keeps its own pointer and reads
// the calls after the window has made them. Request always reports success, so only Connect can
// fail.
class FakeDde : public DdeClient {
 public:
  explicit FakeDde(std::shared_ptr<DdeLog> log) : log_(std::move(log)) {}
  bool Connect(const std::string& service, const std::string& topic) override {
    log_->calls.push_back("connect " + service + " " + topic);
    return log_->answers;
  }
  bool Request(const std::string& item, unsigned timeout_ms) override {
    log_->calls.push_back("request " + item + " " + std::to_string(timeout_ms));
    return true;
  }
  void Disconnect() override { log_->calls.emplace_back("disconnect"); }

 private:
  std::shared_ptr<DdeLog> log_;
};

// Empty when getcwd fails. TearDown changes back to this folder.
std::string CurrentDirectory() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

// A main window in a folder of its own with `domains` numbered domains,
// three engines (only "Beta" has RULE=SITE) and three hits in its project.
class DialogsTest : public ::testing::Test {
 protected:
  // The main window reads engines.dat, search.ini and hunt.src by relative name. So the working
  // directory is switched to the temporary folder first, and every file below is written there.
  void SetUp() override {
    old_cwd = CurrentDirectory();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    headless::reset();
    // Only Beta has RULE=SITE, which is why clearing all engines disables the site-names control
    // and selecting all enables it again in the engines dialog test.
    std::ofstream("engines.dat") << "NAME=Alpha\nREQ=http://127.0.0.1:9/a?q=$QUERY\nHOME=http://alpha.test/\nID=1\n"
                                 << "NAME=Beta\nREQ=http://127.0.0.1:9/b?q=$QUERY\nID=2\nRULE=SITE\n"
                                 << "NAME=Gamma\nREQ=http://127.0.0.1:9/c?q=$QUERY\nID=3\n";
    // The browser path's file name, cut at its first dot, gives the DDE service name seen in every
    // expected connect line.
    std::ofstream("search.ini") << "deffile=hunt.src\nbrowser=/opt/netscape/netscape.exe\n";
    // Rows follow BODY=, with their fields split by numbered markers: title, URL, size, then
    // further fields. The field after <6> is the engine number (1 Alpha, 2 Beta), and the abstract
    // comes last. So with Beta off only "Red car" and "Numeric" stay.
    std::ofstream("hunt.src") << "query=red car\nengine=1,2,\nBODY=\n"
                              << "Red car<1>http://red.example.uk/<2>12K bytes<3>32<4>0<5><6>1<7><8>about red\n"
                              << "Blue car<1>http://blue.example.de/x<2>3K<3>32<4>0<5><6>2<7><8>about blue\n"
                              << "Numeric<1>http://10.0.0.1/<2><3>32<4>0<5><6>1<7><8>\n";
  }
  void TearDown() override {
    // The window is destroyed while the temporary folder is still the working directory, before
    // changing back.
    window.reset();
    (void)!::chdir(old_cwd.c_str());
  }
  // Numbers are zero-padded to three digits, so names sort in number order. For example, i = 52
  // gives "c052 Country 052", the first box of the second page.
  void WriteDomains(int count) {
    std::ofstream out("domain.dat");
    for (int i = 0; i < count; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "c%03d Country %03d\n", i, i);
      out << line;
    }
  }
  // Browser discovery is off, so the browser comes from search.ini. DDE goes to a FakeDde sharing
  // the log in dde, and starting a program always fails. So when DDE does not answer, the launcher
  // opens through OpenThroughShell, whose targets headless::opened() lists.
  plat::Hwnd Open() {
    MainWindowSetup setup;
    setup.discover_browser = false;
    setup.launcher = std::make_unique<BrowserLauncher>(std::make_unique<FakeDde>(dde), OpenThroughShell,
                                                       [](const std::string&) { return false; });
    window = std::make_unique<MainWindow>(std::move(setup));
    // EXPECT rather than ASSERT, so the handle is returned either way.
    EXPECT_TRUE(window->Create());
    return window->hwnd();
  }

  fixture::TempDir dir;
  std::string old_cwd;
  std::shared_ptr<DdeLog> dde = std::make_shared<DdeLog>();
  std::unique_ptr<MainWindow> window;
};

// 120 domains in pages of 52 start at 0, 52 and 104. The last page holds 120 − 104 = 16, so its
// last box is hidden and Next is disabled.
TEST_F(DialogsTest, OneHundredTwentyDomainsGiveThreeRegionPages) {
  WriteDomains(120);
  plat::Hwnd h = Open();
  ui::tab_select(h, kTabs, 1);
  struct Seen {
    std::string first_box;
    bool prev, next, last_box_shown;
  };
  std::vector<Seen> pages;
  WhenModal([&](plat::Hwnd r) {
    EXPECT_EQ(ui::get_caption(r), "Select Region");
    // Records, per page, what the first box reads, whether Prev and Next are enabled, and whether
    // the last box is shown.
    auto look = [&] {
      pages.push_back({ui::get_text(r, region_ids::kFirstDomain), ui::is_enabled(r, region_ids::kPrev),
                       ui::is_enabled(r, region_ids::kNext),
                       ui::is_visible(r, region_ids::kFirstDomain + kRegionBoxes - 1)});
    };
    look();
    // The tick made here is kept across the page turns and the switch to code order, and it
    // reaches the main window on OK.
    EXPECT_TRUE(ui::user::click(r, region_ids::kFirstDomain + 1));  // "Country 001"
    EXPECT_TRUE(ui::user::click(r, region_ids::kNext));
    look();
    EXPECT_TRUE(ui::user::click(r, region_ids::kNext));
    look();
    EXPECT_FALSE(ui::user::click(r, region_ids::kNext));  // disabled on the third page
    // "?" and "Z" lie after every name: the page stays; "C" goes to the start.
    EXPECT_TRUE(ui::user::click(r, region_ids::kFirstLetter + 2));
    look();
    // By code the boxes read "code (name)".
    EXPECT_TRUE(ui::user::click(r, region_ids::kCode));
    EXPECT_EQ(ui::get_text(r, region_ids::kFirstDomain), "c000 (Country 000)");
    EXPECT_TRUE(ui::is_checked(r, region_ids::kFirstDomain + 1));  // the tick was kept
    ui::user::click(r, ui::IDOK);
  });
  // The click opens the dialog, the posted task walks it and presses OK, and then the click
  // returns. By then four looks have been recorded.
  ASSERT_TRUE(ui::user::click(h, ids::kDomainEdit));
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].first_box, "Country 000");
  EXPECT_FALSE(pages[0].prev);
  EXPECT_TRUE(pages[0].next);
  EXPECT_EQ(pages[1].first_box, "Country 052");
  EXPECT_TRUE(pages[1].prev);
  EXPECT_TRUE(pages[1].next);
  EXPECT_EQ(pages[2].first_box, "Country 104");
  EXPECT_TRUE(pages[2].prev);
  EXPECT_FALSE(pages[2].next);
  EXPECT_FALSE(pages[2].last_box_shown);  // 16 domains on the last page
  EXPECT_EQ(pages[3].first_box, "Country 000");
  // The ticked domain comes back as "name (code)" ended by CRLF, the SelectedDomainText form.
  EXPECT_EQ(ui::get_text(h, ids::kDomainBox), "Country 001 (c001)\r\n");
}

// RegionPageAt keeps the start inside the count. 53 domains from 52 show 1, with Prev only. A
// start of 500 in 120 falls back to 104 and shows 16. 104 domains from 52 show a full 52 with no
// Next, since none follow. Zero domains give an empty page with neither button.
TEST(RegionPage, PagesOfFiftyTwo) {
  struct Case {
    std::size_t count, first;
    std::size_t want_first;
    int shown;
    bool prev, next;
  };
  for (const Case& c :
       {Case{0, 0, 0, 0, false, false}, Case{52, 0, 0, 52, false, false}, Case{53, 52, 52, 1, true, false},
        Case{104, 52, 52, 52, true, false}, Case{120, 500, 104, 16, true, false}}) {
    RegionPage p = RegionPageAt(c.count, c.first);
    EXPECT_EQ(p.first, c.want_first) << c.count << " " << c.first;
    EXPECT_EQ(p.shown, c.shown) << c.count << " " << c.first;
    EXPECT_EQ(p.prev, c.prev) << c.count << " " << c.first;
    EXPECT_EQ(p.next, c.next) << c.count << " " << c.first;
  }
}

TEST_F(DialogsTest, PreferencesKeepTheirRules) {
  WriteDomains(3);
  plat::Hwnd h = Open();
  WhenModal([](plat::Hwnd p) {
    EXPECT_EQ(ui::get_caption(p), "queryhound Preferences");
    // The port box is enabled only while the proxy box holds text.
    EXPECT_FALSE(ui::is_enabled(p, pref_ids::kPort));  // no proxy
    EXPECT_TRUE(ui::user::type(p, pref_ids::kProxy, "127.0.0.1"));
    EXPECT_TRUE(ui::is_enabled(p, pref_ids::kPort));
    EXPECT_TRUE(ui::user::type(p, pref_ids::kPort, "3128"));
    // Zero connections is raised to 1 on OK, and the 99 below is lowered to 20.
    EXPECT_TRUE(ui::user::type(p, pref_ids::kConnections, "0"));
    EXPECT_TRUE(ui::user::type(p, pref_ids::kTimeout, "500"));
    EXPECT_TRUE(ui::user::click(p, pref_ids::kNewWindow));
    ui::user::click(p, ui::IDOK);
  });
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kPreferences));
  EXPECT_EQ(window->settings().proxy, "127.0.0.1");
  EXPECT_EQ(window->settings().port, 3128);
  EXPECT_EQ(window->settings().packcount, 1);  // at least one connection
  EXPECT_EQ(window->settings().timeout, 500);
  EXPECT_EQ(window->settings().newwin, 1);
  // The running hunt's options take the new connection count on OK, not only the saved settings.
  EXPECT_EQ(window->hunt().run->options().concurrency, 1);

  WhenModal([](plat::Hwnd p) {
    EXPECT_TRUE(ui::is_checked(p, pref_ids::kNewWindow));
    EXPECT_TRUE(ui::user::type(p, pref_ids::kConnections, "99"));
    ui::user::click(p, ui::IDOK);
  });
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kPreferences));
  EXPECT_EQ(window->settings().packcount, 20);

  // Cancel discards.
  WhenModal([](plat::Hwnd p) {
    EXPECT_TRUE(ui::user::type(p, pref_ids::kProxy, ""));
    ui::user::click(p, ui::IDCANCEL);
  });
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kPreferences));
  // Cancel dropped the cleared proxy text, so the settings keep the value from the first OK.
  EXPECT_EQ(window->settings().proxy, "127.0.0.1");
}

TEST_F(DialogsTest, TheBrowserGetsTheDdeItemsAndHelpAsAPath) {
  WriteDomains(3);
  plat::Hwnd h = Open();
  // The three rows of hunt.src are in the list.
  ASSERT_EQ(ui::list_count(h, kResultList), 3);

  // Use Existing, then New Window: the item ends in ",,0xFFFFFFFF" / ",,0x0".
  ASSERT_TRUE(ui::user::double_click(h, kResultList, 0));
  // newwin is changed on the settings between the two opens, and the launcher reads it at each
  // open. The first item ends with the use-existing value, the second with the new-window one.
  window->settings().newwin = 1;
  ASSERT_TRUE(ui::user::double_click(h, kResultList, 0));
  // Each open is two DDE conversations, each a connect, a request and a disconnect: first the
  // activate, then the open-URL request with the quoted URL. Every request carries a 10000 ms
  // timeout.
  const std::vector<std::string> want = {
      "connect netscape WWW_Activate",
      "request 0xFFFFFFFF,0x0 10000",
      "disconnect",
      "connect netscape WWW_OpenURL",
      "request \"http://red.example.uk/\",,0xFFFFFFFF 10000",
      "disconnect",
      "connect netscape WWW_Activate",
      "request 0xFFFFFFFF,0x0 10000",
      "disconnect",
      "connect netscape WWW_OpenURL",
      "request \"http://red.example.uk/\",,0x0 10000",
      "disconnect",
  };
  EXPECT_EQ(dde->calls, want);

  // "chelp.htm" from the preferences' Help goes as a file path.
  dde->calls.clear();
  WhenModal([](plat::Hwnd p) {
    ui::user::click(p, pref_ids::kHelp);
    ui::user::click(p, ui::IDCANCEL);
  });
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kPreferences));
  // Six calls mean two conversations, and index 4 is the open-URL request. Its target is
  // "chelp.htm" joined to the working folder.
  ASSERT_EQ(dde->calls.size(), 6u);
  EXPECT_EQ(dde->calls[4], "request \"" + dir.path() + "/chelp.htm\",,0x0 10000");

  // Without DDE the browser program is started: here that is recorded.
  dde->answers = false;
  // With Connect failing and every program start refused, the FAQ page is opened through the shell
  // and recorded as a path in the temporary folder.
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kFaq));
  ASSERT_FALSE(headless::opened().empty());
  EXPECT_EQ(headless::opened().back(), dir.path() + "/cfaq.htm");
}

// Uses the system DDE client with recording start and shell functions. The outcomes trace the
// chain: the program is started; the shell opens when starting fails; Show fails when the shell
// fails too.
TEST(BrowserLauncher, FallsBackFromDdeToTheProgramToTheShell) {
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> shell;
  bool start_works = true;
  bool shell_works = true;
  BrowserLauncher launcher(
      SystemDdeClient(),
      [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return start_works;
      },
      [&](const std::string& target) {
        shell.push_back(target);
        return shell_works;
      });
  EXPECT_EQ(launcher.Show("http://a.test/", "/usr/bin/firefox", WindowChoice::kNewWindow), LaunchOutcome::kStarted);
  ASSERT_EQ(started.size(), 1u);
  // The first program gets a new-window flag before the URL. The second, below, gets the URL
  // alone.
  EXPECT_EQ(started[0], (std::vector<std::string>{"/usr/bin/firefox", "--new-window", "http://a.test/"}));
  start_works = false;
  EXPECT_EQ(launcher.Show("http://a.test/", "/usr/bin/lynx", WindowChoice::kNewWindow), LaunchOutcome::kShellOpen);
  EXPECT_EQ(started[1], (std::vector<std::string>{"/usr/bin/lynx", "http://a.test/"}));
  shell_works = false;
  // With no browser named, starting is never tried. Only the shell is tried, and it fails.
  EXPECT_EQ(launcher.Show("http://a.test/", "", WindowChoice::kUseExisting), LaunchOutcome::kFailed);
  EXPECT_EQ(started.size(), 2u);  // no browser: nothing to start
}

// DdeServiceName takes the file name after the last slash or backslash and cuts it at its first
// dot, so the dots in "my.browser" do not count; an empty path gives the default service.
// BrowserTarget joins a plain file name to the folder and leaves a URL as it is. DiscoverBrowser
// keeps a configured path, falls back to the finder's answer for an empty list, and returns
// nothing without a finder.
TEST(BrowserLauncher, NamesAndDiscovery) {
  struct Case {
    const char* browser;
    const char* service;
  };
  for (const Case& c : {Case{"", "netscape"}, Case{"c:\\Netscape\\netscape.exe", "netscape"},
                        Case{"/usr/bin/firefox", "firefox"}, Case{"/opt/my.browser/bin/x.y.z", "x"}}) {
    EXPECT_EQ(DdeServiceName(c.browser), c.service) << c.browser;
  }
  EXPECT_EQ(BrowserTarget("chelp.htm", "/home/ann"), "/home/ann/chelp.htm");
  EXPECT_EQ(BrowserTarget("http://x/", "/work"), "http://x/");
  auto find = [](const std::string& p) { return p == "chromium" ? "/usr/bin/chromium" : std::string(); };
  EXPECT_EQ(DiscoverBrowser("/my/browser", {"firefox", "lynx"}, find), "/my/browser");
  EXPECT_EQ(DiscoverBrowser("", {"firefox", "lynx"}, find), "lynx");
  EXPECT_EQ(DiscoverBrowser("", {"firefox", ""}, find), "firefox");
  EXPECT_EQ(DiscoverBrowser("", {}, find), "/usr/bin/chromium");
  EXPECT_EQ(DiscoverBrowser("", {}, nullptr), "");
}

// The detail window opens on selecting a row, and another row refreshes it in place. Delete
// removes the shown row from the list, the count and the hunt's records, and a right click in the
// abstract closes the window.
TEST_F(DialogsTest, TheDetailWindowShowsDeletesAndCloses) {
  WriteDomains(3);
  plat::Hwnd h = Open();
  ASSERT_TRUE(ui::user::select(h, kResultList, 0));
  plat::Hwnd d = window->detail_window();
  ASSERT_NE(d, 0u);
  EXPECT_EQ(ui::get_caption(d), "Red car");
  EXPECT_EQ(ui::get_text(d, detail_ids::kSize), "12K");  // up to its first space
  EXPECT_EQ(ui::get_text(d, detail_ids::kAbstract), "about red");
  // Another row refreshes the same window.
  ASSERT_TRUE(ui::user::right_click(h, kResultList, 1));
  EXPECT_EQ(window->detail_window(), d);
  EXPECT_EQ(ui::get_caption(d), "Blue car");
  ASSERT_TRUE(ui::user::click(d, detail_ids::kOpenUrl));
  // Indexes 0–2 are the activate conversation and 3 is the next connect, so index 4 is the
  // open-URL request.
  EXPECT_EQ(dde->calls[4], "request \"http://blue.example.de/x\",,0xFFFFFFFF 10000");

  ASSERT_TRUE(ui::user::click(d, detail_ids::kDelete));
  ASSERT_EQ(ui::list_count(h, kResultList), 2);
  // After "Blue car" was deleted, "Numeric" moved up to index 1.
  EXPECT_EQ(ui::list_get_text(h, kResultList, 1), "Numeric");
  EXPECT_EQ(ui::get_text(h, ids::kCount), "2");
  EXPECT_EQ(window->hunt().results.records.size(), 2u);
  ASSERT_TRUE(ui::user::right_click(d, detail_ids::kAbstract));
  EXPECT_EQ(window->detail_window(), 0u);
}

// The result window's filter box: first the hosts' labels, then what the
// user types, then the selected domains (none: no filter).
void CheckFilterBox(plat::Hwnd r) {
  // Numeric hosts give no label.
  EXPECT_EQ(ui::get_text(r, detail_ids::kFilter), "uk,de");
  // All three rows show before any typing.
  EXPECT_EQ(ui::list_count(r, detail_ids::kList), 3);
  // Typing replaces the filter. "de" keeps Blue car, and Numeric passes because its host has no
  // label.
  EXPECT_TRUE(ui::user::type(r, detail_ids::kFilter, "de"));
  EXPECT_EQ(ui::list_count(r, detail_ids::kList), 2);  // the numeric host always passes
  EXPECT_EQ(ui::list_get_text(r, detail_ids::kList, 0), "Blue car");
  EXPECT_TRUE(ui::user::select(r, detail_ids::kList, 0));
  EXPECT_EQ(ui::get_text(r, detail_ids::kTitle), "Blue car");
  // No domains are selected in the main window, so this sets no filter and every row shows again.
  EXPECT_TRUE(ui::user::click(r, detail_ids::kFilterFromDomains));
  EXPECT_EQ(ui::list_count(r, detail_ids::kList), 3);
}

// Unlocked, an engine click recomputes the filter; "X" locks it.
void CheckFilterLock(plat::Hwnd r) {
  // Turning Alpha off drops the "uk" label of its Red car row.
  EXPECT_TRUE(ui::user::click(r, ids::kFirstEngineBox));  // Alpha off
  EXPECT_EQ(ui::get_text(r, detail_ids::kFilter), "de");
  // Once locked, the box is disabled and engine clicks no longer rewrite it.
  EXPECT_TRUE(ui::user::click(r, detail_ids::kFilterLock));
  EXPECT_FALSE(ui::is_enabled(r, detail_ids::kFilter));
  EXPECT_TRUE(ui::user::click(r, ids::kFirstEngineBox));  // Alpha on
  EXPECT_EQ(ui::get_text(r, detail_ids::kFilter), "de");
}

// The result window is modal, opened by a click on the main list's first column header. A right
// click in its list closes it, and the engine boxes set there are then applied to the main window.
TEST_F(DialogsTest, TheResultWindowFiltersByDomain) {
  WriteDomains(3);
  plat::Hwnd h = Open();
  WhenModal([&](plat::Hwnd r) {
    EXPECT_EQ(r, window->result_window());
    CheckFilterBox(r);
    CheckFilterLock(r);
    // Alpha is back on after the lock check. With Beta off, only Alpha's two rows remain.
    EXPECT_TRUE(ui::user::click(r, ids::kFirstEngineBox + 1));  // Beta off
    ui::user::right_click(r, detail_ids::kList);
  });
  ASSERT_TRUE(ui::user::column_click(h, kResultList, 0));
  EXPECT_EQ(window->result_window(), 0u);
  // Closing applied the engine boxes to the main window.
  EXPECT_TRUE(ui::is_checked(h, ids::kFirstEngineBox));
  EXPECT_FALSE(ui::is_checked(h, ids::kFirstEngineBox + 1));
  EXPECT_EQ(ui::list_count(h, kResultList), 2);
}

// Each click in the engines dialog is applied to the main window at once, not on OK.
TEST_F(DialogsTest, TheEnginesDialogAppliesEachClick) {
  WriteDomains(3);
  plat::Hwnd h = Open();
  WhenModal([&](plat::Hwnd e) {
    EXPECT_EQ(ui::get_caption(e), "Search Engines");
    EXPECT_EQ(ui::get_text(e, ids::kFirstEngineBox + 2), "Gamma");
    // Three engines fill boxes 0–2, so the fourth box stays disabled.
    EXPECT_FALSE(ui::is_enabled(e, ids::kFirstEngineBox + 3));  // no fourth engine
    EXPECT_TRUE(ui::user::click(e, engine_ids::kClear));
    EXPECT_EQ(ui::list_count(h, kResultList), 0);  // applied at once
    EXPECT_FALSE(ui::is_enabled(h, ids::kSiteNames));
    EXPECT_TRUE(ui::user::click(e, engine_ids::kSelectAll));
    EXPECT_EQ(ui::list_count(h, kResultList), 3);
    EXPECT_TRUE(ui::is_enabled(h, ids::kSiteNames));
    // Opens Alpha's HOME through DDE. calls[4] below is its open-URL request.
    EXPECT_TRUE(ui::user::click(e, engine_ids::kFirstHome));  // Alpha's home page
    ui::user::click(e, ui::IDOK);
  });
  ASSERT_TRUE(ui::user::menu(h, menu_ids::kEngines));
  EXPECT_TRUE(ui::is_checked(h, ids::kFirstEngineBox + 2));
  EXPECT_EQ(dde->calls[4], "request \"http://alpha.test/\",,0xFFFFFFFF 10000");
}

// Controls answer to names. Engine boxes are numbered from 1, so "Engine12" is kFirstEngineBox +
// 11, and the menu item is found by name too.
TEST_F(DialogsTest, ScriptsNameTheControls) {
  WriteDomains(3);
  plat::Hwnd h = Open();
  EXPECT_EQ(ui::id_by_name(h, "Start"), ids::kStart);
  EXPECT_EQ(ui::id_by_name(h, "Engine12"), ids::kFirstEngineBox + 11);
  EXPECT_EQ(ui::id_by_name(h, "Preferences"), menu_ids::kPreferences);
  ASSERT_NE(ui::window_names(h), nullptr);
  EXPECT_EQ(ui::window_names(h)->number, 101);
}

}  // namespace
}  // namespace queryhound
