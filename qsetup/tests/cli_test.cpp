// The command lines of qzpack and qsetup, run as a user runs them: an
// installer made by qzpack unpacks itself, and `qsetup expand` reports its
// result code and exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qsetup/tests/test_util.h"

namespace qsetup {
namespace {

using testutil::Bytes;
using testutil::TempDir;

struct Outcome {
  int status = -1;
  std::string out;  // stdout and stderr together
};

Outcome Sh(const std::string& command) {
  Outcome r;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

const std::string kQsetup = QSETUP_BIN;
const std::string kQzpack = QZPACK_BIN;

// A small product: two folder levels, an empty file, a read-only file and
// a file over 64 KiB.
void MakeProduct(const std::string& root) {
  ::mkdir(root.c_str(), 0777);
  ::mkdir((root + "/Help").c_str(), 0777);
  ::mkdir((root + "/Help/img").c_str(), 0777);
  testutil::WriteAll(root + "/readme.txt", testutil::ToBytes("Read me first.\r\n"));
  testutil::WriteAll(root + "/Help/contents.htm", testutil::Text(20000, 31));
  testutil::WriteAll(root + "/Help/img/logo.bin", testutil::Mixed(100000, 32));
  testutil::WriteAll(root + "/empty.dat", {});
  ::chmod((root + "/readme.txt").c_str(), 0444);
}

// The file `got` holds what `want` holds, as writable, with a time 2
// seconds apart at most (DOS times count in 2 seconds).
void ExpectSameFile(const std::string& want, const std::string& got) {
  EXPECT_TRUE(testutil::ReadAll(got) == testutil::ReadAll(want));
  struct stat a, b;
  ASSERT_EQ(::stat(want.c_str(), &a), 0);
  ASSERT_EQ(::stat(got.c_str(), &b), 0);
  EXPECT_EQ((a.st_mode & 0222) != 0, (b.st_mode & 0222) != 0);
  EXPECT_LE(std::abs(static_cast<long>(b.st_mtime - a.st_mtime)), 2L);
}

void ExpectSameFiles(const std::string& want, const std::string& got) {
  ASSERT_EQ(testutil::Tree(got), testutil::Tree(want));
  for (const std::string& f : testutil::Tree(want)) {
    if (f.back() == '/') continue;
    SCOPED_TRACE(f);
    ExpectSameFile(want + "/" + f, got + "/" + f);
  }
}

TEST(CommandLine, AnInstallerFromQzpackUnpacksItself) {
  TempDir tmp;
  MakeProduct(tmp / "product");
  Outcome pack = Sh(kQzpack + " -o " + (tmp / "setup") + " " + (tmp / "product"));
  ASSERT_EQ(pack.status, 0) << pack.out;

  // The program's own lower-case marker must not be taken for the payload's.
  Outcome run = Sh((tmp / "setup") + " --extract-to " + (tmp / "Topicor"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(tmp / "Topicor/Help/img/logo.bin"), std::string::npos) << run.out;
  ExpectSameFiles(tmp / "product", tmp / "Topicor");

  // A damaged payload fails and leaves no work file.
  Bytes setup = testutil::ReadAll(tmp / "setup");
  setup[setup.size() - 100] ^= 0x40;
  testutil::WriteAll(tmp / "setup", setup);
  run = Sh((tmp / "setup") + " --extract-to " + (tmp / "again"));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(testutil::Tree(tmp / "again"), std::vector<std::string>{});
}

TEST(CommandLine, ExpandPrintsTheResultAndExitsZeroOnlyForZero) {
  TempDir tmp;
  MakeProduct(tmp / "product");
  Outcome pack = Sh(kQzpack + " --bare --key K7 --mode ascii --dict 1024 -o " + (tmp / "p.qzp") + " " +
                    (tmp / "product"));
  ASSERT_EQ(pack.status, 0) << pack.out;

  Outcome ok = Sh(kQsetup + " expand " + (tmp / "p") + " " + (tmp / "out") + " --key K7");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("result 0:"), std::string::npos) << ok.out;
  ExpectSameFiles(tmp / "product", tmp / "out");
  EXPECT_TRUE(testutil::Exists(tmp / "p.qzp"));  // the user's archive stays

  Outcome wrong_key = Sh(kQsetup + " expand " + (tmp / "p.qzp") + " " + (tmp / "bad"));
  EXPECT_EQ(wrong_key.status, 1) << wrong_key.out;
  EXPECT_NE(wrong_key.out.find("result -5:"), std::string::npos) << wrong_key.out;
  EXPECT_EQ(testutil::Tree(tmp / "bad"), std::vector<std::string>{});

  Outcome missing = Sh(kQsetup + " expand " + (tmp / "none.qzp") + " " + (tmp / "bad"));
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("result -1:"), std::string::npos) << missing.out;
}

// The output is made under a new name beside OUT and renamed: a link
// planted at the old work name or at OUT itself never leads the write
// elsewhere (OUT becomes a file of its own).
TEST(CommandLine, QzpackWritesNothingThroughPlantedLinks) {
  TempDir tmp;
  MakeProduct(tmp / "product");
  testutil::WriteAll(tmp / "victim", testutil::ToBytes("keep me"));
  ASSERT_EQ(::symlink((tmp / "victim").c_str(), (tmp / "p.qzp.part").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "victim").c_str(), (tmp / "p.qzp").c_str()), 0);
  Outcome pack = Sh(kQzpack + " --bare -o " + (tmp / "p.qzp") + " " + (tmp / "product"));
  ASSERT_EQ(pack.status, 0) << pack.out;
  EXPECT_EQ(testutil::ReadAll(tmp / "victim"), testutil::ToBytes("keep me"));
  struct stat st;
  ASSERT_EQ(::lstat((tmp / "p.qzp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(testutil::Tree(tmp.path()),
            (std::vector<std::string>{"p.qzp", "p.qzp.part", "product/", "product/Help/", "product/Help/contents.htm",
                                      "product/Help/img/", "product/Help/img/logo.bin", "product/empty.dat",
                                      "product/readme.txt", "victim"}));
  Outcome ok = Sh(kQsetup + " expand " + (tmp / "p.qzp") + " " + (tmp / "out"));
  EXPECT_EQ(ok.status, 0) << ok.out;
  ExpectSameFiles(tmp / "product", tmp / "out");
}

// A symlink to a folder inside the product (here a loop) is skipped with a
// warning instead of being followed level after level.
TEST(CommandLine, QzpackSkipsSymlinkedFolders) {
  TempDir tmp;
  MakeProduct(tmp / "product");
  ASSERT_EQ(::symlink("..", (tmp / "product/Help/loop").c_str()), 0);
  Outcome pack = Sh(kQzpack + " --bare -o " + (tmp / "p.qzp") + " " + (tmp / "product"));
  EXPECT_EQ(pack.status, 0) << pack.out;
  EXPECT_NE(pack.out.find("qzpack: warning: skipped " + (tmp / "product/Help/loop") +
                          ": a symlink to a folder is not followed"),
            std::string::npos)
      << pack.out;
  EXPECT_NE(pack.out.find("4 files"), std::string::npos) << pack.out;
}

// qzpack shows its usage after the reason; qsetup points to --help (its
// own messages are checked with its options).
TEST(CommandLine, WrongCommandLinesExitWithTwo) {
  for (const std::string& command : {kQzpack, kQzpack + " --dict 8192 x", kQzpack + " --mode text x",
                                     kQsetup + " expand onlyone", kQsetup + " --bogus"}) {
    Outcome r = Sh(command);
    EXPECT_EQ(r.status, 2) << command << "\n" << r.out;
    const bool packer = command.rfind(kQzpack, 0) == 0;
    EXPECT_NE(r.out.find(packer ? "Usage" : "--help"), std::string::npos) << command << "\n" << r.out;
  }
  EXPECT_EQ(Sh(kQzpack + " --help").status, 0);
  EXPECT_EQ(Sh(kQsetup + " --help").status, 0);
}

TEST(CommandLine, RefusalsSayWhyBeforeTheUsage) {
  struct Case {
    std::string command;
    const char* message;
  } cases[] = {
      {kQzpack + " --dict", "qzpack: --dict is 1024, 2048 or 4096\n"},
      {kQzpack + " --frob x", "qzpack: unknown option --frob\n"},
      {kQzpack + " --key K7 x", "qzpack: --key needs --bare: an installer always unpacks with its own built-in key"},
  };
  for (const Case& c : cases) {
    Outcome r = Sh(c.command);
    EXPECT_EQ(r.status, 2) << c.command << "\n" << r.out;
    EXPECT_EQ(r.out.find(c.message), 0u) << c.command << "\n" << r.out;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << c.command;
  }
}

}  // namespace
}  // namespace qsetup
