// The command line, run as a program in a folder of its own against a
// loopback site: the tree and the file list it prints, downloads, refused
// URLs, and the options it saves and reads back.
#include <gtest/gtest.h>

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
      {{}, 2, "no URL"},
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
  for (const char* option : {"--follow-local", "--follow-parent", "--auto-follow", "--follow-external", "--max-depth",
                             "--include", "--exclude", "--check-length", "--min-size", "--max-size", "--dl-dir",
                             "--dl-threads", "--save-options", "--download", "--timeout", "Exit status", "Ctrl-C"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace crawlbench
