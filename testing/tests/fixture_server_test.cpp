// The fixture server seen from a plain POSIX socket client: what it sends
// for each kind of scripted answer, what it records, and that it stays
// responsive and stops promptly with connections hanging.
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using fixture::FixtureServer;
using fixture::Response;

// Bounds each wait in read_once and the overall wait in read_all, so a server that never answers
// fails the test instead of hanging it.
constexpr int kClientTimeoutMs = 5000;

// A blocking client socket; reads give up after kClientTimeoutMs.
class Client {
 public:
  explicit Client(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If socket() failed, fd_ is -1 and connect fails too, so connected() reports false either
    // way.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~Client() { close(); }
  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool send(const std::string& s) {
    // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising SIGPIPE
    // in the test process.
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // One read of what is there within `ms`; "" on end or time-out, and
  // `eof` tells which.
  std::string read_once(int ms, bool& eof) {
    eof = false;
    pollfd p{fd_, POLLIN, 0};
    // poll returns 0 on time-out and a negative value on error; both give "" with eof left false.
    if (::poll(&p, 1, ms) <= 0) return "";
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // recv returns 0 on an orderly close; a negative result, such as after a reset, is treated as
    // an end as well.
    if (n <= 0) {
      eof = true;
      return "";
    }
    return std::string(buf, static_cast<std::size_t>(n));
  }
  // Everything until the server closes; `closed` is false on time-out.
  std::string read_all(bool* closed = nullptr, std::vector<std::size_t>* pieces = nullptr) {
    std::string all;
    auto deadline = Clock::now() + std::chrono::milliseconds(kClientTimeoutMs);
    bool eof = false;
    while (!eof && Clock::now() < deadline) {
      std::string got = read_once(kClientTimeoutMs, eof);
      // Records the size of each recv, so the trickle test can count how many separate arrivals
      // made up the answer.
      if (!got.empty() && pieces) pieces->push_back(got.size());
      all += got;
    }
    if (closed) *closed = eof;
    return all;
  }
  // Reads until `n` bytes have arrived (or end, or time-out).
  std::string read_bytes(std::size_t n) {
    std::string all;
    bool eof = false;
    while (all.size() < n && !eof) {
      std::string got = read_once(kClientTimeoutMs, eof);
      // Unlike read_all, one quiet wait ends the loop, so read_bytes returns short after about
      // kClientTimeoutMs of silence.
      if (got.empty() && !eof) break;
      all += got;
    }
    return all;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string talk(FixtureServer& web, const std::string& request) {
  Client c(web.port());
  // ASSERT_* cannot be used in a function that returns a value, so a failed connect is only
  // recorded; the send and reads then fail and the answer comes back empty.
  EXPECT_TRUE(c.connected());
  c.send(request);
  return c.read_all();
}

std::string get(FixtureServer& web, const std::string& target) {
  // An HTTP/1.0 request with an empty header block; the tests expect the server to close after
  // answering, so read_all ends at end-of-file.
  return talk(web, "GET " + target + " HTTP/1.0\r\n\r\n");
}

// Waits (with a deadline) until the server has no connection open.
bool all_closed(FixtureServer& web) {
  // The server updates its count on its own schedule after a close, so this polls it with yield
  // until it reaches zero or five seconds pass.
  auto deadline = Clock::now() + 5s;
  while (web.connections_open() != 0 && Clock::now() < deadline) std::this_thread::yield();
  return web.connections_open() == 0;
}

// Writes a file below the folder, making the folders on the way.
void write_file(const fixture::TempDir& dir, const std::string& rel, const std::string& content) {
  // Creating the parent folders lets `rel` contain subfolders, as in "root/sub/index.html".
  std::filesystem::create_directories(std::filesystem::path(dir.file(rel)).parent_path());
  std::ofstream(dir.file(rel), std::ios::binary) << content;
}

TEST(FixtureServer, AnswersFromScriptAndRecordsTheRawRequest) {
  FixtureServer web;
  ASSERT_TRUE(web.ok()) << web.error();
  // base_url has no trailing slash, so targets such as "/next" are appended to it directly.
  EXPECT_EQ(web.base_url(), "http://127.0.0.1:" + std::to_string(web.port()));
  web.on("/search", Response{.status = "HTTP/1.0 200 OK",
                             .headers = {{"Content-Type", "text/html"}, {"X-Engine", "one"}},
                             .body = "<html>hits</html>"});

  const std::string request = "POST /search?q=a+b HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n\r\nq=a&b=c";
  // The server appends Content-Length after the scripted headers; 17 is the size of
  // "<html>hits</html>".
  EXPECT_EQ(talk(web, request),
            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Engine: one\r\n"
            "Content-Length: 17\r\n\r\n<html>hits</html>");
  // Waits for the record rather than assuming it exists as soon as the answer has arrived.
  ASSERT_TRUE(web.wait_for_requests(1, 5s));
  fixture::Request r = web.requests().at(0);
  // raw holds the head and the 7-byte body exactly as sent, and body is those 7 bytes as given by
  // Content-Length.
  EXPECT_EQ(r.raw, request);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/search?q=a+b");
  EXPECT_EQ(r.path, "/search");
  EXPECT_EQ(r.query, "q=a+b");
  EXPECT_EQ(r.version, "HTTP/1.0");
  // Header lookup ignores case: "host" finds the "Host" line.
  EXPECT_EQ(r.header("host"), "127.0.0.1");
  EXPECT_EQ(r.body, "q=a&b=c");
  EXPECT_EQ(r.trailing, "");

  // A HEAD request gets the head with the body's length but no body. The
  // stray CR LF after it is kept apart from the request.
  EXPECT_EQ(talk(web, "HEAD /search HTTP/1.0\r\n\r\n\r\n"),
            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Engine: one\r\n"
            "Content-Length: 17\r\n\r\n");
  // Each talk() opens its own connection, and each connection adds one record.
  EXPECT_EQ(web.request_count(), 2u);
  EXPECT_EQ(web.requests().at(1).raw, "HEAD /search HTTP/1.0\r\n\r\n");
  // The stray CR LF after the HEAD request is kept in trailing and is not counted as a second
  // request.
  EXPECT_EQ(web.requests().at(1).trailing, "\r\n");
}

// Checks the order of rule choice: an exact target with its query beats a path rule, a path rule
// serves any query, and among prefixes the longest one wins whatever order they were added in;
// with no match the default answers 404 until set_default replaces it.
TEST(FixtureServer, PicksTheRuleByTargetPathPrefixDefault) {
  FixtureServer web;
  web.on("/a?x=1", Response::text("exact target"));
  web.on("/a", Response::text("path"));
  web.on_prefix("/p/", Response::text("short prefix"));
  web.on_prefix("/p/long/", Response::text("long prefix"));
  int calls = 0;
  // The handler runs for every request; the counter shows that two identical targets get "n=1" and
  // then "n=2".
  web.on("/count", [&calls](const fixture::Request& r) { return Response::text(r.query + std::to_string(++calls)); });

  const struct {
    std::string target, body;
  } cases[] = {
      {"/a?x=1", "exact target"},   {"/a?x=2", "path"},   {"/a", "path"},       {"/p/z", "short prefix"},
      {"/p/long/z", "long prefix"}, {"/count?n=", "n=1"}, {"/count?n=", "n=2"},
  };
  for (const auto& c : cases) {
    std::string answer = get(web, c.target);
    // Compares only what follows the first blank line, so the check does not depend on the
    // headers.
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), c.body) << c.target;
  }
  EXPECT_EQ(get(web, "/other"), "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  // A redirect answer is a 302 with a Location header and an empty body.
  web.set_default(Response::redirect("http://127.0.0.1/x"));
  EXPECT_EQ(get(web, "/other"), "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
}

// The folder root serves files, while a scripted exact target ("/page.html?scripted") still takes
// precedence over the file with the same path.
TEST(FixtureServer, ServesAFolderAndRefusesClimbingOut) {
  fixture::TempDir dir;
  write_file(dir, "root/page.html", "<p>page</p>");
  write_file(dir, "root/sub/index.html", "index");
  write_file(dir, "secret.txt", "secret");
  FixtureServer web;
  web.set_root(dir.path() + "/root");
  web.on("/page.html?scripted", Response::text("scripted"));
  // Scripted bodies from files that cannot be read: missing, or a folder.
  web.on("/gone", Response{.body_file = dir.path() + "/nope.bin"});
  web.on("/folder", Response{.body_file = dir.path() + "/root"});

  // Climbing out with "..", also through a real subfolder or percent-encoded, gets 403 rather than
  // 404, so refusal can be told apart from absence.
  const struct {
    std::string request, status, body;
  } cases[] = {
      {"GET /page.html HTTP/1.0", "HTTP/1.0 200 OK", "<p>page</p>"},
      {"POST /page.html HTTP/1.0", "HTTP/1.0 200 OK", "<p>page</p>"},
      {"HEAD /page.html HTTP/1.0", "HTTP/1.0 200 OK", ""},
      {"GET /page.html?scripted HTTP/1.0", "HTTP/1.0 200 OK", "scripted"},
      {"GET /sub/ HTTP/1.0", "HTTP/1.0 200 OK", "index"},
      {"GET /missing.html HTTP/1.0", "HTTP/1.0 404 Not Found", ""},
      {"GET /../secret.txt HTTP/1.0", "HTTP/1.0 403 Forbidden", ""},
      {"GET /sub/../../secret.txt HTTP/1.0", "HTTP/1.0 403 Forbidden", ""},
      {"GET /%2e%2e/secret.txt HTTP/1.0", "HTTP/1.0 403 Forbidden", ""},
      {"GET /gone HTTP/1.0", "HTTP/1.0 500 Internal Server Error",
       "fixture: cannot read " + dir.path() + "/nope.bin\n"},
      {"GET /folder HTTP/1.0", "HTTP/1.0 500 Internal Server Error", "fixture: cannot read " + dir.path() + "/root\n"},
  };
  for (const auto& c : cases) {
    // The status is the first line, and for 404 and 403 the body after the blank line is expected
    // to be empty.
    std::string answer = talk(web, c.request + "\r\n\r\n");
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status) << c.request;
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), c.body) << c.request;
  }
  // A HEAD request for a file still reports its length, 11 for "<p>page</p>", and a type that
  // matches the .html file.
  std::string head = talk(web, "HEAD /page.html HTTP/1.0\r\n\r\n");
  EXPECT_NE(head.find("Content-Length: 11\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Type: text/html\r\n"), std::string::npos) << head;
}

TEST(FixtureServer, DelaysTheAnswer) {
  FixtureServer web;
  // delay_ms holds back the answer; the timing check is a lower bound only, so a slow machine
  // cannot fail it.
  web.on("/slow", {.body = "late", .delay_ms = 150});
  auto start = Clock::now();
  std::string answer = get(web, "/slow");
  EXPECT_GE(Clock::now() - start, 150ms);
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "late");
}

TEST(FixtureServer, StallsEndsEarlyAndTrickles) {
  FixtureServer web;
  // stall_after sends that many body bytes and then holds the connection open, close_after sends
  // that many and closes, and trickle sends pieces of that size with gaps between them; the head
  // still promises all 10 bytes.
  web.on("/stall", Response{.body = "0123456789", .stall_after = 4});
  web.on("/close", Response{.body = "0123456789", .close_after = 3});
  web.on("/trickle", Response{.body = "abcdefghijklmnopqrst", .trickle = 4, .trickle_gap_ms = 20});
  // raw_bytes is sent as the whole answer with no head added; the explicit length 13 keeps the
  // embedded NUL and the byte after it, which the const char* constructor would cut off.
  web.on("/garbage", Response::raw_bytes(std::string("\x01\x02no status\0\xff", 13)));
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n";

  // Stall: head and four bytes, then nothing, and the connection stays.
  {
    Client c(web.port());
    c.send("GET /stall HTTP/1.0\r\n\r\n");
    // read_bytes stops exactly at the head plus "0123", the four bytes sent before the stall.
    EXPECT_EQ(c.read_bytes(head.size() + 4), head + "0123");
    bool eof = false;
    // 200 ms of quiet with eof still false shows a stall, not a close.
    EXPECT_EQ(c.read_once(200, eof), "");
    EXPECT_FALSE(eof);
    EXPECT_EQ(web.connections_open(), 1u);
    c.close();
    // Once the client closes, the server is expected to drop its stalled side too.
    EXPECT_TRUE(all_closed(web));
  }
  // Early close: three bytes of the promised ten, then the end.
  {
    Client c(web.port());
    c.send("GET /close HTTP/1.0\r\n\r\n");
    bool closed = false;
    // Three of the ten promised bytes arrive, then end-of-file: closed is true, so this was no
    // time-out.
    EXPECT_EQ(c.read_all(&closed), head + "012");
    EXPECT_TRUE(closed);
  }
  // Trickle: five writes twenty milliseconds apart.
  {
    Client c(web.port());
    c.send("GET /trickle HTTP/1.0\r\n\r\n");
    auto start = Clock::now();
    std::vector<std::size_t> pieces;
    std::string answer = c.read_all(nullptr, &pieces);
    // A 20-byte body in pieces of 4 is five writes with four 20 ms gaps between them, so at least
    // 80 ms pass.
    EXPECT_GE(Clock::now() - start, 80ms);
    EXPECT_EQ(answer, "HTTP/1.0 200 OK\r\nContent-Length: 20\r\n\r\nabcdefghijklmnopqrst");
    EXPECT_GE(pieces.size(), 3u);  // five writes; a busy machine may join some
  }
  EXPECT_EQ(get(web, "/garbage"), std::string("\x01\x02no status\0\xff", 13));
}

TEST(FixtureServer, KeepsAliveWhenTold) {
  FixtureServer web;
  web.on("/k", Response{.body = "k", .keep_alive = true});
  Client c(web.port());
  // Two requests in one send; keep_alive lets the server answer both on the same connection.
  c.send("GET /k HTTP/1.0\r\n\r\nGET /k?2 HTTP/1.0\r\n\r\n");
  const std::string one = "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nk";
  // read_bytes and not read_all, because a kept-alive connection never reaches end-of-file.
  EXPECT_EQ(c.read_bytes(2 * one.size()), one + one);
  ASSERT_TRUE(web.wait_for_requests(2, 5s));
  EXPECT_EQ(web.requests()[1].target, "/k?2");
}

// A stalled answer, an idle connection and an unfinished head are held open while eight threads
// fetch at once; every one of them must get its answer.
TEST(FixtureServer, ServesOthersWhileOneConnectionStalls) {
  FixtureServer web;
  web.on("/stall", Response{.body = "x", .stall_after = 0});
  web.on("/ok", Response::text("ok"));
  Client stalled(web.port());
  stalled.send("GET /stall HTTP/1.0\r\n\r\n");
  Client silent(web.port());  // connects and never sends a request
  Client half(web.port());
  half.send("GET /ok HTTP/1.0\r\nHost:");  // head not finished

  std::vector<std::thread> clients;
  std::vector<std::string> answers(8);
  for (std::size_t i = 0; i < answers.size(); ++i) clients.emplace_back([&, i] { answers[i] = get(web, "/ok"); });
  for (auto& t : clients) t.join();
  for (const std::string& a : answers) EXPECT_EQ(a.substr(a.find("\r\n\r\n") + 4), "ok");
  // Nine records: the stalled request plus the eight fetches, while the idle and unfinished
  // connections have produced none yet.
  ASSERT_TRUE(web.wait_for_requests(9, 5s));

  // A request cut off by the client is recorded as incomplete.
  half.close();
  // Closing the unfinished request should add a tenth record; poll for it with a deadline.
  auto deadline = Clock::now() + 5s;
  while (web.request_count() < 10 && Clock::now() < deadline) std::this_thread::yield();
  bool found = false;
  for (const auto& r : web.requests())
    if (!r.complete) found = r.raw == "GET /ok HTTP/1.0\r\nHost:";
  EXPECT_TRUE(found);
}

// stop() must return within a second while a body is stalled, an answer is held back for 60 s and
// a connection is idle, and it must close all three.
TEST(FixtureServer, StopsPromptlyWithClientsConnected) {
  auto web = std::make_unique<FixtureServer>();
  web->on("/stall", Response{.body = "xyz", .stall_after = 1});
  web->on("/slow", Response{.body = "x", .delay_ms = 60000});
  Client stalled(web->port()), slow(web->port()), silent(web->port());
  stalled.send("GET /stall HTTP/1.0\r\n\r\n");
  slow.send("GET /slow HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(web->wait_for_requests(2, 5s));
  // Reading the first byte confirms that the stall has begun before stop() is called.
  EXPECT_NE(stalled.read_bytes(1), "");

  auto start = Clock::now();
  web->stop();
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_EQ(web->connections_open(), 0u);
  bool closed = false;
  // Each client must see end-of-file, not its own time-out.
  stalled.read_all(&closed);
  EXPECT_TRUE(closed);
  slow.read_all(&closed);
  EXPECT_TRUE(closed);
  silent.read_all(&closed);
  EXPECT_TRUE(closed);
  // Held in a unique_ptr so the destructor, which runs stop() again, can be triggered after the
  // explicit stop.
  web.reset();  // stop() again from the destructor is harmless
}

TEST(FixtureServer, RefusesABadBindAddress) {
  FixtureServer web("localhost");
  EXPECT_FALSE(web.ok());
  EXPECT_NE(web.error().find("localhost"), std::string::npos);
  FixtureServer other("127.0.0.2");
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_EQ(other.base_url(), "http://127.0.0.2:" + std::to_string(other.port()));
}

// A script is keyword lines: path, prefix and default open a rule, and the lines after them set
// its fields; comment and blank lines are skipped, and relative file names are resolved in the
// given folder.
TEST(FixtureScript, LoadsRulesAndNamesTheBadLine) {
  fixture::TempDir dir;
  write_file(dir, "page.bin", "PAGE");
  write_file(dir, "junk.bin", "JUNK");
  FixtureServer web;
  std::string error;
  ASSERT_TRUE(
      fixture::load_script("# comment\n"
                           "path /a?x=1\n"
                           "status HTTP/1.0 201 Created\n"
                           "header X-One: 1\n"
                           "body first line\n"
                           "body  second\n"
                           "\n"
                           "prefix /files/\n"
                           "body-file page.bin\n"
                           "no-length\n"
                           "path /go\n"
                           "redirect http://127.0.0.1/there\n"
                           "path /junk\n"
                           "raw-file junk.bin\n"
                           "default\n"
                           "status HTTP/1.0 500 Oops\n",
                           dir.path(), web, error))
      << error;
  // Two body lines join with newlines, and "body  second" keeps one leading space; 19 is "first
  // line\n" (11) plus " second\n" (8).
  EXPECT_EQ(get(web, "/a?x=1"), "HTTP/1.0 201 Created\r\nX-One: 1\r\nContent-Length: 19\r\n\r\nfirst line\n second\n");
  // no-length drops the Content-Length header, so only the status line and a blank line come
  // before the file's bytes.
  EXPECT_EQ(get(web, "/files/z"), "HTTP/1.0 200 OK\r\n\r\nPAGE");
  EXPECT_EQ(get(web, "/go"), "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/there\r\nContent-Length: 0\r\n\r\n");
  // raw-file sends the file's bytes as the whole answer.
  EXPECT_EQ(get(web, "/junk"), "JUNK");
  EXPECT_EQ(get(web, "/else"), "HTTP/1.0 500 Oops\r\nContent-Length: 0\r\n\r\n");

  const struct {
    std::string script, error;
  } bad[] = {
      {"status HTTP/1.0 200 OK\n", "line 1: \"status\" before any"},
      {"path /a\nfrobnicate\n", "line 2: unknown keyword \"frobnicate\""},
      {"path /a\ndelay soon\n", "line 2: delay needs a number"},
      {"path a\n", "line 1: path needs a path starting"},
      {"path /a\nheader nocolon\n", "line 2: header needs"},
      {"path /a\nbody-file missing.bin\n", "line 2: cannot read"},
  };
  for (const auto& b : bad) {
    FixtureServer fresh;
    EXPECT_FALSE(fixture::load_script(b.script, dir.path(), fresh, error)) << b.script;
    // rfind(prefix, 0) == 0 checks that the error starts with the expected text, including its
    // "line N:" part.
    EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
  }
}

// A portal that hands each first visitor a new identifier and lists files
// on its own address: expanded answers, from text and from a file.
TEST(FixtureScript, ExpandsBaseQueryAndSerial) {
  fixture::TempDir dir;
  write_file(dir, "list.txt", "id~$QUERY\r\n$BASE/a.gif\r\n");
  FixtureServer web;
  std::string error;
  ASSERT_TRUE(
      fixture::load_script("path /ad?none\n"
                           "expand\n"
                           "body-crlf id~u$SERIAL\n"
                           "path /ad\n"
                           "expand\n"
                           "body-file list.txt\n"
                           "path /plain\n"
                           "body $BASE\n",
                           dir.path(), web, error))
      << error;
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: ";
  // HEAD reports the expanded length, 7 for "id~u1\r\n", and the next GET still gets serial 1, so
  // HEAD does not use up a serial.
  EXPECT_EQ(talk(web, "HEAD /ad?none HTTP/1.0\r\n\r\n"), head + "7\r\n\r\n");
  // body-crlf ends the line with CR LF, and $SERIAL counts up across requests: u1, then u2.
  EXPECT_EQ(get(web, "/ad?none"), head + "7\r\n\r\nid~u1\r\n");
  EXPECT_EQ(get(web, "/ad?none"), head + "7\r\n\r\nid~u2\r\n");
  const std::string list = "id~u2\r\n" + web.base_url() + "/a.gif\r\n";
  // "/ad?u2" has no exact rule and falls to the "/ad" path rule; $QUERY becomes "u2" and $BASE
  // becomes base_url, also in text read from a file.
  EXPECT_EQ(get(web, "/ad?u2"), head + std::to_string(list.size()) + "\r\n\r\n" + list);
  // Without expand, "$BASE" stays literal; the body line ends in "\n", giving 6 bytes.
  EXPECT_EQ(get(web, "/plain"), head + "6\r\n\r\n$BASE\n");
}

}  // namespace
