/*
 * Exercises SearchRun from two sides: its static request and URL helpers against fixed tables, and
 * whole hunts run through a headless dialog against a local fixture web server. The Hunt fixture
 * resolves every test host name to loopback through a table name service and builds the main
 * dialog, whose messages go to SearchRun::HandleMessage. It replaces the run's hooks, so parsed
 * pages, failure markers, reports, browser opens and status changes land in vectors. Each hunt
 * writes settings into the dialog, starts the run and spins the event loop until it stops. It then
 * checks the bytes the server received, each status with the heartbeat it appeared at, and the
 * jobs, markers and pages left.
 */
#include "queryhound/engine/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/names.h"
#include "platform/socket_faults.h"
#include "platform/ui/ui.h"
#include "queryhound/ui/run_window.h"
#include "testing/fixture_server.h"

namespace queryhound {
namespace {

namespace ui = plat::ui;
using std::chrono::milliseconds;

// Short enough for quick tests, long enough that a busy machine does not
// see 21 heartbeats pass while a loopback answer is on its way.
constexpr unsigned kBeatMs = 15;
// Upper bound for every event-loop spin, so a stuck hunt fails its Finish assertion instead of
// hanging the test binary.
const milliseconds kDeadline(15000);

const char* kAccept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";

// The GET request as the engine "Alpha" (home page http://home.test/)
// sends it for `target` to `host`, every byte of it: request line, the
// headers in their order, the empty line and one more CR LF.
std::string ExpectedGet(const std::string& target, const std::string& host) {
  // The extra CR LF after the blank line that ends the head is not part of the parsed request, so
  // the fixture reports it as the request's trailing bytes.
  return "GET " + target +
         " HTTP/1.0\r\n"
         "Referer: http://home.test/\r\n"
         "Connection: close\r\n"
         "User-Agent: Mozilla/4.03 [en] (Win95; I)\r\n"
         "Host: " +
         host +
         "\r\n"
         "Pragma: No-Cache\r\n"
         "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
         "Accept-Charset: iso-8859-1,*,utf-8\r\n"
         "\r\n"
         "\r\n";
}

// ---------------------------------------------------------------------------
// Requests, hosts and ports.

TEST(BuildRequest, GetAndPostForms) {
  // Every GET form ends in these same headers and three CR LF pairs; only the request line,
  // Referer and Host vary between rows.
  const std::string tail = std::string("Pragma: No-Cache\r\n") + kAccept +
                           "Accept-Charset: iso-8859-1,*,utf-8\r\n\r\n\r\n";
  const std::string ua = "User-Agent: Mozilla/4.03 [en] (Win95; I)\r\n";
  struct Case {
    const char* url;
    const char* home;
    bool proxy;
    std::string expect;
  } cases[] = {
      {"http://e.test:81/s?q=a+b#frag", "http://e.test/", false,
       "GET /s?q=a+b HTTP/1.0\r\nReferer: http://e.test/\r\nConnection: close\r\n" + ua + "Host: e.test:81\r\n" + tail},
      {"http://e.test/s?q=a#x", "*none", true,
       "GET http://e.test/s?q=a HTTP/1.0\r\nConnection: close\r\n" + ua + "Host: e.test\r\n" + tail},
      {"http://e.test", "", false, "GET / HTTP/1.0\r\nConnection: close\r\n" + ua + "Host: e.test\r\n" + tail},
      {"http://e.test/a:b/c", "", false, "GET /a HTTP/1.0\r\nConnection: close\r\n" + ua + "Host: e.test\r\n" + tail},
      {"e.test/x", "", false, "GET /x HTTP/1.0\r\nConnection: close\r\n" + ua + tail},
      {"http://e.test/POST /find HTTP 1.0\r\nX: y\r\n\r\nq=1\r\n", "", false,
       "POST /find HTTP 1.0\r\nX: y\r\n\r\nq=1\r\n"},
      {"http://e.test/POST /find HTTP 1.0\r\n\r\nq=1\r\n", "", true, "POST http://e.test/find HTTP 1.0\r\n\r\nq=1\r\n"},
      // https:// asks the same way; "Host:" keeps a port that is named.
      {"https://e.test:8443/s?q=a", "", false,
       "GET /s?q=a HTTP/1.0\r\nConnection: close\r\n" + ua + "Host: e.test:8443\r\n" + tail},
      {"HTTPS://e.test/s", "", false, "GET /s HTTP/1.0\r\nConnection: close\r\n" + ua + "Host: e.test\r\n" + tail},
      // A line break in the home page never splits the request.
      {"http://e.test/", "http://h/\rX: 1", false,
       "GET / HTTP/1.0\r\nReferer: http://h/X: 1\r\nConnection: close\r\n" + ua + "Host: e.test\r\n" + tail},
  };
  // The rows show several rules. A fragment is cut. A home of "*none" or empty leaves Referer out,
  // and a proxy puts the absolute URL in the request line. A URL with no path asks for "/", and
  // the target stops at a colon, so "/a:b/c" asks for "/a". A URL without "//" gets no Host line.
  // A path beginning "POST " is sent verbatim, with only its target made absolute under a proxy.
  for (const Case& c : cases) EXPECT_EQ(SearchRun::BuildRequest(c.url, c.home, c.proxy), c.expect) << c.url;
}

// Port 80 is the default for http and any other scheme such as "httpsx", and 443 for https in any
// letter case. A port of 0 or above 65535 falls back to that default. User info before '@' is
// dropped, and a colon in the query is never read as a port.
TEST(UrlHostPort, Table) {
  struct Case {
    const char* url;
    const char* host;
    int port;
  } cases[] = {
      {"http://e.test/x", "e.test", 80},          {"http://e.test:8081/x", "e.test", 8081},
      {"http://user@e.test:99/", "e.test", 99},   {"http://e.test:0/", "e.test", 80},
      {"http://e.test/x?u=a:8080", "e.test", 80}, {"e.test", "e.test", 80},
      {"http://10.1.2.3:70", "10.1.2.3", 70},     {"http://e.test:99999/", "e.test", 80},
      {"https://e.test/x", "e.test", 443},        {"HTTPS://e.test:8443/x", "e.test", 8443},
      {"https://e.test:0/", "e.test", 443},       {"https://u@e.test/x?u=a:80", "e.test", 443},
      {"httpsx://e.test/", "e.test", 80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchRun::UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(SearchRun::UrlPort(c.url), c.port) << c.url;
  }
}

// ---------------------------------------------------------------------------
// A hunt in the headless window model against the fixture web.

class Hunt : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.ok()) << web_.error();
    names_ = std::make_shared<plat::TableNameService>();
    EXPECT_TRUE(
        names_->add("127.0.0.1", {"engine.test", "a.test", "b.test", "c.test", "d.test", "e.test", "proxy.test"}));
    dlg_ = ui::create_dialog(
        MainWindowTemplate(),
        [this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) -> plat::LParam {
          return run_ && run_->HandleMessage(msg, wp, lp) ? 1 : 0;
        },
        0, false);
    ASSERT_NE(dlg_, 0u);
    view_.set_main(dlg_);
    // Tests add engines and domains after this line and before Start, and the hunts see them, so
    // SearchRun reads engines_ and domains_ as they are when it starts.
    run_ = std::make_unique<SearchRun>(engines_, domains_, view_, names_, dlg_);
    FetchOptions o;
    o.heartbeat_ms = kBeatMs;
    run_->set_options(o);
    RunHooks& h = run_->hooks();
    // The hooks record instead of parsing, writing a report or opening a browser, so tests can
    // inspect each page text with its job and each failed job.
    h.parse_page = [this](const SearchJob& job, std::string& text) {
      pages_.push_back(text);
      page_jobs_.push_back(job);
    };
    h.append_marker = [this](const SearchJob& job) { markers_.push_back(job); };
    h.write_report = [this] { ++reports_; };
    h.open_browser = [this](const std::string& target) { opened_.push_back(target); };
    // Each status is stored with the heartbeat count at that moment, so timeouts can be measured
    // in beats; max_busy_ keeps the most slots seen busy at once.
    h.status_changed = [this](int slot, const std::string& text) {
      statuses_.push_back({slot, text, run_->heartbeats()});
      max_busy_ = std::max(max_busy_, run_->busy_slots());
    };
  }
  // run_ is reset first, so any message sent while the dialog is being destroyed finds run_ null
  // and gets 0.
  void TearDown() override {
    run_.reset();
    if (dlg_) plat::destroy_window(dlg_);
  }

  // Every engine gets the same home page, which the GET requests send as Referer, and starts
  // selected.
  EngineRecord& AddEngine(const std::string& name, int profile, const std::string& templ, unsigned rules = 0) {
    EngineRecord e;
    e.name = name;
    e.profile = profile;
    e.request_template = templ;
    e.home_page = "http://home.test/";
    e.rules = rules;
    e.selected = true;
    engines_.push_back(e);
    return engines_.back();
  }
  // The host name is kept and the port is the fixture's, so a request's Host header reads for
  // example "engine.test:" followed by that port.
  std::string Url(const std::string& host, const std::string& path) {
    return "http://" + host + ":" + std::to_string(web_.port()) + path;
  }

  // Start reads the settings from the dialog's controls, so they are written there first; hits 10
  // is what $HITS expands to in the templates.
  void StartHunt(const std::string& query = "red car", unsigned types = WEB, MatchMode mode = kMatchAny) {
    RunSettings s;
    s.query = query;
    s.types = types;
    s.mode = mode;
    s.hits = 10;
    WriteRunSettings(dlg_, s);
    ASSERT_TRUE(run_->Start());
  }
  // False when the run is still going after kDeadline.
  bool Finish() {
    return plat::EventLoop::current().spin_until([this] { return !run_->running(); }, kDeadline);
  }
  // Heartbeat count when slot 0 first showed `text`, -1 if never.
  long BeatOf(const std::string& text) const {
    // Status texts carry a leading space, so the match adds one; the earliest entry wins.
    for (const auto& s : statuses_) {
      if (s.text == " " + text) return s.beat;
    }
    return -1;
  }
  bool Saw(const std::string& text) const { return BeatOf(text) >= 0; }

  struct Status {
    int slot;
    std::string text;
    long beat;
  };

  fixture::FixtureServer web_;
  std::shared_ptr<plat::TableNameService> names_;
  EngineList engines_;
  DomainList domains_;
  plat::Hwnd dlg_ = 0;
  DialogRunView view_{0};
  std::unique_ptr<SearchRun> run_;
  std::vector<std::string> pages_;
  std::vector<SearchJob> page_jobs_;
  std::vector<SearchJob> markers_;
  std::vector<std::string> opened_;
  std::vector<Status> statuses_;
  int reports_ = 0;
  int max_busy_ = 0;
};

// stall_after 0 with a one-byte body: the connection is accepted but no answer ever comes, which
// drives the timeout paths.
fixture::Response Silent() {
  fixture::Response r;
  r.raw = true;
  r.body = "x";
  r.stall_after = 0;  // nothing is ever sent, the connection stays open
  return r;
}

// The space in "red car" becomes '+' and $HITS becomes 10. While the hunt runs, Start reads
// "Status", Cancel is enabled and the hits box is disabled; all three are restored at the end. The
// page handed to parse_page still holds the HTTP status line.
TEST_F(Hunt, GetRequestIsSentByteForByteAndTheHuntCompletes) {
  web_.on("/s", fixture::Response::text("<html>page</html>"));
  AddEngine("Alpha", 1, Url("engine.test", "/s?q=$QUERY&n=$HITS"));
  StartHunt("red car");
  EXPECT_EQ(ui::get_text(dlg_, ids::kStart), "Status");
  EXPECT_TRUE(ui::is_enabled(dlg_, ids::kCancel));
  EXPECT_FALSE(ui::is_enabled(dlg_, ids::kHits));
  ASSERT_TRUE(Finish());

  auto requests = web_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].raw + requests[0].trailing,
            ExpectedGet("/s?q=red+car&n=10", "engine.test:" + std::to_string(web_.port())));

  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_NE(pages_[0].find("HTTP/1.0 200 OK"), std::string::npos);
  EXPECT_NE(pages_[0].find("<html>page</html>"), std::string::npos);
  EXPECT_TRUE(Saw("Contacting engine.test"));
  EXPECT_TRUE(Saw("Connected to Alpha"));
  EXPECT_TRUE(run_->complete());
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(opened_, std::vector<std::string>{"report.htm"});
  EXPECT_TRUE(markers_.empty());
  // Completion writes " Hunt Complete" into every slot, including slots that never had a job.
  for (int j = 0; j < kSlotCount; ++j) EXPECT_EQ(run_->slot(j).status, " Hunt Complete");
  EXPECT_EQ(ui::get_text(dlg_, ids::kStatus), " Hunt Complete");
  EXPECT_EQ(ui::get_text(dlg_, ids::kStart), "Search");
  EXPECT_FALSE(ui::is_enabled(dlg_, ids::kCancel));
  EXPECT_TRUE(ui::is_enabled(dlg_, ids::kHits));
  EXPECT_EQ(run_->jobs().size(), 1u);
  EXPECT_EQ(run_->jobs()[0].flags, unsigned(kFlagParsed | kFlagRecorded));
}

// Every byte on the wire, directly and through a proxy: with a proxy the
// request line holds the absolute URL and "Host:" still names the engine.
// The one more CR LF after the head's empty line is the record's trailing
// bytes.
TEST_F(Hunt, RequestBytesOnTheWire) {
  // In the proxy pass the engine names port 8000, where nothing listens, and the connection goes
  // to proxy.test on the fixture's port. The one request the fixture gets therefore came through
  // the proxy path. The "#results" fragment is never sent in either pass.
  for (bool proxy : {false, true}) {
    SCOPED_TRACE(proxy ? "proxy" : "direct");
    fixture::FixtureServer wire;
    ASSERT_TRUE(wire.ok());
    wire.set_default(fixture::Response::text("<html>page</html>"));
    const std::string host = "engine.test:" + std::to_string(proxy ? 8000 : wire.port());
    const std::string target = "/s?q=red+car&n=10";
    engines_.clear();
    pages_.clear();
    AddEngine("Alpha", 1, "http://" + host + "/s?q=$QUERY&n=$HITS#results");
    FetchOptions o = run_->options();
    o.proxy = proxy ? "proxy.test" : "";
    o.proxy_port = wire.port();
    run_->set_options(o);
    StartHunt("red car");
    ASSERT_TRUE(Finish());
    auto requests = wire.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].raw + requests[0].trailing, ExpectedGet(proxy ? "http://" + host + target : target, host));
    EXPECT_EQ(pages_.size(), 1u);
  }
}

// far.example and other.example have no entry in the name table, so only proxy.test is ever
// resolved. Falling back to web_ when 3128 is taken changes nothing, since the proxy port is read
// from server.port().
TEST_F(Hunt, ProxyGetsEveryConnectionWithTheAbsoluteUrl) {
  // Port 3128 when it is free here; any port shows the same.
  fixture::FixtureServer proxy("127.0.0.1", 3128);
  fixture::FixtureServer& server = proxy.ok() ? proxy : web_;
  server.set_default(fixture::Response::text("proxied"));
  AddEngine("Alpha", 1, "http://far.example:8000/find?q=$QUERY");
  AddEngine("Beta", 2, "http://other.example/x?q=$QUERY#top");
  FetchOptions o = run_->options();
  o.proxy = "proxy.test";
  o.proxy_port = server.port();
  run_->set_options(o);
  StartHunt("a");
  ASSERT_TRUE(Finish());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  std::vector<std::string> lines;
  // The two jobs run in parallel and may arrive in either order, so the lines are compared sorted.
  for (const auto& r : requests) lines.push_back(r.method + " " + r.target + " " + r.header("Host"));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"GET http://far.example:8000/find?q=a far.example:8000",
                                             "GET http://other.example/x?q=a other.example"}));
  for (const auto& r : requests) {
    // r.raw ends at the blank line, so the extra CR LF is added back before comparing with
    // BuildRequest, which drops "#top" by itself.
    std::string url = r.target.find("far") != std::string::npos ? "http://far.example:8000/find?q=a"
                                                                : "http://other.example/x?q=a#top";
    EXPECT_EQ(r.raw + "\r\n", SearchRun::BuildRequest(url, "http://home.test/", true));
  }
  EXPECT_TRUE(Saw("Contacting Proxy -> proxy.test"));
  EXPECT_TRUE(Saw("Connected to Proxy Server"));
  EXPECT_EQ(pages_.size(), 2u);
}

TEST_F(Hunt, PostTemplateSendsItsRawRequest) {
  web_.on("/find", fixture::Response::text("posted"));
  // The template text before $HTTP gives the request line "POST /find HTTP 1.0" and the text after
  // it the body. Content-Length 16 counts "q=red+car&n=10" (14 bytes) plus its CR LF.
  AddEngine("Poster", 2, Url("engine.test", "/POST /find $HTTPq=$QUERY&n=$HITS"));
  StartHunt("red car");
  ASSERT_TRUE(Finish());
  auto requests = web_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/find");
  EXPECT_EQ(requests[0].header("Content-Length"), "16");
  EXPECT_EQ(requests[0].body, "q=red+car&n=10\r\n");
  EXPECT_EQ(requests[0].raw,
            "POST /find HTTP 1.0\r\n"
            "Referer: http://home.test/\r\n"
            "Connection: Keep-Alive\r\n"
            "User-Agent: Mozilla/4.03 [en] (Win95; I)\r\n"
            "Content-Length: 16\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "Accept-Charset: iso-8859-1,*,utf-8\r\n"
            "\r\n"
            "q=red+car&n=10\r\n");
  EXPECT_EQ(pages_.size(), 1u);
}

// Each answer is delayed 40 ms, so three jobs overlap. The busy-slot peak, the server's own peak
// and the accepted count show at most three at a time and five in all.
TEST_F(Hunt, ConcurrencyThreeWithFiveEngines) {
  fixture::Response slow = fixture::Response::text("slow page");
  slow.delay_ms = 40;
  web_.set_default(slow);
  for (const char* host : {"a.test", "b.test", "c.test", "d.test", "e.test"}) {
    AddEngine(host, 1, Url(host, "/s?q=$QUERY"));
  }
  FetchOptions o = run_->options();
  o.concurrency = 3;
  run_->set_options(o);
  StartHunt();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(pages_.size(), 5u);
  EXPECT_EQ(max_busy_, 3);
  EXPECT_LE(web_.peak_connections_in_service(), 3u);
  EXPECT_EQ(web_.connections_accepted(), 5u);
  // The fourth engine starts only after a slot became idle: its job was
  // handed to one of the three slots that already finished a page.
  ASSERT_EQ(run_->jobs().size(), 5u);
  // Slots 3 and above never hold a job, so the fourth and fifth engines reused freed slots.
  for (int j = 3; j < kSlotCount; ++j) EXPECT_FALSE(run_->slot(j).has_job);
}

TEST_F(Hunt, SilentServerRetriesThenAborts) {
  web_.on("/s", Silent());
  AddEngine("Mute", 1, Url("engine.test", "/s?q=$QUERY"));
  StartHunt();
  ASSERT_TRUE(Finish());
  long sent = BeatOf("Connected to Mute");
  ASSERT_GE(sent, 0);
  // Counted from the "Connected" status, the retry status comes 10 heartbeats later and the abort
  // 21 later.
  EXPECT_EQ(BeatOf("Timeout Error...(Retry)") - sent, 10);
  EXPECT_EQ(BeatOf("Timeout Error...(Abort)") - sent, 21);
  ASSERT_EQ(markers_.size(), 1u);
  EXPECT_TRUE(markers_[0].flags & kFlagTimedOut);
  EXPECT_TRUE(pages_.empty());
  EXPECT_EQ(reports_, 1);
}

TEST_F(Hunt, PageThatStallsHalfWayIsParsedAfterTwentyOneBeats) {
  // The server sends the 1000 'a' bytes and then stalls. 21 beats after the last Downloading
  // status the job aborts, yet the data so far is parsed as the page. The job ends parsed and
  // recorded with no marker, and the abort status appears exactly once.
  fixture::Response r = fixture::Response::text(std::string(1000, 'a') + std::string(1000, 'b'));
  r.stall_after = 1000;
  web_.on("/s", r);
  AddEngine("Half", 3, Url("engine.test", "/s"));
  FetchOptions o = run_->options();
  o.concurrency = 1;  // no other slot ends the hunt in the same heartbeat
  run_->set_options(o);
  StartHunt();
  ASSERT_TRUE(Finish());
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_NE(pages_[0].find(std::string(1000, 'a')), std::string::npos);
  EXPECT_EQ(pages_[0].find('b'), std::string::npos);
  long last_data = -1;
  for (const auto& s : statuses_) {
    if (s.text.rfind(" Downloading: ", 0) == 0) last_data = s.beat;
  }
  EXPECT_EQ(BeatOf("Timeout Error...(Abort)") - last_data, 21);
  EXPECT_TRUE(markers_.empty());
  EXPECT_EQ(run_->jobs()[0].flags, unsigned(kFlagParsed | kFlagRecorded));
  EXPECT_EQ(std::count_if(statuses_.begin(), statuses_.end(),
                          [](const Status& s) { return s.text == " Timeout Error...(Abort)"; }),
            1);
}

TEST_F(Hunt, RedirectWithAbsoluteAddressIsFollowed) {
  // An absolute Location is followed on a new connection with a Host header for the new host, and
  // the job's url becomes the new address.
  web_.on("/old", fixture::Response::redirect(Url("b.test", "/new")));
  web_.on("/new", fixture::Response::text("the new page"));
  AddEngine("Mover", 1, Url("a.test", "/old?q=$QUERY"));
  StartHunt();
  ASSERT_TRUE(Finish());
  auto requests = web_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/new");
  EXPECT_EQ(requests[1].header("Host"), "b.test:" + std::to_string(web_.port()));
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_NE(pages_[0].find("the new page"), std::string::npos);
  EXPECT_EQ(page_jobs_[0].url, Url("b.test", "/new"));
}

TEST_F(Hunt, RedirectWithoutHttpIsParsedAsThePage) {
  // A Location without "http" is not followed: the 302 answer itself goes to the parser.
  fixture::Response r = fixture::Response::redirect("/elsewhere");
  r.body = "moved to /elsewhere";
  web_.on("/old", r);
  AddEngine("Mover", 1, Url("a.test", "/old"));
  StartHunt();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(web_.request_count(), 1u);
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_NE(pages_[0].find("302"), std::string::npos);
}

TEST_F(Hunt, EndlessRedirectsEndAsAPage) {
  web_.on("/loop", fixture::Response::redirect(Url("a.test", "/loop")));
  AddEngine("Loop", 1, Url("a.test", "/loop"));
  StartHunt();
  ASSERT_TRUE(Finish());
  // The loop is cut after kMaxRedirects follows, so the server sees kMaxRedirects + 1 requests and
  // the last redirect answer is parsed as the page.
  EXPECT_EQ(web_.request_count(), static_cast<std::size_t>(kMaxRedirects + 1));
  EXPECT_EQ(pages_.size(), 1u);
}

TEST_F(Hunt, EngineWithoutRequestWaitsAndIsDropped) {
  // An empty template never reaches "Contacting": the slot waits until the timeout aborts it, and
  // the job ends as a marker carrying kFlagTimedOut alone.
  AddEngine("Empty", 1, "");
  StartHunt();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(run_->slot(0).state, SlotState::kIdle);
  EXPECT_TRUE(Saw("Timeout Error...(Abort)"));
  EXPECT_FALSE(Saw("Contacting "));
  ASSERT_EQ(markers_.size(), 1u);
  EXPECT_EQ(markers_[0].flags, unsigned(kFlagTimedOut));
  EXPECT_EQ(web_.request_count(), 0u);
}

// Each selected domain yields a SITE job and then a WEB job, in list order; France is not selected
// and is skipped. The SITE query joins site: terms for com, edu, net, org, gov and mil under the
// code, and the WEB query adds "+url:." and the code.
TEST_F(Hunt, TwoDomainsTimesSiteAndWebGiveFourJobsInOrder) {
  web_.set_default(fixture::Response::text("ok"));
  AddEngine("Sites", 1, Url("engine.test", "/s?q=$QUERY"), SITE);
  domains_ = {{"United Kingdom", "uk"}, {"France", "fr"}, {"Germany", "de"}};
  domains_[0].selected = domains_[2].selected = true;
  FetchOptions o = run_->options();
  o.concurrency = 1;
  run_->set_options(o);
  StartHunt("shop", SITE | WEB);
  ASSERT_TRUE(Finish());
  std::vector<std::string> got;
  for (const auto& job : run_->jobs()) got.push_back(job.domain + (job.type == SITE ? " SITE" : " WEB"));
  EXPECT_EQ(got, (std::vector<std::string>{"uk SITE", "uk WEB", "de SITE", "de WEB"}));
  auto requests = web_.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].query,
            "q=site%3Ashop.com.uk+site%3Ashop.edu.uk+site%3Ashop.net.uk+site%3Ashop.org.uk+site%3Ashop.gov.uk+"
            "site%3Ashop.mil.uk");
  EXPECT_EQ(requests[1].query, "q=shop+%2Burl%3A.uk");
  EXPECT_EQ(requests[3].query, "q=shop+%2Burl%3A.de");
  EXPECT_TRUE(run_->domain_restricted());
  EXPECT_EQ(view_.domain_first_line(), 4);
}

TEST_F(Hunt, CancelLeavesEveryStatusAtSearchCancelled) {
  web_.on("/s", Silent());
  AddEngine("Mute", 1, Url("engine.test", "/s"));
  AddEngine("Mute2", 2, Url("engine.test", "/s"));
  plat::Hwnd status = ui::create_dialog(StatusWindowTemplate(), nullptr, 0, false);
  view_.set_status_window(status);
  run_->SetStatusWindowOpen(true);
  StartHunt();
  ASSERT_TRUE(plat::EventLoop::current().spin_until([this] { return web_.request_count() >= 2; }, kDeadline));
  ASSERT_TRUE(plat::EventLoop::current().spin_until([this] { return Saw("Connected to Mute2"); }, kDeadline));
  EXPECT_TRUE(ui::is_enabled(status, ids::kStatusFirst + 1));
  EXPECT_FALSE(ui::is_enabled(status, ids::kStatusFirst + 2));  // no status yet
  // Cancel takes effect at once: running() is false, every slot and the main status read " Search
  // Cancelled" and no socket stays open.
  run_->Cancel();
  EXPECT_FALSE(run_->running());
  for (int j = 0; j < kSlotCount; ++j) {
    EXPECT_EQ(run_->slot(j).status, " Search Cancelled");
    EXPECT_EQ(ui::get_text(status, ids::kStatusFirst + j), " Search Cancelled");
  }
  EXPECT_EQ(ui::get_text(dlg_, ids::kStatus), " Search Cancelled");
  EXPECT_EQ(plat::open_socket_count(), 0u);
  // Nothing more happens: no report, no further step.
  plat::EventLoop::current().spin_until([] { return false; }, milliseconds(kBeatMs * 5));
  EXPECT_EQ(reports_, 0);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(ui::get_text(dlg_, ids::kStart), "Search");
  plat::destroy_window(status);
}

TEST_F(Hunt, NetworkFailuresGiveTheirStatusAndFlags) {
  // A server made and destroyed at once leaves a loopback port with nothing listening, so
  // connecting to it is refused.
  std::uint16_t closed_port;
  {
    fixture::FixtureServer gone;
    closed_port = gone.port();
  }
  names_->add_failure("nowhere.test", plat::WSAHOST_NOT_FOUND);
  AddEngine("Refused", 1, "http://127.0.0.1:" + std::to_string(closed_port) + "/s");
  AddEngine("Unknown", 2, "http://nowhere.test/s");
  // 999 is not a valid octet, so the address cannot be translated; this job's marker carries no
  // flags.
  AddEngine("Bad", 3, "http://999.1.1.1/s");
  FetchOptions o = run_->options();
  o.concurrency = 1;
  run_->set_options(o);
  StartHunt();
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(Saw("Connection Refused"));
  EXPECT_TRUE(Saw("Host Not Found"));
  EXPECT_TRUE(Saw("Address translation error"));
  ASSERT_EQ(markers_.size(), 3u);
  // Refused gives kFlagError, and an unknown host adds kFlagUnreachable to it.
  EXPECT_EQ(markers_[0].flags, unsigned(kFlagError));
  EXPECT_EQ(markers_[1].flags, unsigned(kFlagUnreachable | kFlagError));
  EXPECT_EQ(markers_[2].flags, 0u);
  EXPECT_EQ(reports_, 1);
}

TEST_F(Hunt, SystemFailuresEndOnlyTheirJob) {
  // Failures loopback never gives, asked of the socket layer for the first
  // engine's job; the second engine's job runs as usual after it.
  struct Case {
    plat::SocketOp op;
    int after;  // good calls of that kind before the failing one
    int error;
    const char* status;
    bool marker;     // the job reaches the report as a failure line
    unsigned flags;  // of that line
    std::size_t pages;
  } cases[] = {
      {plat::SocketOp::Open, 0, plat::WSAEMFILE, "Unable to get socket (waiting)", true, 0, 1},
      {plat::SocketOp::Connect, 0, plat::WSAENETUNREACH, "Connect Failed", true, kFlagConnectFailed, 1},
      {plat::SocketOp::Send, 0, plat::WSAECONNRESET, "Request send Failed (10054)", true, 0, 1},
      // A read error after some data: what came so far is the page.
      {plat::SocketOp::Recv, 1, plat::WSAECONNRESET, "Winsock Error (10054)", false, 0, 2},
  };
  web_.set_default(fixture::Response::text(std::string(1000, 'p')));
  AddEngine("First", 1, Url("a.test", "/s?q=$QUERY"));
  AddEngine("Second", 2, Url("b.test", "/s?q=$QUERY"));
  FetchOptions o = run_->options();
  o.concurrency = 1;
  run_->set_options(o);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    statuses_.clear();
    markers_.clear();
    pages_.clear();
    // Arms one failing socket call for this hunt; Second still yields a page, so only First's job
    // is ended by it.
    plat::fail_socket_call(c.op, c.error, c.after);
    StartHunt();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(Saw(c.status));
    ASSERT_EQ(markers_.size(), c.marker ? 1u : 0u);
    if (c.marker) {
      EXPECT_EQ(markers_[0].name, "First");
      // kFlagRecorded is masked off because each row names only the failure flags.
      EXPECT_EQ(markers_[0].flags & ~unsigned(kFlagRecorded), c.flags);
    }
    ASSERT_EQ(pages_.size(), c.pages);
    EXPECT_EQ(page_jobs_.back().name, "Second");
    if (c.pages == 2) {
      // With the second read failing, the first page is exactly one kReadChunk long.
      EXPECT_EQ(pages_[0].size(), kReadChunk);
    }
  }
}

TEST_F(Hunt, BadAnswers) {
  // The 10 MB page is cut once it passes kMaxPageBytes, overshooting by at most one read chunk,
  // and the status reports the bytes kept.
  fixture::Response big = fixture::Response::text(std::string(10 * 1000 * 1000, 'z'));
  web_.on("/big", big);
  web_.on("/junk", fixture::Response::raw_bytes("\x01\x02 no status line at all\r\n\r\nxx"));
  web_.on("/missing", fixture::Response::status_only("HTTP/1.0 404 Not Found"));
  AddEngine("Big", 1, Url("a.test", "/big"));
  AddEngine("Junk", 2, Url("b.test", "/junk"));
  AddEngine("Missing", 3, Url("c.test", "/missing"));
  FetchOptions o = run_->options();
  o.concurrency = 1;
  o.heartbeat_ms = 50;  // the server needs a moment to start 10 MB
  run_->set_options(o);
  StartHunt();
  ASSERT_TRUE(Finish());
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_GT(pages_[0].size(), kMaxPageBytes);
  EXPECT_LE(pages_[0].size(), kMaxPageBytes + kReadChunk);
  EXPECT_TRUE(Saw("Transferred " + std::to_string(pages_[0].size()) + " Bytes"));
  // An answer without a status line, and a 404, are refused with their first line shown in the
  // status. In the junk answer the two control bytes show as spaces.
  EXPECT_TRUE(Saw("Request Error (   no status line at all)"));
  EXPECT_TRUE(Saw("Request Error (HTTP/1.0 404 Not Found)"));
  // A refused answer is no page: it reaches the report as a marker.
  EXPECT_EQ(markers_.size(), 2u);
}

TEST_F(Hunt, DryRunPlansRequestsInSchedulerOrder) {
  // PlanRequests builds jobs and requests without connecting, and the unselected engine is
  // skipped. A, whose rules allow USENET and LINK, plans three jobs, while C, with no rules, plans
  // one. TITLE is planned for neither.
  AddEngine("A", 1, "http://a.test/s?q=$QUERY", USENET | LINK);
  AddEngine("Off", 2, "http://off.test/").selected = false;
  AddEngine("C", 9, "http://c.test:81/s?q=$QUERY");
  RunSettings s;
  s.query = "x y";
  s.types = WEB | LINK | USENET | TITLE;
  s.mode = kMatchAll;
  auto plan = run_->PlanRequests(s);
  std::vector<std::string> got;
  for (const auto& p : plan)
    got.push_back(p.job.name + " " + std::to_string(p.job.type) + " " + p.host + ":" + std::to_string(p.port));
  EXPECT_EQ(got, (std::vector<std::string>{"A 8 a.test:80", "A 2 a.test:80", "A 32 a.test:80", "C 32 c.test:81"}));
  // Under kMatchAll every word after the first gets '+', and this plan puts "link:" before the
  // first word, all URL-encoded.
  EXPECT_EQ(plan[1].request.substr(0, 28), "GET /s?q=link%3Ax+%2By HTTP/");
  EXPECT_EQ(web_.request_count(), 0u);
}

}  // namespace
}  // namespace queryhound
