// The main form, its property sheets and the project commands through the
// window model (headless): the sheets are answered by the user's actions
// queued before the command that opens them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listblast/engine/project_file.h"
#include "listblast/tests/test_files.h"
#include "listblast/ui/formview.h"
#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"

namespace listblast {
namespace {

namespace ui = plat::ui;
namespace headless = plat::ui::headless;
using test::Slurp;
using test::TempDir;

// Runs `act` on the modal window the next command opens.
void WhenModal(const std::function<void(plat::Hwnd)>& act) {
  // The action is posted, not run now, so top_dialog() is looked up only when the loop runs the
  // task. By then the following command has opened its modal window.
  ASSERT_TRUE(plat::EventLoop::current().handle()->post([act] { act(ui::top_dialog()); }));
}

// Fills a site sheet's URL and title and confirms it.
void AnswerSite(const std::string& url, const std::string& title = "A site") {
  // url and title are captured by value because the task runs after this function has returned.
  WhenModal([url, title](plat::Hwnd h) {
    ui::user::type(h, IDC_SITE_URL, url);
    ui::user::type(h, IDC_SITE_TITLE, title);
    ui::user::click(h, ui::IDOK);
  });
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    std::string file;
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
      file += std::string("ENGINE=") + name +
              "\r\nREQUEST=http://127.0.0.1:1/\r\nCATEGORIES=\r\nHOMEPAGE=\r\nSUBMITPAGE=http://www." + name +
              ".test/add\r\nMAXKEYWORDS=\r\nMAXCHARS=\r\nFLAG=\r\n";
    { std::ofstream(dir.file("submit.dat"), std::ios::binary) << file; }
    form = std::make_unique<FORMVIEW>();
    ASSERT_TRUE(form->Create());
    ASSERT_TRUE(form->LoadEngineFile(dir.file("submit.dat")));
    form->FirstShow();
    h = form->hwnd();
  }

  // Returns the list control's row texts in display order.
  std::vector<std::string> Rows(int list) {
    std::vector<std::string> out;
    for (int i = 0; i < ui::list_count(h, list); ++i) out.push_back(ui::list_get_text(h, list, i));
    return out;
  }
  // Keeps only the message boxes from everything headless was asked, in the order they were shown,
  // so back() is the latest.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& q : headless::questions())
      if (q.kind == headless::Ask::MessageBox) out.push_back(q.text);
    return out;
  }

  TempDir dir;
  std::unique_ptr<FORMVIEW> form;
  plat::Hwnd h = 0;
};

TEST_F(FormTest, ProjectReopensSitesInSlotOrderAndEmptiesTheChosenEngines) {
  EXPECT_EQ(ui::get_caption(h), "LBL Project - [Untitled.lbl]");
  for (const char* url : {"http://zero.test/", "http://", "http://two.test/", "http://three.test/"}) {
    AnswerSite(url);
    ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  }
  EXPECT_EQ(Rows(IDC_URL_LIST),
            (std::vector<std::string>{"http://zero.test/", "http://", "http://two.test/", "http://three.test/"}));
  EXPECT_TRUE(form->modified());
  // Free slot 2 again: the sites stay in slots 0 and 3 (slot 1 is "http://").
  ui::list_select(h, IDC_URL_LIST, 2);
  ASSERT_TRUE(ui::user::click(h, IDC_DELETE_URL));
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_ALL_ENGINES));
  const std::string path = dir.file("p.lbl");
  // Queues the path that the save dialog will be answered with.
  headless::answer_file(path);
  ASSERT_TRUE(ui::user::menu(h, ID_FILE_SAVE));  // never saved: asks for a name
  EXPECT_FALSE(form->modified());
  EXPECT_EQ(ui::get_caption(h), "LBL Project - [" + path + "]");

  ASSERT_TRUE(form->OnFileNew());
  EXPECT_EQ(Rows(IDC_URL_LIST).size(), 0u);
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_ALL_ENGINES));
  ASSERT_TRUE(form->OpenProject(path));
  EXPECT_EQ(Rows(IDC_URL_LIST), (std::vector<std::string>{"http://zero.test/", "http://three.test/"}));
  // A row's item data is its sheet slot, so the second row maps to slot 3.
  EXPECT_EQ(ui::list_get_data(h, IDC_URL_LIST, 1), 3);
  for (int slot : {1, 2, 4}) EXPECT_FALSE(form->sheets[static_cast<std::size_t>(slot)].in_use) << slot;
  EXPECT_EQ(Rows(IDC_SUBMIT_ENGINES).size(), 0u);
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_ALL), "5");
  EXPECT_FALSE(form->modified());
}

// Three selected engines move in one click and keep their order. A double-click on a chosen engine
// opens its submit page, and removing an engine puts it back between its neighbours.
TEST_F(FormTest, EnginesMoveTogetherAndDoubleClicksOpenTheirPages) {
  for (int row : {1, 2, 3}) ui::list_set_selected(h, IDC_ALL_ENGINES, row, true);
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_ENGINE));
  EXPECT_EQ(Rows(IDC_SUBMIT_ENGINES), (std::vector<std::string>{"Bravo", "Charlie", "Delta"}));
  EXPECT_EQ(Rows(IDC_ALL_ENGINES), (std::vector<std::string>{"Alpha", "Echo"}));
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_SUBMIT), "3");
  ASSERT_TRUE(ui::user::double_click(h, IDC_SUBMIT_ENGINES, 1));
  EXPECT_EQ(headless::opened(), std::vector<std::string>{"http://www.Charlie.test/add"});
  ui::list_select(h, IDC_SUBMIT_ENGINES, 0);
  ASSERT_TRUE(ui::user::click(h, IDC_REMOVE_ENGINE));
  EXPECT_EQ(Rows(IDC_ALL_ENGINES), (std::vector<std::string>{"Alpha", "Bravo", "Echo"}));
  ASSERT_TRUE(ui::user::click(h, IDC_REMOVE_ALL_ENGINES));
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_ALL), "5");
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_SUBMIT), "0");
}

// Erase-all frees every slot, so kSiteSlots adds succeed. The sixth add is refused with the
// maximum message, and the no-free-sheets error never appears.
TEST_F(FormTest, EraseAllThenFiveAddsAndASixth) {
  AnswerSite("http://first.test/");
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  ASSERT_TRUE(ui::user::click(h, IDC_ERASE_ALL_URLS));
  for (int i = 0; i < kSiteSlots; ++i) {
    AnswerSite("http://site" + std::to_string(i) + ".test/");
    ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  }
  EXPECT_EQ(Rows(IDC_URL_LIST).size(), 5u);
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  EXPECT_EQ(Messages().back(), "The maximum URLs have been entered");
  for (const std::string& m : Messages()) EXPECT_NE(m, "Internal Error:  No Free Sheets");
}

TEST_F(FormTest, SheetsKeepTheirValuesWarnAndMarkTheProjectOnlyWhenChanged) {
  WhenModal([](plat::Hwnd s) {
    ui::user::type(s, IDC_PERS_COMPANY, "Acme Seeds");
    ui::user::click(s, ui::IDOK);
  });
  ASSERT_TRUE(ui::user::click(h, IDC_PERSONAL));
  EXPECT_EQ(form->pers.company, "Acme Seeds");
  EXPECT_TRUE(form->modified());
  // Saving clears the modified flag, so the check after the next sheet shows that confirming an
  // unchanged sheet leaves the flag clear.
  form->SaveProject(dir.file("s.lbl"));
  std::string shown;
  WhenModal([&shown](plat::Hwnd s) {
    shown = ui::get_text(s, IDC_PERS_COMPANY);
    ui::user::click(s, ui::IDOK);  // confirmed unchanged
  });
  ASSERT_TRUE(ui::user::click(h, IDC_PERSONAL));
  EXPECT_EQ(shown, "Acme Seeds");
  EXPECT_FALSE(form->modified());

  // An empty title and, once its page was opened, an empty description
  // are warned about; the sheet is accepted all the same.
  WhenModal([](plat::Hwnd s) {
    EXPECT_EQ(ui::get_text(s, IDC_SITE_URL), "http://");
    // Tab 1 is the page whose opening triggers the empty-description warning. The category control
    // at offset 7 from IDC_SITE_CATEGORY0 stores category 7.
    ui::user::select(s, IDC_SHEET_TAB, 1);
    ui::user::click(s, IDC_SITE_CATEGORY0 + 7);
    ui::user::click(s, ui::IDOK);
  });
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  const std::vector<std::string> m = Messages();
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[m.size() - 2], "Warning:  URL title is empty");
  EXPECT_EQ(m.back(), "Warning:  URL description is empty");
  EXPECT_EQ(Rows(IDC_URL_LIST), std::vector<std::string>{"http://"});
  EXPECT_EQ(form->sheets[0].desc.category, 7);
}

TEST_F(FormTest, EditKeepsTheOldUrlInTheListADoubleClickUpdatesIt) {
  AnswerSite("http://old.test/");
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  ui::list_select(h, IDC_URL_LIST, 0);
  AnswerSite("http://new.test/");
  // Edit stores the new URL in the sheet but leaves the list row showing the old one.
  ASSERT_TRUE(ui::user::click(h, IDC_EDIT_URL));
  EXPECT_EQ(Rows(IDC_URL_LIST), std::vector<std::string>{"http://old.test/"});
  EXPECT_EQ(form->sheets[0].prop.url, "http://new.test/");
  WhenModal([](plat::Hwnd s) { ui::user::escape(s); });  // cancelled: the row is updated all the same
  ASSERT_TRUE(ui::user::double_click(h, IDC_URL_LIST, 0));
  EXPECT_EQ(Rows(IDC_URL_LIST), std::vector<std::string>{"http://new.test/"});
}

// Fields read before the damage, such as the city, are kept. The path is cleared and the project
// is marked modified, so a later save asks for a name instead of writing over the damaged file.
TEST_F(FormTest, ADamagedProjectIsShownButNeverSavedOverItsFileUnasked) {
  const std::string path = dir.file("broken.lbl");
  const std::string broken = std::string("\x04") + "Rome" + "\x05" + "Acm";  // city, then a cut company
  { std::ofstream(path, std::ios::binary) << broken; }
  EXPECT_FALSE(form->OpenProject(path));
  ASSERT_FALSE(Messages().empty());
  EXPECT_NE(Messages().back().find("broken.lbl"), std::string::npos) << Messages().back();
  EXPECT_EQ(form->pers.city, "Rome");
  EXPECT_TRUE(form->path_name().empty());
  EXPECT_TRUE(form->modified());
  EXPECT_EQ(ui::get_caption(h), "LBL Project - [Untitled.lbl]");
  ASSERT_TRUE(ui::user::menu(h, ID_FILE_SAVE));  // asks for a name; cancelled
  ASSERT_FALSE(headless::questions().empty());
  EXPECT_EQ(headless::questions().back().kind, headless::Ask::SaveFile);
  // The file still holds exactly its damaged bytes after the cancelled save.
  EXPECT_EQ(Slurp(path), broken);

  // Asking to save before New: Cancel abandons it.
  headless::answer_message(ui::IDCANCEL);
  EXPECT_FALSE(form->OnFileNew());
  EXPECT_EQ(Messages().back(), "Save changes to Untitled.lbl");
  EXPECT_EQ(form->pers.city, "Rome");

  // A file that cannot be opened, and one that cannot be created.
  headless::answer_message(ui::IDNO);
  headless::answer_file(dir.file("none.lbl"));
  ASSERT_TRUE(ui::user::menu(h, ID_FILE_OPEN));
  EXPECT_EQ(Messages().back(), "Error:  File Not Found");
  EXPECT_FALSE(form->SaveProject(dir.file("no/such/folder/p.lbl")));
  EXPECT_NE(Messages().back().find("Cannot create " + dir.file("no/such/folder/p.lbl")), std::string::npos);
}

TEST_F(FormTest, TheFrameHasItsMenusBarsAndAboutBox) {
  for (int cmd : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_APP_EXIT, ID_VIEW_TOOLBAR,
                  ID_VIEW_STATUS_BAR, ID_HELP_CONTENTS, ID_HELP_HOMEPAGE, ID_APP_ABOUT})
    EXPECT_TRUE(ui::has_menu_item(h, cmd)) << cmd;
  EXPECT_EQ(ui::menu_get_text(h, ID_FILE_SAVE), "&Save\tCtrl+S");
  // The toolbar command toggles: the first call hides the bar and unchecks the item, the second
  // shows it again.
  ASSERT_TRUE(ui::user::menu(h, ID_VIEW_TOOLBAR));
  EXPECT_FALSE(ui::is_visible(h, IDC_TOOLBAR));
  EXPECT_FALSE(ui::menu_is_checked(h, ID_VIEW_TOOLBAR));
  ASSERT_TRUE(ui::user::menu(h, ID_VIEW_TOOLBAR));
  EXPECT_TRUE(ui::is_visible(h, IDC_TOOLBAR));
  EXPECT_EQ(ui::status_pane_count(h, IDC_STATUSBAR), 4);
  ASSERT_TRUE(ui::user::menu(h, ID_HELP_CONTENTS));
  EXPECT_NE(headless::opened().back().find("lblhelp.htm"), std::string::npos);
  std::string version;
  WhenModal([&version](plat::Hwnd a) {
    version = ui::get_text(a, IDC_ABOUT_VERSION);
    ui::user::click(a, ui::IDOK);
  });
  // The About box is opened from its toolbar button rather than the menu.
  ASSERT_TRUE(ui::user::tool(h, ID_APP_ABOUT));
  EXPECT_EQ(version, "LBL Version 1.0");
  // The form is fitted to the "ENGINES" group.
  const ui::Rect group = ui::get_control_rect(h, IDC_ENGINE_GROUP);
  // Width is the group's right edge plus one eighth of its width. A group at x=10 with w=400 gives
  // 410 + 50 = 460.
  EXPECT_EQ(ui::get_window_rect(h).w, group.x + group.w + group.w / 8);
}

}  // namespace
}  // namespace listblast
