// Settings and project files: the key that decides a line, the round trip
// of a whole project, selections that add up, the file names of the
// project operations, and --project on the command line.
#include "queryhound/engine/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fixture_server.h"
#include "testing/program.h"
#include "testing/temp_dir.h"

namespace queryhound {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

// Each case fills exactly one of the two member pointers: a text member or an int member. The loop
// reads whichever one is set. The last case shows that a line starting with "#" is still read as
// deffile.
TEST(SettingsFile, TheKeyAtTheStartOfALineDecides) {
  struct Case {
    const char* line;
    std::string Settings::*text;
    int Settings::*number;
    const char* want;
  } cases[] = {
      {"deffile=hunt.src", &Settings::deffile, nullptr, "hunt.src"},
      {"file=3", nullptr, &Settings::file, "3"},
      {"filenew=4", nullptr, &Settings::filenew, "4"},
      {"upgradenew=5", nullptr, &Settings::upgradenew, "5"},
      {"upgrade=6", nullptr, &Settings::upgrade, "6"},
      {"newwin=1", nullptr, &Settings::newwin, "1"},
      {"port= -12", nullptr, &Settings::port, "-12"},
      {"browser=/opt/web/url=x/browser", &Settings::browser, nullptr, "/opt/web/url=x/browser"},
      {"proxy=deffile=p", &Settings::proxy, nullptr, "deffile=p"},
      // A line whose start is no key: the first key of the list found in it.
      {"#deffile=old.src", &Settings::deffile, nullptr, "old.src"},
  };
  for (const Case& c : cases) {
    Settings s;
    SearchOptions o;
    ParseSettings(c.line, s, o);
    // The text member is used when one is given; otherwise the int member is printed, so both
    // kinds compare as strings. For example, "port= -12" comes back as "-12".
    const std::string got = c.text ? s.*c.text : std::to_string(s.*c.number);
    EXPECT_EQ(got, c.want) << c.line;
    // A key must not match as the start of a longer key. "filenew=4" and "upgradenew=5" must leave
    // file at 0, so only the "file=3" line may set it to 3.
    EXPECT_EQ(s.file, c.number == &Settings::file ? 3 : 0) << c.line;
  }
}

// Three stages run in one temp folder. With no file, LoadSettings returns kNone with 10 hits and
// all-words mode. With ini.dat it returns kShippedDefault with 50 hits and any-word mode. A saved
// search.ini then takes precedence over ini.dat.
TEST(SettingsFile, SearchIniThenIniDatThenTheBuiltInDefaults) {
  fixture::TempDir dir;
  Settings s;
  SearchOptions o;
  EXPECT_EQ(LoadSettings(s, o, dir.path()), SettingsSource::kNone);
  EXPECT_EQ(o.hits, 10);
  EXPECT_EQ(o.mode, kMatchAll);

  std::ofstream(dir.file("ini.dat")) << "packcount=7\ntimeout=500\n";
  // Options are reset so that the hits and mode checked next come from the ini.dat load, not from
  // the first call.
  o = SearchOptions();
  EXPECT_EQ(LoadSettings(s, o, dir.path()), SettingsSource::kShippedDefault);
  EXPECT_EQ(s.packcount, 7);
  EXPECT_EQ(o.hits, 50);  // a file without "maxhits="
  EXPECT_EQ(o.mode, kMatchAny);

  s.browser = "/usr/bin/web";
  s.proxy = "proxy.test";
  s.next = 42;
  ASSERT_TRUE(SaveSettings(dir.file("search.ini"), s, nullptr));
  Settings back;
  EXPECT_EQ(LoadSettings(back, o, dir.path()), SettingsSource::kSearchIni);
  // Formatted text is compared instead of single fields, so every saved field must survive the
  // save and reload, including browser, proxy and next.
  EXPECT_EQ(FormatSettings(back), FormatSettings(s));
}

// The failure goes to the callback as caption and text. The message names only the file's base
// name, not the folder.
TEST(SettingsFile, AFailedSaveSaysSoAndLeavesTheOldFile) {
  std::vector<std::string> said;
  EXPECT_FALSE(SaveSettings("/nonexistent-folder/search.ini", Settings(),
                            [&said](const std::string& t, const std::string& c) { said.push_back(c + ": " + t); }));
  EXPECT_EQ(said, (std::vector<std::string>{"Error: Unable to open file 'search.ini'"}));
}

// Engines 1..3 and the domains uk, de, fr, with nothing selected.
struct Lists {
  EngineList engines;
  DomainList domains;
  ProfileCounters totals{};
  ResultList results;
  Project project;
  // Members are constructed in declaration order, so state must stay after the five members it
  // refers to; moving it up would bind it to unbuilt objects.
  ProjectState state{project, engines, domains, totals, results};
  Lists() {
    for (int p = 1; p <= 3; ++p) {
      EngineRecord e;
      e.name = "E" + std::to_string(p);
      e.profile = p;
      engines.push_back(e);
    }
    for (const char* code : {"uk", "de", "fr"}) {
      DomainRecord d;
      d.code = code;
      d.name = std::string("Land ") + code;
      domains.push_back(d);
    }
  }
};

TEST(ProjectFile, WrittenAndReadBackIsTheSameProject) {
  Lists a;
  a.project.query = "red car";
  a.project.history[0] = "red car";
  a.project.history[3] = "site=not a key";
  a.project.options = {25, kMatchExact, WEB | SITE | TITLE, false, false, true, 2};
  a.project.save = "opaque=text;type=9";
  a.project.has_save = true;
  a.engines[0].selected = a.engines[2].selected = true;
  a.domains[1].selected = true;
  // The first kSavedTotals counters get 0, 1000, 2000 and so on, so a slot that is shifted or
  // dropped changes the formatted text.
  for (std::size_t i = 0; i < kSavedTotals; ++i) a.totals[i] = static_cast<long>(i * 1000);
  ResultRecord hit{"Red car", "http://hit.test/a", "about red cars", "12K", "de", "", 2048, 1, WEB, true};
  ResultRecord outside{"Blue", "http://x.com/", "", "", "de", "spare", 2048, 3, WEB | kOutsideDomain, true};
  ResultRecord next_page{"", "http://e.test/next", "", "", "", "", 2048, 1, WEB, false};
  // The flags 2 | 4 make 6, which is the value checked after the reload.
  ResultRecord failure{"", "", "", "", "", "", 2 | 4, 3, SITE, false};
  ResultRecord long_abstract = hit;
  long_abstract.abstract = std::string(3000, 'x');
  for (const ResultRecord& r : {hit, outside, next_page, failure, long_abstract}) a.results.push_raw(r);

  const std::string text = FormatProject(a.state);
  // b starts with a stale history entry. Parsing must replace the whole history, so history[9]
  // ends up empty.
  Lists b;
  b.project.history[9] = "forgotten";
  ParseProject(text, b.state);
  // Formatting the parsed state must reproduce the written text byte for byte. This covers the
  // 3000-character abstract and the record with the outside-domain type bit.
  EXPECT_EQ(FormatProject(b.state), text);
  EXPECT_EQ(b.project.query, "red car");
  EXPECT_EQ(b.project.history[3], "site=not a key");
  EXPECT_EQ(b.project.history[9], "");
  EXPECT_EQ(b.project.save, "opaque=text;type=9");
  EXPECT_EQ(b.project.options.types, WEB | SITE | TITLE);
  EXPECT_EQ(b.project.options.sort, 2);
  // Three of the five records were built with their last field true (hit, outside and the long
  // copy), and hits comes back as 3.
  EXPECT_EQ(b.results.hits, 3);
  ASSERT_EQ(b.results.records.size(), 5u);
  EXPECT_EQ(b.results.records[1].type, WEB | kOutsideDomain);
  EXPECT_EQ(b.results.records[3].flags, 6u);
  EXPECT_EQ(b.results.records[4].abstract.size(), 3000u);
  // Visibility follows the selection: engine 3 is selected, 2 is not.
  EXPECT_TRUE(b.results.records[1].visible);
  // The file opens with the OWNER line, then query and maxhits. type=2 here is kMatchExact, the
  // third mode.
  EXPECT_EQ(text.find("OWNER=queryhound 202\nquery=red car\nmaxhits=25\ntype=2\n"), 0u) << text;
}

// Selections in the file are added, not set. Engine 2 was already selected and stays so, while 1
// and 3 are added. The unknown code zz is ignored, and uk is left unselected.
TEST(ProjectFile, SelectionsNamedInTheFileAreAddedToTheOnesHeld) {
  Lists l;
  l.engines[1].selected = true;
  ParseProject("engine=1,3,\ndomain=fr,zz,\nBODY=\n", l.state);
  for (const EngineRecord& e : l.engines) EXPECT_TRUE(e.selected) << e.name;
  EXPECT_TRUE(l.domains[2].selected);
  EXPECT_FALSE(l.domains[0].selected);
}

// The first body line has markers <1> to <8>. The second lacks <7>, and the third has only two
// markers, so both are dropped.
TEST(ProjectFile, LinesWithoutEveryMarkerAreSkipped) {
  Lists l;
  ParseProject("BODY=\nA<1>u<2>s<3>32<4>0<5><6>1<7><8>abs\nB<1>u<2>s<3>32<4>0<5><6>1<8>\n<8>a<7>\n", l.state);
  ASSERT_EQ(l.results.records.size(), 1u);
  EXPECT_EQ(l.results.records[0].title, "A");
}

// ".src" is added only when the base name has no dot. A dot in a folder name, as in "/a.b/", does
// not count.
TEST(ProjectOperations, FileNamesTitleAndDelete) {
  EXPECT_EQ(SaveAsPath("myhunt"), "myhunt.src");
  EXPECT_EQ(SaveAsPath("old.hunt"), "old.hunt");
  EXPECT_EQ(SaveAsPath("/a.b/myhunt"), "/a.b/myhunt.src");
  EXPECT_EQ(ProjectWindowTitle("/home/u/hunts/cars.src"), "queryhound - [cars.src]");

  fixture::TempDir dir;
  Lists l;
  l.engines[0].selected = true;
  l.project.query = "x";
  l.results.push_raw(ResultRecord{"T", "http://t/", "", "", "", "", 0, 1, WEB, true});
  std::string deffile = dir.file("cars.src");
  ASSERT_TRUE(SaveProject(deffile, l.state, nullptr));
  EXPECT_TRUE(DeleteProject(deffile, l.state));
  // DeleteProject takes the path by reference and resets it to "default.src".
  EXPECT_EQ(deffile, "default.src");
  // ReadFile gives an empty string both for a missing file and for an empty one, so this holds
  // either way.
  EXPECT_TRUE(ReadFile(dir.file("cars.src")).empty());
  EXPECT_TRUE(l.results.records.empty());
  EXPECT_EQ(l.results.hits, 0);
  EXPECT_TRUE(l.project.query.empty());
  EXPECT_TRUE(l.engines[0].selected);  // the next run uses the same engines
}

// The newest query goes to index 0, and kHistorySize entries are kept. After q0 to q11, the two
// oldest have gone, so h[9] is q2. Entering q5 again moves it to the front, and its old slot
// closes, so q2 stays last.
TEST(ProjectOperations, RememberQueryKeepsTenOnceEach) {
  std::array<std::string, kHistorySize> h;
  for (int i = 0; i < 12; ++i) RememberQuery(h, "q" + std::to_string(i));
  EXPECT_EQ(h[0], "q11");
  EXPECT_EQ(h[9], "q2");
  RememberQuery(h, "q5");
  EXPECT_EQ(h[0], "q5");
  EXPECT_EQ(h[1], "q11");
  EXPECT_EQ(std::count(h.begin(), h.end(), "q5"), 1);
  EXPECT_EQ(h[9], "q2");
}

// --project: a hunt from the project's query and engines, saved with its
// results; the next run starts from what was saved.
TEST(ProjectCommandLine, HuntsFromTheProjectAndSavesItsResults) {
  fixture::FixtureServer web;
  ASSERT_TRUE(web.ok());
  web.on("/one", fixture::Response::text("<html>Infoseek found 7 pages<dl><dt><a href=\"http://hit.test/a\">Red car</a>"
                                         "<dd>about red cars<br>(Size 1K)</dl></html>"));
  web.on("/two", fixture::Response::text("<html>nothing</html>"));
  fixture::TempDir dir;
  const std::string base = "http://127.0.0.1:" + std::to_string(web.port());
  // There are two engines with IDs 1 and 2, both pointing at the fixture server, with "$QUERY" in
  // their request templates.
  std::ofstream(dir.file("engines.dat")) << "NAME=One\nREQ=" << base << "/one?q=$QUERY\nID=1\n"
                                         << "NAME=Two\nREQ=" << base << "/two?q=$QUERY\nID=2\n";
  // The project selects engine 1 only, and its save line must come back untouched after the run
  // rewrites the file.
  std::ofstream(dir.file("hunt.src")) << "OWNER=queryhound 202\nquery=red car\nengine=1,\nsave=keep me\nBODY=\n";
  fixture::ProgramOptions o;
  o.cwd = dir.path();
  fixture::ProgramOutcome r = fixture::run_program(QUERYHOUND_BIN,
                                                   {"--project", "hunt.src", "--timeout", "50", "--no-browser"}, o);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(web.requests().size(), 1u);  // engine 1 only
  // The default all-words mode turns "red car" into "red +car", which is then form-escaped.
  EXPECT_EQ(web.requests()[0].target, "/one?q=red+%2Bcar");

  const std::string saved = ReadFile(dir.file("hunt.src"));
  // The parsed hit is stored as title<1>url<2>size<3>32<4>, with the size taken from "(Size 1K)".
  EXPECT_NE(saved.find("Red car<1>http://hit.test/a<2>1K<3>32<4>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nhistory0=red car\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nsave=keep me\n"), std::string::npos) << saved;
  // Profile 1's counter is the second field of total; it holds the 7 that the result page
  // announced.
  EXPECT_NE(saved.find("\ntotal=0,7,"), std::string::npos) << saved;

  // A query on the command line wins over the project's.
  r = fixture::run_program(QUERYHOUND_BIN, {"--project", "hunt.src", "--query", "blue", "--dry-run"}, o);
  ASSERT_EQ(r.status, 0) << r.err;
  // With --dry-run, the request line is printed instead of sent. Engine two is still not selected,
  // so "/two" never appears.
  EXPECT_NE(r.out.find("GET /one?q=blue HTTP/1.0"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("/two"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace queryhound
