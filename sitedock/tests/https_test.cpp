// The portal over https: the component's bytes and answers as over http,
// every certificate fault refused with its text and never a hang, the
// whole update giving the same files; and the URL page's Go taking an
// address typed with its scheme.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sitedock/engine/t_http.h"
#include "sitedock/tests/portal_fixture.h"
#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace sitedock::test {
namespace {

using fixture::Response;
using fixture::TlsMode;
using namespace std::chrono_literals;

// Trusts the test authority before the test's servers and threads start.
class Https : public ::testing::Test {
 protected:
  // Fails the test when the authority could not be made; it is trusted again on each SetUp, before
  // any server or thread the test starts.
  void SetUp() override {
    const fixture::TestAuthority& ca = fixture::TestAuthority::instance();
    ASSERT_TRUE(ca.ok()) << ca.error();
    ca.trust();
  }
};

// `text` with every `from` written as `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Searching resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again: "a" to "aa" in "aa" gives "aaaa".
  for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
  return text;
}

// Over both schemes the component sends a HEAD and then a GET, each byte for byte as Compose
// builds it with the no-cache flag, and only the https GET arrives over TLS.
TEST_F(Https, TheComponentSendsTheSameBytesOverEitherScheme) {
  fixture::FixtureServer web;
  web.on("/ad.asp", Response::text("id~u1\r\n"));
  ASSERT_NE(web.listen_tls(TlsMode::kGood), 0) << web.error();
  for (const std::string& url : {web.url("/ad.asp?none"), web.tls_url("/ad.asp?none")}) {
    SCOPED_TRACE(url);
    web.clear_requests();
    T_HTTP http;
    http.URL = url;
    http.NoCache = true;
    ASSERT_TRUE(http.Action()) << http.ErrorText();
    EXPECT_EQ(http.Body(), "id~u1\r\n");
    EXPECT_EQ(http.StatusCode(), 200);
    const std::vector<fixture::Request> seen = web.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].raw, T_HTTP::Compose("HEAD", url, true));
    EXPECT_EQ(seen[1].raw, T_HTTP::Compose("GET", url, true));
    EXPECT_EQ(seen[1].secure, url.rfind("https://", 0) == 0);
  }
}

// The Host header keeps any port that is not the scheme's default (8443 and 80 on https, 443 on
// http), the scheme is matched in any case, and a "#" is sent as %23. Each request ends in the
// fixed User-Agent and Accept lines.
TEST_F(Https, ComposeGoesByTheSchemesDefaultPortAndKeepsAnIdWhole) {
  const struct {
    std::string url, want;
  } cases[] = {
      {"https://portal.example/ad.asp?u1", "GET /ad.asp?u1 HTTP/1.0\r\nHost: portal.example\r\n"},
      {"HTTPS://portal.example:8443/x", "GET /x HTTP/1.0\r\nHost: portal.example:8443\r\n"},
      {"https://portal.example:80/x", "GET /x HTTP/1.0\r\nHost: portal.example:80\r\n"},
      {"http://portal.example:443/x", "GET /x HTTP/1.0\r\nHost: portal.example:443\r\n"},
      // A "#" in an ID would end the target and cut the ID short.
      {"http://portal.example/ad.asp?u#1", "GET /ad.asp?u%231 HTTP/1.0\r\nHost: portal.example\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(T_HTTP::Compose("GET", c.url, false), c.want + "User-Agent: sitedock\r\nAccept: */*\r\n\r\n") << c.url;
  }
  // A scheme other than http or https gives an empty request.
  EXPECT_EQ(T_HTTP::Compose("GET", "ftp://portal.example/", false), "");

  fixture::FixtureServer web;
  web.on("/ad.asp", Response::text("ok"));
  T_HTTP http;
  // requests()[1] is the GET after the HEAD; the escaped target reaches the server whole.
  http.URL = web.url("/ad.asp?u#1");
  ASSERT_TRUE(http.Action()) << http.ErrorText();
  EXPECT_EQ(web.requests()[1].target, "/ad.asp?u%231");
}

TEST_F(Https, EveryCertificateFaultIsRefusedWithItsText) {
  const struct {
    TlsMode mode;
    std::string text;
  } cases[] = {
      {TlsMode::kExpired, "certificate has expired"},        {TlsMode::kWrongName, "certificate is not for 127.0.0.1"},
      {TlsMode::kSelfSigned, "self-signed certificate"},     {TlsMode::kPlainText, "server does not speak TLS"},
      {TlsMode::kStallHandshake, "TLS handshake timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fixture::FixtureServer web;
    web.on("/ad.asp", Response::text("id~u1\r\n"));
    ASSERT_NE(web.listen_tls(c.mode), 0) << web.error();
    HttpSettings settings;
    // A short timeout makes the stalled handshake fail quickly, well inside kDeadline.
    settings.timeout = 300ms;  // the stalled handshake ends by it
    T_HTTP http(settings);
    http.URL = web.tls_url("/ad.asp?none");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.Action());
    EXPECT_EQ(http.ErrorText(), c.text);
    EXPECT_TRUE(http.Body().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, kDeadline);
    // Each fault is refused during the connection, so no request reaches the server and the body
    // stays empty.
    EXPECT_EQ(web.request_count(), 0u) << "nothing is asked of a server that is not trusted";
  }
}

TEST_F(Https, TheStopFlagBreaksOffAStalledHandshake) {
  fixture::FixtureServer web;
  ASSERT_NE(web.listen_tls(TlsMode::kStallHandshake), 0) << web.error();
  std::atomic<bool> stop{false};
  T_HTTP http({}, &stop);  // the handshake alone would wait 30 s
  http.URL = web.tls_url("/ad.asp?none");
  std::thread stopper([&] {
    // Stops once the connection is in, its handshake waiting.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    // Waits until the server has accepted the connection, or the deadline has passed, so that the
    // stop arrives during the handshake and not before the connect.
    while (web.connections_accepted() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    stop = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(http.Action());
  stopper.join();
  // A stopped exchange fails with the text "stopped", long before the handshake's own wait would
  // end.
  EXPECT_EQ(http.ErrorText(), "stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - started, kDeadline);
}

// The update of LoopbackPortal, with its banners named relative to the
// server it was asked over ("$BASE" is the http or the https base).
struct SchemePortal {
  SchemePortal() {
    // With expand set, the fixture writes $BASE as the base of the scheme the request came over,
    // so the banner URLs point back over that same scheme.
    Response ads = Response::text(
        "id~u7\r\nad_1.gif~space~$BASE/img/ad_1.gif\r\nad_2.gif~books~$BASE/img/ad_2.gif\r\n");
    ads.expand = true;
    web.on("/portal/ad.asp", ads);
    web.on("/img/ad_1.gif", Response::text(GifBytes(800), "image/gif"));
    web.on("/img/ad_2.gif", Response::text(GifBytes(900), "image/gif"));
    web.on("/portal/links.asp", Response::text(LoopbackPortal::SiteList()));
    // ok records whether the TLS listener came up; the tests check it before using the portal.
    ok = web.listen_tls(TlsMode::kGood) != 0;
  }
  fixture::FixtureServer web;
  bool ok = false;
};

TEST_F(Https, AnUpdateOverHttpsWritesWhatOneOverHttpWrites) {
  SchemePortal portal;
  ASSERT_TRUE(portal.ok) << portal.web.error();
  const std::string bases[] = {portal.web.base_url(), portal.web.tls_base_url()};
  const std::vector<std::string> files = {kStationsFile, kAdsFile, kTempFile, "ad_1.gif", "ad_2.gif"};
  std::vector<std::vector<std::string>> written;  // per scheme, the files with the base written "BASE"
  std::vector<std::vector<std::string>> asked;    // per scheme, the requests with the Host written "HOST"
  for (const std::string& base : bases) {
    SCOPED_TRACE(base);
    portal.web.clear_requests();
    // Each scheme gets a fresh data folder holding only main~Old, so the second run cannot see the
    // first run's files.
    Harness h({{kStationsFile, {"main~Old"}}, {kFavoritesFile, {}}}, base + "/portal/");
    h.portal->FormCreate();
    ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
    ASSERT_EQ(h.LastEnd(), UpdateEnd::Updated) << h.results.back().error;
    EXPECT_EQ(h.portal->Id(), "u7");
    EXPECT_EQ(h.view.opened, (std::vector<std::string>{base + "/portal/welcome.asp?u7"}));
    written.emplace_back();
    // The base is written as BASE, so banner URLs stored in the files compare equal across the
    // schemes.
    for (const std::string& f : files) written.back().push_back(Replaced(h.data.Text(f), base, "BASE"));
    asked.emplace_back();
    // The host is the base after "://", address and port; the ports differ between the two
    // schemes, so it is written as HOST.
    const std::string host = base.substr(base.find("://") + 3);
    for (const fixture::Request& r : portal.web.requests()) asked.back().push_back(Replaced(r.raw, host, "HOST"));
  }
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1], written[0]);
  EXPECT_EQ(asked[1], asked[0]);
  // Eight requests fit a HEAD and a GET for each of ad.asp, the two banners and links.asp.
  EXPECT_EQ(asked[0].size(), 8u);
}

TEST_F(Https, ACertificateFaultEndsTheUpdateWithItsText) {
  const struct {
    TlsMode mode;
    std::string error;
  } cases[] = {
      {TlsMode::kExpired, "ad.asp: certificate has expired"},
      {TlsMode::kWrongName, "ad.asp: certificate is not for 127.0.0.1"},
      {TlsMode::kSelfSigned, "ad.asp: self-signed certificate"},
      {TlsMode::kPlainText, "ad.asp: server does not speak TLS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    LoopbackPortal web;
    ASSERT_NE(web.web.listen_tls(c.mode), 0) << web.web.error();
    const Lines old = {"id~u7", "main~Old"};
    // The portal address is the https URL of /portal/ on a server whose certificate carries the
    // fault.
    Harness h({{kStationsFile, old}, {kFavoritesFile, {}}}, web.web.tls_url("/portal/"));
    h.portal->FormCreate();
    ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
    EXPECT_EQ(h.LastEnd(), UpdateEnd::Failed);
    EXPECT_EQ(h.results.back().error, c.error);
    EXPECT_EQ(h.view.Status(), kStatusUpdateFailed);
    // The update fails before any request: the error names ad.asp, the status shows the update
    // failed and the old stations file is kept.
    EXPECT_EQ(h.data.Read(kStationsFile), old);
    EXPECT_EQ(web.web.request_count(), 0u);
  }
}

TEST(UrlGo, AnAddressTypedWithItsSchemeOpensAsTyped) {
  const struct {
    std::string typed, opened;
  } cases[] = {
      {"www.example.org", "http://www.example.org"},
      {"https://www.example.org/a", "https://www.example.org/a"},
      {"HTTPS://www.example.org", "HTTPS://www.example.org"},
      {"http://www.example.org", "http://www.example.org"},
      {"https:/x", "http://https:/x"},
      {"", "http://"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithWebScheme(c.typed), c.opened) << c.typed;
    RecordingView view;
    // A portal with default settings over a recording view; Button6Click is the URL page's Go and
    // opens exactly one address.
    Portal portal({}, view);
    portal.Button6Click(c.typed);
    EXPECT_EQ(view.opened, std::vector<std::string>{c.opened}) << c.typed;
  }
}

}  // namespace
}  // namespace sitedock::test
