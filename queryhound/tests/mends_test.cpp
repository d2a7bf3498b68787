// Hostile input and hard ends: a domain code, a POST template or a
// server's Location can never split a request; only http, https and
// relative addresses become links of the report; running out of memory,
// Ctrl-C, a closed pipe, a folder given as a page and a missing domain.dat
// each end the command line in its own words.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "queryhound/engine/memory.h"
#include "queryhound/engine/query.h"
#include "queryhound/engine/report.h"
#include "queryhound/engine/search.h"
#include "testing/fixture_server.h"
#include "testing/program.h"
#include "testing/temp_dir.h"

namespace queryhound {
namespace {

// The request line and the header names of a request, as a server splits
// it: lines end at CR LF, a bare CR or LF; words at spaces and tabs.
struct SplitRequest {
  std::vector<std::string> request_line_words;
  std::vector<std::string> header_names;
};

SplitRequest Split(const std::string& request) {
  SplitRequest out;
  std::string head = request.substr(0, request.find("\r\n\r\n"));
  std::vector<std::string> lines(1);
  for (char c : head) {
    if (c == '\r' || c == '\n') {
      if (!lines.back().empty()) lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  std::string word;
  for (char c : lines[0] + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) out.request_line_words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  for (std::size_t i = 1; i < lines.size(); ++i) out.header_names.push_back(lines[i].substr(0, lines[i].find(':')));
  return out;
}

TEST(HostileRequest, ADomainCodeOrATemplateNeverSplitsTheRequest) {
  struct Case {
    const char* name;
    const char* templ;
    const char* domain;
  } cases[] = {
      {"GET, CR in the code", "http://e.test/s?q=$QUERY&d=$DOMAIN", "uk\rX-Injected: yes"},
      {"GET, tab in the code", "http://e.test/s?q=$QUERY&d=$DOMAIN", "uk\tHTTP/1.1"},
      {"POST, CR LF in the code", "http://e.test/POST /find $HTTPq=$QUERY&d=$DOMAIN", "uk\r\nX-Injected: yes"},
      {"POST, tab in the path", "http://e.test/POST /find\tx $HTTPq=$QUERY", ""},
      {"POST, CR in the path", "http://e.test/POST /find\rX-Injected: yes $HTTPq=$QUERY", ""},
      {"POST, LF in the body", "http://e.test/POST /find $HTTPq=$QUERY\nX-Injected: yes", ""},
  };
  for (const Case& c : cases) {
    QueryTarget target;
    target.profile = 2;
    target.domain = c.domain;
    MatchMode mode = kMatchAll;
    for (bool proxy : {false, true}) {
      std::string url = FillTemplate(c.templ, target, "red car", mode, 10);
      SplitRequest r = Split(SearchRun::BuildRequest(url, "", proxy));
      // "GET target HTTP/1.0", or the POST template's "POST target HTTP 1.0".
      const bool post = std::string(c.templ).find("/POST") != std::string::npos;
      EXPECT_EQ(r.request_line_words.size(), post ? 4u : 3u) << c.name << (proxy ? " (proxy)" : "");
      for (const std::string& h : r.header_names) EXPECT_NE(h, "X-Injected") << c.name;
    }
  }
}

TEST(HostileRequest, DomainCodeIsEscapedLikeTheQuery) {
  QueryTarget target;
  target.domain = "u k";
  MatchMode mode = kMatchAll;
  EXPECT_EQ(FillTemplate("http://e.test/s?d=$DOMAIN", target, "x", mode, 10), "http://e.test/s?d=.u+k");
  target.domain = "uk";
  EXPECT_EQ(FillTemplate("http://e.test/s?d=$DOMAIN", target, "x", mode, 10), "http://e.test/s?d=.uk");
}

TEST(HostileRequest, LocationWithBlanksStaysOneTarget) {
  EXPECT_EQ(Split(SearchRun::BuildRequest("http://e.test/next page\tHTTP/1.1", "", false)).request_line_words,
            (std::vector<std::string>{"GET", "/next%20page%09HTTP/1.1", "HTTP/1.0"}));
}

// The row of a hit whose address is `url`, from a report of that one hit.
std::string ReportOf(const std::string& url) {
  EngineList engines(1);
  engines[0].name = "Alpha";
  engines[0].profile = 1;
  engines[0].selected = true;
  DomainList domains;
  ResultList results;
  ResultJob job;
  job.profile = 1;
  ResultRecord hit;
  hit.title = "Red car";
  hit.url = url;
  hit.size = "12K";
  AppendResult(results, job, hit);
  results.records.back().url = url;  // as a project file may hold it, without clean-up
  ProfileCounters totals{};
  ProfileCounters displayed{};
  ReportSettings settings;
  settings.bold = false;
  ReportInput in{results, engines, domains, false, totals, displayed, settings};
  return BuildReport(in);
}

TEST(ReportLinks, OnlyHttpHttpsAndRelativeAddressesBecomeLinks) {
  struct Case {
    const char* url;
    bool link;
  } cases[] = {
      {"http://hit.test/a", true},         {"HTTPS://hit.test/a", true},       {"page.html?a=1&b=2", true},
      {"/local/page.html", true},          {"javascript:alert(1)", false},     {"JavaScript:alert(1)", false},
      {" \tjava\tscript:alert(1)", false}, {"javascript&#58;alert(1)", false}, {"data:text/html,<b>x</b>", false},
      {"file:///etc/passwd", false},       {"vbscript:msgbox", false},
  };
  for (const Case& c : cases) {
    std::string report = ReportOf(c.url);
    EXPECT_EQ(report.find("<PRE><a href=") != std::string::npos, c.link) << c.url;
    // Linked or not, the size column starts at the same visible place.
    std::size_t row = report.find("Red car");
    ASSERT_NE(row, std::string::npos) << c.url;
    std::string rest = report.substr(row);
    if (c.link) rest.erase(rest.find("</a>"), 4);
    EXPECT_EQ(rest.find("12K"), 62u) << c.url;
  }
}

TEST(OutOfMemory, AFailedAllocationEndsTheProgramWithItsMessage) {
  EXPECT_EXIT(
      {
        InstallOutOfMemoryHandler(nullptr);
        OnAllocationFailure();
      },
      ::testing::ExitedWithCode(kOutOfMemoryExit), "^Out of memory Error\n$");
}

// A real allocation that fails: the address space is limited to what the
// process holds now and a little more, then a large block is asked for.
TEST(OutOfMemory, AnAllocationBeyondTheAddressSpaceLimitEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit that bites";
#else
  constexpr rlim_t kHeadroom = 32u << 20;      // room for the test's own small allocations
  constexpr std::size_t kTooLarge = 1u << 30;  // far beyond the headroom
  EXPECT_EXIT(
      {
        InstallOutOfMemoryHandler(nullptr);
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + kHeadroom;
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(99);
        std::vector<char> block(kTooLarge);
        std::_Exit(block.empty() ? 98 : 97);
      },
      ::testing::ExitedWithCode(kOutOfMemoryExit), "^Out of memory Error\n$");
#endif
}

TEST(OutOfMemory, TheReceiveBufferMayFailAndGoOn) {
  InstallOutOfMemoryHandler(nullptr);
  TolerateAllocationFailure scope;
  EXPECT_THROW(OnAllocationFailure(), std::bad_alloc);
}

// ---------------------------------------------------------------------------
// The command line.

using Outcome = fixture::ProgramOutcome;

const char* kPage =
    "<html>Infoseek found 1,234 pages<dl><dt><a href=\"http://hit.test/a\">Red car</a>"
    "<dd>about red cars<br>(Size 12K)</dl></html>";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

class CommandLineEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.ok()) << web.error();
    base = "http://127.0.0.1:" + std::to_string(web.port());
  }
  void Engines(const std::vector<std::string>& paths) {
    std::ofstream f(dir.file("engines.dat"), std::ios::binary);
    int id = 1;
    for (const std::string& p : paths) {
      f << "NAME=E" << id << "\r\nREQ=" << base << p << "?q=$QUERY\r\nHOME=*\r\nID=" << id << "\r\n";
      ++id;
    }
  }
  Outcome Run(const std::vector<std::string>& args, fixture::ProgramOptions o = {}) {
    o.cwd = dir.path();
    return fixture::run_program(QUERYHOUND_BIN, args, o);
  }

  fixture::FixtureServer web;
  fixture::TempDir dir;
  std::string base;
};

TEST_F(CommandLineEnds, CtrlCCancelsWritesTheReportOfWhatWasFoundAndExits130) {
  web.on("/fast", fixture::Response::text(kPage));
  fixture::Response stall = fixture::Response::text("<html>never ends");
  stall.stall_after = 3;
  web.on("/slow", stall);
  Engines({"/fast", "/slow"});
  fixture::ProgramOptions o;
  bool sent = false;
  o.interrupt_when = [&sent](const Outcome& so_far) {
    // Once the fast engine's page is parsed and the slow one is receiving.
    if (sent || so_far.out.find("Downloading") == std::string::npos ||
        so_far.out.find("HTTP/1.0 200 OK") == std::string::npos)
      return false;
    return sent = true;
  };
  Outcome r = Run({"--query", "red car", "--packcount", "2", "--no-browser"}, o);
  EXPECT_EQ(r.status, 130) << r.out << r.err;
  EXPECT_NE(r.out.find("all: Search Cancelled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("report: "), std::string::npos) << r.out;
  std::string report = ReadFile(dir.file("report.htm"));
  EXPECT_NE(report.find("http://hit.test/a"), std::string::npos) << report;
}

TEST_F(CommandLineEnds, AClosedPipeOnStdoutStillLeavesTheReport) {
  web.on("/s", fixture::Response::text(kPage));
  Engines({"/s"});
  Outcome r = fixture::run_program(
      "/bin/sh",
      {"-c",
       std::string("cd '") + dir.path() + "' && '" + QUERYHOUND_BIN +
           "' --query 'red car' --timeout 50 --no-browser | head -1 > /dev/null; echo \"status ${PIPESTATUS:-x}\""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(dir.file("report.htm")).find("http://hit.test/a"), std::string::npos) << r.out << r.err;
}

TEST_F(CommandLineEnds, AFolderIsNoPageAndAMissingDomainListIsSaid) {
  Engines({"/s"});
  Outcome folder = Run({"--parse-page", dir.path(), "--profile", "1"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("cannot read"), std::string::npos) << folder.err;

  Outcome domains = Run({"--query", "x", "--domain", "uk", "--dry-run"});
  EXPECT_EQ(domains.status, 1);
  EXPECT_NE(domains.err.find("domain.dat is missing"), std::string::npos) << domains.err;
}

}  // namespace
}  // namespace queryhound
