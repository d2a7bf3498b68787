/*
 * Tests the HTTP client against a scripted fixture server on loopback, and its response parser on
 * its own. Most tests make a Session, open a Request through connect and open_request, and call
 * send, which returns with the final answer's status after any redirects it follows; they then
 * read the body. The fixture records each request, so tests can compare exact request bytes,
 * methods, headers and counts. Failures appear as a code and a message on the request, and the
 * tests check whether send or a later read met them. A raw listener that never accepts or reads
 * supplies the connect and send stalls.
 */
#include "platform/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "testing/fixture_server.h"

namespace {

using namespace std::chrono_literals;
namespace http = plat::http;
using fixture::Response;

// Short time-outs so that the stall cases end quickly.
http::Timeouts quick() {
  // The 300 ms receive bound is the per-wait limit that ends the /stall and /mute cases; connect
  // and send get 2 s.
  http::Timeouts t;
  t.connect = 2000ms;
  t.send = 2000ms;
  t.receive = 300ms;
  return t;
}

struct Fetched {
  bool sent = false;
  int status = 0;
  // -2 marks a length that was never read, because content_length gives -1 when the answer has no
  // length, as the chunked and until-close cases expect.
  long long length = -2;
  std::string body;
  int read_error = 0;
  int send_error = 0;
  std::string location;
};

Fetched fetch(const http::Session& session, const fixture::FixtureServer& web, const std::string& verb,
              const std::string& object, http::RequestFlags flags = {}) {
  Fetched f;
  http::Connection conn = session.connect(web.address(), web.port());
  http::Request req = conn.open_request(verb, object, "", flags);
  f.sent = req.send();
  // The code is kept even after a successful send, and every case that sends expects 0 here.
  f.send_error = req.error().code;
  if (!f.sent) return f;
  f.status = req.status_code();
  f.length = req.content_length();
  f.location = req.header("location");
  char buf[7];  // small reads: the body comes in many chunks
  long n;
  while ((n = req.read(buf, sizeof buf)) > 0) f.body.append(buf, static_cast<std::size_t>(n));
  if (n < 0) f.read_error = req.error().code;
  return f;
}

TEST(Http, ScriptedAnswers) {
  fixture::FixtureServer web;
  ASSERT_TRUE(web.ok()) << web.error();
  web.on("/ok", Response::text("hello"));
  // A chunked body with a chunk extension and a trailer: the pieces join to "hello world" and the
  // length is -1.
  web.on("/chunked", Response::raw_bytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                         "5\r\nhello\r\n6; ext=1\r\n world\r\n0\r\nX-Trailer: y\r\n\r\n"));
  Response until_close = Response::text("body until close");
  // Without Content-Length the body runs until the server closes, and the length reads -1.
  until_close.content_length = false;
  web.on("/close", until_close);
  web.on("/found", Response::redirect("/ok"));
  // An absolute URL in a 301 from an HTTP/1.0 answer.
  web.on("/moved", Response::redirect(web.url("/ok"), "HTTP/1.0 301 Moved Permanently"));
  // Resolved against /relative/here, "../ok" lands on /ok.
  web.on("/relative/here", Response::redirect("../ok"));
  // Redirects to itself, so the client must give up with kErrorRedirectFailure.
  web.on("/loop", Response::redirect("/loop"));
  web.on("/missing", Response::status_only("HTTP/1.0 404 Not Found"));
  // The explicit length 16 keeps the trailing NUL byte in the answer.
  web.on("/garbage", Response::raw_bytes(std::string("\x01\x02 not http\r\n\r\n\0", 16)));
  // The server closes without sending a byte, which send reports as kErrorConnectionAborted.
  web.on("/nothing", Response::raw_bytes(""));
  Response early = Response::text("hello world");
  // Content-Length promises 11 body bytes, but the connection closes after 3, so the read gets
  // "hel" and then kErrorConnectionAborted.
  early.close_after = 3;
  web.on("/early", early);
  Response stall = Response::text("hello world");
  // The server sends two body bytes, "he", then stays silent until the 300 ms receive bound gives
  // kErrorTimeout.
  stall.stall_after = 2;
  web.on("/stall", stall);
  Response mute = Response::raw_bytes("HTTP/1.0 200 OK\r\n");
  // 17 bytes is the whole status line with its CR LF, so the head never ends and send times out.
  mute.stall_after = 17;
  web.on("/mute", mute);
  Response slow = Response::text("late");
  // A 100 ms delay stays under the 300 ms receive bound, so /slow succeeds.
  slow.delay_ms = 100;
  web.on("/slow", slow);
  Response trickle = Response::text("a body sent three bytes at a time");
  // The body arrives three bytes at a time with 1 ms gaps, and all 33 bytes must be reassembled
  // intact.
  trickle.trickle = 3;
  trickle.trickle_gap_ms = 1;
  web.on("/trickle", trickle);
  web.on("/big", Response::text(std::string(5000, 'z')));
  // The Content-Length value is not a number, so send rejects the answer as invalid.
  Response bad_length = Response::raw_bytes("HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\nx");
  web.on("/badlength", bad_length);

  http::Session session("CBench100");
  session.set_timeouts(quick());
  http::RequestFlags no_follow;
  no_follow.follow_redirects = false;

  // Each row gives the request and the expected send error. When send succeeds, it also gives the
  // status, content_length, body and read error; HEAD /big shows a length of 5000 with an empty
  // body.
  struct Case {
    const char* object;
    const char* verb;
    http::RequestFlags flags;
    int send_error;  // 0: a head arrives
    int status;
    long long length;
    const char* body;
    int read_error;
  } cases[] = {
      {"/ok", "GET", {}, 0, 200, 5, "hello", 0},
      {"/chunked", "GET", {}, 0, 200, -1, "hello world", 0},
      {"/close", "GET", {}, 0, 200, -1, "body until close", 0},
      {"/found", "GET", {}, 0, 200, 5, "hello", 0},
      {"/moved", "GET", {}, 0, 200, 5, "hello", 0},
      {"/relative/here", "GET", {}, 0, 200, 5, "hello", 0},
      {"/found", "GET", no_follow, 0, 302, 0, "", 0},
      {"/missing", "GET", {}, 0, 404, 0, "", 0},
      {"/slow", "GET", {}, 0, 200, 4, "late", 0},
      {"/trickle", "GET", {}, 0, 200, 33, "a body sent three bytes at a time", 0},
      {"/big", "HEAD", {}, 0, 200, 5000, "", 0},
      {"/early", "GET", {}, 0, 200, 11, "hel", http::kErrorConnectionAborted},
      {"/stall", "GET", {}, 0, 200, 11, "he", http::kErrorTimeout},
      {"/loop", "GET", {}, http::kErrorRedirectFailure, 0, 0, "", 0},
      {"/garbage", "GET", {}, http::kErrorInvalidServerResponse, 0, 0, "", 0},
      {"/badlength", "GET", {}, http::kErrorInvalidServerResponse, 0, 0, "", 0},
      {"/nothing", "GET", {}, http::kErrorConnectionAborted, 0, 0, "", 0},
      {"/mute", "GET", {}, http::kErrorTimeout, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.object);
    Fetched f = fetch(session, web, c.verb, c.object, c.flags);
    EXPECT_EQ(f.send_error, c.send_error);
    EXPECT_EQ(f.sent, c.send_error == 0);
    // After a failed send only the error is compared.
    if (!f.sent) continue;
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.length, c.length);
    EXPECT_EQ(f.body, c.body);
    EXPECT_EQ(f.read_error, c.read_error);
  }
}

TEST(Http, RedirectNotFollowedShowsItsLocation) {
  fixture::FixtureServer web;
  web.on("/found", Response::redirect("http://elsewhere.test/x"));
  http::Session session("7");
  http::RequestFlags no_follow;
  no_follow.follow_redirects = false;
  Fetched f = fetch(session, web, "GET", "/found", no_follow);
  EXPECT_EQ(f.status, 302);
  EXPECT_EQ(f.location, "http://elsewhere.test/x");
  // The cross-host Location is reported but not fetched: only one request reached the server.
  EXPECT_EQ(web.request_count(), 1u);
}

TEST(Http, PostSendsExactlyTheseBytes) {
  fixture::FixtureServer web;
  web.on("/cgi-bin/add", Response::text("thanks"));
  http::Session session("12");
  http::Connection conn = session.connect("127.0.0.1", web.port());
  http::Request req = conn.open_request("POST", "/cgi-bin/add?x=1", "http://www.example.com/");
  // The headers argument lands after Connection: close and before the Content-Length computed from
  // the 22-byte body; the third open_request argument becomes Referer.
  ASSERT_TRUE(req.send("Content-Type: application/x-www-form-urlencoded\r\n", "url=http%3A%2F%2Fa&n=1"));
  EXPECT_EQ(req.status_code(), 200);
  // Waits up to 5 s for the server to record the request before its raw bytes are read.
  ASSERT_TRUE(web.wait_for_requests(1, 5s));
  const std::string port = std::to_string(web.port());
  EXPECT_EQ(web.requests()[0].raw,
            "POST /cgi-bin/add?x=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                port +
                "\r\n"
                "User-Agent: 12\r\n"
                "Referer: http://www.example.com/\r\n"
                "Accept: */*\r\n"
                "Connection: close\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n"
                "Content-Length: 22\r\n"
                "\r\n"
                "url=http%3A%2F%2Fa&n=1");
}

TEST(Http, PostRedirectedBy302ContinuesAsGetWithoutBody) {
  fixture::FixtureServer web;
  web.on("/post", Response::redirect("/done"));
  web.on("/done", Response::text("ok"));
  http::Session session;
  http::Request req = session.connect("127.0.0.1", web.port()).open_request("POST", "/post");
  ASSERT_TRUE(req.send("", "a=1"));
  EXPECT_EQ(req.status_code(), 200);
  ASSERT_EQ(web.request_count(), 2u);
  // A POST answered with 302 continues as a GET with no body, and url() reports the final address.
  EXPECT_EQ(web.requests()[1].method, "GET");
  EXPECT_EQ(web.requests()[1].body, "");
  EXPECT_EQ(req.url(), "http://127.0.0.1:" + std::to_string(web.port()) + "/done");
}

TEST(Http, TextThatWouldSplitTheRequestIsRefusedBeforeSending) {
  fixture::FixtureServer web;
  web.set_default(Response::text("x"));
  struct Case {
    const char* what;
    std::string agent, verb, object, referer, headers, user;
  } cases[] = {
      {"verb", "a", "GET /x HTTP/1.0\r\n", "/", "", "", ""},
      {"object", "a", "GET", "/a\r\nX-Evil: 1", "", "", ""},
      {"object LF", "a", "GET", "/a\nb", "", "", ""},
      {"referer", "a", "GET", "/", "http://r/\r\nX-Evil: 1", "", ""},
      {"agent", "a\r\nX-Evil: 1", "GET", "/", "", "", ""},
      {"user", "a", "GET", "/", "", "", "u\r\nX-Evil: 1"},
      {"header line without colon", "a", "GET", "/", "", "X-A: 1\r\nnot a header\r\n", ""},
      {"empty line inside", "a", "GET", "/", "", "X-A: 1\r\n\r\nGET /smuggled HTTP/1.1\r\n", ""},
      {"lone CR", "a", "GET", "/", "", "X-A: 1\rX-B: 2", ""},
      {"NUL", "a", "GET", "/", "", std::string("X-A: 1\0X", 8), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http::Session session(c.agent);
    http::Request req =
        session.connect("127.0.0.1", web.port(), c.user, "pw").open_request(c.verb, c.object, c.referer);
    // send refuses every case with kErrorInvalidParameter and leaves no status.
    EXPECT_FALSE(req.send(c.headers));
    EXPECT_EQ(req.error().code, http::kErrorInvalidParameter);
    EXPECT_EQ(req.error().message, "The parameter is incorrect");
    EXPECT_EQ(req.status_code(), 0);
  }
  // No accepted connection shows the check runs before connecting.
  EXPECT_EQ(web.connections_accepted(), 0u) << "nothing may reach the server";

  // Header text ended or separated by CR LF is fine; blanks are escaped.
  http::Session session("a");
  // The blank becomes %20, and the fragment is dropped from the target sent to the server.
  http::Request ok = session.connect("127.0.0.1", web.port()).open_request("GET", "/a b#frag");
  ASSERT_TRUE(ok.send("X-A: 1\r\nX-B: 2\r\n"));
  ASSERT_TRUE(web.wait_for_requests(1, 5s));
  EXPECT_EQ(web.requests()[0].target, "/a%20b");
  EXPECT_EQ(web.requests()[0].header("X-B"), "2");
}

TEST(Http, TransportErrorsHaveReadableMessages) {
  std::uint16_t closed_port;
  {
    // The server is destroyed at the end of the block and its port is left closed, so connecting
    // there gives kErrorCannotConnect.
    fixture::FixtureServer gone;
    closed_port = gone.port();
  }
  // The session resolves names through this table, which is left empty here, so no.such.host.test
  // does not resolve.
  auto names = std::make_shared<plat::TableNameService>();
  http::Session session("a", names);
  struct Case {
    const char* server;
    std::uint16_t port;
    int code;
    const char* message;
  } cases[] = {
      {"127.0.0.1", closed_port, http::kErrorCannotConnect, "A connection with the server could not be established"},
      {"no.such.host.test", 80, http::kErrorNameNotResolved, "The server name or address could not be resolved"},
      {"bad host", 80, http::kErrorInvalidUrl, "The URL is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    http::Request req = session.connect(c.server, c.port).open_request("GET", "/");
    EXPECT_FALSE(req.send());
    EXPECT_EQ(req.error().code, c.code);
    EXPECT_EQ(req.error().message, c.message);
    char b[8];
    // After a failed send, read returns -1.
    EXPECT_EQ(req.read(b, sizeof b), -1);
  }
  EXPECT_EQ(http::error_message(http::kErrorTimeout), "The operation timed out");
  EXPECT_EQ(http::error_message(http::kErrorConnectionReset), "The connection with the server was reset");
}

// A head sent a byte at a time passes a per-wait time-out; the bound on the
// whole head and the bound on the whole request end it, as does a body
// that trickles past the whole request's bound.
TEST(Http, TheHeadAndTheWholeRequestHaveTheirOwnBounds) {
  fixture::FixtureServer web;
  Response slow_head = Response::raw_bytes("HTTP/1.0 200 OK\r\nContent-Length: 4\r\nX-Pad: 0123456789\r\n\r\nbody");
  slow_head.trickle = 1;
  slow_head.trickle_gap_ms = 15;  // about 0.8 s for the whole answer
  web.on("/slow-head", slow_head);
  Response slow_body = Response::text(std::string(60, 'b'));
  slow_body.trickle = 1;
  slow_body.trickle_gap_ms = 15;
  web.on("/slow-body", slow_body);
  // A head trickling a byte every 15 ms passes the 300 ms per-wait bound. A 200 ms head or total
  // bound ends it in send. The 60-byte body, about 0.9 s long, is left alone by a head bound but
  // outlasts a 300 ms total bound, so it fails in read.
  struct Case {
    const char* object;
    std::chrono::milliseconds head, total;
    int send_error, read_error;
  } cases[] = {
      {"/slow-head", 0ms, 0ms, 0, 0},
      {"/slow-head", 200ms, 0ms, http::kErrorTimeout, 0},
      {"/slow-head", 0ms, 200ms, http::kErrorTimeout, 0},
      {"/slow-body", 200ms, 0ms, 0, 0},
      {"/slow-body", 0ms, 300ms, 0, http::kErrorTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " head " + std::to_string(c.head.count()) + " total " +
                 std::to_string(c.total.count()));
    http::Session session("t", std::make_shared<plat::TableNameService>());
    http::Timeouts t = quick();
    t.head = c.head;
    t.total = c.total;
    session.set_timeouts(t);
    const auto start = std::chrono::steady_clock::now();
    Fetched f = fetch(session, web, "GET", c.object);
    EXPECT_EQ(f.send_error, c.send_error);
    EXPECT_EQ(f.read_error, c.read_error);
    if (c.send_error != 0 || c.read_error != 0) {
      // Finishing under 700 ms, well short of the roughly 0.8 s the answer takes, shows that the
      // bound ended the request.
      EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms) << "ended by the bound, not by the answer";
    }
  }
}

// A request another thread cancels ends its wait at once, whatever the
// time-outs; one cancelled before it is sent never connects.
TEST(Http, ACancelFromAnotherThreadEndsTheRequest) {
  fixture::FixtureServer web;
  // A 10 s delay, so only the cancel can end the wait.
  web.on("/never", {.body = "late", .delay_ms = 10000});
  http::Session session("t", std::make_shared<plat::TableNameService>());
  http::Timeouts t;
  // A 30 s receive bound rules out a time-out as the cause.
  t.receive = 30000ms;
  session.set_timeouts(t);
  http::Request req = session.connect(web.address(), web.port()).open_request("GET", "/never");
  http::Canceller cancel = req.canceller();
  // Starts true, so a false afterwards shows that send returned false.
  std::atomic<bool> sent{true};
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] { sent = req.send(); });
  // Cancels only once the server holds the request, so the cancel hits the wait for the answer.
  ASSERT_TRUE(web.wait_for_requests(1, std::chrono::seconds(5)));
  cancel.cancel();
  worker.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(req.error().code, http::kErrorOperationCancelled);
  EXPECT_EQ(req.error().message, "The operation was canceled");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  http::Request early = session.connect(web.address(), web.port()).open_request("GET", "/never");
  // Cancelled before send: send fails at once, and the server's request count stays at 1.
  early.canceller().cancel();
  EXPECT_FALSE(early.send());
  EXPECT_EQ(early.error().code, http::kErrorOperationCancelled);
  EXPECT_EQ(web.requests().size(), 1u) << "the cancelled request never connected";
}

TEST(Http, HostNamesGoThroughTheNameService) {
  fixture::FixtureServer web;
  web.on("/", Response::text("by name"));
  auto names = std::make_shared<plat::TableNameService>();
  EXPECT_TRUE(names->add("127.0.0.1", {"www.fixture.test"}));
  http::Session session("a", names);
  // The table maps the name to 127.0.0.1. The empty object is sent as "/", and Host carries the
  // name with the port.
  http::Request req = session.connect("www.fixture.test", web.port()).open_request("GET", "");
  ASSERT_TRUE(req.send());
  std::string body;
  ASSERT_TRUE(req.read_all(body));
  EXPECT_EQ(body, "by name");
  EXPECT_EQ(web.requests()[0].header("Host"), "www.fixture.test:" + std::to_string(web.port()));
  EXPECT_EQ(web.requests()[0].target, "/");
}

TEST(Http, CredentialsOnlyWhenAskedAndOnlyToTheSameServer) {
  fixture::FixtureServer web, other;
  const std::string expected = "Basic bWl2bzptaXZv";  // mivo:mivo
  web.on("/private", [&](const fixture::Request& r) {
    if (r.header("Authorization") == expected) return Response::text("secret");
    Response challenge = Response::status_only("HTTP/1.0 401 Unauthorized");
    challenge.headers.push_back({"WWW-Authenticate", "Basic realm=\"x\""});
    return challenge;
  });
  web.on("/away", Response::redirect(other.url("/public")));
  other.on("/public", Response::text("public"));

  http::Session session("CBench100");
  http::Connection conn = session.connect("127.0.0.1", web.port(), "mivo", "mivo");
  http::Request req = conn.open_request("GET", "/private");
  // The first request goes out without Authorization. The 401 challenge makes send repeat it with
  // the credentials, so the server sees two requests and send ends with 200.
  ASSERT_TRUE(req.send());
  EXPECT_EQ(req.status_code(), 200);
  ASSERT_EQ(web.request_count(), 2u);
  EXPECT_FALSE(web.requests()[0].has_header("Authorization"));
  EXPECT_EQ(web.requests()[1].header("Authorization"), expected);

  http::Request away = conn.open_request("GET", "/away");
  // /away redirects to the other server, which gets no Authorization header.
  ASSERT_TRUE(away.send());
  EXPECT_EQ(away.status_code(), 200);
  ASSERT_EQ(other.request_count(), 1u);
  EXPECT_FALSE(other.requests()[0].has_header("Authorization"));

  // Without credentials a 401 is simply the answer.
  http::Request anon = session.connect("127.0.0.1", web.port()).open_request("GET", "/private");
  ASSERT_TRUE(anon.send());
  EXPECT_EQ(anon.status_code(), 401);
}

TEST(Http, ManyThreadsShareOneSession) {
  fixture::FixtureServer web;
  // Each answer echoes its path, so an answer delivered to the wrong thread fails the body check.
  web.on_prefix("/page", [](const fixture::Request& r) { return Response::text("page " + r.path); });
  http::Session session("CBench100");
  constexpr int kThreads = 8, kEach = 5;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Each thread changes the session's time-outs at its third request while the others are
        // fetching.
        if (i == 2) session.set_timeouts(quick());  // settings change while others fetch
        std::string path = "/page" + std::to_string(t) + "_" + std::to_string(i);
        http::Request req = session.connect("127.0.0.1", web.port()).open_request("GET", path);
        std::string body;
        if (req.send() && req.status_code() == 200 && req.read_all(body) && body == "page " + path) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  // All 40 requests (8 threads times 5) must come back intact.
  EXPECT_EQ(good.load(), kThreads * kEach);
}

// The parser alone, fed a byte at a time (the worst split a server can make).
TEST(ResponseParser, ByteAtATimeAndInterimAnswers) {
  // A stray CR LF, a 100 Continue interim answer, a folded header and the gzip, chunked encoding
  // all come before the 3-byte chunk and the final zero chunk.
  const std::string wire =
      "\r\nHTTP/1.1 100 Continue\r\n\r\n"
      "HTTP/1.1 200 OK\r\nX-Folded: a\r\n b\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
      "3\r\nabc\r\n0\r\n\r\n";
  http::ResponseParser p;
  std::string body;
  // Every byte is fed on its own, so each state of the parser must survive a split.
  for (char c : wire) ASSERT_TRUE(p.feed(&c, 1, body)) << p.error().message;
  EXPECT_TRUE(p.done());
  EXPECT_EQ(p.status_code(), 200);
  // The name is matched regardless of case, and the folded continuation is joined with one space.
  EXPECT_EQ(p.header("x-folded"), "a b");
  EXPECT_EQ(body, "abc");
  // consumed counts every byte of the wire, including the interim answer.
  EXPECT_EQ(p.consumed(), wire.size());
}

TEST(ResponseParser, MalformedAnswers) {
  // Two- and four-digit statuses, a non-HTTP status line, a line without a colon, conflicting and
  // negative lengths, a non-hex chunk size, chunk data not followed by CR LF, and a 20-hex-digit
  // chunk size that needs 80 bits.
  const char* cases[] = {
      "HTTP/1.1 20 OK\r\n\r\n",
      "HTTP/1.1 2000 OK\r\n\r\n",
      "ICY 200 OK\r\n\r\n",
      "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    http::ResponseParser p;
    std::string body;
    // Either the feed or the finish that follows may reject a case; either way the code is
    // kErrorInvalidServerResponse.
    EXPECT_FALSE(p.feed(c, std::strlen(c), body) && p.finish());
    EXPECT_EQ(p.error().code, http::kErrorInvalidServerResponse);
  }
  // A head that never ends is cut off at the limit instead of growing.
  http::ResponseParser p;
  // kMaxHeadBytes bytes of header value alone already push the head past the limit.
  std::string body, junk = "HTTP/1.1 200 OK\r\nX: " + std::string(http::ResponseParser::kMaxHeadBytes, 'a');
  EXPECT_FALSE(p.feed(junk.data(), junk.size(), body));
  EXPECT_TRUE(p.failed());
}

}  // namespace

namespace {

// A listening socket that never accepts nor reads: its queue fills up and
// then the system answers new connects with silence.
struct DeafListener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port = 0;
  std::vector<int> queued;
  DeafListener() {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A small fixed receive window (accepted sockets inherit it) keeps the
    // system from buffering megabytes that nobody reads.
    int window = 64 << 10;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // A backlog of 0 asks for the smallest queue the system allows.
    EXPECT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  // Connects until one connect no longer completes; false if it always did.
  bool fill() {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    // At most 16 tries. Every socket is kept in queued so that its connect holds its place in the
    // queue.
    for (int i = 0; i < 16; ++i) {
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      queued.push_back(c);
      // A nonblocking connect that completes at once counts as queued. Otherwise poll waits up to
      // 200 ms for completion, and a poll that times out means the queue is full.
      if (::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) continue;
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 200) == 0) return true;
    }
    return false;
  }
  ~DeafListener() {
    // Closing the queued client sockets and the listener at destruction frees the queue.
    for (int c : queued) ::close(c);
    ::close(fd);
  }
};

TEST(Http, ConnectAndSendTimeOutAgainstAServerThatNeverAnswers) {
  http::Session session("a");
  http::Timeouts t;
  t.connect = 200ms;
  t.send = 200ms;
  t.receive = 200ms;
  session.set_timeouts(t);

  // Sending: the server takes the connection but never reads, so a body
  // larger than both sockets' buffers stops going out.
  {
    DeafListener deaf;
    int accepted = -1;
    // Accepts the one connection but never reads from it.
    std::thread acceptor([&] {
      pollfd p{deaf.fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) == 1) accepted = ::accept(deaf.fd, nullptr, nullptr);
    });
    http::Request req = session.connect("127.0.0.1", deaf.port).open_request("POST", "/");
    auto start = std::chrono::steady_clock::now();
    // 12 << 20 is 12 MiB, against a 64 KiB receive window, so sending stalls until the 200 ms send
    // bound ends it.
    EXPECT_FALSE(req.send("", std::string(12 << 20, 'b')));
    EXPECT_EQ(req.error().code, http::kErrorTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    acceptor.join();
    if (accepted >= 0) ::close(accepted);
  }

  // Connecting: the queue is full and the connect is never answered.
  DeafListener deaf;
  // Skipped when all 16 connects completed, since no connect is left unanswered to test against.
  if (!deaf.fill()) GTEST_SKIP() << "the system accepts every queued connect here";
  http::Request req = session.connect("127.0.0.1", deaf.port).open_request("GET", "/");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(req.send());
  EXPECT_EQ(req.error().code, http::kErrorTimeout);
  EXPECT_EQ(req.error().message, "The operation timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
