// The command line, run as a program: output lines, exit status, Ctrl-C.
// Every run answers its lookups from a hosts file (--hosts).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/program.h"
#include "testing/temp_dir.h"

namespace {

using Outcome = fixture::ProgramOutcome;
using fixture::output_lines;

// RANGEPROBE_DATA names the directory holding demo-hosts; every test passes this path with
// --hosts.
const std::string kHosts = std::string(RANGEPROBE_DATA) + "/demo-hosts";

// Runs the program; when `interrupt_after` appears on its stdout, sends
// it SIGINT (`interrupts` times, each after the previous one's echo).
Outcome RunProgram(const std::vector<std::string>& args, const std::string& interrupt_after = "", int interrupts = 1) {
  // With no interrupt_after, no interrupt_when is set and the program runs to its own end.
  fixture::ProgramOptions o;
  int sent = 0;
  std::size_t looked = 0;
  if (!interrupt_after.empty()) {
    // The harness calls this with the output so far and sends SIGINT when it returns true; the
    // first signal waits for interrupt_after, each later one for the program's echo of the
    // previous one.
    o.interrupt_when = [&](const Outcome& so_far) {
      if (sent >= interrupts) return false;
      std::size_t at = so_far.out.find(sent == 0 ? interrupt_after : "Please wait for search to stop.", looked);
      if (at == std::string::npos) return false;
      // The next search starts one past this match, so the same echo cannot trigger a second
      // signal.
      looked = at + 1;
      ++sent;
      return true;
    };
  }
  return fixture::run_program(RANGEPROBE_BIN, args, o);
}

TEST(CommandLine, ScansARangeInOrderAndPrintsTheCounters) {
  // In order and without carry, ten slots ask .250 to .259 in one batch; every next address is
  // past 254, so the run ends after 10 tries.
  Outcome r = RunProgram({"--hosts", kHosts, "--no-random", "10.20.30.250"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output_lines(r.out), (std::vector<std::string>{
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

  // The name is typed in upper case and echoed as typed, while the table still finds its address;
  // --no-reset keeps the fourth part, 7, as the start.
  Outcome look = RunProgram(
      {"--hosts", kHosts, "--lookup", "WWW.lab.example", "--no-reset", "--no-random", "--max-tries", "10"});
  EXPECT_EQ(look.status, 0) << look.err;
  std::vector<std::string> lines = output_lines(look.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "WWW.lab.example: 10.20.30.7");
  EXPECT_EQ(lines[1], "Scanning from 10.20.30.7");

  // Without --no-reset the fourth part of the looked-up address is set to 1 before the scan
  // starts.
  Outcome reset = RunProgram({"--hosts", kHosts, "--lookup", "www.lab.example", "--no-random", "--max-tries", "10"});
  EXPECT_NE(reset.out.find("Scanning from 10.20.30.1\n"), std::string::npos) << reset.out;

  // A name with no address prints one "Not Found" line, exits 1 and starts no scan.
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
      {{"--ui-script", "scan.script", "10.0.0.1"}, "the start address is typed into the window"},
      {{"--show", "--carry"}, "--carry is an option of the command-line scan"},
      {{"--ui-script"}, "--ui-script needs a file"},
      {{"--style", "Fusion", "10.0.0.1"}, "--style is an option of the window"},
  };
  // Each case gets --hosts prepended, so only the refused argument differs; status 2 marks a usage
  // error, with the message on stderr and nothing on stdout.
  for (auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--hosts", kHosts});
    Outcome r = RunProgram(args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no scan was started";
  }
  // A hosts file that cannot be read exits 1, not the usage status 2.
  Outcome bad_hosts = RunProgram({"--hosts", "/nonexistent/hosts", "10.0.0.1"});
  EXPECT_EQ(bad_hosts.status, 1);
  Outcome help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  // The help text must name every option the program accepts.
  for (const char* option : {"--random", "--no-random", "--carry", "--max-tries", "--lookup", "--reset", "--no-reset",
                             "--clear", "--bell", "--hosts", "--ui-script", "--show", "--style"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// Random public addresses are asked about only when the user says so.
TEST(CommandLine, TheScanWalksUpUnlessRandomIsAskedFor) {
  // Neither --random nor --no-random is given, yet the output still starts with the in-order
  // banner from the typed address.
  Outcome r = RunProgram({"--hosts", kHosts, "--max-tries", "10", "10.20.30.240"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Scanning from 10.20.30.240\n", 0), 0u) << r.out;
}

TEST(CommandLine, CtrlCStopsARandomScanLikeS) {
  // A random scan never ends by itself, so one SIGINT is sent once the banner's "until stopped"
  // appears; the program echoes the stop message, prints its counters and exits 0.
  Outcome r = RunProgram({"--hosts", kHosts, "--random", "1.2.3.4"}, "until stopped");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = output_lines(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "Scanning random addresses until stopped (Ctrl-C)");
  EXPECT_EQ(lines[lines.size() - 2], "Please wait for search to stop.");
  EXPECT_EQ(lines.back().rfind("Try's: ", 0), 0u) << lines.back();
}

// The window run from a script: the splash clicked away, the options panel opened and random
// turned off, a start address typed, a scan over the demo hosts table, the
// hit list read, and the window closed when the script ends.
TEST(CommandLine, UiScriptRunsTheWindowAndPrintsATranscript) {
  fixture::TempDir dir("rangeprobe-script");
  const std::string scan = dir.file("scan.script");
  // Each script line is one action on a named control; "until" waits for text to appear in a list,
  // "dump" prints a control, and '#' starts a comment.
  std::ofstream(scan) << "# a scan from 10.20.30.250 in order\n"
                         "window rangeprobe\n"
                         "click Panel1  # the splash: a click ends it early\n"
                         "click Crl\n"
                         "check AutoRad 0\n"
                         "click OKButton\n"
                         "type Start4Address 10\n"
                         "type Start3Address 20\n"
                         "type Start2Address 30\n"
                         "type Start1Address \"250\"\n"
                         "click G\n"
                         "until ListBox2 \"router\"\n"
                         "dump ListBox2\n"
                         "dump Start1Address\n";
  // Only the open and close lines and the two dumps are printed; clicks, typing and the wait leave
  // no trace, and the quotes around "250" are not part of the typed text.
  Outcome r = RunProgram({"--hosts", kHosts, "--ui-script", scan});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output_lines(r.out), (std::vector<std::string>{
                                     "window \"rangeprobe\" opened",
                                     "ListBox2 listbox \"\" rows=1",
                                     "  10.20.30.254         router.lab.example",
                                     "Start1Address edit \"250\"",
                                     "window \"rangeprobe\" closed",
                                 }));

  const std::string bad = dir.file("bad.script");
  // The second line names a control that does not exist: the run stops there with status 2 and a
  // "script:2:" error, so the third line never runs, though the window was still opened and
  // closed.
  std::ofstream(bad) << "type Start4Address 10\nclick Nothing\ndump\n";
  Outcome b = RunProgram({"--hosts", kHosts, "--ui-script", bad});
  EXPECT_EQ(b.status, 2);
  EXPECT_EQ(b.err, "script:2: no control named Nothing in window \"rangeprobe\"\n");
  EXPECT_EQ(b.out, "window \"rangeprobe\" opened\nwindow \"rangeprobe\" closed\n");
}

TEST(CommandLine, NumbersOutOfRangeMissingValuesAndWindowOptionsAreRefused) {
  // The whole error line is matched here, including the program-name prefix.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--seed", "0", "10.0.0.1"}, "rangeprobe: --seed needs a whole number from 1 to 4294967295\n"},
      {{"--seed", "4294967296", "10.0.0.1"}, "rangeprobe: --seed needs a whole number from 1 to 4294967295\n"},
      {{"--max-tries", "ten", "10.0.0.1"}, "rangeprobe: --max-tries needs a whole number of 1 or more\n"},
      {{"10.0.0.1", "--max-tries"}, "rangeprobe: --max-tries needs a whole number of 1 or more\n"},
      {{"10.0.0.1", "--hosts"}, "rangeprobe: --hosts needs a file\n"},
      {{"10.0.0.1", "10.0.0.2"}, "rangeprobe: more than one start address\n"},
      // The option as it was typed, of the two that write one setting.
      {{"--show", "--no-random"}, "rangeprobe: --no-random is an option of the command-line scan"},
  };
  // Each case also checks the pointer to --help that ends every usage error.
  for (auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--hosts", kHosts});
    Outcome r = RunProgram(args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(see rangeprobe --help)\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no scan was started";
  }
}

}  // namespace
