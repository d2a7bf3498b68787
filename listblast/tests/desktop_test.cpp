// A submission on the desktop, driven as a user drives it through the
// window model: sheets answered by queued actions, "&Submit" clicked, the
// status windows read while the workers run and after, the list saved from
// its window, the project saved, the program closed and the project opened
// again. The engines are pages of the fixture web on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listblast/tests/test_files.h"
#include "listblast/ui/formview.h"
#include "platform/loop.h"
#include "platform/names.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"
#include "testing/fixture_server.h"

namespace listblast {
namespace {

namespace ui = plat::ui;
namespace headless = plat::ui::headless;
using std::chrono::milliseconds;
using test::Slurp;
using test::TempDir;

// Runs `act` on the modal window the next command opens.
void WhenModal(const std::function<void(plat::Hwnd)>& act) {
  ASSERT_TRUE(plat::EventLoop::current().handle()->post([act] { act(ui::top_dialog()); }));
}

// Fills a site sheet's URL, title and description and confirms it.
void AnswerSite(const std::string& url, const std::string& title) {
  WhenModal([url, title](plat::Hwnd h) {
    ui::user::type(h, IDC_SITE_URL, url);
    ui::user::type(h, IDC_SITE_TITLE, title);
    ui::user::select(h, IDC_SHEET_TAB, 1);
    ui::user::type(h, IDC_SITE_DESCRIPTION, title + " and more");
    ui::user::click(h, ui::IDOK);
  });
}

struct Engine {
  std::string name;
  std::string request;  // after the fixture's base URL
};

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    ASSERT_TRUE(web.ok()) << web.error();
    names = std::make_shared<plat::TableNameService>();
    EXPECT_TRUE(names->add("127.0.0.1", {"fixture.test"}));
    settings.names = names;
    settings.timeouts = {milliseconds(5000), milliseconds(5000), milliseconds(5000)};
    web.on("/ok", fixture::Response::text("thanks"));
    web.on("/missing", fixture::Response::status_only("HTTP/1.0 404 Not Found"));
    web.on("/moved", fixture::Response::redirect("http://elsewhere.test/"));
  }

  void WriteEngines(const std::vector<Engine>& engines) {
    std::string base = "http://fixture.test:" + std::to_string(web.port());
    std::string file;
    for (const Engine& e : engines)
      file += "ENGINE=" + e.name + "\r\nREQUEST=" + base + e.request +
              "\r\nCATEGORIES=\r\nHOMEPAGE=\r\nSUBMITPAGE=\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=\r\n";
    std::ofstream(dir.file("submit.dat"), std::ios::binary) << file;
  }

  // The program's start: the form with the engine file, shown.
  std::unique_ptr<FORMVIEW> StartProgram() {
    auto f = std::make_unique<FORMVIEW>(settings);
    EXPECT_TRUE(f->Create());
    EXPECT_TRUE(f->LoadEngineFile(dir.file("submit.dat")));
    f->FirstShow();
    f->SetClosedHook([this] { closed = true; });
    return f;
  }

  void EnterPersonal(plat::Hwnd form) {
    WhenModal([](plat::Hwnd h) {
      ui::user::type(h, IDC_PERS_COMPANY, "Lee Garden");
      ui::user::type(h, IDC_PERS_EMAIL, "ann@lee.test");
      ui::user::click(h, ui::IDOK);
    });
    ASSERT_TRUE(ui::user::click(form, IDC_PERSONAL));
  }

  std::vector<std::string> Rows(plat::Hwnd h, int list) {
    std::vector<std::string> out;
    for (int i = 0; i < ui::list_count(h, list); ++i) out.push_back(ui::list_get_text(h, list, i));
    return out;
  }

  // Pumps the loop until `done` holds. Workers change the windows without
  // waking the loop, so it is asked again every kRecheck.
  bool SpinUntil(const std::function<bool()>& done, milliseconds limit = milliseconds(20000)) {
    constexpr milliseconds kRecheck{10};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
      (void)plat::EventLoop::current().spin_until(done, kRecheck);
    return done();
  }

  fixture::FixtureServer web;
  std::shared_ptr<plat::TableNameService> names;
  SubmitSettings settings;
  TempDir dir;
  bool closed = false;
};

TEST_F(DesktopTest, WholeSessionAddsTwoSitesSubmitsSavesQuitsAndReopens) {
  WriteEngines({{"Alpha", "/ok?u=$URL&e=$EMAIL"}, {"Bravo", "/missing"}, {"Charlie", "/ok"}, {"Delta", "/moved"}});
  std::unique_ptr<FORMVIEW> form = StartProgram();
  plat::Hwnd h = form->hwnd();
  EnterPersonal(h);
  AnswerSite("http://one.test/", "One");
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  AnswerSite("http://two.test/", "Two");
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  for (int row : {0, 1, 3}) ui::list_set_selected(h, IDC_ALL_ENGINES, row, true);
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_ENGINE));
  ASSERT_EQ(Rows(h, IDC_SUBMIT_ENGINES), (std::vector<std::string>{"Alpha", "Bravo", "Delta"}));

  headless::answer_message(ui::IDYES);  // "URL submission is about to start, continue?"
  ASSERT_TRUE(ui::user::click(h, IDC_SUBMIT));
  EXPECT_EQ(headless::questions().back().text, kMsgConfirmStart);
  // Until the loop hears that the run has ended, nothing of the form can
  // be reached: its window and the nine editing buttons are disabled.
  EXPECT_TRUE(form->Submitting());
  EXPECT_FALSE(ui::is_window_enabled(h));
  for (int id : kEditingButtons) {
    EXPECT_FALSE(ui::is_enabled(h, id)) << id;
    EXPECT_FALSE(ui::user::click(h, id)) << id;
  }
  EXPECT_FALSE(ui::user::click(h, IDC_PERSONAL));
  EXPECT_FALSE(ui::user::menu(h, ID_FILE_NEW));
  EXPECT_FALSE(ui::user::tool(h, ID_FILE_OPEN));
  EXPECT_EQ(ui::get_caption(form->StatusWindow(0).hwnd()), "http://one.test/");
  EXPECT_EQ(ui::get_caption(form->StatusWindow(1).hwnd()), "http://two.test/");

  ASSERT_TRUE(SpinUntil([&] { return !form->Submitting(); }));
  EXPECT_TRUE(ui::is_window_enabled(h));
  for (int id : kEditingButtons) EXPECT_TRUE(ui::is_enabled(h, id)) << id;
  const StatusRows want = {{"Alpha", "Success"}, {"Bravo", "URL not found"}, {"Delta", "Information"}};
  for (int site : {0, 1}) {
    SCOPED_TRACE("site " + std::to_string(site));
    PropSheet& w = form->StatusWindow(site);
    EXPECT_EQ(w.Rows(), want);
    EXPECT_EQ(w.Counter(IDC_WAITING), 0);
    EXPECT_EQ(w.Counter(IDC_PASSED), 2);
    EXPECT_EQ(w.Counter(IDC_FAILED), 1);
    EXPECT_EQ(w.Counter(IDC_SKIPPED), 0);
    EXPECT_EQ(ui::progress_pos(w.hwnd(), IDC_PROGRESS), 3);
    EXPECT_TRUE(ui::is_enabled(w.hwnd(), IDC_SAVEAS));
  }
  EXPECT_EQ(web.request_count(), 6u);
  int alpha = 0;
  for (const fixture::Request& r : web.requests()) {
    if (r.path != "/ok" || r.query.empty()) continue;
    ++alpha;
    EXPECT_NE(r.query.find("e=ann@lee.test"), std::string::npos) << r.query;
  }
  EXPECT_EQ(alpha, 2);

  // The second window's list, saved from the window.
  headless::answer_file(dir.file("two.csv"));
  ASSERT_TRUE(ui::user::click(form->StatusWindow(1).hwnd(), IDC_SAVEAS));
  std::string csv = Slurp(dir.file("two.csv"));
  EXPECT_EQ(csv.rfind("http://two.test/\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find("\r\nAlpha,Success\r\nBravo,URL not found\r\nDelta,Information\r\n"), std::string::npos) << csv;

  // Save, quit, and start again with the saved project.
  const std::string project = dir.file("garden.lbl");
  headless::answer_file(project);
  ASSERT_TRUE(ui::user::menu(h, ID_FILE_SAVE));
  EXPECT_FALSE(form->modified());
  ASSERT_TRUE(ui::user::menu(h, ID_APP_EXIT));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(ui::is_dialog(h));
  EXPECT_FALSE(form->StatusWindow(0).Exists());
  form.reset();

  form = StartProgram();
  h = form->hwnd();
  headless::answer_file(project);
  ASSERT_TRUE(ui::user::menu(h, ID_FILE_OPEN));
  EXPECT_EQ(ui::get_caption(h), "LBL Project - [" + project + "]");
  EXPECT_EQ(Rows(h, IDC_URL_LIST), (std::vector<std::string>{"http://one.test/", "http://two.test/"}));
  EXPECT_EQ(form->pers.email, "ann@lee.test");
  EXPECT_EQ(form->sheets[1].prop.title, "Two");
  EXPECT_EQ(form->sheets[1].desc.description, "Two and more");
  EXPECT_EQ(Rows(h, IDC_SUBMIT_ENGINES).size(), 0u);
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_ALL), "4");
  EXPECT_FALSE(form->modified());
}

TEST_F(DesktopTest, RowsAndCountersShowLiveAndClosingTheProgramWaitsForEachRequest) {
  fixture::Response slow = fixture::Response::text("slow");
  slow.delay_ms = 1500;
  web.on("/slow", slow);
  // "Fast" sorts first: the first worker's first engine answers at once.
  std::vector<Engine> engines = {{"Fast", "/ok"}};
  for (int i = 0; i < 23; ++i) engines.push_back({"Slow" + std::to_string(100 + i), "/slow?n=" + std::to_string(i)});
  WriteEngines(engines);
  std::unique_ptr<FORMVIEW> form = StartProgram();
  plat::Hwnd h = form->hwnd();
  EnterPersonal(h);
  AnswerSite("http://one.test/", "One");
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_ALL_ENGINES));
  ASSERT_TRUE(ui::user::click(h, IDC_SUBMIT));  // the question's default is Yes
  EXPECT_EQ(form->JobCount(), 12u);             // 24 engines, 2 each

  // The first row and the counters change while the others still wait.
  PropSheet& w = form->StatusWindow(0);
  ASSERT_TRUE(SpinUntil([&] { return w.Counter(IDC_PASSED) >= 1; }, milliseconds(5000)));
  EXPECT_EQ(w.Rows()[0], (std::pair<std::string, std::string>{"Fast", "Success"}));
  EXPECT_TRUE(w.busy());
  EXPECT_FALSE(ui::is_enabled(w.hwnd(), IDC_SAVEAS));
  ASSERT_TRUE(web.wait_for_requests(13, milliseconds(5000)));  // Fast, then 12 slow ones in flight

  // The close box of the (disabled) main window: asked to save, the
  // supervisor is told to end and the window waits for it.
  headless::answer_message(ui::IDNO);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(ui::user::close(h));
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(closed);
  EXPECT_EQ(headless::questions().back().text.rfind(kMsgSaveChanges, 0), 0u);
  EXPECT_LT(took, milliseconds(6000));
  EXPECT_EQ(WorkerThread::Alive(), 0);
  // Every worker finished the request it had sent and started no other.
  EXPECT_EQ(web.request_count(), 13u);
  SiteCounters c = form->run().Counters(0);
  EXPECT_EQ(c.passed, 13);
  EXPECT_EQ(c.waiting, 11);
  EXPECT_FALSE(ui::is_dialog(h));
}

TEST_F(DesktopTest, CancellingTheSaveQuestionKeepsTheRunAndTheWindow) {
  fixture::Response slow = fixture::Response::text("slow");
  slow.delay_ms = 300;
  web.on("/slow", slow);
  WriteEngines({{"Slow", "/slow"}});
  std::unique_ptr<FORMVIEW> form = StartProgram();
  plat::Hwnd h = form->hwnd();
  EnterPersonal(h);
  AnswerSite("http://one.test/", "One");
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_URL));
  ASSERT_TRUE(ui::user::click(h, IDC_ADD_ALL_ENGINES));
  ASSERT_TRUE(ui::user::click(h, IDC_SUBMIT));
  headless::answer_message(ui::IDCANCEL);
  ASSERT_TRUE(ui::user::close(h));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(ui::is_dialog(h));
  // The run goes on to its end and the form comes back.
  ASSERT_TRUE(SpinUntil([&] { return !form->Submitting(); }));
  EXPECT_EQ(form->StatusWindow(0).Rows()[0].second, "Success");
  EXPECT_TRUE(ui::is_window_enabled(h));
}

}  // namespace
}  // namespace listblast
