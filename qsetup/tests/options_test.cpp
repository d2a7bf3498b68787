// qsetup's command line, run as a user runs it: every refusal says what is
// wrong, and a command that cannot start creates nothing.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "qsetup/tests/test_util.h"
#include "testing/program.h"

namespace qsetup {
namespace {

using testutil::Exists;
using testutil::TempDir;

const std::string kQsetup = QSETUP_BIN;

// A wrong command line: status 2 and the reason on stderr.
TEST(Options, RefusalsSayWhatIsWrong) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"expand"}, "expand needs an ARCHIVE and a DEST folder"},
      {{"expand", "product.qzp"}, "expand needs a DEST folder after product.qzp"},
      {{"--extract-to"}, "--extract-to needs a folder"},
      {{"--extract-to", ""}, "--extract-to needs a folder"},
      {{"--prefix"}, "--prefix needs a folder"},
      {{"--extract-to", dir.file("a"), "expand", "x.qzp", dir.file("b")}, "give one of --extract-to, expand"},
      {{"--restart-prefix", "--screens", dir.file("s")}, "give one of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    fixture::ProgramOutcome r = fixture::run_program(kQsetup, c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  EXPECT_FALSE(Exists(dir.file("a")));
  EXPECT_FALSE(Exists(dir.file("b")));
}

// An archive that cannot be opened: result -1, and DEST is not made.
TEST(Options, ExpandCreatesNothingWhenTheArchiveCannotBeOpened) {
  TempDir dir;
  const std::string dest = dir.file("out/deeper");
  fixture::ProgramOutcome r = fixture::run_program(kQsetup, {"expand", dir.file("missing.qzp"), dest});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open the archive " + dir.file("missing.qzp")), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("result -1"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(dir.file("out")));
}

// `qsetup expand` leaves the user's files as they were: an archive lying in
// DEST is not replaced by an entry of its name, and a link planted at the
// work file's name is never followed.
TEST(Options, ExpandKeepsTheArchiveAndFollowsNoPlantedLink) {
  TempDir dir;
  const std::string product = dir.file("product");
  ASSERT_EQ(::mkdir(product.c_str(), 0700), 0);
  testutil::WriteAll(product + "/p.qzp", testutil::ToBytes("an entry named like the archive"));
  testutil::WriteAll(product + "/readme.txt", testutil::ToBytes("read me"));
  const std::string dest = dir.file("dest");
  ASSERT_EQ(::mkdir(dest.c_str(), 0700), 0);
  const std::string archive = dest + "/p.qzp";
  ASSERT_EQ(fixture::run_program(QZPACK_BIN, {"--bare", "-o", archive, product}).status, 0);
  const testutil::Bytes packed = testutil::ReadAll(archive);

  fixture::ProgramOutcome in_dest = fixture::run_program(kQsetup, {"expand", archive, dest});
  EXPECT_EQ(in_dest.status, 1);
  EXPECT_NE(in_dest.out.find("result -8"), std::string::npos) << in_dest.out;
  EXPECT_EQ(testutil::ReadAll(archive), packed);

  const std::string victim = dir.file("victim");
  testutil::WriteAll(victim, testutil::ToBytes("not to be overwritten"));
  const std::string other = dir.file("other");
  ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(victim.c_str(), (other + "/tempfile.$$$").c_str()), 0);
  fixture::ProgramOutcome planted = fixture::run_program(kQsetup, {"expand", archive, other});
  EXPECT_EQ(planted.status, 1);
  EXPECT_NE(planted.out.find("result -2"), std::string::npos) << planted.out;
  EXPECT_EQ(testutil::ReadAll(victim), testutil::ToBytes("not to be overwritten"));
  EXPECT_EQ(testutil::ReadAll(archive), packed);
}

// A script that cannot be read stops before any window or prefix is made.
TEST(Options, UnreadableScriptStopsBeforeAnything) {
  TempDir dir;
  fixture::ProgramOutcome r = fixture::run_program(
      kQsetup, {"--prefix", dir.file("prefix"), "--ui-script", dir.file("no-such.script")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("script"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(dir.file("prefix")));
}

// A prefix with nothing pending restarts cleanly.
TEST(Options, RestartPrefixWithNothingPending) {
  TempDir dir;
  fixture::ProgramOutcome r = fixture::run_program(kQsetup, {"--prefix", dir.file("prefix"), "--restart-prefix"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 pending replacements carried out, 0 failed"), std::string::npos) << r.out;
}

// --help names every command and the prefix.
TEST(Options, HelpDescribesTheWindowsAndThePrefix) {
  fixture::ProgramOutcome r = fixture::run_program(kQsetup, {"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"--prefix", "--ui-script", "--restart-prefix", "--extract-to", "expand", "--screens",
                           "an entry that would replace the archive is refused"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace qsetup
