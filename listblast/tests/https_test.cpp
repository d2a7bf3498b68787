// Engines over https: the request's scheme and port, "$NOHTTPURL" and the
// Referer of an https site, the same rows and bytes as over http, and
// every certificate fault in its row with its text, never a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listblast/engine/expand.h"
#include "listblast/tests/test_files.h"
#include "listblast/ui/formview.h"
#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "testing/fixture_server.h"
#include "testing/program.h"
#include "testing/tls_authority.h"

namespace listblast {
namespace {

using fixture::Response;
using fixture::TlsMode;
using plat::http::Transport;
using std::chrono::milliseconds;
namespace headless = plat::ui::headless;

TEST(HttpsUrls, TheSchemeChoosesTlsAndItsDefaultPort) {
  const struct {
    std::string url;
    Transport transport;
    int port;
    std::string object;
  } cases[] = {
      {"https://a.example/add?x=1", Transport::kTls, 443, "/add?x=1"},
      {"HTTPS://a.example", Transport::kTls, 443, "/"},
      {"https://a.example:8443?q", Transport::kTls, 8443, "/?q"},
      {"https://a.example:/p", Transport::kTls, 443, "/p"},
      {"http://a.example/p", Transport::kPlain, 80, "/p"},
      // Other schemes are read past and go out over plain HTTP, as before.
      {"ftp://a.example/p", Transport::kPlain, 80, "/p"},
      {"httpsx://a.example/p", Transport::kPlain, 80, "/p"},
      {"a.example/https://b", Transport::kPlain, 80, "/https://b"},
  };
  for (const auto& c : cases) {
    SplitUrl s = SplitRequestUrl(c.url);
    EXPECT_TRUE(s.ok) << c.url;
    EXPECT_EQ(s.transport, c.transport) << c.url;
    EXPECT_EQ(s.host, "a.example") << c.url;
    EXPECT_EQ(s.port, c.port) << c.url;
    EXPECT_EQ(s.object, c.object) << c.url;
  }
  EXPECT_FALSE(SplitRequestUrl("https://").ok);
}

// Only the leading scheme is dropped. The "=" of the query is still form-encoded as %3D.
TEST(HttpsUrls, AnHttpsSiteLosesItsSchemeAsAnHttpSiteDoes) {
  const struct {
    std::string site_url, want;
  } cases[] = {
      {"https://www.mysite.example/a", "u=www.mysite.example/a"},
      {"http://www.mysite.example/a", "u=www.mysite.example/a"},
      // The first scheme is the one dropped.
      {"https://a.example/?r=http://b.example/", "u=a.example/?r%3Dhttp://b.example/"},
      {"http://a.example/?r=https://b.example/", "u=a.example/?r%3Dhttps://b.example/"},
      {"www.mysite.example", "u=$NOHTTPURL"},
  };
  for (const auto& c : cases) {
    CURLSheet site;
    EXPECT_EQ(ExpandText("u=$NOHTTPURL", PersProp{}, site, c.site_url, ""), c.want) << c.site_url;
  }

  const struct {
    std::string submit_page, referer;
  } pages[] = {
      {"https://www.sub.example/add.html", "sub.example/add.html"},
      {"http://www.sub.example/add.html", "sub.example/add.html"},
      {"https://sub.example/add.html", "https://sub.example/add.html"},  // no "www.": used whole
  };
  for (const auto& p : pages) {
    EngineRow engine{"E", "https://a.example/add/POSTIT x=1", "c0", p.submit_page, "REFERER"};
    // Transport and port come from the engine's request URL, not from the plain-http site URL.
    SubmitRequest req = ExpandTemplate(engine, PersProp{}, CURLSheet{}, "http://s.example/");
    EXPECT_EQ(req.transport, Transport::kTls);
    EXPECT_EQ(req.port, 443);
    ASSERT_TRUE(req.referer) << p.submit_page;
    EXPECT_EQ(*req.referer, p.referer) << p.submit_page;
  }
}

// One engine row: its name, request template and FLAG text.
struct Engine {
  std::string name, request, flags;
};

// Every engine gets the same categories, https home and submit pages, and limits, so only the
// request and flags differ between rows.
std::string EngineFile(const std::vector<Engine>& engines) {
  std::string out;
  for (const Engine& e : engines)
    out += "ENGINE=" + e.name + "\r\nREQUEST=" + e.request +
           "\r\nCATEGORIES=c0,c1,c2\r\nHOMEPAGE=https://home.test/\r\n"
           "SUBMITPAGE=https://www.sub.test/add.html\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=" +
           e.flags + "\r\n";
  return out;
}

// `text` with every `from` written as `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
  return text;
}

// A request's bytes without its User-Agent line, which names the worker.
std::string WithoutAgent(std::string raw) {
  const std::size_t at = raw.find("\r\nUser-Agent: ");
  // Erases from the CR LF before "User-Agent:" up to the next CR LF, removing the line and one
  // line break. If no CR LF follows, the rest of the text is erased.
  if (at != std::string::npos) raw.erase(at, raw.find("\r\n", at + 2) - at);
  return raw;
}

// Each test trusts the test certificate authority, starts with a fresh headless UI, and needs the
// fixture server to be up.
class HttpsSubmission : public ::testing::Test {
 protected:
  void SetUp() override {
    const fixture::TestAuthority& ca = fixture::TestAuthority::instance();
    ASSERT_TRUE(ca.ok()) << ca.error();
    ca.trust();
    headless::reset();
    ASSERT_TRUE(web.ok()) << web.error();
    settings.timeouts = {milliseconds(3000), milliseconds(3000), milliseconds(3000)};
  }

  // A new form with `engines`, one site of `url`, every engine chosen,
  // submitted; false when the run did not end within the deadline.
  bool Submit(const std::vector<Engine>& engines, const std::string& url) {
    // The previous form is dropped before its engine file is rewritten and a new form is built on
    // it.
    form.reset();
    { std::ofstream(dir.file("submit.dat"), std::ios::binary) << EngineFile(engines); }
    form = std::make_unique<FORMVIEW>(settings);
    if (!form->Create(false) || !form->LoadEngineFile(dir.file("submit.dat"))) return false;
    form->pers.company = "Lee Garden";
    form->pers.email = "ann@lee.test";
    form->sheets[0].prop.url = url;
    form->sheets[0].prop.title = "Site";
    // Any result from AddSite other than 0 ends the run as a failure.
    if (form->AddSite(0) != 0) return false;
    form->ChooseAllEngines();
    if (!form->StartSubmission(false)) return false;
    // Spins the event loop until the submission stops or 20 seconds pass, and returns whether it
    // stopped.
    return plat::EventLoop::current().spin_until([&] { return !form->Submitting(); }, milliseconds(20000));
  }

  // The status list's rows and the four counters.
  std::string Outcome() {
    // The first site's status window: its "engine,status" rows, then the waiting, passed, failed
    // and skipped counts, separated by spaces.
    PropSheet& w = form->StatusWindow(0);
    std::string out;
    for (const auto& [engine, status] : w.Rows()) out += engine + "," + status + "\n";
    for (int id : {IDC_WAITING, IDC_PASSED, IDC_FAILED, IDC_SKIPPED}) out += std::to_string(w.Counter(id)) + " ";
    return out;
  }

  fixture::FixtureServer web;
  SubmitSettings settings;
  test::TempDir dir;
  std::unique_ptr<FORMVIEW> form;
};

TEST_F(HttpsSubmission, AnEngineOverHttpsGivesTheRowsAndBytesOfOneOverHttp) {
  web.on("/ok", Response::text("thanks"));
  web.on("/form", Response::text("thanks"));
  web.on("/moved", Response::redirect("https://elsewhere.test/"));
  web.on("/missing", Response::status_only("HTTP/1.0 404 Not Found"));
  web.on("/busy", Response::status_only("HTTP/1.0 503 Service Unavailable"));
  web.on("/version", Response::status_only("HTTP/1.0 505 HTTP Version Not Supported"));
  web.on("/switch", Response::status_only("HTTP/1.0 101 Switching Protocols"));
  // listen_tls returns the port it listens on, or 0 on failure.
  ASSERT_NE(web.listen_tls(TlsMode::kGood), 0) << web.error();
  auto engines = [](const std::string& base) {
    return std::vector<Engine>{
        {"Ok", base + "/ok?u=$URL&n=$NOHTTPURL&d=$DESCRIPTION", ""},
        {"Post", base + "/form/POSTIT url=$URL&e=$EMAIL", "REFERER"},
        {"Empty Post", base + "/form/POSTIT ", ""},
        {"Moved", base + "/moved", ""},
        {"Missing", base + "/missing", ""},
        {"Busy", base + "/busy", ""},
        {"Version", base + "/version", ""},
        {"Switch", base + "/switch", ""},
        {"Company", base + "/ok?c=$COMPANY", "COMPANY"},
    };
  };
  std::vector<std::string> outcomes;
  std::vector<std::vector<std::string>> bytes;
  // The same engines run once over plain HTTP and once over TLS. The captured requests have the
  // host replaced by "HOST" and the User-Agent removed, then are sorted, so arrival order and port
  // cannot make them differ.
  for (const std::string& base : {web.base_url(), web.tls_base_url()}) {
    SCOPED_TRACE(base);
    web.clear_requests();
    ASSERT_TRUE(Submit(engines(base), "https://www.lee-garden.example/"));
    outcomes.push_back(Outcome());
    bytes.emplace_back();
    const std::string host = base.substr(base.find("://") + 3);
    for (const fixture::Request& r : web.requests())
      bytes.back().push_back(WithoutAgent(Replaced(r.raw, host, "HOST")));
    std::sort(bytes.back().begin(), bytes.back().end());
  }
  // Rows appear sorted by engine name. "0 5 3 0" means none waiting, five passed, three failed and
  // none skipped.
  EXPECT_EQ(outcomes[0],
            "Busy,Server Error\nCompany,Success\nEmpty Post,Success\nMissing,URL not found\nMoved,Information\n"
            "Ok,Success\nPost,Success\nSwitch,\nVersion,Server Busy\n0 5 3 0 ");
  EXPECT_EQ(outcomes[1], outcomes[0]);
  EXPECT_EQ(bytes[1], bytes[0]);
  // Nine requests, one for each engine.
  ASSERT_EQ(bytes[0].size(), 9u);
  for (const std::string& raw : bytes[0]) {
    // rfind at position 0 is a prefix test. The target is compared up to the first space after
    // "GET ".
    if (raw.rfind("GET /ok?u=", 0) == 0) {
      EXPECT_EQ(raw.substr(0, raw.find(' ', 4)),
                "GET /ok?u=https://www.lee-garden.example/&n=www.lee-garden.example/&d=");
    }
    if (raw.rfind("POST /form", 0) == 0 && raw.find("url=") != std::string::npos) {
      EXPECT_NE(raw.find("\r\nReferer: sub.test/add.html\r\n"), std::string::npos) << raw;
    }
  }
}

TEST_F(HttpsSubmission, EveryCertificateFaultIsItsEnginesStatusText) {
  web.on("/ok", Response::text("thanks"));
  settings.timeouts.connect = milliseconds(500);  // bounds the stalled handshake
  std::vector<Engine> engines;
  const struct {
    const char* name;
    TlsMode mode;
    const char* text;
  } cases[] = {
      {"Expired", TlsMode::kExpired, "certificate has expired"},
      {"Good", TlsMode::kGood, "Success"},
      {"Plain", TlsMode::kPlainText, "server does not speak TLS"},
      {"Self", TlsMode::kSelfSigned, "self-signed certificate"},
      {"Stall", TlsMode::kStallHandshake, "TLS handshake timed out"},
      {"Wrong", TlsMode::kWrongName, "certificate is not for 127.0.0.1"},
  };
  std::string want;
  // Each case gets its own TLS listener in its own mode, and the expected rows are built in the
  // same order, which is name order.
  for (const auto& c : cases) {
    const std::uint16_t port = web.listen_tls(c.mode);
    ASSERT_NE(port, 0) << web.error();
    engines.push_back({c.name, "https://127.0.0.1:" + std::to_string(port) + "/ok?u=$URL", ""});
    want += std::string(c.name) + "," + c.text + "\n";
  }
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(Submit(engines, "http://www.lee-garden.example/"));
  // Whatever the faults, the whole run must finish well within ten seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(10000));
  // Only Good passes; the other five fail with the texts listed above.
  EXPECT_EQ(Outcome(), want + "0 1 5 0 ");
  EXPECT_EQ(web.request_count(), 1u) << "only the trusted server is asked";
}

// The program itself, trusting the authority through SSL_CERT_FILE as a
// user's system trusts its own.
TEST_F(HttpsSubmission, TheCommandLineSubmitsOverHttpsAndWritesTheFaultsInItsList) {
  web.on("/ok", Response::text("thanks"));
  const std::uint16_t good = web.listen_tls(TlsMode::kGood);
  const std::uint16_t expired = web.listen_tls(TlsMode::kExpired);
  ASSERT_TRUE(good != 0 && expired != 0) << web.error();
  const std::string engines = dir.file("https.dat");
  {
    std::ofstream(engines, std::ios::binary) << EngineFile({
        {"Good", "https://127.0.0.1:" + std::to_string(good) + "/ok?u=$URL", ""},
        {"Expired", "https://127.0.0.1:" + std::to_string(expired) + "/ok?u=$URL", ""},
    });
  }
  fixture::ProgramOutcome r = fixture::run_program(
      LISTBLAST_BIN, {"submit", "--engines", engines, "--all-engines", "--email", "a@b.test", "--url",
                      "https://one.test/", "--csv", dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("site 1  https://one.test/  Waiting: 0  Passed: 1  Failed: 1  Skipped: 0"), std::string::npos)
      << r.out;
  const std::string csv = test::Slurp(dir.file("site-1.csv"));
  // Skips the CSV's first two CR LF-ended lines and compares the engine rows that follow.
  EXPECT_EQ(csv.substr(csv.find("\r\n", csv.find("\r\n") + 2) + 2),
            "Expired,certificate has expired\r\nGood,Success\r\n");
  ASSERT_EQ(web.request_count(), 1u);
  EXPECT_TRUE(web.requests()[0].secure);
  // The site URL reaches the server unencoded in the target, over TLS.
  EXPECT_EQ(web.requests()[0].target, "/ok?u=https://one.test/");

  r = fixture::run_program(LISTBLAST_BIN,
                           {"expand", "--engines", engines, "--engine", "Good", "--url", "https://one.test/"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The expand command's output is compared up to its object line; the port is followed by
  // "(https)".
  EXPECT_EQ(r.out.substr(0, r.out.find("\nobject:")),
            "verb: GET\nhost: 127.0.0.1\nport: " + std::to_string(good) + " (https)");
}

}  // namespace
}  // namespace listblast
