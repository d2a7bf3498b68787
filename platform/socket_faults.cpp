// Failures asked for by fail_socket_call, kept per thread and per SocketOp,
// and taken by the socket calls through injected_error.

#include "platform/socket_faults.h"

#include "platform/socket_table.h"

namespace plat {
namespace {

struct Injected {
  int error = 0;
  int after = 0;
};
thread_local Injected t_injected[4];

}  // namespace

void fail_socket_call(SocketOp op, int error, int after) {
  t_injected[static_cast<int>(op)] = Injected{error, error ? after : 0};
}

namespace detail {

int injected_error(SocketOp op) {
  Injected& i = t_injected[static_cast<int>(op)];
  if (i.error == 0) return 0;
  if (i.after > 0) {
    --i.after;
    return 0;
  }
  int err = i.error;
  i.error = 0;
  return err;
}

}  // namespace detail
}  // namespace plat
