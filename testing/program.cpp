/*
 * Runs a program in a child process and collects its stdout and stderr through two pipes until
 * both close or the deadline passes. The argument vector is built first, then the pipes, then
 * posix_spawn puts the pipes' write ends on descriptors 1 and 2 and moves into options.cwd if one
 * is given. A poll loop drains both pipes in 4096-byte reads and, after each pass, asks the
 * caller's predicate whether to send SIGINT. When the deadline passes the child is killed, and a
 * spawned child is then reaped with waitpid; output_lines splits captured text into lines for
 * assertions.
 */
#include "testing/program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace fixture {

ProgramOutcome run_program(const std::string& path, const std::vector<std::string>& args,
                           const ProgramOptions& options) {
  ProgramOutcome r;
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // `words` outlives `argv` and is not resized afterwards, so these data() pointers stay valid
  // through posix_spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  // On any failure before the spawn, the outcome keeps status -1, which means the program never
  // ran.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return r;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = -1;
  int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return r;
  }

  const auto deadline = std::chrono::steady_clock::now() + options.deadline;
  bool open[2] = {true, true};
  while (open[0] || open[1]) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      r.timed_out = true;
      break;
    }
    pollfd fds[2] = {{open[0] ? out_pipe[0] : -1, POLLIN, 0}, {open[1] ? err_pipe[0] : -1, POLLIN, 0}};
    // Each wait lasts at most 100 ms, so the deadline and interrupt_when are checked often even
    // while the child is silent; a closed pipe's slot holds fd -1, which poll ignores.
    int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 100)));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got <= 0)
        open[i] = false;
      else
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
    }
    if (options.interrupt_when && options.interrupt_when(r)) ::kill(pid, SIGINT);
  }
  if (r.timed_out) ::kill(pid, SIGKILL);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A child ended by a signal reports 128 plus the signal number, e.g. 128 + 9 = 137 after the
  // SIGKILL that follows a time-out.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

std::vector<std::string> output_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A last line without a newline is kept and a trailing newline adds no empty line: "a\nb\n" and
  // "a\nb" both give {"a", "b"}, and "" gives no lines.
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

}  // namespace fixture
