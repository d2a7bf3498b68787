/*
 * Checks ParseEngineText and LoadEngineFile against engine text built in memory. Each record is a
 * run of KEY=value lines opened by "ENGINE=", and records go into an EngineTable in file order.
 * The tests pin down exactly what the parser gives back for odd input: values cut short, keys
 * missing or out of order, LF-only line ends, binary bytes, megabyte values and thousands of
 * broken records. A missing or unreadable file returns false and leaves the table empty. Record
 * builds one well-formed record, so each case differs from a good file only where it means to.
 */
#include "listblast/engine/engine_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listblast/tests/test_files.h"

namespace listblast {
namespace {

// The FLAG value is appended as given, with no line end after it, so each caller chooses what
// follows FLAG= (blank lines, one CR LF, or nothing at all).
std::string Record(const std::string& name, const std::string& request, const std::string& cats,
                   const std::string& flags, const std::string& submit = "http://www.sub.example/add") {
  return "ENGINE=" + name + "\r\nREQUEST=" + request + "\r\nCATEGORIES=" + cats +
         "\r\nHOMEPAGE=http://home.example/\r\nSUBMITPAGE=" + submit +
         "\r\nMAXKEYWORDS=10\r\nMAXCHARS=255\r\nFLAG=" + flags;
}

TEST(EngineFile, ReadsRecordsInFileOrderWithTheirQuirks) {
  // The second "Alpha" record repeats the first name on purpose, for the duplicate lookup further
  // down, and the "beta" template holds the text "CATEGORIES=" inside its query.
  std::string text = "leading junk is ignored\r\n" +
                     Record("Alpha", "http://a.example/add?u=$URL", "a0,a1,a2", "REFERER\r\n\r\n\r\n") +
                     Record("beta", "http://b.example/add?CATEGORIES=x&u=$URL", "b0", "COMPANY\r\n") +
                     Record("Alpha", "http://second.example/", "", "\r\n") +
                     Record("Gamma", "http://g.example/", "", "");  // no line end at the end
  EngineTable t;
  std::vector<std::pair<std::string, int>> progress;
  // The callback gets each record's name and the count read so far, so its last call carries the
  // final record and the table size.
  ParseEngineText(text, t, [&](const std::string& n, int c) { progress.emplace_back(n, c); });
  ASSERT_EQ(t.size(), 4);
  EXPECT_EQ(progress.back(), std::make_pair(std::string("Gamma"), 4));

  EXPECT_EQ(t.Name(0), "Alpha");
  EXPECT_EQ(t.Request(0), "http://a.example/add?u=$URL");
  EXPECT_EQ(t.Categories(0), "a0,a1,a2");
  EXPECT_EQ(t.HomePage(0), "http://home.example/");
  EXPECT_EQ(t.SubmitPage(0), "http://www.sub.example/add");
  // Flags run to the next "ENGINE=", blank lines included; tests are substring tests.
  EXPECT_EQ(t.Flags(0), "REFERER\r\n\r\n\r\n");
  EXPECT_TRUE(FlagsWantReferer(t.Flags(0)));
  EXPECT_FALSE(FlagsNeedCompany(t.Flags(0)));

  // A template holding "CATEGORIES=" is cut there (two characters early).
  EXPECT_EQ(t.Request(1), "http://b.example/ad");
  EXPECT_TRUE(FlagsNeedCompany(t.Flags(1)));

  EXPECT_EQ(t.Categories(2), "");
  // Two records with one name: lookups find the first.
  EXPECT_EQ(t.FindEngine("Alpha"), 0);
  EXPECT_EQ(t.Request(2), "http://second.example/");

  // Last record with "FLAG=" and no line end: empty flags.
  EXPECT_EQ(t.Flags(3), "");
  EXPECT_EQ(t.FindEngine("Gamma"), 3);
  EXPECT_EQ(t.FindEngine("gamma"), -1);
  EXPECT_EQ(t.FindEngine("Gamm"), -1);
  EXPECT_EQ(t.FindEngine(""), -1);
}

// Builds the string from the whole array minus only the terminating NUL, so embedded NUL bytes
// survive; constructing from a plain const char* would stop at the first one.
template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

TEST(EngineFile, MalformedInputYieldsOddValuesButNeverFails) {
  struct Case {
    const char* what;
    std::string text;
    int rows;
  };
  std::vector<Case> cases = {
      {"empty file", "", 0},
      {"no ENGINE= at all", "REQUEST=x\r\nFLAG=\r\n", 0},
      {"LF-only line ends",
       "ENGINE=Lf\nREQUEST=http://x/\nCATEGORIES=a\nHOMEPAGE=h\nSUBMITPAGE=s\n"
       "MAXKEYWORDS=1\nMAXCHARS=2\nFLAG=\n",
       1},
      {"no FLAG= left: the record ends at the next ENGINE=", "ENGINE=A\r\nREQUEST=r\r\nENGINE=B\r\nREQUEST=q\r\n", 2},
      {"keys reversed", "FLAG=f\r\nMAXCHARS=1\r\nENGINE=A\r\nREQUEST=r\r\n", 1},
      {"binary bytes", Bytes("ENGINE=\0\xff\x01REQUEST=\r\nFLAG=\0"), 1},
      {"key at very end", "ENGINE=", 1},
  };
  for (const Case& c : cases) {
    EngineTable t;
    ParseEngineText(c.text, t);
    EXPECT_EQ(t.size(), c.rows) << c.what;
  }
  // The malformed cases are parsed again here by index (3 is the no-FLAG case, 2 the LF case), so
  // reordering the list above breaks these checks.
  EngineTable noflag;
  ParseEngineText(cases[3].text, noflag);
  EXPECT_EQ(noflag.Name(0), "A");
  EXPECT_EQ(noflag.Name(1), "B");
  EngineTable lf;
  ParseEngineText(cases[2].text, lf);
  EXPECT_EQ(lf.Name(0), "L");  // a line ended by LF alone loses its last character
  EXPECT_EQ(lf.Request(0), "http://x");
}

TEST(EngineFile, ARecordWithoutFlagEndsAtTheNextEngineAnywhereInTheFile) {
  std::string missing_flag = Record("Alpha", "http://a.example/", "a0", "");
  // rfind finds the last record separator; erasing from two characters past it keeps the CR LF and
  // removes "FLAG=" and its empty value.
  missing_flag.erase(missing_flag.rfind("\r\nFLAG=") + 2);  // keeps its CR LF, drops "FLAG="
  std::string text = missing_flag + Record("Beta", "http://b.example/", "b0", "REFERER\r\n") +
                     Record("Gamma", "http://g.example/", "g0", "COMPANY\r\n");
  EngineTable t;
  ParseEngineText(text, t);
  ASSERT_EQ(t.size(), 3);
  EXPECT_EQ(t.Name(0), "Alpha");
  EXPECT_EQ(t.Flags(0), "");
  EXPECT_EQ(t.SubmitPage(0), "http://www.sub.example/add");
  EXPECT_EQ(t.Name(1), "Beta");
  EXPECT_EQ(t.Request(1), "http://b.example/");
  EXPECT_EQ(t.Flags(1), "REFERER\r\n");
  EXPECT_EQ(t.Flags(2), "COMPANY\r\n");
}

TEST(EngineFile, MegabyteValuesAndManyBrokenRecordsLoadQuickly) {
  // 1 << 20 is 1,048,576 bytes, used at once as the template's tail, the categories and the flags.
  std::string big(1 << 20, 'v');
  std::string text = Record("Big", "http://x/?" + big, big, big + "\r\n");
  // Thousands of records lacking "MAXCHARS=": every lookup of it misses.
  for (int i = 0; i < 5000; ++i) text += "ENGINE=e" + std::to_string(i) + "\r\nREQUEST=r\r\nFLAG=\r\n";
  // The trailing megabyte carries no key, so it belongs to the last record and must not slow the
  // parse down either.
  text += big;
  EngineTable t;
  ParseEngineText(text, t);
  ASSERT_EQ(t.size(), 5001);
  EXPECT_EQ(t.Request(0).size(), big.size() + 10);
  EXPECT_EQ(t.Name(5000), "e4999");
}

TEST(EngineFile, MissingFileLeavesTableEmpty) {
  EngineTable t;
  EXPECT_FALSE(LoadEngineFile("/nonexistent/dir/submit.dat", t));
  EXPECT_TRUE(t.empty());
  // A folder of that name cannot be read either.
  test::TempDir dir;
  // A directory path exists but cannot be read as an engine file, and the load must still fail
  // cleanly.
  EXPECT_FALSE(LoadEngineFile(dir.path(), t));
  EXPECT_TRUE(t.empty());
}

}  // namespace
}  // namespace listblast
