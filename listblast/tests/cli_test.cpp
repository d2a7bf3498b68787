// The command line, run as a program against the fixture web: what
// "expand" prints, what "submit" prints and writes, Ctrl-C during a run,
// and the refusals with their messages and exit codes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "listblast/engine/project_file.h"
#include "listblast/tests/test_files.h"
#include "testing/fixture_server.h"
#include "testing/program.h"

namespace {

using listblast::test::Slurp;

using std::chrono::milliseconds;

using Outcome = fixture::ProgramOutcome;

// Runs the program with `args`. While it runs, `interrupt_when` is asked
// between reads; once it says yes the program gets one SIGINT.
Outcome RunProgram(const std::vector<std::string>& args, const std::function<bool()>& interrupt_when = {}) {
  fixture::ProgramOptions o;
  bool interrupted = false;
  if (interrupt_when) {
    // The assignment inside the condition latches: the first time interrupt_when says yes,
    // `interrupted` becomes true, and every later call short-circuits to false, so the program
    // gets at most one SIGINT.
    o.interrupt_when = [&](const Outcome&) { return !interrupted && (interrupted = interrupt_when()); };
  }
  // The lambda holds references to `interrupted` and `interrupt_when`, locals of this function, so
  // it is only used while run_program is running here.
  return fixture::run_program(LISTBLAST_BIN, args, o);
}

// Each test gets its own fixture web on loopback and a scratch directory that holds the engine
// file and any CSV or project files.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.ok()) << web.error();
    ASSERT_FALSE(dir.empty());
    // Only the path is set here; every test writes the file itself through WriteEngines.
    engines = dir + "/submit.dat";
  }

  // One record per (name, request, flags).
  void WriteEngines(const std::vector<std::vector<std::string>>& rows) {
    // Binary mode keeps the CR LF pairs exactly as written, and each call overwrites the file.
    // Every row needs at least three strings: the name, the request template and the FLAG value.
    std::ofstream out(engines, std::ios::binary);
    for (const auto& e : rows)
      out << "ENGINE=" << e[0] << "\r\nREQUEST=" << e[1] << "\r\nCATEGORIES=c0,c1\r\nHOMEPAGE=http://home.test/\r\n"
          << "SUBMITPAGE=http://www.sub.test/add.html\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=" << e[2] << "\r\n";
  }

  fixture::FixtureServer web;
  listblast::test::TempDir scratch;
  // `dir` is initialised from `scratch`, which works only because `scratch` is declared above it
  // and so is constructed first.
  const std::string dir = scratch.path();
  std::string engines;
};

TEST_F(CommandLine, ExpandPrintsTheRequestWithoutSendingIt) {
  WriteEngines({{"Poster", web.url("/add/POSTIT u=$URL&e=$EMAIL&d=$DESCRIPTION&c=$CATEGORY"), "REFERER"}});
  Outcome r = RunProgram({"expand", "--engines", engines, "--engine", "Poster", "--email", "ann@lee.test", "--url",
                          "http://one.test/", "--url", "http://two.test/", "--category", "Business", "--description",
                          "two words\r\nX: y", "--site", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string port = std::to_string(web.port());
  // "--site 2" picks the second URL, "Business" comes out as c1 (the second of the engine's
  // "c0,c1"), spaces become "+", and the CR LF in the description passes through unencoded.
  std::string body = "u=http://two.test/&e=ann@lee.test&d=two+words\r\nX:+y&c=c1";
  EXPECT_EQ(r.out, "verb: POST\nhost: 127.0.0.1\nport: " + port +
                       "\nobject: /add\nreferer: sub.test/add.html\n"
                       "headers:\nAccept: text/html\r\nContent-type: application/x-www-form-urlencoded\r\n"
                       "body (" +
                       std::to_string(body.size()) + " bytes):\n" + body + "\n");

  // The same from a project file, whose third slot is its only site.
  listblast::ProjectData p;
  p.pers.email = "p@x.test";
  p.slots[2].prop.url = "http://three.test/";
  // Category index 0 selects c0. The empty description gives "d=", and slots 0 and 1 stay empty,
  // so slot 2 counts as site 1.
  p.slots[2].desc.category = 0;
  std::string error;
  ASSERT_TRUE(listblast::WriteProjectFile(dir + "/p.lbl", p, error)) << error;
  r = RunProgram({"expand", "--engines", engines, "--engine", "Poster", "--project", dir + "/p.lbl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nu=http://three.test/&e=p@x.test&d=&c=c0\n"), std::string::npos) << r.out;
  // Neither expand run contacts the server.
  EXPECT_EQ(web.request_count(), 0u);
}

TEST_F(CommandLine, SubmitPrintsRowsAndCountersAndWritesOneCsvPerSite) {
  web.on("/ok", fixture::Response::text("thanks"));
  web.on("/gone", fixture::Response::status_only("HTTP/1.0 404 Not Found"));
  WriteEngines({{"Good", web.url("/ok?u=$URL"), ""},
                {"Gone", web.url("/gone"), ""},
                {"Firms", web.url("/ok?c=$COMPANY"), "COMPANY"}});
  Outcome r = RunProgram({"submit", "--engines", engines, "--all-engines", "--email", "ann@lee.test", "--url",
                          "http://one.test/", "--url", "http://two.test/", "--category", "Personal", "--csv", dir});
  ASSERT_EQ(r.status, 0) << r.err;
  // Every row must be printed except site 2's Firms. Firms is sent for the first site only, and on
  // site 2 it counts as skipped without a row.
  for (const char* line : {"site 1  Good", "site 1  Gone", "site 2  Good", "site 2  Firms"}) {
    SCOPED_TRACE(line);
    std::size_t at = r.out.find(line);
    EXPECT_EQ(at == std::string::npos, std::string(line) == "site 2  Firms") << r.out;
  }
  EXPECT_NE(r.out.find("site 1  http://one.test/  Waiting: 0  Passed: 2  Failed: 1  Skipped: 0"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("site 2  http://two.test/  Waiting: 0  Passed: 1  Failed: 1  Skipped: 1"), std::string::npos)
      << r.out;
  std::string csv2 = Slurp(dir + "/site-2.csv");
  // Finds the end of the second line of the CSV. Only the first line (the site's URL) and the rows
  // after the second line are compared, so the second line's content goes unchecked.
  std::size_t date_end = csv2.find("\r\n", csv2.find("\r\n") + 2);
  ASSERT_NE(date_end, std::string::npos);
  EXPECT_EQ(csv2.substr(0, csv2.find("\r\n")), "http://two.test/");
  // The rows come out sorted by engine name. A skipped engine has an empty status, and the 404
  // reads "URL not found".
  EXPECT_EQ(csv2.substr(date_end + 2), "Firms,\r\nGone,URL not found\r\nGood,Success\r\n");
  EXPECT_NE(r.out.find("status list written to " + dir + "/site-1.csv"), std::string::npos);
  // Five requests in all: Good, Gone and Firms for site 1, then Good and Gone for site 2.
  EXPECT_EQ(web.request_count(), 5u);
}

TEST_F(CommandLine, CtrlCStopsEachWorkerAfterItsCurrentRequest) {
  fixture::Response slow = fixture::Response::text("slow");
  slow.delay_ms = 800;
  web.on("/slow", slow);
  std::vector<std::vector<std::string>> rows;
  // Each response is held for 800 ms, so all eight workers are still in their first request when
  // the eighth one arrives.
  for (int i = 0; i < 14; ++i) rows.push_back({"Slow" + std::to_string(10 + i), web.url("/slow"), ""});
  WriteEngines(rows);
  // One site, 14 engines: 14 / 2 + 1 = 8 workers, the last with 7 engines.
  Outcome r = RunProgram(
      {"submit", "--engines", engines, "--all-engines", "--email", "a@b.test", "--url", "http://one.test/"},
      [&] { return web.request_count() >= 8; });
  // An interrupted submit exits with status 1, not 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("interrupted; waiting for each worker's current request"), std::string::npos) << r.out;
  // Eight first requests passed, and the remaining 14 - 8 = 6 engines stay waiting because no
  // worker starts another request.
  EXPECT_NE(r.out.find("Waiting: 6  Passed: 8  Failed: 0"), std::string::npos) << r.out;
  EXPECT_EQ(web.request_count(), 8u);
}

TEST_F(CommandLine, ExpandPrintsTheTargetExactlyAsItGoesOut) {
  web.on("/add", fixture::Response::text("thanks"));
  // Bytes of 128 and above in the template's own text and in a value.
  WriteEngines({{"High", web.url("/add?x=\xE9\xFF&t=$TITLE&u=$URL"), ""}});
  std::vector<std::string> site = {"--engines", engines,     "--engine", "High",
                                   "--email",   "a@b.test",  "--url",    "http://one.test/#\xE0",
                                   "--title",   "Caf\xE9 #1"};
  std::vector<std::string> expand = {"expand"}, submit = {"submit"};
  expand.insert(expand.end(), site.begin(), site.end());
  submit.insert(submit.end(), site.begin(), site.end());
  Outcome printed = RunProgram(expand);
  ASSERT_EQ(printed.status, 0) << printed.err;
  Outcome sent = RunProgram(submit);
  ASSERT_EQ(sent.status, 0) << sent.err;
  ASSERT_EQ(web.request_count(), 1u);
  const std::string target = web.requests()[0].target;
  // High bytes become %XX, '#' becomes %23 and the space "+", while the URL's "://" and "/" are
  // left as they are.
  EXPECT_EQ(target, "/add?x=%E9%FF&t=Caf%E9+%231&u=http://one.test/%23%E0");
  // expand's object line must match the target the server actually received, byte for byte.
  EXPECT_NE(printed.out.find("\nobject: " + target + "\n"), std::string::npos) << printed.out;
}

TEST_F(CommandLine, CtrlCEndsARunWhoseServerTricklesWithinTheReceiveTimeOut) {
  // The head at one byte a second: the request lasts until the 10 s
  // receive time-out, which bounds the whole head.
  fixture::Response trickle = fixture::Response::raw_bytes("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nthanks");
  trickle.trickle = 1;
  trickle.trickle_gap_ms = 1000;
  web.on("/trickle", trickle);
  WriteEngines({{"Trickle", web.url("/trickle"), ""}});
  fixture::ProgramOptions o;
  // The harness gives up after 30 s; timed_out is expected to stay false, so the run must end on
  // its own.
  o.deadline = milliseconds(30000);
  int interrupts = 0;
  // `++interrupts` yields 1, a true value, and makes the first clause false from then on, so one
  // SIGINT is sent once the request has arrived.
  o.interrupt_when = [&](const Outcome&) { return interrupts == 0 && web.request_count() == 1 && ++interrupts; };
  auto t0 = std::chrono::steady_clock::now();
  Outcome r = fixture::run_program(
      LISTBLAST_BIN,
      {"submit", "--engines", engines, "--all-engines", "--email", "a@b.test", "--url", "http://one.test/"}, o);
  // Fifteen seconds leaves room for the 10 s receive time-out but not for a head trickled to its
  // end, which at one byte a second would take far longer.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, milliseconds(15000));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("site 1  Trickle"), std::string::npos) << r.out;
  // Ctrl-C does not cut the trickling request short: it ends by the receive time-out and is
  // counted as failed.
  EXPECT_NE(r.out.find("The operation timed out"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Waiting: 0  Passed: 0  Failed: 1  Skipped: 0"), std::string::npos) << r.out;
}

TEST_F(CommandLine, RefusalsSayWhyAndExitNonZero) {
  WriteEngines({{"Good", web.url("/ok"), ""}});
  std::string broken = dir + "/broken.lbl";
  {
    // The explicit length of eight bytes keeps the \xFF and \x10 bytes in the file exactly as
    // written.
    std::ofstream(broken, std::ios::binary) << std::string(
        "\x05"
        "Haven\xFF\x10",
        8);
  }
  // An ordinary file, passed where --csv expects a folder.
  std::string file = dir + "/file";
  { std::ofstream(file) << "x"; }
  std::vector<std::string> site = {"--engines", engines,    "--engine", "Good",
                                   "--email",   "a@b.test", "--url",    "http://one.test/"};
  // Each case built by `with` adds options to a submit command that would otherwise run, so
  // exactly one thing is wrong.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = {"submit"};
    a.insert(a.end(), site.begin(), site.end());
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;  // on stderr
  };
  // Errors found while reading the command line exit with 2. Errors found after it (files, engine
  // names, the email, the site list) exit with 1. The message is searched for in stderr only.
  std::vector<Case> cases = {
      {"no command", {}, 2, "usage: listblast"},
      {"unknown option", with({"--colour", "red"}), 2, "unknown option '--colour'"},
      {"eleven keywords", with({"--keyword", "1", "--keyword", "2",  "--keyword", "3", "--keyword", "4",
                                "--keyword", "5", "--keyword", "6",  "--keyword", "7", "--keyword", "8",
                                "--keyword", "9", "--keyword", "10", "--keyword", "11"}),
       2, "at most ten keywords"},
      {"unknown category", with({"--category", "Gardening"}), 2, "unknown category 'Gardening'"},
      {"CSV folder is a file", with({"--csv", file}), 1, "Fatal Error opening file"},
      {"no engine file",
       {"submit", "--engines", dir + "/none.dat", "--all-engines", "--email", "a@b.test", "--url", "http://one.test/"},
       1,
       "Error finding engine input file (" + dir + "/none.dat)"},
      {"unknown engine",
       {"submit", "--engines", engines, "--engine", "Bad", "--email", "a@b.test", "--url", "http://one.test/"},
       1,
       "no engine named 'Bad'"},
      {"no email",
       {"submit", "--engines", engines, "--engine", "Good", "--url", "http://one.test/"},
       1,
       "Email address must be filled in under Personal"},
      {"no sites", {"submit", "--engines", engines, "--engine", "Good", "--email", "a@b.test"}, 1, "No URLs entered!"},
      {"missing project",
       {"submit", "--engines", engines, "--engine", "Good", "--project", dir + "/none.lbl"},
       1,
       "Error:  File Not Found"},
      {"broken project",
       {"submit", "--engines", engines, "--engine", "Good", "--project", broken},
       1,
       "broken.lbl: The project file"},
  };
  // SCOPED_TRACE names the failing case, since all of them share one set of EXPECT lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = RunProgram(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // No refusal gets as far as sending a request.
  EXPECT_EQ(web.request_count(), 0u);
}

TEST_F(CommandLine, CommandsNumbersAndSiteOptionsAreRefusedInTheProgramsWords) {
  WriteEngines({{"Good", web.url("/ok"), ""}});
  struct Case {
    std::vector<std::string> args;
    std::string message;  // on stderr, before the pointer to --help
  } cases[] = {
      {{"frob"}, "listblast: unknown command 'frob'\n"},
      {{"--engines", engines}, "listblast: give a command: submit or expand\n"},
      {{"submit", "expand"}, "listblast: unexpected argument 'expand'\n"},
      {{"expand", "--engines", engines, "--engine", "Good", "--site", "6"}, "--site takes a number from 1 to 5\n"},
      {{"expand", "--engines", engines, "--engine", "Good", "--site", "0"}, "--site takes a number from 1 to 5\n"},
      {{"submit", "--title", "T", "--url", "http://one.test/"}, "--title belongs to a site: give --url first\n"},
      {{"submit", "--url", "http://" + std::string(506, 'a')}, "a URL has at most 512 characters\n"},
      {{"submit", "--engine", "Good", "--url"}, "--url needs a value\n"},
      {{"submit", "--project", "p.lbl", "--url", "http://one.test/"}, "give the sites by --project or by --url"},
      {{"submit", "--engine", "Good", "--site", "2"}, "listblast: --site is an option of expand, not of submit\n"},
      {{"expand", "--engine", "Good", "--csv=" + dir}, "listblast: --csv is an option of submit, not of expand\n"},
      {{"expand", "--all-engines"}, "listblast: --all-engines is an option of submit, not of expand\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Outcome r = RunProgram(c.args);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Every refusal here exits with 2 and ends with the pointer to --help.
    EXPECT_NE(r.err.find("(see listblast --help)\n"), std::string::npos) << r.err;
  }
  EXPECT_EQ(web.request_count(), 0u);
}

TEST_F(CommandLine, HelpDescribesBothCommandsWhereverItIsAsked) {
  // Help is reached as an option, as a command, and as an option after a command, and each form
  // exits 0 and prints the text for both commands.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"help"}, {"submit", "--help"}}) {
    Outcome r = RunProgram(args);
    EXPECT_EQ(r.status, 0);
    for (const char* text :
         {"usage: listblast", "--engines", "--engine", "--project", "--first", "--fax", "--url", "--keyword",
          "--category", "submit:", "--all-engines", "--csv", "expand:", "--site", "Exit status", "Ctrl-C"}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace
