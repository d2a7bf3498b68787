// Ctrl-C (SIGINT) and SIGTERM as events of a thread's loop.
//
// A command-line run stops on Ctrl-C the way the window's own stop button
// does, on the loop's thread. An asynchronous handler may run on any thread
// at any moment (and under ThreadSanitizer only at some later point, which
// can be never for a thread that is busy), so instead the two signals are
// blocked in the whole process and read from a signalfd that the calling
// thread's loop watches.
//
// Call it before the program starts any thread: threads inherit the blocked
// mask, and a thread that did not block the signals would take them with
// their default action. Programs started through the shell "open" get the
// signals back unblocked.
#pragma once

#include <functional>

namespace plat {

// Calls on_signal(signo) on this thread's loop for every SIGINT or SIGTERM
// that arrives. Once per process. False when the signals cannot be watched
// (errno tells why).
[[nodiscard]] bool watch_interrupts(std::function<void(int signo)> on_signal);

}  // namespace plat
