// Hunts over https://: the fetch engine's TLS sessions on its own
// non-blocking sockets, against the fixture web served over TLS with the
// test certificate authority (good, expired, wrong-name and self-signed
// certificates, a stalled handshake, plain text on a TLS port).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/names.h"
#include "platform/ui/ui.h"
#include "queryhound/engine/hunt.h"
#include "queryhound/engine/search.h"
#include "queryhound/ui/run_window.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"
#include "testing/tls_authority.h"

namespace queryhound {
namespace {

using std::chrono::milliseconds;

// Short enough for quick tests, long enough that a busy machine finishes a
// handshake step (key exchange and signature) well inside 21 heartbeats.
constexpr unsigned kBeatMs = 25;
// For hunts of many jobs at once whose beats are not counted: the one
// server thread makes every handshake and encrypts every page, and on a
// loaded machine a slot may wait for it longer than 21 short beats.
constexpr unsigned kCrowdBeatMs = 100;
const milliseconds kDeadline(20000);

const char* const kHome = "http://home.test/";

// The profile pages of the fixture web, one per profile 1..12.
const char* const kProfilePages[] = {
    "p1-infoseek.html",     "p2-hotbot.html",     "p3-altavista.html", "p4-yahoo.html",
    "p5-webcrawler.html",   "p6-excite.html",     "p7-lycos.html",     "p8-magellan.html",
    "p9-planetsearch.html", "p10-whatuseek.html", "p11-euroseek.html", "p12-lycos-a2z.html",
};

std::string ProfileFolder() {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "testing" / "web" / "queryhound").string();
}

// A CONNECT proxy on loopback, one client at a time: it records each
// CONNECT head, answers it with `answer`, and when that says "200" relays
// bytes both ways between the client and 127.0.0.1 at the port asked for
// (whatever the host name: nothing is resolved). Every wait also watches
// the stop pipe, so the destructor always ends the thread.
class TunnelProxy {
 public:
  explicit TunnelProxy(std::string answer) : answer_(std::move(answer)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TunnelProxy() {
    if (thread_.joinable()) {
      char c = 0;
      (void)!::write(stop_[1], &c, 1);
      thread_.join();
    }
    for (int fd : {listen_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  TunnelProxy(const TunnelProxy&) = delete;
  TunnelProxy& operator=(const TunnelProxy&) = delete;

  std::uint16_t port() const { return port_; }
  std::vector<std::string> heads() const {
    std::lock_guard<std::mutex> lock(mu_);
    return heads_;
  }

 private:
  static sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
  }
  static bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Waits until one of `fds` is readable: its index, or -1 when the proxy
  // is told to stop (or poll fails).
  int WaitReadable(const std::vector<int>& fds) {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    p.push_back({stop_[0], POLLIN, 0});
    int r = ::poll(p.data(), p.size(), -1);
    while (r < 0 && errno == EINTR) r = ::poll(p.data(), p.size(), -1);
    if (r < 0 || p.back().revents) return -1;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      if (p[i].revents) return static_cast<int>(i);
    }
    return -1;
  }
  void Run() {
    while (WaitReadable({listen_}) == 0) {
      int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      Serve(client);
      ::close(client);
    }
  }
  void Serve(int client) {
    std::string head;
    char buf[16384];
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (WaitReadable({client}) != 0) return;
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      heads_.push_back(head);
    }
    if (!SendAll(client, answer_) || answer_.find(" 200") == std::string::npos) return;
    std::string target = head.substr(0, head.find(" HTTP/"));
    sockaddr_in a = Loopback(static_cast<std::uint16_t>(std::atoi(target.substr(target.rfind(':') + 1).c_str())));
    int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (up >= 0 && ::connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      // Until either side closes.
      for (int from = WaitReadable({client, up}); from >= 0; from = WaitReadable({client, up})) {
        ssize_t n = ::recv(from == 0 ? client : up, buf, sizeof buf, 0);
        if (n <= 0 || !SendAll(from == 0 ? up : client, std::string_view(buf, static_cast<std::size_t>(n)))) break;
      }
    }
    if (up >= 0) ::close(up);
  }

  std::string answer_;
  int listen_ = -1;
  int stop_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> heads_;
};

// The main window with a hunt session behind it (the real page parser and
// result list), recording what the run shows and hands on.
class HttpsHunt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixture::TestAuthority::instance().trust(); }

  void SetUp() override {
    ASSERT_TRUE(fixture::TestAuthority::instance().ok()) << fixture::TestAuthority::instance().error();
    ASSERT_TRUE(web_.ok()) << web_.error();
    ASSERT_NE(web_.listen_tls(fixture::TlsMode::kGood), 0) << web_.error();
    EXPECT_TRUE(names_->add("127.0.0.1", {"localhost", "engine.test", "proxy.test"}));
    dlg_ = plat::ui::create_dialog(
        MainWindowTemplate(),
        [this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) -> plat::LParam {
          return session_ && session_->run->HandleMessage(msg, wp, lp) ? 1 : 0;
        },
        0, false);
    ASSERT_NE(dlg_, 0u);
    view_.set_main(dlg_);
    session_ = std::make_unique<HuntSession>(view_, names_, dlg_);
    session_->report_path = tmp_.path() + "/report.htm";
    SetConcurrency(kSlotCount);
    RunHooks& h = session_->run->hooks();
    h.parse_page = [this, parse = h.parse_page](const SearchJob& job, std::string& text) {
      pages_.push_back(text);
      page_jobs_.push_back(job);
      parse(job, text);
    };
    h.append_marker = [this, append = h.append_marker](const SearchJob& job) {
      markers_.push_back(job);
      append(job);
    };
    h.status_changed = [this](int slot, const std::string& text) {
      statuses_.push_back({slot, text, session_->run->heartbeats()});
    };
  }
  void TearDown() override {
    session_.reset();
    if (dlg_) plat::destroy_window(dlg_);
  }

  SearchRun& run() { return *session_->run; }
  void SetConcurrency(int n, const std::string& proxy = "", int proxy_port = kDefaultProxyPort,
                      unsigned beat_ms = kBeatMs) {
    FetchOptions o;
    o.heartbeat_ms = beat_ms;
    o.concurrency = n;
    o.proxy = proxy;
    o.proxy_port = proxy_port;
    run().set_options(o);
  }
  void AddEngine(const std::string& name, int profile, const std::string& templ) {
    EngineRecord e;
    e.name = name;
    e.profile = profile;
    e.request_template = templ;
    e.home_page = kHome;
    e.selected = true;
    session_->engines.push_back(e);
  }
  std::string TlsUrl(const std::string& host, std::uint16_t port, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(port) + path;
  }
  // Runs a hunt to its end; false when it did not end by the deadline.
  bool Hunt(const std::string& query = "red car") {
    pages_.clear();
    page_jobs_.clear();
    markers_.clear();
    statuses_.clear();
    web_.clear_requests();
    RunSettings s;
    s.query = query;
    s.types = WEB;
    s.mode = kMatchAll;
    s.hits = 10;
    WriteRunSettings(dlg_, s);
    if (!run().Start()) return false;
    return plat::EventLoop::current().spin_until([this] { return !run().running(); }, kDeadline);
  }
  // Heartbeat count when any slot first showed `text`, -1 if never.
  long BeatOf(const std::string& text) const {
    for (const auto& s : statuses_) {
      if (s.text == " " + text) return s.beat;
    }
    return -1;
  }
  bool Saw(const std::string& text) const { return BeatOf(text) >= 0; }
  const SearchJob* MarkerOf(const std::string& name) const {
    for (const SearchJob& m : markers_) {
      if (m.name == name) return &m;
    }
    return nullptr;
  }
  // The hits of the last hunt, in a fixed order.
  std::vector<std::tuple<int, std::string, std::string, std::string, std::string>> Hits() const {
    std::vector<std::tuple<int, std::string, std::string, std::string, std::string>> hits;
    for (const ResultRecord& r : session_->results.records) {
      if (!r.is_marker()) hits.emplace_back(r.profile, r.title, r.url, r.abstract, r.size);
    }
    std::sort(hits.begin(), hits.end());
    return hits;
  }
  // The pages of the last hunt by engine name.
  std::vector<std::pair<std::string, std::string>> PagesByEngine() const {
    std::vector<std::pair<std::string, std::string>> pages;
    for (std::size_t i = 0; i < pages_.size(); ++i) pages.emplace_back(page_jobs_[i].name, pages_[i]);
    std::sort(pages.begin(), pages.end());
    return pages;
  }

  struct Status {
    int slot;
    std::string text;
    long beat;
  };

  fixture::TempDir tmp_;
  fixture::FixtureServer web_;
  std::shared_ptr<plat::TableNameService> names_ = std::make_shared<plat::TableNameService>();
  plat::Hwnd dlg_ = 0;
  DialogRunView view_{0};
  std::unique_ptr<HuntSession> session_;
  std::vector<std::string> pages_;
  std::vector<SearchJob> page_jobs_;
  std::vector<SearchJob> markers_;
  std::vector<Status> statuses_;
};

// The twelve profile pages, a page of many TLS records and one beyond the
// page limit, fetched over http and then over https: the same pages, the
// same hits, the same announced totals, and the same request bytes.
TEST_F(HttpsHunt, SamePagesGiveTheSameHitsAsOverHttp) {
  web_.set_root(ProfileFolder());
  const std::string many_records(300000, 'r');  // far more than one 16 KB record
  web_.on("/many", fixture::Response::text(many_records));
  web_.on("/beyond", fixture::Response::text(std::string(kMaxPageBytes + 50000, 'z')));
  SetConcurrency(kSlotCount, "", kDefaultProxyPort, kCrowdBeatMs);

  struct Outcome {
    std::vector<std::tuple<int, std::string, std::string, std::string, std::string>> hits;
    ProfileCounters totals{};
    std::vector<std::pair<std::string, std::string>> pages;
    std::vector<std::string> requests;  // sorted, Host header's port taken out
  } outcome[2];
  for (int secure = 0; secure < 2; ++secure) {
    SCOPED_TRACE(secure ? "https" : "http");
    const std::uint16_t port = secure ? web_.tls_port() : web_.port();
    const std::string base = std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
    session_->engines.clear();
    for (int p = 1; p <= 12; ++p) {
      AddEngine("Profile " + std::to_string(p), p, base + "/" + kProfilePages[p - 1] + "?q=$QUERY");
    }
    AddEngine("Many", 1, base + "/many?q=$QUERY");
    AddEngine("Beyond", 1, base + "/beyond?q=$QUERY");
    ASSERT_TRUE(Hunt());
    EXPECT_TRUE(markers_.empty());
    ASSERT_EQ(pages_.size(), 14u);
    Outcome& o = outcome[secure];
    o.hits = Hits();
    o.totals = session_->totals;
    o.pages = PagesByEngine();
    for (const fixture::Request& r : web_.requests()) {
      EXPECT_EQ(r.secure, secure == 1);
      std::string bytes = r.raw + r.trailing;
      std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
      std::size_t at = bytes.find(host);
      ASSERT_NE(at, std::string::npos) << bytes;
      o.requests.push_back(bytes.replace(at, host.size(), "Host: 127.0.0.1\r\n"));
    }
    std::sort(o.requests.begin(), o.requests.end());
    EXPECT_EQ(Saw("Securing Connection to 127.0.0.1"), secure == 1);
  }
  EXPECT_GE(outcome[0].hits.size(), 24u);  // two or more hits on every profile page
  EXPECT_EQ(outcome[1].hits, outcome[0].hits);
  EXPECT_EQ(outcome[1].totals, outcome[0].totals);
  EXPECT_EQ(outcome[1].requests, outcome[0].requests);
  ASSERT_EQ(outcome[1].pages.size(), outcome[0].pages.size());
  for (std::size_t i = 0; i < outcome[0].pages.size(); ++i) {
    const auto& [name, http_page] = outcome[0].pages[i];
    const std::string& https_page = outcome[1].pages[i].second;
    SCOPED_TRACE(name);
    if (name == "Beyond") {
      // Cut after the read that crossed the limit; where that falls
      // depends on how the bytes arrived.
      for (const std::string* page : {&http_page, &https_page}) {
        EXPECT_GT(page->size(), kMaxPageBytes);
        EXPECT_LE(page->size(), kMaxPageBytes + kReadChunk);
      }
      EXPECT_EQ(https_page.substr(0, kMaxPageBytes), http_page.substr(0, kMaxPageBytes));
    } else {
      EXPECT_EQ(https_page, http_page);
    }
  }
  EXPECT_NE(outcome[1].pages[1].second.find(many_records), std::string::npos);  // "Many"
}

// Every certificate fault (and a server without TLS) ends its job as a
// refused connect does: the fault's text as the slot's status, the error
// flag for the report, and the hunt goes on to its end.
TEST_F(HttpsHunt, CertificateFaultsEndTheirJobWithTheirText) {
  web_.set_default(fixture::Response::text("<html>good</html>"));
  struct Case {
    fixture::TlsMode mode;
    const char* host;
    const char* text;
  } cases[] = {
      {fixture::TlsMode::kExpired, "127.0.0.1", "certificate has expired"},
      {fixture::TlsMode::kWrongName, "127.0.0.1", "certificate is not for 127.0.0.1"},
      {fixture::TlsMode::kWrongName, "localhost", "certificate is not for localhost"},
      {fixture::TlsMode::kSelfSigned, "localhost", "self-signed certificate"},
      {fixture::TlsMode::kPlainText, "127.0.0.1", "server does not speak TLS"},
  };
  for (const Case& c : cases) {
    std::uint16_t port = web_.listen_tls(c.mode);
    ASSERT_NE(port, 0) << web_.error();
    AddEngine(c.text, 1, TlsUrl(c.host, port, "/s?q=$QUERY"));
  }
  AddEngine("Good", 1, TlsUrl("localhost", web_.tls_port(), "/s?q=$QUERY"));
  SetConcurrency(kSlotCount, "", kDefaultProxyPort, kCrowdBeatMs);
  ASSERT_TRUE(Hunt());
  EXPECT_TRUE(run().complete());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(Saw(c.text));
    const SearchJob* marker = MarkerOf(c.text);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->flags & ~unsigned(kFlagRecorded), unsigned(kFlagError));
  }
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_EQ(page_jobs_[0].name, "Good");
  EXPECT_NE(pages_[0].find("<html>good</html>"), std::string::npos);
  EXPECT_TRUE(session_->report_written);
  EXPECT_EQ(plat::open_socket_count(), 0u);
}

// A server that accepts and never answers the handshake: the heartbeat
// retries after 10 beats and ends the slot after 21, the slot's last line
// tells why, and the next job runs.
TEST_F(HttpsHunt, StalledHandshakeEndsByTheHeartbeat) {
  web_.set_default(fixture::Response::text("<html>after</html>"));
  std::uint16_t stalled = web_.listen_tls(fixture::TlsMode::kStallHandshake);
  ASSERT_NE(stalled, 0) << web_.error();
  AddEngine("Stalled", 1, TlsUrl("127.0.0.1", stalled, "/s?q=$QUERY"));
  AddEngine("Next", 1, web_.tls_url("/s?q=$QUERY"));
  SetConcurrency(1);
  ASSERT_TRUE(Hunt());
  long securing = BeatOf("Securing Connection to 127.0.0.1");
  ASSERT_GE(securing, 0);
  EXPECT_EQ(BeatOf("Timeout Error...(Retry)") - securing, 10);
  EXPECT_EQ(BeatOf("Timeout Error...(Abort)") - securing, 21);
  EXPECT_EQ(BeatOf("TLS handshake timed out") - securing, 21);
  const SearchJob* marker = MarkerOf("Stalled");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->flags & ~unsigned(kFlagRecorded), unsigned(kFlagTimedOut));
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_EQ(page_jobs_[0].name, "Next");
}

// A page that stops half-way over TLS: after 21 beats without data the
// part is parsed as if complete. The part arrives as one TLS record, of
// which each read takes 228 bytes: the rest, held by the session where no
// read notification announces it, is read in the same step.
TEST_F(HttpsHunt, PageThatStallsHalfWayIsParsedAfterTwentyOneBeats) {
  const std::size_t part = 10000;
  fixture::Response r = fixture::Response::text(std::string(part, 'a') + std::string(1000, 'b'));
  r.stall_after = static_cast<long>(part);
  web_.on("/s", r);
  AddEngine("Half", 3, web_.tls_url("/s"));
  SetConcurrency(1);
  ASSERT_TRUE(Hunt());
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_NE(pages_[0].find(std::string(part, 'a')), std::string::npos);
  EXPECT_EQ(pages_[0].find('b'), std::string::npos);
  long first_data = -1;
  long last_data = -1;
  for (const auto& s : statuses_) {
    if (s.text.rfind(" Downloading: ", 0) != 0) continue;
    if (first_data < 0) first_data = s.beat;
    last_data = s.beat;
  }
  EXPECT_LE(last_data - first_data, 2);  // not one piece per beat
  EXPECT_EQ(BeatOf("Timeout Error...(Abort)") - last_data, 21);
  EXPECT_TRUE(markers_.empty());
}

// A 302 leads from http to https, back, and from one https server to
// another; the "Host:" of each request names the server it goes to.
TEST_F(HttpsHunt, RedirectsBetweenHttpAndHttps) {
  web_.on("/new", fixture::Response::text("the new page"));
  const std::string http_new = "http://engine.test:" + std::to_string(web_.port()) + "/new";
  const std::string https_new = TlsUrl("localhost", web_.tls_port(), "/new");
  struct Case {
    std::string from;
    std::string to;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(web_.port()) + "/old", https_new},
      {TlsUrl("127.0.0.1", web_.tls_port(), "/old"), http_new},
      {TlsUrl("127.0.0.1", web_.tls_port(), "/old"), https_new},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    web_.on("/old", fixture::Response::redirect(c.to));
    session_->engines.clear();
    AddEngine("Mover", 1, c.from + "?q=$QUERY");
    ASSERT_TRUE(Hunt());
    auto requests = web_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].secure, SearchRun::IsSecureUrl(c.from));
    EXPECT_EQ(requests[1].target, "/new");
    EXPECT_EQ(requests[1].secure, SearchRun::IsSecureUrl(c.to));
    EXPECT_EQ(requests[1].header("Host"), c.to.substr(c.to.find("//") + 2, c.to.find("/new") - c.to.find("//") - 2));
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_NE(pages_[0].find("the new page"), std::string::npos);
    EXPECT_EQ(page_jobs_[0].url, c.to);
  }
}

// Through a proxy an https:// job asks for a tunnel to the engine's server
// and runs its session through it: the proxy sees "CONNECT host:port" and
// nothing of the request, which reaches the server as a direct one would;
// a proxy that refuses the tunnel ends the job with its answer.
TEST_F(HttpsHunt, ProxyTunnelsHttpsJobs) {
  web_.on("/s", fixture::Response::text("<html>tunnelled</html>"));
  struct Case {
    const char* answer;
    const char* status;  // the last line of the job
  } cases[] = {
      {"HTTP/1.0 200 Connection established\r\n\r\n", nullptr},
      {"HTTP/1.1 200\r\nProxy-Agent: test\r\n\r\n", nullptr},
      {"HTTP/1.0 403 Forbidden\r\n\r\n", "Request Error (HTTP/1.0 403 Forbidden)"},
      {"HTTP/1.0 2000 Odd\r\n\r\n", "Request Error (HTTP/1.0 2000 Odd)"},
  };
  const std::string target = "localhost:" + std::to_string(web_.tls_port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TunnelProxy proxy(c.answer);
    ASSERT_NE(proxy.port(), 0);
    SetConcurrency(kSlotCount, "proxy.test", proxy.port());
    session_->engines.clear();
    AddEngine("Tunnelled", 1, "https://" + target + "/s?q=$QUERY");
    ASSERT_TRUE(Hunt());
    EXPECT_EQ(proxy.heads(),
              std::vector<std::string>{"CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n\r\n"});
    EXPECT_TRUE(Saw("Contacting Proxy -> proxy.test"));
    EXPECT_TRUE(Saw("Securing Connection to localhost"));
    auto requests = web_.requests();
    if (c.status) {
      EXPECT_TRUE(Saw(c.status));
      EXPECT_TRUE(requests.empty());
      EXPECT_TRUE(pages_.empty());
      ASSERT_EQ(markers_.size(), 1u);
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].secure);
    EXPECT_EQ(requests[0].raw + requests[0].trailing,
              SearchRun::BuildRequest("https://" + target + "/s?q=red+%2Bcar", kHome, false));
    EXPECT_TRUE(Saw("Connected to Proxy Server"));
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_NE(pages_[0].find("<html>tunnelled</html>"), std::string::npos);
  }
  // The dry run shows the request as it goes through the tunnel.
  RunSettings settings;
  settings.query = "red";
  auto plan = run().PlanRequests(settings);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].host, "proxy.test");
  EXPECT_EQ(plan[0].request, SearchRun::BuildRequest("https://" + target + "/s?q=red", kHome, false));
}

}  // namespace
}  // namespace queryhound
