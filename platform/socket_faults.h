// Socket failures for tests: the ones loopback never produces.
//
// A test makes the next socket call of a kind fail with a chosen error,
// without touching the system: a socket that cannot be opened, a connect
// refused at once, a send that fails, a read that breaks after some data.
// Only tests include this header.
//
//   fail_socket_call(SocketOp::Recv, WSAECONNABORTED, 1);  // the 2nd recv fails
//   ... drive the program ...
//   fail_socket_call(SocketOp::Recv, 0);                    // cleared
#pragma once

namespace plat {

enum class SocketOp { Open, Connect, Send, Recv };

// After `after` more calls of `op` on this thread (on open sockets) have
// gone to the system, the next one fails with `error`. One failure per op
// is pending at a time; error 0 clears it.
void fail_socket_call(SocketOp op, int error, int after = 0);

}  // namespace plat
