// Runs one of our programs as a user runs it, for the command-line tests:
// its own process, a working directory, stdout and stderr captured apart,
// SIGINT on request (Ctrl-C), and a deadline after which it is killed, so a
// hanging program fails its test instead of hanging the run.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct ProgramOutcome {
  int status = -1;  // exit code; 128 + signal when killed; -1 if it never ran
  std::string out, err;
  bool timed_out = false;  // the deadline passed and it was killed
};

struct ProgramOptions {
  std::string cwd;  // empty: the caller's working directory
  std::chrono::milliseconds deadline{20000};
  // Asked after every read with the output so far; each time it answers
  // true the program gets one SIGINT.
  std::function<bool(const ProgramOutcome& so_far)> interrupt_when;
};

ProgramOutcome run_program(const std::string& path, const std::vector<std::string>& args,
                           const ProgramOptions& options = {});

// The lines of a program's output, without their line ends.
std::vector<std::string> output_lines(const std::string& text);

}  // namespace fixture
