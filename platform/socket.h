// Non-blocking TCP sockets that report by window message.
//
// The fetch engine of the meta-search program drives up to twenty sockets
// from one window's message loop: it opens a socket, asks for notifications
// (async_select), starts a connect that "would block", and then waits for
// messages whose wParam is the socket and whose lParam carries the event in
// its low word and the error in its high word. This file gives exactly that
// over POSIX sockets and the thread's EventLoop.
//
//   Socket s = open_socket();
//   async_select(s, hwnd, 1224, FD_CONNECT);
//   if (connect_socket(s, inet_addr("127.0.0.1"), 80) != 0 &&
//       last_socket_error() != WSAEWOULDBLOCK) { ... "Connect Failed" ... }
//   // later: message 1224, wParam == s, socket_event(lp) == FD_CONNECT,
//   //        socket_error(lp) == 0 or WSAECONNREFUSED / WSAETIMEDOUT ...
//
// Notification rules (the ones the programs rely on):
//   - FD_CONNECT is posted once when a connect started by connect_socket
//     finishes, with the error (0 on success). A connect that the system
//     refuses at once is still reported this way when FD_CONNECT is
//     selected, so the caller sees one path for every outcome.
//   - FD_READ is posted once when data is waiting, and not again until the
//     program calls recv_socket; if data is still waiting after that call
//     another FD_READ follows. No flood while the program is busy.
//   - When the peer closes (or resets) the connection, one more notification
//     is posted: FD_CLOSE when selected, otherwise FD_READ (so that a program
//     that asked only for FD_READ reads once more and gets 0 or the error).
//     It is posted once, after the data before it has been read.
//   - FD_WRITE is posted after a successful connect and when a send that
//     would have blocked can go on.
//   - Notifications are delivered on the thread that called async_select
//     (normally the window's thread; that thread must pump its EventLoop).
//     close_socket, and async_select with no events, cancel the socket's
//     notifications, including those already queued but not yet delivered.
//     A new async_select cancels the queued ones too and then reports anew
//     what is pending (waiting data, a close the program has not read).
//   - Socket handles are never reused within a process, so a late message
//     about a closed socket can never be mistaken for a new socket's.
//
// Functions may be called from any thread; the calling thread's last error
// is kept per thread, as last_socket_error() reports it.
//
// Beside this file: the error numbers (socket_errors.h), dotted addresses
// (socket_address.h) and, for tests only, injected failures
// (socket_faults.h). The calls are in socket.cpp, the notification engine
// (async_select and the fd watches) in socket_notify.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/loop.h"
#include "platform/socket_address.h"
#include "platform/socket_errors.h"

namespace plat {

using Socket = std::uintptr_t;  // fits a WParam
inline constexpr Socket INVALID_SOCKET = ~Socket(0);
inline constexpr int SOCKET_ERROR = -1;

// Events for async_select, and the event word of a notification.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;  // accepted, never posted
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

// The parts of a notification's lParam.
constexpr long socket_event(LParam lp) { return loword(lp); }
constexpr int socket_error(LParam lp) { return hiword(lp); }

// Opens a non-blocking IPv4 TCP socket. INVALID_SOCKET on failure.
[[nodiscard]] Socket open_socket();

// Asks for `events` (FD_* bits) to be posted as message `msg` to `hwnd`.
// Replaces any earlier selection of this socket; events 0 or hwnd 0 cancels
// all notifications. SOCKET_ERROR (WSAENOTSOCK) for an unknown socket.
[[nodiscard]] int async_select(Socket s, Hwnd hwnd, unsigned msg, long events);

// Starts connecting to `addr` (network byte order, as inet_addr gives it)
// and `port` (host byte order). Returns SOCKET_ERROR with WSAEWOULDBLOCK
// when the connect goes on in the background (the usual case); any other
// error means it failed at once.
[[nodiscard]] int connect_socket(Socket s, std::uint32_t addr, std::uint16_t port);

// Sends up to `len` bytes; returns the number sent or SOCKET_ERROR
// (WSAEWOULDBLOCK when nothing can be sent now, WSAENOTCONN before the
// connect has finished). Never raises SIGPIPE.
[[nodiscard]] long send_socket(Socket s, const void* data, std::size_t len);
[[nodiscard]] long send_socket(Socket s, const std::string& data);

// Receives up to `len` bytes: the count, 0 when the peer has closed, or
// SOCKET_ERROR (WSAEWOULDBLOCK when nothing is waiting). Re-arms FD_READ.
[[nodiscard]] long recv_socket(Socket s, void* buf, std::size_t len);

// The system descriptor behind `s`, for a layer that reads and writes it
// itself (a TLS session); -1 when `s` is not open. Such reads and writes
// pass the notification engine by: after one that would block, select
// FD_READ again (which re-arms the read notification) or ask for the next
// FD_WRITE with want_write_notification.
[[nodiscard]] int socket_descriptor(Socket s);

// Asks for one FD_WRITE (when selected) as soon as `s` is writable, as a
// send that would block does. SOCKET_ERROR (WSAENOTSOCK) for an unknown
// socket.
[[nodiscard]] int want_write_notification(Socket s);

// Closes the socket and cancels its notifications. SOCKET_ERROR
// (WSAENOTSOCK) when it is not open.
int close_socket(Socket s);

// The last error of a socket call made on this thread (0 after success).
int last_socket_error();
void set_last_socket_error(int err);

// Number of sockets open in the process (for tests that check for leaks).
std::size_t open_socket_count();

}  // namespace plat
