// The command line, run as a program: output lines, exit status, Ctrl-C.
// Every run answers its lookups from a hosts file (--hosts).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

const std::string kHosts = std::string(RANGEPROBE_DATA) + "/demo-hosts";

// Starts the program; when `interrupt_after` appears on its stdout, sends
// it SIGINT (`interrupts` times, each after the previous one's echo).
Outcome RunProgram(std::vector<std::string> args, const std::string& interrupt_after = "", int interrupts = 1) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<char*> argv;
    std::string bin = RANGEPROBE_BIN;
    argv.push_back(bin.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool out_open = true, err_open = true;
  int sent = 0;
  std::size_t looked = 0;
  while ((out_open || err_open) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, 100) < 0) break;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        (i == 0 ? out_open : err_open) = false;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      }
    }
    if (!interrupt_after.empty() && sent < interrupts) {
      std::size_t at = r.out.find(sent == 0 ? interrupt_after : std::string("Please wait for search to stop."), looked);
      if (at != std::string::npos) {
        looked = at + 1;
        kill(pid, SIGINT);
        ++sent;
      }
    }
  }
  if (out_open || err_open) kill(pid, SIGKILL);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    v.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return v;
}

TEST(CommandLine, ScansARangeInOrderAndPrintsTheCounters) {
  Outcome r = RunProgram({"--hosts", kHosts, "--no-random", "10.20.30.250"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "Scanning from 10.20.30.250",
                              "10.20.30.254         router.lab.example",
                              "Try's: 10  Hits: 1  Total Try's: 10  Total Hits: 1",
                          }));
}

TEST(CommandLine, CarryMaxTriesAndLookup) {
  Outcome carry = RunProgram({"--hosts", kHosts, "--no-random", "--carry", "--max-tries", "20", "10.20.30.250"});
  EXPECT_EQ(carry.status, 0) << carry.err;
  EXPECT_NE(carry.out.find("10.20.31.3           lab2-door.lab.example\n"), std::string::npos) << carry.out;
  EXPECT_NE(carry.out.find("Try's: 20  "), std::string::npos) << carry.out;

  Outcome look = RunProgram({"--hosts", kHosts, "--lookup", "WWW.lab.example", "--no-reset", "--no-random",
                         "--max-tries", "10"});
  EXPECT_EQ(look.status, 0) << look.err;
  std::vector<std::string> lines = Lines(look.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "WWW.lab.example: 10.20.30.7");
  EXPECT_EQ(lines[1], "Scanning from 10.20.30.7");

  Outcome reset = RunProgram({"--hosts", kHosts, "--lookup", "www.lab.example", "--no-random", "--max-tries", "10"});
  EXPECT_NE(reset.out.find("Scanning from 10.20.30.1\n"), std::string::npos) << reset.out;

  Outcome missing = RunProgram({"--hosts", kHosts, "--lookup", "nowhere.example"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "nowhere.example: Not Found\n");
}

TEST(CommandLine, BadArgumentsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--no-random", "10.0.x.1"}, "'x' is not a valid integer value"},
      {{"--no-random", "10.0.-1.1"}, "'-1' is not a valid integer value"},
      {{"--no-random", "-1.0.0.1"}, "'-1' is not a valid integer value"},
      {{"--no-random", "10.0.0. 1"}, "' 1' is not a valid integer value"},
      {{"--no-random", "10..0.1"}, "'' is not a valid integer value"},
      {{"--no-random", "10.0.1"}, "is not a start address A.B.C.D"},
      {{"--max-tries", "0", "10.0.0.1"}, "--max-tries needs"},
      {{"--frobnicate", "10.0.0.1"}, "unknown option --frobnicate"},
      {{"--lookup", "a.example", "10.0.0.1"}, "not both"},
      {{"--no-random"}, "no start address"},
  };
  for (auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--hosts", kHosts});
    Outcome r = RunProgram(args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no scan was started";
  }
  Outcome bad_hosts = RunProgram({"--hosts", "/nonexistent/hosts", "10.0.0.1"});
  EXPECT_EQ(bad_hosts.status, 1);
  Outcome help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--random", "--no-random", "--carry", "--max-tries", "--lookup", "--reset",
                             "--no-reset", "--clear", "--bell", "--hosts"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

TEST(CommandLine, CtrlCStopsARandomScanLikeS) {
  Outcome r = RunProgram({"--hosts", kHosts, "1.2.3.4"}, "until stopped");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "Scanning random addresses until stopped (Ctrl-C)");
  EXPECT_EQ(lines[lines.size() - 2], "Please wait for search to stop.");
  EXPECT_EQ(lines.back().rfind("Try's: ", 0), 0u) << lines.back();
}

}  // namespace
