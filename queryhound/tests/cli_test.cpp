// The command line, run as a program in a folder of its own: a hunt
// against the fixture web that writes report.htm, the dry run that
// connects nowhere, the page parse, and the refusals with their exit codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fixture_server.h"
#include "testing/program.h"
#include "testing/temp_dir.h"

namespace {

using Outcome = fixture::ProgramOutcome;

// A profile-1 page: the total, and one hit with its abstract and size.
const char* kPage =
    "<html>Infoseek found 1,234 pages<dl><dt><a href=\"http://hit.test/a\">Red car</a>"
    "<dd>about red cars<br>(Size 12K)</dl></html>";

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// dry-run test uses to show that no report.htm was written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

// Each test gets its own fixture server and temporary folder, and the program runs with that
// folder as its working directory. So the engines.dat written in SetUp is the one it loads, and
// report.htm lands beside it.
class CommandLine : public ::testing::Test {
 protected:
  // The server must be up before its port can go into engines.dat, and the routes must exist
  // before any run. An ASSERT here stops the test before its body runs.
  void SetUp() override {
    ASSERT_TRUE(web.ok()) << web.error();
    ASSERT_FALSE(dir.path().empty());
    // Alpha's GET lands on "/s" and gets kPage with its one hit. Beta's POST lands on "/find" and
    // gets a page with no hit list, so "hits: 1" comes from Alpha alone.
    web.on("/s", fixture::Response::text(kPage));
    web.on("/find", fixture::Response::text("<html>posted</html>"));
    const std::string base = "http://127.0.0.1:" + std::to_string(web.port());
    // Records are CRLF lines, each begun by NAME=. Beta's REQ carries "POST /find $HTTP" after the
    // base, which the hunt test sees as a POST to /find with the body "q=red+car\r\n".
    std::ofstream(dir.file("engines.dat"), std::ios::binary)
        << "NAME=Alpha\r\nREQ=" << base << "/s?q=$QUERY\r\nHOME=" << base << "/\r\nID=1\r\n"
        << "NAME=Beta\r\nREQ=" << base << "/POST /find $HTTPq=$QUERY\r\nHOME=*\r\nID=2\r\n";
  }
  // An empty cwd means the fixture's own folder. The refusal test passes another folder that has
  // no engines.dat.
  Outcome Run(const std::vector<std::string>& args, const std::string& cwd = "") {
    fixture::ProgramOptions o;
    o.cwd = cwd.empty() ? dir.path() : cwd;
    return fixture::run_program(QUERYHOUND_BIN, args, o);
  }

  fixture::FixtureServer web;
  fixture::TempDir dir;
};

// The update server's reply holds a NEWS line, echoed on stdout with a prefix, and a FILE line
// whose URL ends in "../", which is refused on stderr. The hunt still runs and exits 0.
TEST_F(CommandLine, NewsFromTheUpdateServerIsPrinted) {
  web.on("/cgi-bin/qhx/getfile?filename=qh",
         fixture::Response::text("#NEWS=5,Hello;\n#FILE=1;http://127.0.0.1:1/../\n", "text/plain"));
  const std::string server = "http://127.0.0.1:" + std::to_string(web.port());
  // "--news-server" points the news fetch at the fixture server's base, so the getfile path
  // registered above is asked there.
  Outcome r = Run({"--query", "red car", "--timeout", "50", "--no-browser", "--news-server", server});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("news: Newsflash from Hound HQ: Hello\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("refused a download that names no plain file: http://127.0.0.1:1/../"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
}

TEST_F(CommandLine, HuntWritesTheReportAndOneLinePerJob) {
  // "--full" keeps abstracts in the report, and "--timeout 50" is in milliseconds, the unit named
  // in the range refusal below.
  Outcome r = Run({"--query", "red car", "--match", "any", "--timeout", "50", "--full", "--no-browser"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("all: Hunt Complete\n"), std::string::npos) << r.out;
  // Each job line is tab-separated: engine name, "WEB", a dash, then more fields. Only the start
  // of the line is matched.
  EXPECT_NE(r.out.find("job\tAlpha\tWEB\t-\t2052\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("job\tBeta\tWEB\t-\t2052\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
  std::string report = ReadFile(dir.file("report.htm"));
  EXPECT_NE(report.find("<TITLE>queryhound - Search Report</TITLE>"), std::string::npos);
  // The row, with the query's words marked in the title (bold is the default).
  EXPECT_NE(report.find("<a href=\"http://hit.test/a\"><b>red</b> <b>car</b></a>"), std::string::npos);
  // There is exactly one request per engine, Alpha's first. The space in "red car" arrives as "+"
  // in both the GET query and Beta's POST body.
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/s?q=red+car");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, "q=red+car\r\n");
}

TEST_F(CommandLine, DryRunPrintsTheRequestsAndConnectsNowhere) {
  Outcome r = Run({"--query", "red car", "--match", "any", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string port = std::to_string(web.port());
  // The dry run prints each job's header and its raw request text. Job 1's header must start the
  // output, at offset 0.
  EXPECT_EQ(r.out.find("=== job 1: Alpha WEB - -> 127.0.0.1:" + port + "\nGET /s?q=red+car HTTP/1.0\r\n"), 0u) << r.out;
  EXPECT_NE(r.out.find("=== job 2: Beta WEB - -> 127.0.0.1:" + port + "\nPOST /find HTTP 1.0\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("=== 2 jobs\n"), std::string::npos);
  // Zero accepted connections and an empty report.htm read, taken together, show that the dry run
  // neither reached the server nor wrote a report.
  EXPECT_EQ(web.connections_accepted(), 0u);
  EXPECT_TRUE(ReadFile(dir.file("report.htm")).empty());
}

// The page is read from a file with profile 1 and no server. "1,234" prints as 1234 without its
// comma, "Next:" is empty because kPage has no next link, and each hit is a tab-separated line of
// title, URL, size and abstract.
TEST_F(CommandLine, ParsePagePrintsTotalNextPageAndHits) {
  std::ofstream(dir.file("page.html"), std::ios::binary) << kPage;
  Outcome r = Run({"--parse-page", dir.file("page.html"), "--profile", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Total: 1234\nNext: \nRed car\thttp://hit.test/a\t12K\tabout red cars\n");
}

// A missing engines.dat exits with 1. Every usage error in the table exits with 2 and names the
// offending option or value on stderr.
TEST_F(CommandLine, RefusalsAndTheirExitCodes) {
  fixture::TempDir empty;
  Outcome missing = Run({"--query", "x"}, empty.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Unable to Load Engines File 'engines.dat'"), std::string::npos) << missing.err;

  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--query", "x", "--match", "sometimes"}, "--match"},
      {{"--query", "x", "--engine", "9"}, "no engine with profile number 9"},
      {{"--query", "x", "--hits", "many"}, "--hits"},
      {{"--bogus"}, "--bogus"},
      {{"--parse-page", "page.html"}, "--profile 1..12"},
  };
  for (const Case& c : cases) {
    Outcome r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // No refusal got as far as connecting to the fixture server.
  EXPECT_EQ(web.connections_accepted(), 0u);
}

// Each message is matched with its "queryhound: " prefix and its newline, and every refusal also
// carries the hint to run --help. A missing value, as with "--profile" or "--query" given last, is
// refused in the same way as a bad one.
TEST_F(CommandLine, NumbersOutOfRangeAndMissingValuesAreRefusedInTheProgramsWords) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--query", "x", "--packcount", "21"}, "queryhound: --packcount needs 1..20\n"},
      {{"--query", "x", "--port", "0"}, "queryhound: --port needs 1..65535\n"},
      {{"--query", "x", "--hits", "1000000000"}, "queryhound: --hits needs a whole number 0..999999999\n"},
      {{"--query", "x", "--timeout", "-5"}, "queryhound: --timeout needs milliseconds 1..3600000\n"},
      {{"--query", "x", "--type", "news"}, "--type needs web, site, link, url, title or usenet, not 'news'\n"},
      {{"--query", "x", "--profile"}, "queryhound: --profile needs 1..12\n"},
      {{"--query"}, "queryhound: --query needs a text\n"},
  };
  for (const Case& c : cases) {
    Outcome r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'queryhound --help'.\n"), std::string::npos) << r.err;
  }
}

// Of two options that write one setting, the one given last wins.
TEST_F(CommandLine, TheLastOfTwoOpposedOptionsWins) {
  // "bold" and "abstracts" say what the report must show after the options run in the given order.
  // The two cases hold the same four options, with each pair swapped.
  struct Case {
    std::vector<std::string> order;
    bool bold, abstracts;
  } cases[] = {
      {{"--no-bold", "--bold", "--titles-only", "--full"}, true, true},
      {{"--bold", "--no-bold", "--full", "--titles-only"}, false, false},
  };
  for (const Case& c : cases) {
    // The fixed part of the command. Each case's options go after it, so their order is the one
    // parsed.
    std::vector<std::string> args = {"--query", "red car", "--match", "any", "--timeout", "50", "--no-browser"};
    args.insert(args.end(), c.order.begin(), c.order.end());
    Outcome r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each run rewrites report.htm in the same folder, so this read sees only the current case's
    // report.
    std::string report = ReadFile(dir.file("report.htm"));
    // Bold shows as the marked query word. Abstracts show as ">about ", the start of kPage's
    // abstract right after a tag.
    EXPECT_EQ(report.find("<b>red</b>") != std::string::npos, c.bold) << report;
    EXPECT_EQ(report.find(">about ") != std::string::npos, c.abstracts) << report;
  }
}

TEST_F(CommandLine, HelpListsEveryOptionAndTheExitStatuses) {
  // Help prints to stdout and exits 0. The loop also asks for the "Exit status" and "Ctrl-C"
  // sections.
  Outcome r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option :
       {"--query",     "--match", "--hits", "--engine",    "--domain",     "--type",        "--timeout",
        "--packcount", "--proxy", "--port", "--dry-run",   "--sort",       "--titles-only", "--full",
        "--no-dups",   "--dups",  "--bold", "--no-bold",   "--no-browser", "--parse-page",  "--profile",
        "--home",      "--url",   "--help", "Exit status", "Ctrl-C"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
