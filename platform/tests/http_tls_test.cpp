// The HTTP client over TLS: certificate faults, time-outs, the same bytes
// over https as over http, and redirects between the two schemes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "platform/names.h"
#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace {

using namespace std::chrono_literals;
namespace http = plat::http;
using fixture::Response;
using fixture::TlsMode;
using Clock = std::chrono::steady_clock;

// Short time-outs for the test sessions: the 500 ms connect limit ends a stalled handshake
// quickly, while 2 s each for sending and receiving leave room for the large and trickled bodies.
http::Timeouts quick() {
  http::Timeouts t;
  t.connect = 500ms;
  t.send = 2000ms;
  t.receive = 2000ms;
  return t;
}

// What one request produced. sent is false if send() or the body read failed; code and message
// come from the request's error; status, head and url are filled only after a good send, so a
// refused request leaves them 0 and empty.
struct Answer {
  bool sent = false;
  int code = 0;
  std::string message;
  int status = 0;
  std::string head;
  std::string body;
  std::string url;
};

// Runs one request on a fresh connection, from connect to full body, and passes user in both
// string arguments between port and transport. The error is read on every path, so a failure after
// sending still reports why.
Answer get(const http::Session& session, const std::string& host, std::uint16_t port, http::Transport transport,
           const std::string& object, const std::string& verb = "GET", http::RequestFlags flags = {},
           const std::string& user = "") {
  Answer a;
  http::Connection conn = session.connect(host, port, user, user, transport);
  http::Request req = conn.open_request(verb, object, "", flags);
  a.sent = req.send();
  if (a.sent) {
    a.status = req.status_code();
    a.head = req.raw_headers();
    a.url = req.url();
    // A body read that fails after a good send counts as not sent, so callers test a single flag.
    if (!req.read_all(a.body)) a.sent = false;
  }
  a.code = req.error().code;
  a.message = req.error().message;
  return a;
}

class HttpTls : public ::testing::Test {
 protected:
  // Every test starts with the test authority trusted; if it could not be built, the test stops
  // here with its error instead of failing later on each certificate.
  void SetUp() override {
    ASSERT_TRUE(fixture::TestAuthority::instance().ok()) << fixture::TestAuthority::instance().error();
    fixture::TestAuthority::instance().trust();
    session_.set_timeouts(quick());
  }
  // Used by the tests that need neither their own name service nor their own time-outs.
  http::Session session_{"tls-test"};
};

TEST_F(HttpTls, EveryCertificateFaultIsRefusedWithItsTextAndNeverHangs) {
  struct Case {
    TlsMode mode;
    int code;
    std::string message;
  } cases[] = {
      {TlsMode::kExpired, http::kErrorSecureCertDateInvalid, "certificate has expired"},
      {TlsMode::kWrongName, http::kErrorSecureCertNameInvalid, "certificate is not for 127.0.0.1"},
      {TlsMode::kSelfSigned, http::kErrorSecureInvalidCa, "self-signed certificate"},
      {TlsMode::kPlainText, http::kErrorSecureChannel, "server does not speak TLS"},
      {TlsMode::kStallHandshake, http::kErrorTimeout, "TLS handshake timed out"},
  };
  fixture::FixtureServer web;
  web.set_default(Response::text("secret"));
  // One server object is reused: each case opens a new TLS listener with that fault and connects
  // to its port.
  for (const Case& c : cases) {
    const std::uint16_t port = web.listen_tls(c.mode);
    ASSERT_NE(port, 0) << web.error();
    const auto start = Clock::now();
    Answer a = get(session_, "127.0.0.1", port, http::Transport::kTls, "/");
    EXPECT_FALSE(a.sent) << static_cast<int>(c.mode);
    EXPECT_EQ(a.code, c.code) << c.message;
    EXPECT_EQ(a.message, c.message);
    EXPECT_EQ(a.body, "");
    // The stall ends by the client's own connect time-out (500 ms).
    EXPECT_LT(Clock::now() - start, 5s) << c.message;
  }
  // Counts across all five listeners: any request at all reaching the handler would mean a fault
  // let the client through.
  EXPECT_EQ(web.request_count(), 0u) << "no request may go to a server whose certificate failed";
}

TEST_F(HttpTls, TheNameIsCheckedAsAskedForDnsOrAddress) {
  // The good certificate names 127.0.0.1 and "localhost", nothing else.
  fixture::FixtureServer web;
  web.set_default(Response::text("ok"));
  const std::uint16_t port = web.listen_tls(TlsMode::kGood);
  ASSERT_NE(port, 0);
  auto names = std::make_shared<plat::TableNameService>();
  ASSERT_TRUE(names->add("127.0.0.1", {"localhost", "other.test"}));
  http::Session session("tls-test", names);
  session.set_timeouts(quick());
  EXPECT_EQ(get(session, "localhost", port, http::Transport::kTls, "/").body, "ok");
  Answer other = get(session, "other.test", port, http::Transport::kTls, "/");
  EXPECT_EQ(other.code, http::kErrorSecureCertNameInvalid);
  EXPECT_EQ(other.message, "certificate is not for other.test");
}

TEST_F(HttpTls, APageOverHttpsIsByteForByteThePageOverHttp) {
  std::string binary;
  // 300 000 bytes from (i * 7919) & 0xFF; since 7919 is odd, every byte value appears. For i = 1
  // that is 7919 & 255 = 239. The size spans many TLS records.
  for (int i = 0; i < 300000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  Response until_close = Response::text("no length: the body ends when the server closes");
  // Without a length header, the body ends only when the server closes the connection, over TLS as
  // over plain TCP.
  until_close.content_length = false;
  Response trickled = Response::text(std::string(3000, 'x'));
  trickled.trickle = 700;
  trickled.trickle_gap_ms = 1;
  struct Case {
    std::string path;
    Response response;
    std::string verb;
  } cases[] = {
      {"/small", Response::text("<html>hits</html>"), "GET"},
      {"/binary", Response::text(binary, "application/octet-stream"), "GET"},
      {"/until-close", until_close, "GET"},
      {"/trickled", trickled, "GET"},
      {"/head", Response::text("not sent to HEAD"), "HEAD"},
      {"/missing", Response::status_only("HTTP/1.0 404 Not Found"), "GET"},
  };
  fixture::FixtureServer web;
  // The same handlers serve both listeners, so any difference in what comes back is due to TLS.
  for (const Case& c : cases) web.on(c.path, c.response);
  const std::uint16_t tls_port = web.listen_tls();
  ASSERT_NE(tls_port, 0);
  for (const Case& c : cases) {
    Answer plain = get(session_, "127.0.0.1", web.port(), http::Transport::kPlain, c.path, c.verb);
    Answer secure = get(session_, "127.0.0.1", tls_port, http::Transport::kTls, c.path, c.verb);
    ASSERT_TRUE(plain.sent) << c.path << ": " << plain.message;
    ASSERT_TRUE(secure.sent) << c.path << ": " << secure.message;
    EXPECT_EQ(secure.head, plain.head) << c.path;
    // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints the two sizes rather than 300 000
    // bytes.
    EXPECT_TRUE(secure.body == plain.body) << c.path << ": " << secure.body.size() << " vs " << plain.body.size();
    // The url reported for a TLS request is the https form of the path.
    EXPECT_EQ(secure.url, web.tls_url(c.path));
  }
  std::size_t secure = 0;
  for (const auto& r : web.requests()) secure += r.secure ? 1 : 0;
  // Each case made one plain and one secure request, so exactly half of all logged requests are
  // secure: 6 of 12.
  EXPECT_EQ(secure * 2, web.request_count());
}

TEST_F(HttpTls, RedirectsGoBetweenHttpAndHttps) {
  fixture::FixtureServer web;
  const std::uint16_t tls_port = web.listen_tls();
  ASSERT_NE(tls_port, 0);
  // The plain route leads up to https on the same server, and the TLS route leads back down with a
  // 301.
  web.on("/to-secure", Response::redirect(web.tls_url("/secure-page")));
  web.on("/to-plain", Response::redirect(web.url("/plain-page"), "HTTP/1.1 301 Moved Permanently"));
  // The body says which scheme the request came in on, so the final body shows that the redirect
  // really changed transport.
  web.on("/secure-page", [](const fixture::Request& r) { return Response::text(r.secure ? "over tls" : "not tls"); });
  web.on("/plain-page", [](const fixture::Request& r) { return Response::text(r.secure ? "over tls" : "plain"); });

  Answer up = get(session_, "127.0.0.1", web.port(), http::Transport::kPlain, "/to-secure");
  ASSERT_TRUE(up.sent) << up.message;
  EXPECT_EQ(up.body, "over tls");
  EXPECT_EQ(up.url, web.tls_url("/secure-page"));

  Answer down = get(session_, "127.0.0.1", tls_port, http::Transport::kTls, "/to-plain");
  ASSERT_TRUE(down.sent) << down.message;
  EXPECT_EQ(down.body, "plain");
  EXPECT_EQ(down.url, web.url("/plain-page"));
}

TEST_F(HttpTls, CredentialsStayWithTheServerTheyWereGivenFor) {
  // The user's server asks for credentials on http; the redirect target
  // over https asks too, but is another server and gets none.
  fixture::FixtureServer web;
  const std::uint16_t tls_port = web.listen_tls();
  ASSERT_NE(tls_port, 0);
  Response ask = Response::status_only("HTTP/1.1 401 Unauthorized");
  ask.headers.push_back({"WWW-Authenticate", "Basic realm=\"x\""});
  // Without credentials /start answers 401 with a Basic challenge; once the client retries with an
  // Authorization header, it redirects to the https /elsewhere, which always challenges.
  web.on("/start", [&](const fixture::Request& r) {
    return r.has_header("Authorization") ? Response::redirect(web.tls_url("/elsewhere")) : ask;
  });
  web.on("/elsewhere", ask);
  Answer a = get(session_, "127.0.0.1", web.port(), http::Transport::kPlain, "/start", "GET", {}, "mivo");
  ASSERT_TRUE(a.sent) << a.message;
  // The final 401 is the one from /elsewhere, which the client does not answer because it offers
  // no credentials there.
  EXPECT_EQ(a.status, 401);
  std::vector<fixture::Request> seen = web.requests();
  // Three requests: the bare /start, its retry with credentials, and the redirect target.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[1].has_header("Authorization"));
  EXPECT_TRUE(seen[2].secure);
  EXPECT_FALSE(seen[2].has_header("Authorization"));
}

TEST_F(HttpTls, ACancelEndsAStalledHandshake) {
  fixture::FixtureServer web;
  const std::uint16_t port = web.listen_tls(TlsMode::kStallHandshake);
  ASSERT_NE(port, 0);
  http::Session session("tls-test");
  http::Timeouts slow = quick();
  // Sixty seconds, so only the cancel can end the send within the 10 s the test allows.
  slow.connect = 60s;
  session.set_timeouts(slow);
  http::Request req = session.connect("127.0.0.1", port, "", "", http::Transport::kTls).open_request("GET", "/");
  // Taken before send(), because send() blocks this thread until the handshake ends.
  http::Canceller cancel = req.canceller();
  const auto start = Clock::now();
  std::thread canceller([&] {
    // Cancel once the connection is there, so that the handshake is what waits.
    for (int i = 0; i < 5000 && web.connections_accepted() == 0; ++i) std::this_thread::yield();
    cancel.cancel();
  });
  EXPECT_FALSE(req.send());
  canceller.join();
  EXPECT_EQ(req.error().code, http::kErrorOperationCancelled);
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST_F(HttpTls, ManyThreadsShareOneSessionOverTls) {
  fixture::FixtureServer web;
  Response page = Response::text("page");
  page.status = "HTTP/1.1 200 OK";
  // The server keeps connections open between responses, so a client that reuses them needs fewer
  // handshakes.
  page.keep_alive = true;
  web.set_default(page);
  const std::uint16_t port = web.listen_tls();
  ASSERT_NE(port, 0);
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::vector<std::thread> threads;
  std::vector<int> good(kThreads, 0);
  http::RequestFlags keep;
  keep.connection = http::ConnectionUse::kKeepAlive;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Answer a = get(session_, "127.0.0.1", port, http::Transport::kTls, "/p" + std::to_string(i), "GET", keep);
        // Each thread writes only its own slot in good, so no lock is needed.
        if (a.sent && a.body == "page") ++good[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], kEach);
  // With reuse, 40 requests over 4 threads need no more than 4 TLS connections.
  EXPECT_LE(web.connections_accepted(), static_cast<std::size_t>(kThreads));
}

}  // namespace
