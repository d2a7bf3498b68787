/*
 * Tests for reading definition files. LineReader cuts raw text into trimmed lines, ParseEngines
 * folds those lines into engine records that each begin at NAME=, and ParseDomains turns lines
 * into code-and-name pairs. LoadEngines and LoadDomains read files into those lists, report a
 * missing file through a MessageFn, and leave an already filled engine list as it is. The sorting,
 * selection-text and match-mode helpers are checked on their own, and the last test loads the data
 * files kept in the source tree.
 */
#include "queryhound/engine/engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace queryhound {
namespace {

// Calls next until it returns false and keeps every line, empty ones included.
std::vector<std::string> Lines(std::string_view data) {
  LineReader reader(data);
  std::vector<std::string> out;
  std::string line;
  while (reader.next(line)) out.push_back(line);
  return out;
}

TEST(LineReader, CutsTrimsAndSplitsLongLines) {
  // Trailing spaces, tabs and CR are cut. An empty line is kept, and a last line without a newline
  // still comes out.
  EXPECT_EQ(Lines("a  \r\nb\t\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  // A zero byte at the start of a read is dropped; one inside ends the text.
  EXPECT_EQ(Lines(std::string("\0NAME=x\nab\0cd\nz", 15)), (std::vector<std::string>{"NAME=x", "ab", "z"}));
  // Lines over 2,024 bytes come in pieces of 2,024.
  std::string longline(kLineBufferSize * 2 + 10, 'x');
  auto pieces = Lines(longline + "\nNAME=y\n");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].size(), kLineBufferSize);
  EXPECT_EQ(pieces[1].size(), kLineBufferSize);
  EXPECT_EQ(pieces[2].size(), 10u);
  EXPECT_EQ(pieces[3], "NAME=y");
}

TEST(ParseEngines, KeysRulesAndProfiles) {
  EngineList engines;
  // Keys before the first NAME= are dropped. "ID=3xyz" reads its leading 3, and "RULE=SITES" and
  // "RULE=USENET group" still set SITE and USENET. "ID=77" and an empty ID give 0, and "HOME"
  // without "=" sets nothing.
  ParseEngines(
      "REQ=ignored before any NAME\n"
      "NAME=Alpha\r\n"
      "REQ=http://a/x?q=$QUERY\r\n"
      "NXT=http://a/next\n"
      "USENET=http://a/news\n"
      "HOME=http://a/\n"
      "ID=3xyz\n"
      "RULE=SITES\n"
      "rule=link\n"
      "RULE=USENET group\n"
      "RULE=TITLE\n"
      "REQ=http://a/y?q=$QUERY\n"
      "NAME=Beta\n"
      "ID=77\n"
      "RULE=URL\n"
      "RULE=LINK\n"
      "NAME=Gamma\n"
      "ID=\n"
      "HOME\n",
      engines);
  ASSERT_EQ(engines.size(), 3u);
  const EngineRecord& a = engines[0];
  EXPECT_EQ(a.name, "Alpha");
  EXPECT_EQ(a.request_template, "http://a/y?q=$QUERY");  // a repeated key replaces
  EXPECT_EQ(a.next_template, "http://a/next");
  EXPECT_EQ(a.usenet_template, "http://a/news");
  EXPECT_EQ(a.home_page, "http://a/");
  EXPECT_EQ(a.profile, 3);
  EXPECT_EQ(a.rules, unsigned(SITE | USENET | TITLE));  // "rule=link" is not a key
  EXPECT_EQ(engines[1].profile, 0);                     // out of 0..12: none
  EXPECT_EQ(engines[1].rules, unsigned(URL | LINK));
  EXPECT_EQ(engines[2].profile, 0);
  EXPECT_TRUE(engines[2].home_page.empty());
}

TEST(ParseDomains, CodeAndName) {
  DomainList domains;
  // "uk" with no name is dropped, and so is " Leading", which starts with a space. The run of
  // spaces after a code is skipped and trailing spaces are cut, leaving uk, de and com.
  ParseDomains("uk\nuk   United Kingdom\r\nde Germany\n Leading\ncom Commercial  \n", domains);
  ASSERT_EQ(domains.size(), 3u);
  EXPECT_EQ(domains[0].code, "uk");
  EXPECT_EQ(domains[0].name, "United Kingdom");
  EXPECT_EQ(domains[2].name, "Commercial");
}

TEST(SortDomains, CaseInsensitiveLaterEqualFirst) {
  // Records are {name, code}. Sorting by name ignores case, and of two equal names the later comes
  // first: "BETA" (b2) before "beta" (b1).
  DomainList d = {{"beta", "b1"}, {"Alpha", "zz"}, {"BETA", "b2"}, {"gamma", "aa"}};
  SortDomains(d, false);
  std::vector<std::string> codes;
  for (auto& r : d) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"zz", "b2", "b1", "aa"}));
  SortDomains(d, true);
  EXPECT_EQ(d.front().code, "aa");
  EXPECT_EQ(d.back().code, "zz");
}

TEST(SelectedDomainText, LinesOrEmptyLine) {
  DomainList d = {{"United Kingdom", "uk"}, {"Germany", "de"}, {"France", "fr"}};
  // With nothing selected, the text is a lone CRLF rather than empty. Selected domains come in
  // list order as "name (code)".
  EXPECT_EQ(SelectedDomainText(d), "\r\n");
  d[0].selected = d[2].selected = true;
  EXPECT_EQ(SelectedDomainText(d), "United Kingdom (uk)\r\nFrance (fr)\r\n");
}

TEST(MatchMode, FromTextAndValue) {
  EXPECT_EQ(MatchModeFromText(kMatchModeNames[0]), kMatchAny);
  EXPECT_EQ(MatchModeFromText(kMatchModeNames[1]), kMatchAll);
  EXPECT_EQ(MatchModeFromText(kMatchModeNames[2]), kMatchExact);
  // Unknown text falls back to "all", but an out-of-range value, high or negative, falls back to
  // "any".
  EXPECT_EQ(MatchModeFromText("whatever"), kMatchAll);
  EXPECT_EQ(MatchModeFromValue(7), kMatchAny);
  EXPECT_EQ(MatchModeFromValue(-1), kMatchAny);
  EXPECT_EQ(MatchModeFromValue(2), kMatchExact);
}

class LoadFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fixture::TempDir tmp_;
  // Declared after tmp_, so tmp_ already exists when its path is copied here.
  const std::string dir_ = tmp_.path();
  std::vector<std::string> messages_;
  // Records each message as "caption: text".
  MessageFn Record() {
    return [this](const std::string& text, const std::string& caption) { messages_.push_back(caption + ": " + text); };
  }
};

TEST_F(LoadFiles, MissingFilesGiveTheirMessages) {
  EngineList engines;
  DomainList domains;
  EXPECT_FALSE(LoadEngines(dir_ + "/engines.dat", engines, Record()));
  EXPECT_FALSE(LoadDomains(dir_ + "/domain.dat", domains, Record()));
  // The messages name each file by its base name only, not by the full path given.
  EXPECT_EQ(messages_, (std::vector<std::string>{"Error: Unable to Load Engines File 'engines.dat'",
                                                 "Error: Unable to Load Domains List 'domain.dat'"}));
}

TEST_F(LoadFiles, LoadsOnceOnly) {
  EngineList engines;
  // Loading into a list that already holds engines returns true and changes nothing, so the second
  // file's two engines never appear.
  EXPECT_TRUE(LoadEngines(Write("engines.dat", "NAME=One\nID=1\n"), engines, Record()));
  EXPECT_TRUE(LoadEngines(Write("engines.dat", "NAME=Two\nNAME=Three\n"), engines, Record()));
  ASSERT_EQ(engines.size(), 1u);
  EXPECT_EQ(engines[0].name, "One");
  DomainList domains;
  EXPECT_TRUE(LoadDomains(Write("domain.dat", "uk United Kingdom\n"), domains, Record()));
  EXPECT_EQ(domains.size(), 1u);
  EXPECT_TRUE(messages_.empty());
}

TEST(ParseEngines, BinaryAndHugeInputStaysInBounds) {
  std::string junk;
  // 100,000 bytes of many values come first, then a valid record whose 20-digit ID overflows.
  // Every profile must stay in 0..kMaxProfile, and the overflowing one must be 0.
  for (int i = 0; i < 100000; ++i) junk += static_cast<char>(i * 7919 % 256);
  junk += "\nNAME=Last\nID=99999999999999999999\nRULE=\n";
  EngineList engines;
  ParseEngines(junk, engines);
  ASSERT_FALSE(engines.empty());
  for (const auto& e : engines) {
    EXPECT_GE(e.profile, 0);
    EXPECT_LE(e.profile, kMaxProfile);
  }
  EXPECT_EQ(engines.back().name, "Last");
  EXPECT_EQ(engines.back().profile, 0);
}

// The definition files the program ships: twelve engines in profile
// order, named for their parser profiles, whose templates use every
// placeholder; and domain codes, country and generic.
TEST(ShippedDefinitions, TwelveEnginesAndTheDomains) {
  // The data folder is found beside the test source, so this test depends on the source tree
  // rather than the build folder.
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / ".." / "data";
  const std::vector<std::string> names = {"Infoseek",     "HotBot",      "AltaVista", "Yahoo",
                                          "WebCrawler",   "Excite",      "Lycos",     "Magellan",
                                          "PlanetSearch", "What-U-Seek", "EuroSeek",  "Lycos A2Z"};
  // Both shipped engine files must pass the same checks.
  for (const char* file : {"engines.dat", "engines-demo.dat"}) {
    SCOPED_TRACE(file);
    EngineList engines;
    ASSERT_TRUE(LoadEngines((data / file).string(), engines, nullptr));
    ASSERT_EQ(engines.size(), names.size());
    std::string templates;
    for (std::size_t i = 0; i < engines.size(); ++i) {
      EXPECT_EQ(engines[i].name, names[i]);
      EXPECT_EQ(engines[i].profile, static_cast<int>(i) + 1);
      EXPECT_NE(engines[i].request_template.find("$QUERY"), std::string::npos) << engines[i].name;
      templates += engines[i].request_template + "\n";
    }
    // Each placeholder must appear in at least one template, not in every template.
    for (const char* placeholder : {"$HITS", "$MODE", "$DOMAIN", "&SM=MC", "?SW=web", "$HTTP"}) {
      EXPECT_NE(templates.find(placeholder), std::string::npos) << placeholder;
    }
  }
  DomainList domains;
  ASSERT_TRUE(LoadDomains((data / "domain.dat").string(), domains, nullptr));
  std::vector<std::string> codes;
  for (const DomainRecord& d : domains) codes.push_back(d.code);
  // A few country and generic codes must be present, wherever they stand in the file.
  for (const char* code : {"com", "edu", "uk", "de", "fr"}) {
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
  }
}

}  // namespace
}  // namespace queryhound
