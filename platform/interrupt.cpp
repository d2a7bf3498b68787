/*
 * Blocks SIGINT and SIGTERM in the calling thread and reads them from a non-blocking signalfd that
 * this thread's event loop watches, passing each signal number to the callback.
 */
#include "platform/interrupt.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/loop.h"

namespace plat {

bool watch_interrupts(std::function<void(int signo)> on_signal) {
  // Stays -1 until a signalfd is open; any call after that fails with EBUSY.
  static int fd = -1;
  if (fd >= 0 || !on_signal) {
    errno = EBUSY;
    return false;
  }
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &mask, nullptr) != 0) return false;
  fd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
    return false;
  }
  EventLoop::current().watch_fd(fd, kFdRead, [cb = std::move(on_signal)](short) {
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) cb(static_cast<int>(info.ssi_signo));
  });
  return true;
}

}  // namespace plat
