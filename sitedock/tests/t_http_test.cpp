// The HTTP component on the wire: HEAD then GET as HTTP/1.0, the no-cache
// switch, the body in memory, and the failures that end an update.
#include "sitedock/engine/t_http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "sitedock/engine/datafile.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace sitedock {
namespace {

using fixture::Response;

// One Action sends a HEAD and then a GET for the same target, so a single call leaves two requests
// on the server.
TEST(T_HTTP, SendsHeadThenGetAndKeepsTheBody) {
  fixture::FixtureServer web;
  web.on("/ad.asp", Response::text("id~u1\r\n"));
  T_HTTP http;
  http.URL = web.url("/ad.asp?none");
  ASSERT_TRUE(http.Action()) << http.ErrorText();
  EXPECT_EQ(http.Body(), "id~u1\r\n");
  // Seven bytes: the five of "id~u1" plus CR and LF.
  EXPECT_EQ(http.Size(), 7u);
  ASSERT_EQ(web.request_count(), 2u);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(web.port()) + "\r\n";
  EXPECT_EQ(web.requests()[0].raw,
            "HEAD /ad.asp?none HTTP/1.0\r\n" + host + "User-Agent: sitedock\r\nAccept: */*\r\n\r\n");
  EXPECT_EQ(web.requests()[1].raw,
            "GET /ad.asp?none HTTP/1.0\r\n" + host + "User-Agent: sitedock\r\nAccept: */*\r\n\r\n");
  http.NoCache = true;
  ASSERT_TRUE(http.Action());
  // The second Action added requests 2 and 3; index 3 is its GET, which now carries the no-cache
  // header.
  EXPECT_EQ(web.requests()[3].header("Pragma"), "no-cache");
  fixture::TempDir dir;
  ASSERT_TRUE(http.SaveToFile(dir.file("ads.dat")));
  EXPECT_EQ(LoadBytes(dir.file("ads.dat")), "id~u1\r\n");
}

TEST(T_HTTP, ThePortGoesByTheUrlAndBadBytesAreEncoded) {
  // Without a port in the URL the Host header is the bare host name; with ":8080" the port is kept
  // in it.
  EXPECT_EQ(T_HTTP::Compose("GET", "http://portal.example/a.asp?x", false),
            "GET /a.asp?x HTTP/1.0\r\nHost: portal.example\r\nUser-Agent: sitedock\r\nAccept: */*\r\n\r\n");
  // An ID from the network can never split the request line.
  EXPECT_EQ(T_HTTP::Compose("GET", "http://p.example:8080/ad.asp?a b\r\nX: y", true),
            "GET /ad.asp?a%20b%0D%0AX:%20y HTTP/1.0\r\nHost: p.example:8080\r\nUser-Agent: sitedock\r\n"
            "Accept: */*\r\nPragma: no-cache\r\n\r\n");
  // Anything but an http URL, including empty text, composes to empty text.
  EXPECT_EQ(T_HTTP::Compose("GET", "ftp://p.example/", false), "");
  EXPECT_EQ(T_HTTP::Compose("GET", "", false), "");
}

TEST(T_HTTP, FailuresAreResults) {
  fixture::FixtureServer web;
  web.on("/missing", Response::status_only("HTTP/1.0 404 Not Found"));
  // The connection closes after 4 of the 10 body bytes; the exact error text is not fixed, only
  // that there is one.
  web.on("/cut", Response{.body = "0123456789", .close_after = 4});
  // 2000 bytes exceed the max_body of 1000 set for every case below.
  web.on("/huge", Response::text(std::string(2000, 'x')));
  const struct {
    std::string url, error;
  } cases[] = {
      {web.url("/missing"), "the server answered 404"},
      {web.url("/cut"), ""},
      {web.url("/huge"), "the answer is too long"},
      {"http://127.0.0.1:1/", "A connection with the server could not be established"},
      {"none", "not an http address: none"},
  };
  for (const auto& c : cases) {
    HttpSettings s;
    s.max_body = 1000;
    T_HTTP http(s);
    http.URL = c.url;
    EXPECT_FALSE(http.Action()) << c.url;
    EXPECT_FALSE(http.ErrorText().empty()) << c.url;
    if (!c.error.empty()) {
      EXPECT_EQ(http.ErrorText(), c.error);
    }
  }
}

// The server sends nothing after the request; the stopper sets the flag once HEAD and GET have
// arrived, and Action must end with "stopped" well before the stopper's own ten-second limit.
TEST(T_HTTP, TheStopFlagBreaksOffAWait) {
  fixture::FixtureServer web;
  web.on("/hang", Response{.body = "never", .stall_after = 0});
  std::atomic<bool> stop{false};
  T_HTTP http({}, &stop);
  http.URL = web.url("/hang");
  std::thread stopper([&] {
    (void)web.wait_for_requests(2, std::chrono::seconds(10));
    stop = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(http.Action());
  stopper.join();
  EXPECT_EQ(http.ErrorText(), "stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace sitedock
