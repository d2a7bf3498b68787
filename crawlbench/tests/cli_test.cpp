// The command line, run as a program in a folder of its own against a
// loopback site: the tree and the file list it prints, downloads, refused
// URLs, and the options it saves and reads back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "crawlbench/engine/options.h"
#include "crawlbench/tests/harness.h"
#include "testing/program.h"

namespace crawlbench {
namespace {

using crawlbench::testing::CountOf;
using crawlbench::testing::ReadAll;
using fixture::FixtureServer;
using fixture::Response;
using fixture::TempDir;

using Outcome = fixture::ProgramOutcome;

// Runs the program with `cwd` as its working directory.
Outcome RunProgram(const std::string& cwd, const std::vector<std::string>& args) {
  fixture::ProgramOptions o;
  o.cwd = cwd;
  return fixture::run_program(CRAWLBENCH_BIN, args, o);
}

void ServeSite(FixtureServer& web) {
  web.on("/index.htm", Response::text("<a href=a/one.htm><a href=two.htm><a href=f.zip><a href=g.gif>"));
  web.on("/a/one.htm", Response::text("<a href=../two.htm>"));
  web.on("/two.htm", Response::text("two"));
  web.on("/f.zip", Response::text("zip-bytes"));
  web.on("/g.gif", Response::text("gif-bytes"));
}

TEST(CommandLine, ExploresPrintsTheTreeAndDownloadsMatchingFiles) {
  FixtureServer web;
  ServeSite(web);
  TempDir cwd;
  Outcome r = RunProgram(cwd.path(), {"--follow-local", "-1", "--download", "ZIP", web.url("/index.htm")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Indented tree with each node's state, then the file list.
  EXPECT_NE(r.out.find("Sites:\n  " + web.url("/index.htm") + " [explored]\n    " + web.url("/a/one.htm") +
                       " [explored]\n    " + web.url("/two.htm") + " [explored]\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Files (2):\n  " + web.url("/f.zip") + "\n  " + web.url("/g.gif") + "\n"), std::string::npos)
      << r.out;
  // One progress line per downloaded file; only the matching file.
  EXPECT_EQ(CountOf(r.out, "Downloaded " + web.url("/f.zip") + "\n"), 1) << r.out;
  EXPECT_EQ(CountOf(r.out, "Downloaded "), 1) << r.out;
  EXPECT_EQ(ReadAll(cwd.file("dl/f.zip")), "zip-bytes");
  EXPECT_FALSE(std::filesystem::exists(cwd.file("dl/g.gif")));
  // Progress: the log entries, on standard error and in cbench.log.
  EXPECT_EQ(CountOf(r.err, "Browsing " + web.url("/two.htm") + "\n"), 1) << r.err;
  EXPECT_EQ(CountOf(ReadAll(cwd.file("cbench.log")), "Finished browsing "), 3);
}

TEST(CommandLine, ADownloadBrokenOffMakesTheExitStatusOne) {
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=cut.zip>"));
  web.on("/cut.zip", Response{.body = std::string(50000, 'c'), .close_after = 2000});
  TempDir cwd;
  Outcome r = RunProgram(cwd.path(), {"--download", "all", web.url("/index.htm")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(CountOf(r.err, "Download problem with " + web.url("/cut.zip") + ": "), 1) << r.err;
  EXPECT_EQ(ReadAll(cwd.file("dl/cut.zip")).size(), 2000u);  // the part is kept
  // The summary says it failed; only the log's status text says otherwise.
  EXPECT_EQ(CountOf(r.out, "Download failed " + web.url("/cut.zip") + " (broken off"), 1) << r.out;
  EXPECT_EQ(CountOf(r.out, "Downloaded "), 0) << r.out;
}

TEST(CommandLine, FilesNotFetchedAndUnreadableStartPagesMakeTheExitStatusOne) {
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=gone.zip><a href=here.zip>"));
  web.on("/gone.zip", Response::status_only("HTTP/1.0 404 Not Found"));
  web.on("/here.zip", Response::text("here"));
  web.on("/broken.htm", Response::status_only("HTTP/1.0 500 Internal Server Error"));
  TempDir cwd;
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--download", "all", web.url("/index.htm")}, "Skipped "},  // gone.zip: HTTP error 404
      {{web.url("/broken.htm")}, "HTTP error 500"},
      {{"http://127.0.0.1:1/"}, "connection problem"},
  };
  for (const Case& c : cases) {
    Outcome r = RunProgram(cwd.path(), c.args);
    EXPECT_EQ(r.status, 1) << c.args.back() << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Sites:\n"), std::string::npos) << r.out;
  }
  EXPECT_EQ(ReadAll(cwd.file("dl/here.zip")), "here");
}

// Ctrl-C is Cancel Browse: the walk stops, what was found is printed, and
// the status is 130.
TEST(CommandLine, CtrlCCancelsPrintsTheTreeAndExits130) {
  FixtureServer web;
  std::string links;
  for (int i = 0; i < 50; ++i) links += "<a href=p" + std::to_string(i) + ".htm>";
  web.on("/index.htm", Response::text(links));
  Response slow = Response::text("slow");
  slow.delay_ms = 200;
  web.on_prefix("/p", slow);
  TempDir cwd;
  fixture::ProgramOptions o;
  o.cwd = cwd.path();
  bool sent = false;
  o.interrupt_when = [&sent](const Outcome& so_far) {
    if (sent || so_far.err.find("Browsing http") == std::string::npos ||
        so_far.err.find("/p1.htm") == std::string::npos)
      return false;
    return sent = true;
  };
  Outcome r = fixture::run_program(CRAWLBENCH_BIN, {"--follow-local", "-1", "--download", "all", web.url("/index.htm")},
                                   o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.out.find("Sites:\n  " + web.url("/index.htm") + " [explored]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[not explored]"), std::string::npos) << r.out;  // the pages still queued
  EXPECT_LT(web.request_count(), 51u);
}

// Settings saved on can be switched off for one run.
TEST(CommandLine, NegativeFormsSwitchSavedOptionsOff) {
  FixtureServer web;
  ServeSite(web);
  web.on("/a/deep.htm", Response::text("<a href=../two.htm>"));
  web.on("/start.htm", Response::text("<a href=a/deep.htm>"));
  TempDir cwd;
  ASSERT_EQ(RunProgram(cwd.path(), {"--follow-parent", "--auto-follow", "--save-options"}).status, 0);
  COptions o;
  ASSERT_TRUE(LoadOptions(cwd.file(kOptionsFile), o));
  EXPECT_EQ(o.follow_parent, 1);
  EXPECT_EQ(o.auto_follow, 1);
  Outcome r = RunProgram(cwd.path(), {"--no-follow-parent", "--no-auto-follow", "--follow-local", "-1",
                                      "--save-options", web.url("/start.htm")});
  ASSERT_EQ(r.status, 0) << r.err;
  // /two.htm lies above /a/: shown, not followed.
  EXPECT_NE(r.out.find(web.url("/two.htm") + " [not explored]"), std::string::npos) << r.out;
  ASSERT_TRUE(LoadOptions(cwd.file(kOptionsFile), o));
  EXPECT_EQ(o.follow_parent, 0);
  EXPECT_EQ(o.auto_follow, 0);
}

// --timeout bounds a whole request: a page and a file sent a few bytes at a
// time give up after it, however steadily the bytes come.
TEST(CommandLine, TimeoutBoundsAWholeRequest) {
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=slow.htm><a href=slow.zip>"));
  Response trickle = Response::text(std::string(4000, 't'));
  trickle.trickle = 1;
  trickle.trickle_gap_ms = 10;  // 40 s for the whole body
  web.on("/slow.htm", trickle);
  web.on("/slow.zip", trickle);
  TempDir cwd;
  auto start = std::chrono::steady_clock::now();
  Outcome r = RunProgram(cwd.path(),
                         {"--timeout", "1", "--follow-local", "-1", "--download", "all", web.url("/index.htm")});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.timed_out);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Download problem with " + web.url("/slow.zip") + ": The operation timed out"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find(web.url("/slow.htm") + " [explored]"), std::string::npos) << r.out;
}

// A head sent at one byte a second never lets a single wait run out; only
// the bound on the whole request ends it.
TEST(CommandLine, TimeoutBoundsATrickledHead) {
  FixtureServer web;
  Response head;
  head.raw = true;
  head.body = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Padding: " + std::string(60, 'p') +
              "\r\n\r\n<a href=never.htm>";
  head.trickle = 1;
  head.trickle_gap_ms = 1000;  // 100 s for the head
  web.on("/index.htm", head);
  TempDir cwd;
  auto start = std::chrono::steady_clock::now();
  Outcome r = RunProgram(cwd.path(), {"--timeout", "2", web.url("/index.htm")});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.timed_out);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(r.status, 1) << r.err;  // the start page could not be read
  EXPECT_NE(r.err.find("File " + web.url("/index.htm") + " connection problem: The operation timed out"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("never.htm"), std::string::npos) << r.out;
}

// Past a file size limit the write fails (EFBIG) and is reported; the
// signal that would end the program is ignored.
TEST(CommandLine, AFileSizeLimitIsADownloadProblem) {
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=big.zip>"));
  web.on("/big.zip", Response::text(std::string(200000, 'b')));
  TempDir cwd;
  fixture::ProgramOptions o;
  o.cwd = cwd.path();
  // 40 blocks (512 or 1024 bytes each, as the shell counts) is below 200,000.
  Outcome r = fixture::run_program(
      "/bin/sh", {"-c", "ulimit -f 40 && exec \"$0\" --download all \"$1\"", CRAWLBENCH_BIN, web.url("/index.htm")}, o);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Download problem with " + web.url("/big.zip") + ": File too large"), std::string::npos)
      << r.err;
}

// On a terminal (script(1) gives the program one) a long download shows
// how far it got.
TEST(CommandLine, ADownloadShowsProgressOnATerminal) {
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
  FixtureServer web;
  web.on("/index.htm", Response::text("<a href=long.zip>"));
  Response slow = Response::text(std::string(30000, 'l'));
  slow.trickle = 1000;
  slow.trickle_gap_ms = 100;  // 3 s
  web.on("/long.zip", slow);
  TempDir cwd;
  const std::string command = std::string(CRAWLBENCH_BIN) + " --download all " + web.url("/index.htm");
  fixture::ProgramOptions o;
  o.cwd = cwd.path();
  Outcome r = fixture::run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" bytes downloaded, 0 file(s) queued"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(cwd.file("dl/long.zip")).size(), 30000u);
}

TEST(CommandLine, RefusesWhatIsNotAnHttpUrlOrAnOption) {
  TempDir cwd;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"ftp://127.0.0.1/x"}, 1, "You must specify a HTTP URL."},
      {{"--check-length", "sometimes", "http://127.0.0.1/"}, 2, "--check-length"},
      {{"--follow-local", "many", "http://127.0.0.1/"}, 2, "whole number"},
      {{"--frobnicate"}, 2, "unknown option"},
      {{}, 2, "usage: crawlbench"},  // no display: the usage instead of the window
  };
  for (const Case& c : cases) {
    Outcome r = RunProgram(cwd.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // Nothing but the log, which the program opens when it starts.
  for (const auto& e : std::filesystem::directory_iterator(cwd.path())) EXPECT_EQ(e.path().filename(), "cbench.log");
}

TEST(CommandLine, SavedOptionsAreTheSettingsOfLaterRuns) {
  FixtureServer web;
  ServeSite(web);
  TempDir cwd;
  Outcome saved = RunProgram(cwd.path(),
                             {"--follow-local", "-1", "--include", "GIF", "--dl-dir", "got", "--save-options"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  COptions o;
  ASSERT_TRUE(LoadOptions(cwd.file(kOptionsFile), o));
  EXPECT_EQ(o.local_follow_max, -1);
  EXPECT_EQ(o.include_extensions, "GIF");
  // No flags: the saved settings apply (every local page, GIF files only).
  Outcome r = RunProgram(cwd.path(), {"--download", "all", web.url("/index.htm")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountOf(r.out, "[explored]"), 3) << r.out;
  EXPECT_NE(r.out.find("Files (1):\n  " + web.url("/g.gif") + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(cwd.file("got/g.gif")), "gif-bytes");
}

TEST(CommandLine, NumbersOutOfRangeAndMissingValuesAreRefused) {
  TempDir cwd;
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--follow-local", "2147483648", "http://127.0.0.1/"},
       "crawlbench: --follow-local needs a whole number from -2147483648 to 2147483647\n"},
      {{"--max-size", "12k", "http://127.0.0.1/"}, "crawlbench: --max-size needs a whole number"},
      {{"--timeout", "0", "http://127.0.0.1/"}, "crawlbench: --timeout needs a positive number of seconds\n"},
      {{"--dl-dir", "", "http://127.0.0.1/"}, "crawlbench: --dl-dir needs a directory\n"},
      {{"http://127.0.0.1/", "--dl-threads"}, "crawlbench: --dl-threads needs a whole number"},
      {{"-5"}, "crawlbench: unknown option '-5'\n"},
  };
  for (const Case& c : cases) {
    Outcome r = RunProgram(cwd.path(), c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'crawlbench --help'.\n"), std::string::npos) << r.err;
  }
  Outcome help = RunProgram(cwd.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--follow-local",
                             "--follow-parent",
                             "--auto-follow",
                             "--follow-external",
                             "--max-depth",
                             "--include",
                             "--exclude",
                             "--check-length",
                             "--min-size",
                             "--max-size",
                             "--dl-dir",
                             "--dl-threads",
                             "--save-options",
                             "--download",
                             "--timeout",
                             "Exit status",
                             "Ctrl-C",
                             "--no-follow-parent",
                             "--no-auto-follow",
                             "130",
                             "refused by the server"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace crawlbench
