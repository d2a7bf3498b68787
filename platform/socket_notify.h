// The notification engine's calls for the socket calls: how a change of a
// socket's state reaches its fd watch and its window. Not for use outside
// platform/socket*.cpp; every call expects detail::g_mu held.
//
//   e.read_armed = true;            // the program read: watch for data again
//   detail::refresh_anywhere(s, e);
//
//   detail::connect_finished(s, e, err);  // posts FD_CONNECT (and FD_WRITE)
#pragma once

#include "platform/socket_table.h"

namespace plat::detail {

// Applies the poll events the socket needs now to its watch: at once on
// the owner thread, else through a task on the owner's loop.
void refresh_anywhere(Socket s, Entry& e);

// A finished connect: clears `connecting` and posts FD_CONNECT with `err`
// (and FD_WRITE after a success).
void connect_finished(Socket s, Entry& e, int err);

// The socket's pending error (SO_ERROR) as an errno value.
int pending_socket_error(int fd);

}  // namespace plat::detail
