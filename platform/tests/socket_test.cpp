/*
 * Exercises plat's window-message socket layer against real loopback sockets. A Recorder window
 * collects each notification posted for a selected socket, and a Listener supplies the server end.
 * connected_socket walks a socket through open, select, non-blocking connect and accept, then
 * re-selects it for the events under test. Tests drive data or closes from the peer with raw POSIX
 * calls and pump the current EventLoop until the expected notes appear, settling briefly
 * afterwards so any surplus notification would be counted. Later tests cover handle numbering,
 * errors on closed sockets, inet_addr parsing, re-selection and failures injected through
 * socket_faults.
 */
#include "platform/socket.h"
#include "platform/socket_faults.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/loop.h"

namespace {

using plat::Socket;
using namespace std::chrono_literals;

// Two distinct message numbers let a Recorder tell the connect phase apart from the later read and
// close selection; the handler keeps only these two.
constexpr unsigned kConnectMsg = 1224;
constexpr unsigned kReadMsg = 1225;

// One received notification, split out of the message parameters: wp carries the socket, and
// socket_event and socket_error decode lp.
struct Note {
  unsigned msg;
  Socket socket;
  long event;
  int error;
};

// A window that records every socket notification it gets.
struct Recorder {
  std::vector<Note> notes;
  // The handler captures this, so every kept note lands in this Recorder's vector.
  plat::Hwnd hwnd = plat::create_window([this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) {
    if (msg == kConnectMsg || msg == kReadMsg) {
      // Notes are appended in arrival order, which the tests rely on when they read notes.back()
      // or notes[0].
      notes.push_back({msg, static_cast<Socket>(wp), plat::socket_event(lp), plat::socket_error(lp)});
    }
    return plat::LParam(0);
  });
  ~Recorder() { plat::destroy_window(hwnd); }

  // Counts notes with the given event; the INVALID_SOCKET default matches any socket. Example:
  // after one FD_CONNECT for s and two FD_READ for s, count(FD_READ) is 2 and count(FD_CONNECT, s)
  // is 1.
  std::size_t count(long event, Socket s = plat::INVALID_SOCKET) const {
    std::size_t n = 0;
    for (const Note& x : notes) {
      if (x.event == event && (s == plat::INVALID_SOCKET || x.socket == s)) ++n;
    }
    return n;
  }
  bool wait_for(long event, std::size_t n) {
    // Pumps this thread's event loop, which delivers the posted messages, until at least n notes
    // of the event exist across all sockets; false after 5 s.
    return plat::EventLoop::current().spin_until([&] { return count(event) >= n; }, 5s);
  }
  // Keeps pumping for a moment so that any extra notification would show.
  void settle() {
    // The predicate never holds, so this always runs the full 50 ms and delivers anything already
    // queued.
    plat::EventLoop::current().spin_until([] { return false; }, 50ms);
  }
};

// A plain listening socket on 127.0.0.1, port chosen by the system.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;
  Listener() {
    // Blocking socket; sin_port stays zero for bind, so the system picks a free port, which
    // getsockname reads back.
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(::listen(fd, 8), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    // Kept in host order, as connect_socket takes it.
    port = ntohs(sa.sin_port);
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
  int accept_one() {
    pollfd p{fd, POLLIN, 0};
    // Waits up to 5000 ms for a pending connection so accept cannot block the test forever; -1 on
    // time-out or poll failure.
    if (::poll(&p, 1, 5000) != 1) return -1;
    return ::accept(fd, nullptr, nullptr);
  }
};

// Opens a socket, selects `events` and connects it to the listener; returns
// it once FD_CONNECT has arrived, with the server side in `peer`.
Socket connected_socket(Recorder& rec, Listener& l, long events, int& peer) {
  Socket s = plat::open_socket();
  EXPECT_NE(s, plat::INVALID_SOCKET);
  // Connect notifications go to kConnectMsg so they stay apart from the events selected later.
  EXPECT_EQ(plat::async_select(s, rec.hwnd, kConnectMsg, plat::FD_CONNECT), 0);
  // The connect must not complete at once: it returns SOCKET_ERROR with WSAEWOULDBLOCK, and
  // completion comes as FD_CONNECT.
  EXPECT_EQ(plat::connect_socket(s, plat::inet_addr("127.0.0.1"), l.port), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAEWOULDBLOCK);
  // Counts earlier FD_CONNECT notes so the helper also works when called twice on one Recorder, as
  // the close-cancel test does.
  std::size_t before = rec.count(plat::FD_CONNECT);
  EXPECT_TRUE(rec.wait_for(plat::FD_CONNECT, before + 1));
  EXPECT_EQ(rec.notes.back().socket, s);
  EXPECT_EQ(rec.notes.back().error, 0);
  // Accepted only after FD_CONNECT, when the connection already waits in the listener's backlog.
  peer = l.accept_one();
  EXPECT_GE(peer, 0);
  // Switches the socket to kReadMsg with the caller's event mask for the rest of the test.
  EXPECT_EQ(plat::async_select(s, rec.hwnd, kReadMsg, events), 0);
  return s;
}

// 1000 bytes give one FD_READ until the program reads; each recv that leaves data behind posts
// exactly one more.
TEST(Socket, ReadNotificationIsPostedOnceAndRearmedByRecv) {
  Recorder rec;
  Listener l;
  int peer;
  Socket s = connected_socket(rec, l, plat::FD_READ | plat::FD_CLOSE, peer);
  std::string data(1000, 'x');
  ASSERT_EQ(::send(peer, data.data(), data.size(), 0), 1000);

  ASSERT_TRUE(rec.wait_for(plat::FD_READ, 1));
  rec.settle();
  EXPECT_EQ(rec.count(plat::FD_READ), 1u) << "no flood while the program has not read";

  // A read that leaves data behind brings exactly one more notification.
  char buf[228];
  // Takes 228 of the 1000 bytes, leaving 772, so another FD_READ is due.
  ASSERT_EQ(plat::recv_socket(s, buf, sizeof buf), 228);
  ASSERT_TRUE(rec.wait_for(plat::FD_READ, 2));
  rec.settle();
  EXPECT_EQ(rec.count(plat::FD_READ), 2u);

  // Drain; then the peer closes: one FD_CLOSE, after the data.
  long total = 228, n;
  while ((n = plat::recv_socket(s, buf, sizeof buf)) > 0) total += n;
  // 228 + 772 = 1000; the loop stops at the first SOCKET_ERROR, which must be WSAEWOULDBLOCK
  // rather than end of stream because the peer is still open.
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(n, plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAEWOULDBLOCK);
  ::close(peer);
  ASSERT_TRUE(rec.wait_for(plat::FD_CLOSE, 1));
  rec.settle();
  EXPECT_EQ(rec.count(plat::FD_CLOSE), 1u);
  // A graceful close carries error 0 in its notification.
  EXPECT_EQ(rec.notes.back().error, 0);
  // After FD_CLOSE the drained socket reports end of stream as 0.
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), 0);
  EXPECT_EQ(plat::close_socket(s), 0);
}

TEST(Socket, PeerCloseGivesOneMoreReadWhenOnlyReadIsSelected) {
  // The fetch engine selects FD_READ alone and notices the end of a page
  // by the read that returns 0.
  Recorder rec;
  Listener l;
  int peer;
  Socket s = connected_socket(rec, l, plat::FD_READ, peer);
  // 21 bytes: 19 for the status line and the blank line, plus the two-byte body.
  ASSERT_EQ(::send(peer, "HTTP/1.0 200 OK\r\n\r\nhi", 21, 0), 21);
  ::close(peer);
  ASSERT_TRUE(rec.wait_for(plat::FD_READ, 1));
  char buf[228];
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), 21);
  ASSERT_TRUE(rec.wait_for(plat::FD_READ, 2));
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), 0);
  rec.settle();
  // Exactly two reads, one for the data and one for the close; FD_CLOSE was not selected, so none
  // arrives.
  EXPECT_EQ(rec.count(plat::FD_READ), 2u);
  EXPECT_EQ(rec.count(plat::FD_CLOSE), 0u);
  plat::close_socket(s);
}

TEST(Socket, SendReachesThePeer) {
  Recorder rec;
  Listener l;
  int peer;
  Socket s = connected_socket(rec, l, plat::FD_READ, peer);
  const std::string req = "GET / HTTP/1.0\r\n\r\n";
  // send_socket returns the count of bytes sent as a long; here it must equal the full request.
  ASSERT_EQ(plat::send_socket(s, req), static_cast<long>(req.size()));
  char buf[64];
  pollfd p{peer, POLLIN, 0};
  // Waits until the peer side is readable, so the raw recv below cannot block.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  // The 18-byte request fits the 64-byte buffer, and one recv is expected to return all of it.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(::recv(peer, buf, sizeof buf, 0))), req);
  ::close(peer);
  plat::close_socket(s);
}

TEST(Socket, RefusedConnectIsReportedByConnectNotification) {
  Recorder rec;
  std::uint16_t port;
  {
    Listener gone;
    // Keeps the port of a listener that closes at the end of this block, so a connect to it is
    // refused.
    port = gone.port;
  }  // nothing listens there any more
  Socket s = plat::open_socket();
  ASSERT_EQ(plat::async_select(s, rec.hwnd, kConnectMsg, plat::FD_CONNECT), 0);
  int r = plat::connect_socket(s, plat::inet_addr("127.0.0.1"), port);
  ASSERT_EQ(r, plat::SOCKET_ERROR);
  ASSERT_EQ(plat::last_socket_error(), plat::WSAEWOULDBLOCK);
  // The refusal arrives later as FD_CONNECT carrying WSAECONNREFUSED, not as connect_socket's
  // return value.
  ASSERT_TRUE(rec.wait_for(plat::FD_CONNECT, 1));
  EXPECT_EQ(rec.notes[0].socket, s);
  EXPECT_EQ(rec.notes[0].error, plat::WSAECONNREFUSED);
  rec.settle();
  // Only the one connect note: a failed connect posts nothing further.
  EXPECT_EQ(rec.notes.size(), 1u);
  plat::close_socket(s);
}

TEST(Socket, CloseCancelsNotificationsAlreadyQueued) {
  // Two sockets become readable in the same wake-up; the handler of the
  // first closes the second, whose queued notification must not arrive.
  Listener l;
  Recorder rec;
  int peer_a, peer_b;
  Socket a = connected_socket(rec, l, plat::FD_READ, peer_a);
  Socket b = connected_socket(rec, l, plat::FD_READ, peer_b);
  std::vector<Socket> got;
  // Records the socket that fired and closes the other one, so whichever notification is delivered
  // first decides which socket survives.
  plat::Hwnd closer = plat::create_window([&](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam) {
    if (msg == kReadMsg) {
      got.push_back(static_cast<Socket>(wp));
      plat::close_socket(static_cast<Socket>(wp) == a ? b : a);
    }
    return plat::LParam(0);
  });
  // Both sockets are re-selected to closer, so their reads reach only the closing handler.
  EXPECT_EQ(plat::async_select(a, closer, kReadMsg, plat::FD_READ), 0);
  EXPECT_EQ(plat::async_select(b, closer, kReadMsg, plat::FD_READ), 0);
  ASSERT_EQ(::send(peer_a, "a", 1, 0), 1);
  ASSERT_EQ(::send(peer_b, "b", 1, 0), 1);
  // Both are readable before the loop looks.
  pollfd p[2] = {{peer_a, POLLOUT, 0}, {peer_b, POLLOUT, 0}};
  ::poll(p, 2, 100);
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return !got.empty(); }, 5s));
  rec.settle();
  // A single delivery shows that close_socket cancelled the other socket's queued notification.
  EXPECT_EQ(got.size(), 1u);
  plat::close_socket(got[0]);
  // The handler already closed the other socket, so this second close fails with WSAENOTSOCK.
  EXPECT_EQ(plat::close_socket(got[0] == a ? b : a), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAENOTSOCK);
  plat::destroy_window(closer);
  ::close(peer_a);
  ::close(peer_b);
}

TEST(Socket, HandlesAreNeverReused) {
  // Compares against the number open before, so sockets opened by earlier tests do not affect the
  // check.
  std::size_t open_before = plat::open_socket_count();
  Socket first = plat::open_socket();
  ASSERT_EQ(plat::close_socket(first), 0);
  Socket second = plat::open_socket();
  EXPECT_NE(first, second);
  // A new handle is larger than any closed one, so a stale handle cannot name a fresh socket.
  EXPECT_GT(second, first);
  plat::close_socket(second);
  EXPECT_EQ(plat::open_socket_count(), open_before);
}

TEST(Socket, CallsOnUnknownOrClosedSocketsFailWithNotASocket) {
  Socket s = plat::open_socket();
  plat::close_socket(s);
  char buf[4];
  EXPECT_EQ(plat::recv_socket(s, buf, 4), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAENOTSOCK);
  EXPECT_EQ(plat::send_socket(s, "x"), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAENOTSOCK);
  EXPECT_EQ(plat::async_select(s, 1, kReadMsg, plat::FD_READ), plat::SOCKET_ERROR);
  // INVALID_SOCKET is treated as an unknown socket as well.
  EXPECT_EQ(plat::connect_socket(plat::INVALID_SOCKET, 0, 80), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAENOTSOCK);
  EXPECT_EQ(plat::close_socket(s), plat::SOCKET_ERROR);
}

// Each text that parses must print back unchanged through inet_ntoa, and each refused one yields
// kAddrNone. Refusals include an octet over 255, too few or too many parts, stray spaces and empty
// parts.
TEST(InetAddr, TextAndBackTable) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"127.0.0.1", true}, {"10.0.0.254", true}, {"0.0.0.0", true}, {"192.168.1.20", true}, {"256.1.1.1", false},
      {"1.2.3", false},    {"1.2.3.4.5", false}, {"1.2.3.", false}, {"a.b.c.d", false},     {"", false},
      {" 1.2.3.4", false}, {"1.2.3.4 ", false},  {"1..2.3", false}, {"1234.1.1.1", false},  {"10.0.0.259", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t a = plat::inet_addr(c.text);
    if (!c.ok) {
      EXPECT_EQ(a, plat::kAddrNone);
      continue;
    }
    EXPECT_EQ(plat::inet_ntoa(a), c.text);
  }
  // Network byte order, as the system's own functions use it.
  EXPECT_EQ(plat::inet_addr("127.0.0.1"), htonl(0x7F000001));
}

}  // namespace

namespace {

TEST(Socket, SelectingAgainDoesNotLoseAQueuedReadOrClose) {
  // A handler re-selects the socket while a read notification is already
  // queued behind it; that notification is cancelled, so the new selection
  // must report the waiting data (and later the close) afresh.
  Recorder rec;
  Listener l;
  int peer;
  Socket s = connected_socket(rec, l, plat::FD_READ | plat::FD_CLOSE, peer);
  constexpr unsigned kReselect = plat::WM_USER + 77;
  plat::Hwnd reselecter = plat::create_window([&](plat::Hwnd, unsigned msg, plat::WParam, plat::LParam) {
    if (msg == kReselect) {
      // Re-selecting from inside a handler cancels any notification already queued for s, so the
      // new selection has to report pending data again.
      EXPECT_EQ(plat::async_select(s, rec.hwnd, kReadMsg, plat::FD_READ | plat::FD_CLOSE), 0);
    }
    return plat::LParam(0);
  });
  ASSERT_EQ(::send(peer, "abc", 3, 0), 3);
  // Queued before the loop sees the data: it runs ahead of the FD_READ.
  ASSERT_TRUE(plat::post_message(reselecter, kReselect, 0, 0));
  // Whatever FD_READ arrives comes from the new selection, since the earlier queued one was
  // cancelled.
  ASSERT_TRUE(rec.wait_for(plat::FD_READ, 1));
  char buf[16];
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), 3);

  ::close(peer);
  // The close is noticed, queued, and re-selected away before delivery.
  ASSERT_TRUE(plat::post_message(reselecter, kReselect, 0, 0));
  ASSERT_TRUE(rec.wait_for(plat::FD_CLOSE, 1));
  rec.settle();
  // Exactly one FD_CLOSE: the cancelled one is reported afresh, not twice.
  EXPECT_EQ(rec.count(plat::FD_CLOSE), 1u);
  plat::destroy_window(reselecter);
  plat::close_socket(s);
}

}  // namespace

namespace {

// fail_socket_call arms one failure for the named operation, hitting it after the given count of
// good calls (none when omitted); the call after the failure works again.
TEST(Socket, InjectedFailuresHitTheNamedCallOnlyAfterItsCount) {
  Recorder rec;
  Listener l;

  plat::fail_socket_call(plat::SocketOp::Open, plat::WSAEMFILE);
  // The armed Open failure hits this call, and the open right after it succeeds.
  EXPECT_EQ(plat::open_socket(), plat::INVALID_SOCKET);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAEMFILE);

  // Connect refused at once: a plain error, no notification.
  Socket s = plat::open_socket();
  ASSERT_NE(s, plat::INVALID_SOCKET);
  ASSERT_EQ(plat::async_select(s, rec.hwnd, kConnectMsg, plat::FD_CONNECT), 0);
  plat::fail_socket_call(plat::SocketOp::Connect, plat::WSAENETUNREACH);
  EXPECT_EQ(plat::connect_socket(s, plat::inet_addr("127.0.0.1"), l.port), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAENETUNREACH);
  rec.settle();
  // A connect that fails at once posts no FD_CONNECT.
  EXPECT_EQ(rec.count(plat::FD_CONNECT), 0u);
  plat::close_socket(s);

  // Send and receive fail after their count of good calls.
  int peer;
  s = connected_socket(rec, l, plat::FD_READ, peer);
  plat::fail_socket_call(plat::SocketOp::Send, plat::WSAECONNRESET, 1);
  EXPECT_EQ(plat::send_socket(s, "ab"), 2);
  // Count 1: the first send passes, this second one fails with the armed error, and the third
  // works again.
  EXPECT_EQ(plat::send_socket(s, "cd"), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAECONNRESET);
  EXPECT_EQ(plat::send_socket(s, "ef"), 2);

  ASSERT_EQ(::send(peer, "0123456789", 10, 0), 10);
  ASSERT_TRUE(rec.wait_for(plat::FD_READ, 1));
  plat::fail_socket_call(plat::SocketOp::Recv, plat::WSAECONNABORTED, 1);
  char buf[4];
  // Ten bytes read four at a time: 4, then the injected failure, which takes no data, then 4 more,
  // leaving 2.
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), 4);
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), plat::SOCKET_ERROR);
  EXPECT_EQ(plat::last_socket_error(), plat::WSAECONNABORTED);
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), 4);

  // Error 0 clears a failure still pending.
  plat::fail_socket_call(plat::SocketOp::Recv, plat::WSAECONNABORTED);
  // Arming Recv with error 0 drops the pending failure, so this read returns the last 2 bytes.
  plat::fail_socket_call(plat::SocketOp::Recv, 0);
  EXPECT_EQ(plat::recv_socket(s, buf, sizeof buf), 2);
  ::close(peer);
  plat::close_socket(s);
}

}  // namespace
