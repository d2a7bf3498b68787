// The window through the window model (headless): the dialogs with their
// files, the commands and their enabling, and a whole session.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crawlbench/engine/options.h"
#include "crawlbench/tests/harness.h"
#include "crawlbench/ui/dialogs.h"
#include "crawlbench/ui/ids.h"
#include "crawlbench/ui/main_frame.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"

namespace crawlbench {
namespace {

namespace pu = plat::ui;
namespace hl = plat::ui::headless;
using namespace crawlbench::ui;
using fixture::FixtureServer;
using fixture::Response;

// Message number of the helper window that runs a step inside a dialog.
constexpr unsigned kRunStep = plat::WM_USER + 1;

// A main frame in a folder of its own (options.dat and the history files
// are relative names), and steps that run inside the dialogs a command
// opens: each is handed the dialog on top when its turn comes.
class Window : public ::testing::Test {
 protected:
  // The working directory moves into dir_, so options.dat and the history files, which have
  // relative names, belong to this test alone. The helper window runs one queued step for each
  // kRunStep message it gets, against whatever dialog is on top at that moment.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    hl::reset();
    helper_ = plat::create_window([this](plat::Hwnd, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
      // A message that arrives with no step left is ignored and returns 0.
      if (msg != kRunStep || steps_.empty()) return 0;
      auto step = std::move(steps_.front());
      steps_.pop_front();
      // The step is moved off the queue before it runs, so a step that closes its dialog still
      // leaves the remaining steps in order for the next dialog.
      step(pu::top_dialog());
      return 1;
    });
    MakeFrame();
  }
  // The frame goes before the helper window, and the working directory is restored last.
  void TearDown() override {
    frame_.reset();
    plat::destroy_window(helper_);
    std::filesystem::current_path(previous_);
  }
  void MakeFrame() {
    // The return value is ignored: on a missing or bad file LoadOptions leaves the defaults, so
    // the first frame of each test starts with default options.
    LoadOptions(kOptionsFile, options_);
    crawler_ = std::make_unique<Crawler>();
    crawler_->SetOptions(options_);
    // Message boxes shown through the crawler are swallowed here rather than shown.
    crawler_->SetMessageBox([](const std::string&) {});
    plat::http::Timeouts t;
    // Connect, send and receive are each bounded at 2 s, so a dead or slow address cannot stall a
    // test for long.
    t.connect = t.send = t.receive = plat::Millis(2000);
    crawler_->session.set_timeouts(t);
    // settings_ is read when the frame is built, so a change to it takes effect only through a new
    // MakeFrame.
    frame_ = std::make_unique<CMainFrame>(*crawler_, settings_);
    ASSERT_TRUE(frame_->Create());
  }
  // Runs `command` with `steps` done, in order, inside its dialogs.
  void Command(int command, std::vector<std::function<void(plat::Hwnd)>> steps) {
    // Every step is queued and a kRunStep is posted for it before the command runs; the posts wait
    // until the command's dialog pumps messages, and each one then runs the next step in order.
    for (auto& s : steps) {
      steps_.push_back(std::move(s));
      ASSERT_TRUE(plat::post_message(helper_, kRunStep, 0, 0));
    }
    frame_->OnCommand(command);
  }
  static std::function<void(plat::Hwnd)> Type(int id, const std::string& text) {
    return [id, text](plat::Hwnd d) { EXPECT_TRUE(pu::user::type(d, id, text)) << id; };
  }
  static std::function<void(plat::Hwnd)> Click(int id) {
    return [id](plat::Hwnd d) { EXPECT_TRUE(pu::user::click(d, id)) << id; };
  }
  // Adds a site through the dialog.
  void AddSite(const std::string& text) { Command(ID_ADD_SITE, {Type(IDC_HISTORY, text), Click(pu::IDOK)}); }
  // Waits up to 20 s for the engine to go idle.
  bool WaitIdle() { return frame_->frame().WaitIdle(plat::Millis(20000)); }
  std::vector<hl::Question> Boxes() const { return hl::questions(); }
  plat::Hwnd hwnd() const { return frame_->hwnd(); }
  CrawlerFrame& engine() { return frame_->frame(); }

  fixture::TempDir dir_;
  std::filesystem::path previous_;
  plat::Hwnd helper_ = 0;
  std::deque<std::function<void(plat::Hwnd)>> steps_;
  COptions options_;
  FrameSettings settings_{"", true, ""};
  std::unique_ptr<Crawler> crawler_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(Window, FrameHasTheDescribedPanesBarsAndCaption) {
  EXPECT_EQ(pu::get_caption(hwnd()), "crawlbench");
  pu::Rect screen = pu::screen_rect(), r = pu::get_window_rect(hwnd());
  // The window is three quarters of the screen each way; for a 1920×1080 screen that is 1440×810.
  EXPECT_EQ(r.w, screen.w * 3 / 4);
  EXPECT_EQ(r.h, screen.h * 3 / 4);
  EXPECT_EQ(pu::splitter_widths(hwnd(), IDW_SPLITTER).first, kTreeWidth);
  EXPECT_EQ(pu::status_pane_count(hwnd(), IDW_STATUS_BAR), 4);
  EXPECT_EQ(pu::status_pane_text(hwnd(), IDW_STATUS_BAR, 0), "Ready");
  // The counter panes start at "00" and "0000".
  EXPECT_EQ(pu::status_pane_text(hwnd(), IDW_STATUS_BAR, 2), "00");
  EXPECT_EQ(pu::status_pane_text(hwnd(), IDW_STATUS_BAR, 3), "0000");
  EXPECT_EQ(pu::image_list_count(hwnd(), kSiteTreeId), 3);
  EXPECT_EQ(pu::image_list_count(hwnd(), kFileListId), 5);
  // Tool tips and prompts are the commands' strings.
  EXPECT_TRUE(pu::user::hover_tool(hwnd(), ID_ADD_SITE));
  // Hovering a tool puts its command's prompt in the first status pane.
  EXPECT_EQ(pu::status_pane_text(hwnd(), IDW_STATUS_BAR, 0), "Add a new site to explore.");
  // Hovering id 0 moves the pointer off every tool.
  EXPECT_TRUE(pu::user::hover_tool(hwnd(), 0));
  // The about box.
  Command(ID_APP_ABOUT, {[](plat::Hwnd d) {
            EXPECT_EQ(pu::get_caption(d), "About crawlbench");
            EXPECT_TRUE(pu::user::click(d, pu::IDOK));
          }});
}

TEST_F(Window, OptionsDialogWritesNothingUntilOkAndKeepsAutoDownloadOff) {
  Command(ID_OPTIONS, {[](plat::Hwnd d) {
                         // A fresh folder has no options.dat, so the dialog shows the defaults.
                         EXPECT_EQ(pu::get_text(d, IDC_DL_THREADS), "2");  // the defaults
                         EXPECT_TRUE(pu::is_checked(d, IDC_CHECK_NEVER));
                         // Automatic download is disabled and unchecked whatever the stored value.
                         EXPECT_FALSE(pu::is_enabled(d, IDC_AUTO_DOWNLOAD));
                         EXPECT_FALSE(pu::is_checked(d, IDC_AUTO_DOWNLOAD));
                         EXPECT_FALSE(pu::is_shown(d, IDC_DOWNLOAD_DIRECTORY));
                       },
                       Type(IDC_DL_THREADS, "7"), Click(pu::IDCANCEL)});
  EXPECT_FALSE(std::filesystem::exists(kOptionsFile));  // Cancel changes nothing
  EXPECT_EQ(crawler_->Options().download_threads, 2);
  // OK both saves options.dat and hands the values to the crawler.
  Command(ID_OPTIONS, {Type(IDC_DL_THREADS, "7"), Click(IDC_CHECK_FOUND), Click(IDC_FOLLOW_PARENT), Click(pu::IDOK)});
  COptions saved;
  ASSERT_TRUE(LoadOptions(kOptionsFile, saved));
  EXPECT_EQ(saved.download_threads, 7);
  EXPECT_EQ(saved.check_length, kCheckWhenFound);
  EXPECT_EQ(saved.follow_parent, 1);
  // auto_download is written as 0 even after OK.
  EXPECT_EQ(saved.auto_download, 0);
  EXPECT_EQ(crawler_->Options(), saved);
}

TEST_F(Window, ANonIntegerFieldKeepsTheDialogOpenAndSavesTheFieldsBefore) {
  bool still_open = false;
  // Fields are read in order: "4" is taken, "many" stops the reading with a box, and "777" is
  // never read.
  Command(ID_OPTIONS, {Type(IDC_DL_THREADS, "4"), Type(IDC_LOCAL_FOLLOW_MAX, "many"), Type(IDC_MAX_SIZE, "777"),
                       Click(pu::IDOK), [&still_open](plat::Hwnd d) {
                         // This step runs only after the OK step, so an "Options" caption here
                         // shows the dialog stayed open after the failed OK.
                         still_open = pu::get_caption(d) == "Options";
                         EXPECT_TRUE(pu::user::click(d, pu::IDCANCEL));
                       }});
  EXPECT_TRUE(still_open);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Please enter an integer.");
  COptions saved;
  // The file is written even though the OK failed part way through.
  ASSERT_TRUE(LoadOptions(kOptionsFile, saved));
  EXPECT_EQ(saved.download_threads, 4);  // read before the bad field
  EXPECT_EQ(saved.local_follow_max, 0);  // the bad field
  EXPECT_EQ(saved.max_size, 100000);     // after it: not read
  EXPECT_EQ(crawler_->Options().download_threads, 4);
}

TEST_F(Window, AddSiteCompletesAndRefusesUrls) {
  // No server listens on port 80 of localhost: the start page fails at once.
  AddSite("localhost/start.htm#top");
  ASSERT_TRUE(WaitIdle());
  std::vector<pu::Node> top = pu::tree_children(hwnd(), kSiteTreeId, pu::kRoot);
  ASSERT_EQ(top.size(), 1u);
  // The scheme is added and the "#top" fragment dropped when the site is added.
  EXPECT_EQ(pu::tree_get_text(hwnd(), kSiteTreeId, top[0]), "http://localhost/start.htm");
  std::string shown;
  // An ftp URL is refused with a box and the dialog stays open with its text kept; the step then
  // tries a mailto URL, which is refused too, and finally cancels.
  Command(ID_ADD_SITE, {Type(IDC_HISTORY, "ftp://host"), Click(pu::IDOK), [&shown](plat::Hwnd d) {
                          shown = pu::get_text(d, IDC_HISTORY);
                          EXPECT_TRUE(pu::user::type(d, IDC_HISTORY, "mailto:me"));
                          EXPECT_TRUE(pu::user::click(d, pu::IDOK));
                          EXPECT_TRUE(pu::user::click(d, pu::IDCANCEL));
                        }});
  EXPECT_EQ(shown, "ftp://host");
  std::vector<hl::Question> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "You must specify a HTTP URL.");
  EXPECT_EQ(boxes[1].text, "You must specify a HTTP URL.");
  // Neither refused URL reached the tree; only the first site is there.
  EXPECT_EQ(pu::tree_count(hwnd(), kSiteTreeId), 1);
}

TEST_F(Window, HistoryBoxesKeepTheFiveMostRecentAndPrefixesBoth) {
  FixtureServer web;
  // Six sites go into the history one after another.
  for (int i = 1; i <= 6; ++i) AddSite(web.url("/s" + std::to_string(i) + ".htm"));
  ASSERT_TRUE(WaitIdle());
  std::vector<std::string> offered;
  std::string text;
  Command(ID_ADD_SITE, {[&offered, &text](plat::Hwnd d) {
            for (int i = 0; i < pu::combo_count(d, IDC_HISTORY); ++i)
              offered.push_back(pu::list_get_text(d, IDC_HISTORY, i));
            text = pu::get_text(d, IDC_HISTORY);
            EXPECT_TRUE(pu::user::click(d, pu::IDCANCEL));
          }});
  std::vector<std::string> want;
  for (int i = 6; i >= 2; --i) want.push_back(web.url("/s" + std::to_string(i) + ".htm"));
  // Only the newest five are offered, newest first, and the newest one fills the text.
  EXPECT_EQ(offered, want);
  EXPECT_EQ(text, want.front());
  // A text that is a prefix of an older entry does not replace it.
  engine().document().Add(new CUrlItem(web.url("/f.zip")));
  Command(ID_FIND_FILE, {Type(IDC_HISTORY, "abcd"), Click(pu::IDOK)});
  Command(ID_FIND_FILE, {Type(IDC_HISTORY, "abc"), Click(pu::IDOK)});
  // "abc" after "abcd" keeps both, the newest first.
  EXPECT_EQ(LoadHistory(kFindFileHistoryFile), (std::vector<std::string>{"abc", "abcd"}));
}

TEST_F(Window, FindSiteWalksInPreOrderWithoutWrapping) {
  CUrlList& tree = engine().tree();
  // The tree is built through the document: the item's parent_node is set before Add, and own_node
  // is read back as the new node's handle.
  auto add = [this](const std::string& url, NodeHandle parent) {
    auto* item = new CUrlItem(url);
    item->parent_node.store(parent);
    engine().document().Add(item);
    return item->own_node.load();
  };
  // In pre-order the nodes run a, a/NEWS, a/x, a/x/news, b/news; "NEWS" also matches "news", so
  // the match ignores case.
  NodeHandle a = add("http://a/", 0);
  NodeHandle a_news = add("http://a/NEWS.htm", a);
  NodeHandle a_x = add("http://a/x.htm", a);
  NodeHandle x_news = add("http://a/x/news.htm", a_x);
  NodeHandle b_news = add("http://b/news/", 0);
  auto find = [this](const std::string& text) {
    Command(ID_FIND_SITE, {[text](plat::Hwnd d) {
              EXPECT_FALSE(pu::is_enabled(d, IDC_FIND_ALL));  // sites: Find One only
              EXPECT_TRUE(pu::is_checked(d, IDC_FIND_ONE));
              EXPECT_TRUE(pu::user::type(d, IDC_HISTORY, text));
              EXPECT_TRUE(pu::user::click(d, pu::IDOK));
            }});
  };
  // With nothing selected the search only shows a box.
  find("news");  // nothing selected
  EXPECT_EQ(Boxes().size(), 1u);
  ASSERT_TRUE(pu::user::select(hwnd(), kSiteTreeId, frame_->panes().ControlNode(a)));
  EXPECT_EQ(tree.selection, a);
  // Each search starts after the current selection and steps in pre-order: from a/NEWS it passes
  // over a/x, which does not match, to its child a/x/news, and from there to b/news in the next
  // site.
  for (NodeHandle want : {a_news, x_news, b_news}) {
    find("news");
    EXPECT_EQ(tree.selection, want);
    EXPECT_EQ(pu::tree_selection(hwnd(), kSiteTreeId), frame_->panes().ControlNode(want));
  }
  find("news");  // the end of the tree: no wrap
  std::vector<hl::Question> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "No matching sites found.");
  EXPECT_EQ(boxes[1].caption, "Crawl Bench");
  // A failed search leaves the selection where it was.
  EXPECT_EQ(tree.selection, b_news);
  // Five searches for the same text leave one history entry.
  EXPECT_EQ(LoadHistory(kFindSiteHistoryFile), std::vector<std::string>{"news"});
}

// Every command's enabling, in each state the rules tell apart.
TEST_F(Window, EveryCommandIsEnabledByItsRule) {
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=p.htm><a href=f.zip><a href=g.zip>"));
  Response slow = Response::text(std::string(20000, 's'));
  // 20000 bytes in 100-byte pieces is 200 pieces, and 200 × 20 ms gives about 4 s, long enough to
  // catch the exploring and downloading states; g.zip has no handler.
  slow.trickle = 100;
  slow.trickle_gap_ms = 20;  // 4 s
  web.on("/p.htm", slow);
  web.on("/f.zip", slow);
  // These commands are checked only for being enabled in the menu, in every state.
  const std::vector<int> always{ID_APP_EXIT, ID_ADD_SITE,      ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                                ID_OPTIONS,  ID_HELP_CONTENTS, ID_APP_ABOUT};
  struct Expect {
    bool download, remove, select_all, find_file, cancel_download, browse, remove_site, find_site, cancel_browse;
  };
  auto check = [&](const char* state, Expect e) {
    // Each rule is checked both through the frame's IsEnabled and through the menu item.
    const std::pair<int, bool> rules[] = {{ID_DOWNLOAD_SELECTED, e.download},      {ID_REMOVE_SELECTED, e.remove},
                                          {ID_SELECT_ALL, e.select_all},           {ID_FIND_FILE, e.find_file},
                                          {ID_CANCEL_DOWNLOAD, e.cancel_download}, {ID_BROWSE, e.browse},
                                          {ID_REMOVE_SITE, e.remove_site},         {ID_FIND_SITE, e.find_site},
                                          {ID_CANCEL_BROWSE, e.cancel_browse}};
    for (auto [id, on] : rules) {
      EXPECT_EQ(frame_->IsEnabled(id), on) << state << " " << id;
      EXPECT_EQ(pu::menu_is_enabled(hwnd(), id), on) << state << " menu " << id;
    }
    for (int id : always) EXPECT_TRUE(pu::menu_is_enabled(hwnd(), id)) << state << " " << id;
  };
  check("empty", {false, false, false, false, false, false, false, false, false});
  AddSite(web.url("/index.htm"));
  ASSERT_TRUE(WaitIdle());
  check("explored", {false, false, true, true, false, false, false, true, false});
  NodeHandle page = 0;
  // page ends up as the last child of the first site.
  for (NodeHandle n : engine().tree().Children(engine().tree().FirstChild(0))) page = n;
  ASSERT_TRUE(pu::user::select(hwnd(), kSiteTreeId, frame_->panes().ControlNode(page)));
  check("page selected", {false, false, true, true, false, true, true, true, false});
  ASSERT_TRUE(pu::user::tool(hwnd(), ID_BROWSE));
  // The explorer counts itself on its thread and marks the page with its
  // messages; the menu follows with the refresh after them.
  ASSERT_TRUE(plat::EventLoop::current().spin_until(
      [&] {
        return engine().CanCancelBrowse() && engine().tree().Image(page) != kImageNotExplored &&
               pu::menu_is_enabled(hwnd(), ID_CANCEL_BROWSE) && !pu::menu_is_enabled(hwnd(), ID_BROWSE);
      },
      plat::Millis(5000)));
  // While exploring, Browse is off and Cancel Browse is on.
  check("exploring", {false, false, true, true, false, false, true, true, true});
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(pu::user::select(hwnd(), kFileListId, 0));
  // A selected row turns on Download Selected and Remove Selected.
  check("row selected", {true, true, true, true, false, false, true, true, false});
  ASSERT_TRUE(pu::user::double_click(hwnd(), kFileListId, 0));  // downloads f.zip
  ASSERT_TRUE(plat::EventLoop::current().spin_until(
      [&] { return engine().CanCancelDownload() && pu::menu_is_enabled(hwnd(), ID_CANCEL_DOWNLOAD); },
      plat::Millis(5000)));
  check("downloading", {false, false, true, true, true, false, true, true, false});
  // The download is cancelled from the toolbar; Select All and Remove Selected then empty the
  // list, which turns off Select All and Find File while the site commands stay on.
  ASSERT_TRUE(pu::user::tool(hwnd(), ID_CANCEL_DOWNLOAD));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(pu::user::menu(hwnd(), ID_SELECT_ALL));
  ASSERT_TRUE(pu::user::menu(hwnd(), ID_REMOVE_SELECTED));
  check("no rows", {false, false, false, false, false, false, true, true, false});
}

// A user's whole session: add the fixture site, explore a page, download
// two files, remove a site, find one, set an option, quit; the options stay.
TEST_F(Window, AWholeSession) {
  FixtureServer web;
  // The site is served from the files under CRAWLBENCH_FIXTURE_SITE.
  web.set_root(CRAWLBENCH_FIXTURE_SITE);
  AddSite(web.url("/index.html"));
  ASSERT_TRUE(WaitIdle());
  CUrlList& tree = engine().tree();
  NodeHandle site = tree.FirstChild(0);
  ASSERT_NE(site, 0u);
  ASSERT_GT(tree.Children(site).size(), 1u);
  // Explore the first page below the site by a double-click.
  NodeHandle page = tree.FirstChild(site);
  // A double-click on a page node explores it, and its image becomes kImageExplored.
  ASSERT_TRUE(pu::user::double_click(hwnd(), kSiteTreeId, frame_->panes().ControlNode(page)));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(tree.Image(page), kImageExplored);
  // Download two files.
  const std::size_t rows = engine().files().Count();
  ASSERT_GE(rows, 2u);
  ASSERT_TRUE(pu::user::select(hwnd(), kFileListId, 0));
  // Row 1 is added to the selection both in the control and in the engine's list, so two rows are
  // selected.
  ASSERT_TRUE(pu::list_set_selected(hwnd(), kFileListId, 1, true));
  engine().files().SetSelected(1, true);
  ASSERT_TRUE(pu::user::tool(hwnd(), ID_DOWNLOAD_SELECTED));
  ASSERT_TRUE(WaitIdle());
  // Downloaded rows leave the list in the engine and in the control alike.
  EXPECT_EQ(engine().files().Count(), rows - 2);
  EXPECT_EQ(pu::list_count(hwnd(), kFileListId), static_cast<int>(rows - 2));
  std::size_t downloaded = 0;
  // "dl" is relative to the test's working directory, and only regular files are counted.
  for (const auto& e : std::filesystem::directory_iterator("dl")) downloaded += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(downloaded, 2u);
  // Remove the explored page with everything under it.
  ASSERT_TRUE(pu::user::select(hwnd(), kSiteTreeId, frame_->panes().ControlNode(page)));
  const std::size_t nodes = tree.Count();
  // Removing the page takes its node and those below it, and the control's count follows the
  // tree's.
  ASSERT_TRUE(pu::user::menu(hwnd(), ID_REMOVE_SITE));
  EXPECT_LT(tree.Count(), nodes);
  EXPECT_EQ(tree.Get(page), nullptr);
  EXPECT_EQ(pu::tree_count(hwnd(), kSiteTreeId), static_cast<int>(tree.Count()));
  // Find a site, from the top.
  ASSERT_TRUE(pu::user::select(hwnd(), kSiteTreeId, frame_->panes().ControlNode(site)));
  Command(ID_FIND_SITE, {Type(IDC_HISTORY, "news"), Click(pu::IDOK)});
  // The found node's text contains "news".
  EXPECT_NE(tree.Get(tree.selection)->text.find("news"), std::string::npos);
  // Set an option, then quit.
  Command(ID_OPTIONS, {Type(IDC_INCLUDE_EXTENSIONS, "ZIP;GIF"), Click(pu::IDOK)});
  bool closed = false;
  frame_->closed = [&closed] { closed = true; };
  // Closing the window runs the closed callback and leaves the engine no longer busy.
  ASSERT_TRUE(pu::user::close(hwnd()));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(engine().Busy());
  frame_.reset();
  // A new frame reads options.dat again, so the option set before quitting comes back.
  MakeFrame();  // the next start
  EXPECT_EQ(crawler_->Options().include_extensions, "ZIP;GIF");
}

// Help opens the local page of the current directory, else the shipped
// one; the online page is asked with HEAD only when an address is set and
// is opened only when it answers, within the check's bound.
TEST_F(Window, HelpAsksTheOnlinePageOnlyWhenSetAndFallsBackToTheLocalOne) {
  FixtureServer web;
  web.on("/docs.htm", Response::text("online help"));
  web.on("/gone/docs.htm", Response::status_only("HTTP/1.0 404 Not Found"));
  // Answers long after the bound below; the server's stop ends the wait.
  web.on("/late/docs.htm", {.body = "late help", .delay_ms = 60000});
  constexpr plat::Millis kShortBound{300};
  const std::filesystem::path here = std::filesystem::current_path();
  const std::string local = (here / "docs" / "docs.htm").string();
  const std::string shipped = (here / "shipped" / "docs.htm").string();
  std::filesystem::create_directories(here / "shipped");
  ASSERT_TRUE(crawlbench::testing::WriteAll(shipped, "<html>shipped</html>"));
  enum class Page { kLocal, kShippedOnly, kNone };
  struct Case {
    const char* name;
    Page page;
    std::string url;
    std::string opened;  // "" when nothing is opened
    std::size_t heads;   // HEAD requests made for the online page
    std::string box;
    // Each case uses kHelpCheckBound, except the late-answer case, which uses the 300 ms bound.
    plat::Millis bound = kHelpCheckBound;
  };
  const std::string missing = "Can not load help.  Help files missing!";
  // With no page at all, no HEAD is made even though an address is set, and only the box is shown.
  const Case cases[] = {
      {"no online address", Page::kLocal, "", local, 0, ""},
      {"the online page answers", Page::kLocal, web.url("/docs.htm"), web.url("/docs.htm"), 1, ""},
      {"the online page is gone", Page::kLocal, web.url("/gone/docs.htm"), local, 1, ""},
      {"the online page does not answer in time", Page::kLocal, web.url("/late/docs.htm"), local, 1, "", kShortBound},
      {"only the shipped page", Page::kShippedOnly, "", shipped, 0, ""},
      {"no page at all", Page::kNone, web.url("/docs.htm"), "", 0, missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The local docs folder is removed before each case and made again only for the kLocal cases.
    std::filesystem::remove_all(here / "docs");
    if (c.page == Page::kLocal) {
      std::filesystem::create_directories(here / "docs");
      ASSERT_TRUE(crawlbench::testing::WriteAll(local, "<html>local</html>"));
    }
    settings_.help_url = c.url;
    settings_.help_check_bound = c.bound;
    // An empty shipped_docs path leaves no shipped page to fall back on.
    settings_.shipped_docs = c.page == Page::kNone ? "" : (here / "shipped").string();
    // The frame is remade so the new settings_ apply, and hl::reset clears what the previous case
    // recorded.
    frame_.reset();
    MakeFrame();
    hl::reset();
    // Only requests made after this point count, so earlier cases' HEADs are left out.
    const std::size_t before = web.requests().size();
    ASSERT_TRUE(pu::user::menu(hwnd(), ID_HELP_CONTENTS));
    const std::vector<fixture::Request> requests = web.requests();
    ASSERT_EQ(requests.size() - before, c.heads);
    for (std::size_t i = before; i < requests.size(); ++i) EXPECT_EQ(requests[i].method, "HEAD");
    // At most one page is opened in each case.
    EXPECT_EQ(hl::opened(), c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    const std::vector<hl::Question> boxes = Boxes();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.box);
      EXPECT_EQ(boxes[0].caption, "crawlbench");
    }
  }
}

// View > Toolbar and View > Status Bar hide and show their bar and tick
// their item; the panes keep up while the status bar is hidden.
TEST_F(Window, ViewCommandsToggleTheirBar) {
  // Each command is paired with the id of the bar it toggles.
  const std::pair<int, int> toggles[] = {{ID_VIEW_TOOLBAR, IDW_TOOLBAR}, {ID_VIEW_STATUS_BAR, IDW_STATUS_BAR}};
  for (auto [command, bar] : toggles) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(pu::is_shown(hwnd(), bar));
    EXPECT_TRUE(pu::menu_is_checked(hwnd(), command));
    ASSERT_TRUE(pu::user::menu(hwnd(), command));
    EXPECT_FALSE(pu::is_shown(hwnd(), bar));
    EXPECT_FALSE(pu::menu_is_checked(hwnd(), command));
    EXPECT_TRUE(pu::menu_is_enabled(hwnd(), command));
    // While the status bar is hidden a site is added and explored, so the panes have to keep up
    // unseen.
    if (bar == IDW_STATUS_BAR) {
      FixtureServer web;
      web.on("/index.htm", Response::text("<a href=a.htm>"));
      AddSite(web.url("/index.htm"));
      ASSERT_TRUE(WaitIdle());
    }
    ASSERT_TRUE(pu::user::menu(hwnd(), command));
    EXPECT_TRUE(pu::is_shown(hwnd(), bar));
    EXPECT_TRUE(pu::menu_is_checked(hwnd(), command));
  }
  // rfind with position 0 tests that the pane text starts with "Finished browsing", set while the
  // bar was hidden.
  EXPECT_EQ(pu::status_pane_text(hwnd(), IDW_STATUS_BAR, 0).rfind("Finished browsing", 0), 0u);
}

// The context menus act on their own pane, and a command the state has
// disabled does nothing even when chosen.
TEST_F(Window, ContextMenusActOnTheirPane) {
  FixtureServer web;
  // Two pages and three files are linked; only h.zip has content served.
  web.on("/index.htm", Response::text("<a href=a.htm><a href=b.htm><a href=f.zip><a href=g.zip><a href=h.zip>"));
  web.on("/h.zip", Response::text("h-bytes"));
  AddSite(web.url("/index.htm"));
  ASSERT_TRUE(WaitIdle());
  CUrlList& tree = engine().tree();
  const NodeHandle site = tree.FirstChild(0);
  ASSERT_EQ(tree.Children(site).size(), 2u);
  // The request count is taken here, so any fetch the disabled Browse made would show.
  const std::size_t requests = web.requests().size();
  // Browse on the explored site is disabled: nothing is fetched.
  ASSERT_TRUE(pu::user::select(hwnd(), kSiteTreeId, frame_->panes().ControlNode(site)));
  // answer_popup sets the item the next popup menu returns.
  hl::answer_popup(ID_BROWSE);
  // Browse is disabled on an explored site, so choosing it from the menu fetches nothing and the
  // engine stays idle.
  ASSERT_TRUE(pu::user::right_click(hwnd(), kSiteTreeId, frame_->panes().ControlNode(site)));
  EXPECT_FALSE(engine().Busy());
  EXPECT_EQ(web.requests().size(), requests);
  // Remove on a page node removes it from the tree only.
  const NodeHandle page = tree.FirstChild(site);
  ASSERT_TRUE(pu::user::select(hwnd(), kSiteTreeId, frame_->panes().ControlNode(page)));
  hl::answer_popup(ID_REMOVE_SITE);
  ASSERT_TRUE(pu::user::right_click(hwnd(), kSiteTreeId, frame_->panes().ControlNode(page)));
  EXPECT_EQ(tree.Get(page), nullptr);
  EXPECT_EQ(tree.Children(site).size(), 1u);
  EXPECT_EQ(pu::tree_count(hwnd(), kSiteTreeId), 2);
  // The three file rows stay; removing a page node touches only the tree.
  EXPECT_EQ(engine().files().Count(), 3u);
  // The list's menu: Remove Selected on the row right-clicked.
  hl::answer_popup(ID_REMOVE_SELECTED);
  // The rows are sorted f, g, h, so the right-click on row 1 removes g.zip and h.zip moves up to
  // row 1.
  ASSERT_TRUE(pu::user::right_click(hwnd(), kFileListId, 1));
  EXPECT_EQ(engine().files().Count(), 2u);
  EXPECT_EQ(pu::list_count(hwnd(), kFileListId), 2);
  EXPECT_EQ(pu::list_get_text(hwnd(), kFileListId, 1, 0), web.url("/h.zip"));
  // A double-click downloads the row under the pointer, not the one
  // selected before.
  ASSERT_TRUE(pu::user::select(hwnd(), kFileListId, 0));
  ASSERT_TRUE(pu::user::double_click(hwnd(), kFileListId, 1));
  ASSERT_TRUE(WaitIdle());
  // "dl" is relative to the test's working directory.
  EXPECT_EQ(crawlbench::testing::ReadAll("dl/h.zip"), "h-bytes");
  EXPECT_FALSE(std::filesystem::exists("dl/f.zip"));
  // Only the downloaded h.zip leaves the list, and f.zip remains as row 0.
  ASSERT_EQ(engine().files().Count(), 1u);
  EXPECT_EQ(pu::list_get_text(hwnd(), kFileListId, 0, 0), web.url("/f.zip"));
  std::size_t popups = 0;
  for (const hl::Question& q : Boxes()) popups += q.kind == hl::Ask::Popup ? 1 : 0;
  // Each of the three right-clicks records one popup among the questions.
  EXPECT_EQ(popups, 3u);
}

}  // namespace
}  // namespace crawlbench
