// Persistent connections: requests that ask for keep-alive share one
// connection per server; the others keep their own, byte for byte as
// before; a kept connection the server closed is replaced once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "platform/http.h"
#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace {

using namespace std::chrono_literals;
namespace http = plat::http;
using fixture::Response;

// Outcome of one fetch: ok holds only when send and read_all both succeeded. code is the request's
// error code, read whether or not they did.
struct Got {
  bool ok = false;
  int code = 0;
  std::string body;
};

Got fetch(const http::Session& session, std::uint16_t port, http::Transport transport, const std::string& object,
          http::ConnectionUse use, const std::string& verb = "GET", const std::string& body = "") {
  http::RequestFlags flags;
  flags.connection = use;
  http::Request req = session.connect("127.0.0.1", port, "", "", transport).open_request(verb, object, "", flags);
  Got g;
  g.ok = req.send("", body) && req.read_all(g.body);
  g.code = req.error().code;
  return g;
}

// An HTTP/1.1 answer on a connection the server keeps open.
Response kept(const std::string& body) {
  Response r = Response::text(body);
  // Response::text answers HTTP/1.0 and closes, as the http10 case shows. The 1.1 status plus
  // keep_alive make the fixture keep the connection open.
  r.status = "HTTP/1.1 200 OK";
  r.keep_alive = true;
  return r;
}

class HttpKeepAlive : public ::testing::TestWithParam<http::Transport> {
 protected:
  void SetUp() override {
    fixture::TestAuthority::instance().trust();
    http::Timeouts t;
    t.connect = 2s;
    t.receive = 2s;
    session_.set_timeouts(t);
  }
  // The port of `web` for the transport under test.
  std::uint16_t port_of(fixture::FixtureServer& web) const {
    // The TLS transport is served on its own port from listen_tls, and each test rejects a port of
    // 0.
    return GetParam() == http::Transport::kTls ? web.listen_tls() : web.port();
  }
  // One session per test is shared by every fetch, so its idle pool carries a kept connection from
  // one request to the next.
  http::Session session_{"keep-test"};
};

TEST_P(HttpKeepAlive, ConnectionsPerServerDependOnWhatRequestAndServerSay) {
  // Five requests per case: a kept connection gives 1 accepted connection; otherwise each request
  // needs its own, 5 in all.
  constexpr int kRequests = 5;
  Response http10 = Response::text("one-shot");  // "HTTP/1.0 200 OK", closes
  Response says_close = kept("closing");
  says_close.headers.push_back({"Connection", "close"});
  Response http10_kept = Response::text("kept 1.0");
  http10_kept.keep_alive = true;
  http10_kept.headers.push_back({"Connection", "keep-alive"});
  struct Case {
    const char* what;
    Response answer;
    http::ConnectionUse use;
    std::size_t connections;
  } cases[] = {
      {"keep-alive asked and offered", kept("page"), http::ConnectionUse::kKeepAlive, 1},
      {"HTTP/1.0 with keep-alive", http10_kept, http::ConnectionUse::kKeepAlive, 1},
      {"request does not ask", kept("page"), http::ConnectionUse::kClose, kRequests},
      {"HTTP/1.0 server", http10, http::ConnectionUse::kKeepAlive, kRequests},
      {"server says close", says_close, http::ConnectionUse::kKeepAlive, kRequests},
  };
  for (const Case& c : cases) {
    fixture::FixtureServer web;
    web.set_default(c.answer);
    const std::uint16_t port = port_of(web);
    ASSERT_NE(port, 0);
    for (int i = 0; i < kRequests; ++i) {
      Got g = fetch(session_, port, GetParam(), "/p" + std::to_string(i), c.use);
      EXPECT_TRUE(g.ok) << c.what << " #" << i << ": " << g.code;
      EXPECT_EQ(g.body, c.answer.body) << c.what;
    }
    EXPECT_EQ(web.connections_accepted(), c.connections) << c.what;
    // The client's own Connection header follows only what the request asked: keep-alive for
    // kKeepAlive, close for kClose, whatever the server answers.
    const std::string connection_header = web.requests().front().header("Connection");
    EXPECT_EQ(connection_header, c.use == http::ConnectionUse::kKeepAlive ? "keep-alive" : "close") << c.what;
    // Drops the kept connection so that none stays pooled once this case's server is destroyed at
    // the end of the loop body.
    session_.close_idle();
  }
}

TEST_P(HttpKeepAlive, ABodyNotReadToItsEndCostsTheConnection) {
  fixture::FixtureServer web;
  // A 100000-byte body, so a 10-byte read leaves nearly all of it unread.
  web.set_default(kept(std::string(100000, 'b')));
  const std::uint16_t port = port_of(web);
  ASSERT_NE(port, 0);
  http::RequestFlags flags;
  flags.connection = http::ConnectionUse::kKeepAlive;
  {
    http::Request req = session_.connect("127.0.0.1", port, "", "", GetParam()).open_request("GET", "/", "", flags);
    ASSERT_TRUE(req.send());
    char some[10];
    ASSERT_GT(req.read(some, sizeof some), 0);
  }  // dropped with most of the body unread
  // The request dropped mid-body gave nothing back to the idle pool, because its unread bytes
  // would otherwise be taken as the next answer.
  EXPECT_EQ(session_.idle_connections(), 0u);
  Got g = fetch(session_, port, GetParam(), "/", http::ConnectionUse::kKeepAlive);
  EXPECT_EQ(g.body.size(), 100000u);
  // The second fetch needed a new connection; once read to its end, that connection went to the
  // pool.
  EXPECT_EQ(web.connections_accepted(), 2u);
  EXPECT_EQ(session_.idle_connections(), 1u);
}

TEST_P(HttpKeepAlive, AConnectionTheServerClosedIsReplacedOnceForIdempotentRequests) {
  // The server keeps the first connection, then closes it when the next
  // request arrives, before any byte of the answer: the client must try
  // again on a new connection (GET) but not send a POST twice.
  struct Case {
    const char* verb;
    bool succeeds;
    std::size_t requests_seen;
  } cases[] = {{"GET", true, 3}, {"HEAD", true, 3}, {"POST", false, 2}};
  for (const Case& c : cases) {
    fixture::FixtureServer web;
    std::atomic<int> served{0};
    // The handler counts answers. The second gets close_after = 0, an empty answer whose
    // connection is closed at once; every other answer is kept("fresh").
    web.set_default([&](const fixture::Request&) {
      Response close_now = Response::raw_bytes("");
      close_now.close_after = 0;
      return ++served == 2 ? close_now : kept("fresh");
    });
    const std::uint16_t port = port_of(web);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(fetch(session_, port, GetParam(), "/first", http::ConnectionUse::kKeepAlive).ok);
    Got g = fetch(session_, port, GetParam(), "/second", http::ConnectionUse::kKeepAlive, c.verb, "x=1");
    EXPECT_EQ(g.ok, c.succeeds) << c.verb;
    if (!c.succeeds) {
      // A POST that is not retried reports the closed connection as kErrorConnectionAborted.
      EXPECT_EQ(g.code, http::kErrorConnectionAborted) << c.verb;
    }
    EXPECT_EQ(web.request_count(), c.requests_seen) << c.verb;
    session_.close_idle();
  }
}

TEST_P(HttpKeepAlive, AConnectionClosedWhileIdleIsNotUsed) {
  // HTTP/1.1 without "Connection: close", yet the server closes after the
  // answer: the kept connection is found closed and a new one is made.
  fixture::FixtureServer web;
  Response closes = Response::text("page");
  // The status is HTTP/1.1 but keep_alive stays false, so the server closes after each answer
  // without a Connection: close header to warn the client.
  closes.status = "HTTP/1.1 200 OK";
  web.set_default(closes);
  const std::uint16_t port = port_of(web);
  ASSERT_NE(port, 0);
  for (int i = 0; i < 3; ++i) {
    Got g = fetch(session_, port, GetParam(), "/", http::ConnectionUse::kKeepAlive);
    EXPECT_TRUE(g.ok) << i << ": " << g.code;
    EXPECT_EQ(g.body, "page");
  }
  // Three connections for three requests, and the server saw each request once.
  EXPECT_EQ(web.connections_accepted(), 3u);
  EXPECT_EQ(web.request_count(), 3u);
}

TEST_P(HttpKeepAlive, RedirectsOnTheSameServerStayOnTheConnection) {
  fixture::FixtureServer web;
  Response moved = Response::redirect("/there", "HTTP/1.1 302 Found");
  moved.keep_alive = true;
  // The redirect carries a body and keeps the connection, so the follow-up to /there can travel
  // over the same connection.
  moved.body = "moved";
  web.on("/here", moved);
  web.on("/there", kept("arrived"));
  const std::uint16_t port = port_of(web);
  ASSERT_NE(port, 0);
  Got g = fetch(session_, port, GetParam(), "/here", http::ConnectionUse::kKeepAlive);
  EXPECT_EQ(g.body, "arrived");
  EXPECT_EQ(web.connections_accepted(), 1u);
}

// Runs every TEST_P once per transport, with the names suffixed Plain and Tls.
INSTANTIATE_TEST_SUITE_P(Transports, HttpKeepAlive, ::testing::Values(http::Transport::kPlain, http::Transport::kTls),
                         [](const auto& info) { return info.param == http::Transport::kTls ? "Tls" : "Plain"; });

TEST(HttpVersion10, TheRequestIsHttp10WithoutConnectionHeader) {
  fixture::FixtureServer web;
  web.set_default(Response::text("x"));
  http::Session session("agent");
  http::RequestFlags flags;
  flags.version = http::HttpVersion::kHttp10;
  flags.no_cache = true;
  http::Request req = session.connect("127.0.0.1", web.port()).open_request("GET", "/ad.asp?1", "", flags);
  ASSERT_TRUE(req.send());
  std::string body;
  ASSERT_TRUE(req.read_all(body));
  ASSERT_EQ(web.request_count(), 1u);
  EXPECT_EQ(web.requests()[0].raw, "GET /ad.asp?1 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(web.port()) +
                                       "\r\nUser-Agent: agent\r\nAccept: */*\r\nPragma: no-cache\r\n\r\n");
}

}  // namespace
