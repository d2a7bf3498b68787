// tls::Session on its own: the non-blocking steps as an event-driven
// caller drives them, and the trust store following SSL_CERT_FILE.
#include "platform/tls.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace {

using namespace std::chrono_literals;
namespace tls = plat::tls;
using Clock = std::chrono::steady_clock;

// A non-blocking socket connected to 127.0.0.1:port, or -1.
int connect_to(std::uint16_t port) {
  // Non-blocking from the start, like the sockets tls::Session is driven on in these tests.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // EINPROGRESS is the normal answer for a non-blocking connect; any other error gives -1.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  // Writability within 2000 ms is taken as connected; a time-out or poll error closes the socket
  // and returns -1.
  if (::poll(&p, 1, 2000) != 1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Calls `step` until it is done, waiting on the socket for what it asks,
// as a caller whose readiness comes from its event loop. Counts the waits.
template <class StepFn>
tls::Step drive(int fd, StepFn step, int& waits) {
  // One 5 s deadline covers every repeat of the step, so a peer that never answers ends in kFailed
  // rather than an endless loop.
  const auto deadline = Clock::now() + 5s;
  for (;;) {
    tls::Step s = step();
    // Anything other than a want is final (done, closed or failed) and goes back to the caller.
    if (s != tls::Step::kWantRead && s != tls::Step::kWantWrite) return s;
    if (Clock::now() > deadline) return tls::Step::kFailed;
    ++waits;
    // Waits for the direction the session asked for; a 1000 ms poll that times out simply retries
    // the step.
    pollfd p{fd, static_cast<short>(s == tls::Step::kWantRead ? POLLIN : POLLOUT), 0};
    ::poll(&p, 1, 1000);
  }
}

class TlsSession : public ::testing::Test {
 protected:
  // Trusting the test authority before each test also undoes the SSL_CERT_FILE change made in the
  // trust-store test.
  void SetUp() override {
    ASSERT_TRUE(fixture::TestAuthority::instance().ok());
    fixture::TestAuthority::instance().trust();
  }
};

TEST_F(TlsSession, NonBlockingStepsCarryARequestAndItsAnswer) {
  fixture::FixtureServer web;
  web.on("/page", fixture::Response::text("hello over tls"));
  const std::uint16_t port = web.listen_tls();
  ASSERT_NE(port, 0);
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  {
    tls::Session s(fd, "127.0.0.1");
    int waits = 0;
    ASSERT_EQ(drive(
                  fd, [&] { return s.handshake(); }, waits),
              tls::Step::kDone)
        << s.failure().message;
    EXPECT_TRUE(s.handshake_done());

    const std::string request = "GET /page HTTP/1.0\r\n\r\n";
    std::size_t sent = 0;
    // A write may take only part of the request; n reports how many bytes went, and the loop
    // resumes from that offset.
    while (sent < request.size()) {
      std::size_t n = 0;
      ASSERT_EQ(drive(
                    fd, [&] { return s.write(request.data() + sent, request.size() - sent, n); }, waits),
                tls::Step::kDone);
      sent += n;
    }
    std::string answer;
    char buf[5];  // small reads leave bytes inside the session
    for (;;) {
      std::size_t n = 0;
      tls::Step r = drive(
          fd, [&] { return s.read(buf, sizeof buf, n); }, waits);
      // The answer ends when read reports kClosed; any other result that is not done counts as a
      // failure and shows the session's message.
      if (r != tls::Step::kDone) {
        EXPECT_EQ(r, tls::Step::kClosed) << s.failure().message;
        break;
      }
      answer.append(buf, n);
    }
    EXPECT_NE(answer.find("\r\n\r\nhello over tls"), std::string::npos) << answer;
    s.close_notify();
  }
  ::close(fd);
}

TEST_F(TlsSession, TheTrustStoreFollowsTheEnvironmentOfTheConnection) {
  fixture::FixtureServer web;
  const std::uint16_t port = web.listen_tls();
  ASSERT_NE(port, 0);
  auto handshake = [&](tls::Failure& failure) {
    int fd = connect_to(port);
    // Checks the certificate against the name localhost while connecting to the loopback address.
    tls::Session s(fd, "localhost");
    // Runs the whole handshake until done, failure or the deadline, and reports success.
    bool ok = tls::handshake_until(s, Clock::now() + 5s);
    failure = s.failure();
    ::close(fd);
    return ok;
  };
  tls::Failure f;
  EXPECT_TRUE(handshake(f)) << f.message;
  const std::string missing = fixture::TestAuthority::instance().ca_file() + ".missing";
  ::setenv("SSL_CERT_FILE", missing.c_str(), 1);
  EXPECT_FALSE(handshake(f));
  EXPECT_EQ(f.fault, tls::Fault::kUntrusted);
  // rfind at position 0 checks that the message starts with this phrase.
  EXPECT_EQ(f.message.rfind("certificate is not trusted", 0), 0u) << f.message;
  fixture::TestAuthority::instance().trust();
  EXPECT_TRUE(handshake(f)) << f.message;
}

TEST_F(TlsSession, AStalledHandshakeIsEndedByTheCallersTimer) {
  fixture::FixtureServer web;
  const std::uint16_t port = web.listen_tls(fixture::TlsMode::kStallHandshake);
  ASSERT_NE(port, 0);
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  {
    tls::Session s(fd, "127.0.0.1");
    // The stalled server sends nothing back, so the first step asks to read.
    EXPECT_EQ(s.handshake(), tls::Step::kWantRead);
    s.fail_timed_out();  // the caller's heartbeat decides the time is up
    // After fail_timed_out, the next step reports kFailed with the time-out fault instead of
    // waiting on.
    EXPECT_EQ(s.handshake(), tls::Step::kFailed);
    EXPECT_EQ(s.failure().fault, tls::Fault::kHandshakeTimeout);
    EXPECT_EQ(s.failure().message, "TLS handshake timed out");
  }
  ::close(fd);
}

}  // namespace
