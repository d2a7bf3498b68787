// Submissions against the fixture web on loopback: the workers' requests,
// the classification into status texts and counters, the status windows'
// busy rule and CSV file, and stopping a run when the form ends.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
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

// One engine record and what a run against it must show: the status text in the site's window, and
// the counter the result lands in.
struct EngineCase {
  std::string name;
  std::string request;
  std::string flags;
  std::string want_text;  // "*": any non-empty text (a transport error's message)
  char counter;           // 'P' passed, 'F' failed, 'S' skipped, '-' none
};

// Builds the engine file as CR LF "KEY=value" records in which only the name, request and flags
// vary; flags are placed raw, so a flag text ending in CR LF adds a blank line after the FLAG
// line.
std::string EngineFile(const std::vector<EngineCase>& engines) {
  std::string out;
  for (const EngineCase& e : engines)
    out += "ENGINE=" + e.name + "\r\nREQUEST=" + e.request +
           "\r\nCATEGORIES=c0,c1,c2\r\nHOMEPAGE=http://home.test/\r\n"
           "SUBMITPAGE=http://www.sub.test/add.html\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=" +
           e.flags + "\r\n";
  return out;
}

class SubmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the headless UI so that message boxes recorded by earlier tests are not seen by
    // MessageTexts.
    headless::reset();
    ASSERT_TRUE(web.ok()) << web.error();
    names = std::make_shared<plat::TableNameService>();
    // The name table resolves fixture.test to loopback, so requests to `base` reach the fixture
    // server, while nowhere.test has no entry and fails to resolve.
    EXPECT_TRUE(names->add("127.0.0.1", {"fixture.test"}));
    settings.names = names;
    // Three 3-second limits; single tests shorten the receive limit to force a time-out.
    settings.timeouts = {milliseconds(3000), milliseconds(3000), milliseconds(3000)};
    base = "http://fixture.test:" + std::to_string(web.port());
  }

  // Writes the engine file, creates and loads the form, lists `sites`
  // sites and chooses every engine.
  void Start(const std::vector<EngineCase>& engines, int sites) {
    { std::ofstream(dir.file("submit.dat"), std::ios::binary) << EngineFile(engines); }
    form = std::make_unique<FORMVIEW>(settings);
    ASSERT_TRUE(form->Create(false));
    ASSERT_TRUE(form->LoadEngineFile(dir.file("submit.dat")));
    form->pers.first = "Ann";
    form->pers.company = "Lee Garden";
    form->pers.email = "ann@lee.test";
    for (int i = 0; i < sites; ++i) {
      CURLSheet& s = form->sheets[static_cast<std::size_t>(i)];
      s.prop.url = "http://site" + std::to_string(i) + ".test/";
      s.prop.title = "Site " + std::to_string(i);
      s.desc.description = "two lines\r\nX-Injected: yes";
      // AddSite returns the row the site was listed at, which here must equal its sheet index.
      ASSERT_EQ(form->AddSite(i), i);
    }
    // Moves every engine into the submit list, which leaves the all-engines total at 0.
    form->ChooseAllEngines();
  }

  // Spins the event loop until the form reports no submission running, or until the limit passes;
  // rows and counters are checked only after this returns true.
  bool WaitIdle(milliseconds limit = milliseconds(20000)) {
    return plat::EventLoop::current().spin_until([&] { return !form->Submitting(); }, limit);
  }

  // Only message boxes are collected; file dialogs and other asks are left out.
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    for (const auto& q : headless::questions())
      if (q.kind == headless::Ask::MessageBox) out.push_back(q.text);
    return out;
  }

  fixture::FixtureServer web;
  std::shared_ptr<plat::TableNameService> names;
  SubmitSettings settings;
  std::string base;
  TempDir dir;
  std::unique_ptr<FORMVIEW> form;
};

TEST_F(SubmissionTest, FiveSitesOf24EnginesAreClassifiedAndCounted) {
  web.on("/ok", fixture::Response::text("thanks"));
  web.on("/form", fixture::Response::text("thanks"));
  web.on("/moved", fixture::Response::redirect("http://elsewhere.test/"));
  web.on("/missing", fixture::Response::status_only("HTTP/1.0 404 Not Found"));
  web.on("/busy", fixture::Response::status_only("HTTP/1.0 503 Service Unavailable"));
  web.on("/version", fixture::Response::status_only("HTTP/1.0 505 HTTP Version Not Supported"));
  web.on("/switch", fixture::Response::status_only("HTTP/1.0 101 Switching Protocols"));
  std::uint16_t dead_port;
  {
    fixture::FixtureServer gone;
    dead_port = gone.port();
  }
  std::string dead = "http://127.0.0.1:" + std::to_string(dead_port);
  std::vector<EngineCase> engines;
  auto add = [&](const std::string& name, const std::string& req, const std::string& flags, const char* text,
                 char counter) {
    engines.push_back({name, req, flags, text, counter});
  };
  for (int i = 0; i < 6; ++i)
    add("Ok" + std::to_string(i), base + "/ok?u=$URL&e=$EMAIL&d=$DESCRIPTION&k=$KEYWORDS", "", "Success", 'P');
  // "POSTIT" after the path makes a POST whose body is the text after the space; Post1 therefore
  // sends an empty body.
  add("Post0", base + "/form/POSTIT url=$URL&d=$DESCRIPTION", "REFERER\r\n", "Success", 'P');
  add("Post1", base + "/form/POSTIT ", "", "Success", 'P');
  add("Moved0", base + "/moved?u=$URL", "", "Information", 'P');
  add("Moved1", base + "/moved", "", "Information", 'P');
  add("Missing0", base + "/missing", "", "URL not found", 'F');
  add("Missing1", base + "/missing?x", "", "URL not found", 'F');
  add("Busy0", base + "/busy", "", "Server Error", 'F');
  add("Busy1", base + "/busy", "", "Server Error", 'F');
  add("Version0", base + "/version", "", "Server Busy", 'F');
  add("Version1", base + "/version", "", "Server Busy", 'F');
  // 101 maps to no outcome: the row text stays empty and no counter moves.
  add("Switch0", base + "/switch", "", "", '-');
  add("Switch1", base + "/switch", "", "", '-');
  add("Refused0", dead + "/x", "", "*", 'F');
  add("Refused1", dead + "/y", "", "*", 'F');
  add("Unknown0", "http://nowhere.test/x", "", "*", 'F');
  add("Unknown1", "http://nowhere.test/y", "", "*", 'F');
  // COMPANY engines are sent for every site except site 2, which is made personal below.
  add("Company0", base + "/ok?c=$COMPANY", "COMPANY", "Success", 'P');
  add("Company1", base + "/ok?c=$COMPANY", "COMPANY", "Success", 'P');
  ASSERT_EQ(engines.size(), 24u);

  Start(engines, 5);
  EXPECT_EQ(ui::get_text(form->hwnd(), IDC_TOTAL_ALL), "0");
  EXPECT_EQ(ui::get_text(form->hwnd(), IDC_TOTAL_SUBMIT), "24");
  form->sheets[2].desc.category = kPersonalCategory;  // COMPANY engines skip this site
  ASSERT_TRUE(form->StartSubmission(true));           // the question is answered Yes
  EXPECT_EQ(form->JobCount(), 20u);                   // 5 sites x 4 workers
  // Submit stays disabled for the whole run and is enabled again once the run is idle.
  EXPECT_FALSE(ui::is_enabled(form->hwnd(), IDC_SUBMIT));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(ui::is_enabled(form->hwnd(), IDC_SUBMIT));
  EXPECT_TRUE(ui::is_window_enabled(form->hwnd()));

  std::vector<std::string> chosen;
  // The rows of every status window must follow this list, which is sorted by name rather than by
  // file order.
  for (int r = 0; r < 24; ++r) chosen.push_back(ui::list_get_text(form->hwnd(), IDC_SUBMIT_ENGINES, r));
  for (int site = 0; site < 5; ++site) {
    SCOPED_TRACE("site " + std::to_string(site));
    PropSheet& w = form->StatusWindow(site);
    EXPECT_FALSE(w.busy());
    EXPECT_TRUE(ui::is_enabled(w.hwnd(), IDC_CLOSE));
    EXPECT_TRUE(ui::is_enabled(w.hwnd(), IDC_SAVEAS));
    EXPECT_EQ(ui::get_caption(w.hwnd()), "http://site" + std::to_string(site) + ".test/");
    EXPECT_EQ(ui::list_column_title(w.hwnd(), IDC_STATUS_LIST, 0), "Engine");
    EXPECT_EQ(ui::list_column_title(w.hwnd(), IDC_STATUS_LIST, 1), "Status");
    EXPECT_EQ(ui::progress_range(w.hwnd(), IDC_PROGRESS), std::make_pair(0, 24));
    StatusRows rows = w.Rows();
    ASSERT_EQ(rows.size(), 24u);
    long passed = 0, failed = 0, skipped = 0, requested = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r].first, chosen[r]);  // the "Submit Engines" order
      const EngineCase* found = nullptr;
      for (const EngineCase& e : engines)
        if (e.name == rows[r].first) found = &e;
      ASSERT_NE(found, nullptr);
      char counter = found->counter;
      std::string want = found->want_text;
      // On site 2 the COMPANY engines are skipped: they get an empty text, the Skipped counter and
      // no progress step.
      if (site == 2 && found->flags == "COMPANY") {
        counter = 'S';
        want = "";
      }
      // A transport error must carry some message, and that message must hold no line break.
      if (want == "*") {
        EXPECT_FALSE(rows[r].second.empty()) << rows[r].first;
        EXPECT_EQ(rows[r].second.find('\n'), std::string::npos);
      } else {
        EXPECT_EQ(rows[r].second, want) << rows[r].first;
      }
      passed += counter == 'P';
      failed += counter == 'F';
      skipped += counter == 'S';
      requested += counter != 'S';
    }
    EXPECT_EQ(w.Counter(IDC_WAITING), 0);
    EXPECT_EQ(w.Counter(IDC_PASSED), passed);
    EXPECT_EQ(w.Counter(IDC_FAILED), failed);
    EXPECT_EQ(w.Counter(IDC_SKIPPED), skipped);
    // Progress counts every engine that was requested, failed ones included, and leaves skipped
    // ones out.
    EXPECT_EQ(ui::progress_pos(w.hwnd(), IDC_PROGRESS), requested);
  }
  // Transport errors carry the client's readable messages.
  StatusRows rows0 = form->StatusWindow(0).Rows();
  for (const auto& [name, text] : rows0) {
    if (name.rfind("Unknown", 0) == 0) {
      EXPECT_EQ(text, plat::http::error_message(plat::http::kErrorNameNotResolved));
    }
    if (name.rfind("Refused", 0) == 0) {
      EXPECT_EQ(text, plat::http::error_message(plat::http::kErrorCannotConnect));
    }
  }

  // What went over the wire: 20 requests per site, less the two skipped.
  std::vector<fixture::Request> reqs = web.requests();
  // Per site, 24 engines less the 4 whose host is refused or unresolved reach the server: 5 x 20 =
  // 100, less site 2's two skipped COMPANY engines gives 98.
  EXPECT_EQ(reqs.size(), 5u * 20u - 2u);
  int posts = 0;
  for (const fixture::Request& r : reqs) {
    SCOPED_TRACE(r.raw.substr(0, 200));
    EXPECT_TRUE(r.complete);
    // Each request target must be a single token: spaces and line breaks in typed values are
    // encoded, and the description's CR LF must not start a header of its own.
    EXPECT_EQ(r.target.find_first_of(" \r\n"), std::string::npos);
    EXPECT_FALSE(r.has_header("X-Injected"));
    EXPECT_EQ(r.header("Accept"), "text/html");
    EXPECT_EQ(r.header("Content-type"), r.method == "POST" ? "application/x-www-form-urlencoded" : "text/html");
    std::string agent = r.header("User-Agent");
    EXPECT_FALSE(agent.empty());
    // The User-Agent header holds digits only.
    EXPECT_EQ(agent.find_first_not_of("0123456789"), std::string::npos);
    if (r.path == "/ok" && r.query.find("u=") == 0) {
      // Spaces become "+" and CR LF becomes %0D%0A; ten empty keywords joined by single spaces
      // give nine "+".
      EXPECT_NE(r.query.find("&d=two+lines%0D%0AX-Injected:+yes&k=+++++++++"), std::string::npos) << r.query;
    }
    if (r.method == "POST") {
      ++posts;
      if (!r.body.empty()) {
        EXPECT_EQ(r.header("Referer"), "sub.test/add.html");
        // A POST body keeps the CR LF bytes as they are but still turns spaces into "+".
        EXPECT_NE(r.body.find("&d=two+lines\r\nX-Injected:+yes"), std::string::npos);
      } else {
        EXPECT_FALSE(r.has_header("Referer"));
      }
    } else {
      EXPECT_EQ(r.method, "GET");
      EXPECT_FALSE(r.has_header("Referer"));
    }
  }
  // Post0 and Post1 on each of the five sites.
  EXPECT_EQ(posts, 10);

  // "&SaveAs" writes the list; a file that cannot be created is reported.
  PropSheet& w0 = form->StatusWindow(0);
  // The headless file dialog is answered before the click that opens it.
  headless::answer_file(dir.file("site0.csv"));
  ASSERT_TRUE(ui::user::click(w0.hwnd(), IDC_SAVEAS));
  std::string csv = Slurp(dir.file("site0.csv"));
  EXPECT_EQ(csv.rfind("http://site0.test/\r\n", 0), 0u);
  // Rows are written in window order, which is why Busy0, Busy1 and Company0 follow one another.
  EXPECT_NE(csv.find("\r\nBusy0,Server Error\r\nBusy1,Server Error\r\nCompany0,Success\r\n"), std::string::npos);
  std::size_t lines = 0;
  for (char c : csv) lines += c == '\n';
  // 26 lines: the URL, the date and 24 rows.
  EXPECT_EQ(lines, 26u);
  headless::answer_file(dir.file("no/such/folder/x.csv"));
  ASSERT_TRUE(ui::user::click(w0.hwnd(), IDC_SAVEAS));
  // A failed save is reported by a message box; the click itself still succeeds.
  EXPECT_EQ(MessageTexts().back(), "Fatal Error opening file");

  // An idle window closes; the others stay.
  ASSERT_TRUE(ui::user::click(w0.hwnd(), IDC_CLOSE));
  // Closing an idle window removes only that window.
  EXPECT_FALSE(w0.Exists());
  EXPECT_TRUE(form->StatusWindow(1).Exists());
}

TEST_F(SubmissionTest, BusyWindowRefusesToCloseAndEndingStopsEachWorkerAfterItsRequest) {
  fixture::Response slow = fixture::Response::text("slow");
  slow.delay_ms = 1000;
  web.on("/slow", slow);
  std::vector<EngineCase> engines;
  for (int i = 0; i < 24; ++i)
    engines.push_back({"Slow" + std::to_string(100 + i), base + "/slow?n=" + std::to_string(i), "", "", '-'});
  // 24 slow engines on one site give 12 workers of 2 engines each, so once the server has seen 12
  // requests, every worker has its first request in flight.
  Start(engines, 1);
  ASSERT_TRUE(form->StartSubmission(false));
  EXPECT_EQ(form->JobCount(), 12u);
  ASSERT_TRUE(web.wait_for_requests(12, milliseconds(5000)));

  PropSheet& w = form->StatusWindow(0);
  EXPECT_TRUE(w.busy());
  EXPECT_FALSE(ui::is_enabled(w.hwnd(), IDC_SAVEAS));
  // The Close button is disabled while busy; closing the window itself is refused with a
  // system-modal message, and the window stays.
  EXPECT_FALSE(ui::user::click(w.hwnd(), IDC_CLOSE));  // disabled while busy
  ASSERT_TRUE(ui::user::close(w.hwnd()));
  EXPECT_TRUE(w.Exists());
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_EQ(MessageTexts().back(), "Sorry, you must wait until the submission is complete!");
  EXPECT_TRUE(headless::questions().back().type & ui::MB_SYSTEMMODAL);

  auto t0 = std::chrono::steady_clock::now();
  form->Shutdown();
  auto took = std::chrono::steady_clock::now() - t0;
  // Shutdown waits only for each worker's current one-second request, so it returns well under
  // five seconds.
  EXPECT_LT(took, milliseconds(5000));
  // Every worker finished the request it had sent and started no other.
  EXPECT_EQ(web.request_count(), 12u);
  EXPECT_EQ(w.Counter(IDC_PASSED), 12);
  // 12 engines passed with the first requests; the second engine of each worker is never sent and
  // stays Waiting, 24 - 12 = 12.
  EXPECT_EQ(w.Counter(IDC_WAITING), 12);
}

// A head sent one byte at a time, `gap_ms` apart: a server that trickles.
fixture::Response TricklingHead(int gap_ms) {
  fixture::Response r = fixture::Response::raw_bytes("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nthanks");
  // One byte per write with `gap_ms` between writes, so each single read completes quickly while
  // the whole head takes about its length times the gap.
  r.trickle = 1;
  r.trickle_gap_ms = gap_ms;
  return r;
}

TEST_F(SubmissionTest, AWorkerOutlivingTheReapingWaitIsLetGoAndItsRequestEnds) {
  web.on("/trickle", TricklingHead(1000));
  settings.reap_wait = milliseconds(50);
  // The reap wait is short and the receive limit is a minute, so only the socket being shut down
  // can end the worker soon.
  settings.timeouts.receive = milliseconds(60000);
  Start({{"Trickle", base + "/trickle", "", "", '-'}}, 1);
  ASSERT_TRUE(form->StartSubmission(false));
  ASSERT_TRUE(web.wait_for_requests(1, milliseconds(5000)));
  auto t0 = std::chrono::steady_clock::now();
  form->Shutdown();  // the supervisor lets the worker go after 50 ms
  form.reset();      // and nothing waits for it afterwards
  // 2000 ms must cover both Shutdown and destruction, far below what a head sent at one byte per
  // second needs.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, milliseconds(2000));
  // Its socket was shut down: the worker ends long before its minute.
  EXPECT_TRUE(plat::EventLoop::current().spin_until([] { return WorkerThread::Alive() == 0; }, milliseconds(3000)));
  EXPECT_EQ(web.request_count(), 1u);
}

TEST_F(SubmissionTest, TheReceiveTimeOutBoundsTheWholeHead) {
  // About 40 bytes of head at 100 ms each would take four seconds; every
  // single byte comes well within the 400 ms.
  web.on("/trickle", TricklingHead(100));
  settings.timeouts.receive = milliseconds(400);
  Start({{"Trickle", base + "/trickle", "", "", 'F'}}, 1);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(form->StartSubmission(false));
  ASSERT_TRUE(WaitIdle(milliseconds(5000)));
  // 2500 ms allows the 400 ms limit plus slack, and stays well below the four seconds that a limit
  // on each single read would allow.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, milliseconds(2500));
  PropSheet& w = form->StatusWindow(0);
  EXPECT_EQ(w.Rows()[0].second, plat::http::error_message(plat::http::kErrorTimeout));
  EXPECT_EQ(w.Counter(IDC_FAILED), 1);
}

// application/x-www-form-urlencoded as a form handler reads it: fields
// split at "&", name and value at the first "=", "+" a space, %XX a byte.
std::map<std::string, std::string> FormFields(const std::string& text) {
  // Example: "a=1&b&c=x%3Dy" gives a = "1", b = "" and c = "x=y"; a "%" that is not followed by
  // two hex digits is kept as it is.
  auto decode = [](const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  std::map<std::string, std::string> fields;
  std::size_t pos = 0;
  // Because the loop runs while pos <= size, a trailing "&" or an empty text yields one field with
  // an empty name.
  while (pos <= text.size()) {
    std::size_t amp = text.find('&', pos);
    std::string field = text.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    std::size_t eq = field.find('=');
    // A later field with the same name replaces an earlier one, and a field with no "=" gets an
    // empty value.
    fields[decode(field.substr(0, eq))] = eq == std::string::npos ? "" : decode(field.substr(eq + 1));
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return fields;
}

TEST_F(SubmissionTest, TypedValuesReachAFormHandlerIntactByGetAndByPost) {
  web.on("/get", fixture::Response::text("thanks"));
  web.on("/post", fixture::Response::text("thanks"));
  const std::string fields = "u=$URL&t=$TITLE&e=$EMAIL&c=$COMPANY&f=$FIRSTNAME&k=$KEYWORDS&d=$DESCRIPTION";
  Start({{"Get", base + "/get?" + fields, "", "", 'P'}, {"Post", base + "/post/POSTIT " + fields, "", "", 'P'}}, 1);
  CURLSheet& site = form->sheets[0];
  // Each "%", "&", "=", "#" and "?" in these values would split or cut a field if it were sent
  // raw, so the map below only matches when all of them were encoded.
  site.prop.url = "http://x.test/a%zz?p=1&q=2#top";
  ui::list_set_text(form->hwnd(), IDC_URL_LIST, 0, 0, site.prop.url);
  site.prop.title = "We are #1 & best = 100%";
  site.prop.keywords[0] = "caf\xE9";
  // A keyword holding "+" must arrive as "+", not as a space.
  site.prop.keywords[1] = "a+b";
  site.desc.description = "two lines\r\nsecond";
  form->pers.email = "me+x@example.com";
  form->pers.company = "Lee & Sons";
  form->pers.first = "Ann Marie";
  ASSERT_TRUE(form->StartSubmission(false));
  ASSERT_TRUE(WaitIdle());
  // Keywords are joined by single spaces over all ten slots, so eight spaces follow "a+b".
  const std::map<std::string, std::string> want = {
      {"u", site.prop.url}, {"t", site.prop.title},       {"e", "me+x@example.com"},   {"c", "Lee & Sons"},
      {"f", "Ann Marie"},   {"k", "caf\xE9 a+b        "}, {"d", "two lines\r\nsecond"}};
  std::vector<fixture::Request> reqs = web.requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const fixture::Request& r : reqs) {
    SCOPED_TRACE(r.raw);
    // The GET query and the POST body must both decode to the same fields.
    EXPECT_EQ(FormFields(r.method == "GET" ? r.query : r.body), want);
  }
}

TEST_F(SubmissionTest, UnknownEngineNameEndsOnlyItsWorker) {
  web.on("/ok", fixture::Response::text("thanks"));
  Start({{"Alpha", base + "/ok", "", "Success", 'P'}, {"Zulu", base + "/ok", "", "", '-'}}, 1);
  // A name the table does not know, listed between them: the second of the
  // two workers (rows 1 and 2) meets it first and ends.
  ui::list_add(form->hwnd(), IDC_SUBMIT_ENGINES, "Ghost");
  ASSERT_TRUE(form->StartSubmission(false));
  ASSERT_TRUE(WaitIdle());
  PropSheet& w = form->StatusWindow(0);
  EXPECT_EQ(w.Rows(), (StatusRows{{"Alpha", "Success"}, {"Ghost", ""}, {"Zulu", ""}}));
  // DivideWork(3, 2) gives slices of 1 and 2; Ghost and Zulu both stay Waiting, so only one
  // request goes out.
  EXPECT_EQ(w.Counter(IDC_WAITING), 2);
  EXPECT_EQ(w.Counter(IDC_PASSED), 1);
  EXPECT_EQ(MessageTexts().back(), "Fatal cannot find engine in list");
  EXPECT_EQ(web.request_count(), 1u);
}

TEST_F(SubmissionTest, CompanyEnginesSkipSitesWithoutACompany) {
  web.on("/ok", fixture::Response::text("thanks"));
  // The flag line holds REFERER as well; COMPANY among the flags is still enough to skip the site.
  Start({{"Needs", base + "/ok?c=$COMPANY", "REFERER COMPANY\r\n", "", 'S'}, {"Plain", base + "/ok", "", "", 'P'}}, 1);
  form->pers.company.clear();
  ASSERT_TRUE(form->StartSubmission(false));
  ASSERT_TRUE(WaitIdle());
  PropSheet& w = form->StatusWindow(0);
  EXPECT_EQ(w.Rows(), (StatusRows{{"Needs", ""}, {"Plain", "Success"}}));
  EXPECT_EQ(w.Counter(IDC_SKIPPED), 1);
  EXPECT_EQ(w.Counter(IDC_PASSED), 1);
  EXPECT_EQ(w.Counter(IDC_WAITING), 0);
  // A skipped engine counts as Skipped and does not move the progress bar.
  EXPECT_EQ(ui::progress_pos(w.hwnd(), IDC_PROGRESS), 1);
  EXPECT_EQ(web.request_count(), 1u);
}

TEST_F(SubmissionTest, ANewSubmissionReopensTheWindowsOfTheLastOne) {
  web.on("/ok", fixture::Response::text("thanks"));
  Start({{"One", base + "/ok", "", "", 'P'}, {"Two", base + "/ok", "", "", 'P'}}, 2);
  ASSERT_TRUE(form->StartSubmission(false));
  ASSERT_TRUE(WaitIdle());
  plat::Hwnd first = form->StatusWindow(1).hwnd();
  ASSERT_TRUE(form->StatusWindow(1).Exists());
  ASSERT_TRUE(form->StartSubmission(false));
  // The second start replaces the windows: the old handle is no longer a dialog, and the counters
  // below start again from zero rather than adding to the first run.
  EXPECT_FALSE(ui::is_dialog(first));
  ASSERT_TRUE(WaitIdle());
  for (int site = 0; site < 2; ++site) {
    PropSheet& w = form->StatusWindow(site);
    EXPECT_EQ(w.Counter(IDC_PASSED), 2);
    EXPECT_EQ(w.Counter(IDC_WAITING), 0);
    EXPECT_EQ(ui::progress_pos(w.hwnd(), IDC_PROGRESS), 2);
  }
  EXPECT_EQ(form->JobCount(), 2u * 1u);  // two sites, 2 / 3 + 1 = 1 worker each
  // Two runs, each of two sites by two engines.
  EXPECT_EQ(web.request_count(), 8u);
}

TEST_F(SubmissionTest, ReceiveTimeOutIsAFailedTransport) {
  fixture::Response stall = fixture::Response::text("never");
  stall.delay_ms = 5000;
  web.on("/stall", stall);
  settings.timeouts.receive = milliseconds(200);
  Start({{"Stall", base + "/stall", "", "", 'F'}}, 1);
  ASSERT_TRUE(form->StartSubmission(false));
  ASSERT_TRUE(WaitIdle(milliseconds(4000)));
  PropSheet& w = form->StatusWindow(0);
  // A 200 ms receive limit against a 5 s delay must fail with the time-out message, counted like
  // any other transport failure.
  EXPECT_EQ(w.Rows()[0].second, plat::http::error_message(plat::http::kErrorTimeout));
  EXPECT_EQ(w.Counter(IDC_FAILED), 1);
  EXPECT_EQ(w.Counter(IDC_WAITING), 0);
  EXPECT_EQ(ui::progress_pos(w.hwnd(), IDC_PROGRESS), 1);
}

TEST_F(SubmissionTest, StartIsRefusedWithoutItsPrerequisites) {
  web.on("/ok", fixture::Response::text("thanks"));
  struct Case {
    const char* what;
    int answer;
    bool email, engines, urls;
    const char* message;  // the last message shown
  };
  // Each case either drops one prerequisite or answers No; the refusal must be the last message
  // shown, and nothing may start.
  std::vector<Case> cases = {
      {"answered No", ui::IDNO, true, true, true, "URL submission is about to start, continue?"},
      {"no email", ui::IDYES, false, true, true, "Email address must be filled in under Personal"},
      {"no engines", ui::IDYES, true, false, true, "No Engines chosen to submit!"},
      {"no URLs", ui::IDYES, true, true, false, "No URLs entered!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::reset();
    // The form is rebuilt for each case so that one case's engines, sites and email do not carry
    // into the next.
    form.reset();
    { std::ofstream(dir.file("submit.dat"), std::ios::binary) << EngineFile({{"Alpha", base + "/ok", "", "", 'P'}}); }
    form = std::make_unique<FORMVIEW>(settings);
    ASSERT_TRUE(form->Create(false));
    ASSERT_TRUE(form->LoadEngineFile(dir.file("submit.dat")));
    if (c.email) form->pers.email = "a@b.test";
    if (c.engines) form->ChooseAllEngines();
    if (c.urls) {
      form->sheets[0].prop.url = "http://s.test/";
      form->AddSite(0);
    }
    headless::answer_message(c.answer);
    // Passing true makes StartSubmission ask its question, and answer_message above sets the
    // reply.
    EXPECT_FALSE(form->StartSubmission(true));
    EXPECT_EQ(MessageTexts().back(), c.message);
    EXPECT_FALSE(form->Submitting());
    EXPECT_EQ(form->JobCount(), 0u);
    EXPECT_TRUE(ui::is_enabled(form->hwnd(), IDC_SUBMIT));
  }
  EXPECT_EQ(web.request_count(), 0u);
}

TEST_F(SubmissionTest, EngineListsAreSortedByNameAndCounted) {
  {
    // The two "alpha" records share a name but differ in their request.
    std::ofstream(dir.file("submit.dat"), std::ios::binary) << EngineFile({{"Zeta", base, "", "", '-'},
                                                                           {"alpha", base, "", "", '-'},
                                                                           {"Beta", base, "", "", '-'},
                                                                           {"alpha", base + "/2", "", "", '-'}});
  }
  form = std::make_unique<FORMVIEW>(settings);
  ASSERT_TRUE(form->Create(false));
  ASSERT_TRUE(form->LoadEngineFile(dir.file("submit.dat")));
  plat::Hwnd h = form->hwnd();
  EXPECT_EQ(ui::list_column_title(h, IDC_ALL_ENGINES, 0), "All Engines");
  // The order ignores letter case, so "alpha" comes before "Beta".
  std::vector<std::string> all;
  for (int r = 0; r < ui::list_count(h, IDC_ALL_ENGINES); ++r) all.push_back(ui::list_get_text(h, IDC_ALL_ENGINES, r));
  // Alphabetical whatever the file order; both records of one name listed.
  EXPECT_EQ(all, (std::vector<std::string>{"alpha", "alpha", "Beta", "Zeta"}));
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_ALL), "4");
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_SUBMIT), "0");
  // Choosing moves one record across: the totals go from 4 and 0 to 3 and 1.
  ASSERT_TRUE(form->ChooseEngine("Zeta"));
  EXPECT_FALSE(form->ChooseEngine("zeta"));  // names match exactly
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_ALL), "3");
  EXPECT_EQ(ui::get_text(h, IDC_TOTAL_SUBMIT), "1");
}

TEST_F(SubmissionTest, MissingEngineFileLeavesListsEmpty) {
  form = std::make_unique<FORMVIEW>(settings);
  ASSERT_TRUE(form->Create(false));
  EXPECT_FALSE(form->LoadEngineFile(dir.file("submit.dat")));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Error finding engine input file"});
  EXPECT_EQ(ui::list_count(form->hwnd(), IDC_ALL_ENGINES), 0);
  // With no engine file, exactly one message is shown and the all-engines total stays blank rather
  // than "0".
  EXPECT_EQ(ui::get_text(form->hwnd(), IDC_TOTAL_ALL), "");
  form->pers.email = "a@b.test";
  form->sheets[0].prop.url = "http://s.test/";
  form->AddSite(0);
  EXPECT_FALSE(form->StartSubmission(false));
  EXPECT_EQ(MessageTexts().back(), "No Engines chosen to submit!");
}

}  // namespace
}  // namespace listblast
