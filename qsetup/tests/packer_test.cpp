// What the packer takes from the files it packs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "qsetup/engine/archive.h"
#include "qsetup/engine/packer.h"
#include "qsetup/tests/test_util.h"

namespace qsetup {
namespace {

using testutil::Bytes;
using testutil::TempDir;

TEST(Packer, NamesTimesAndAttributesComeFromTheFiles) {
  TempDir tmp;
  ::mkdir((tmp / "prod").c_str(), 0777);
  ::mkdir((tmp / "prod/Help").c_str(), 0777);
  ::mkdir((tmp / "prod/Help/img").c_str(), 0777);
  ::mkdir((tmp / "prod/empty").c_str(), 0777);
  testutil::WriteAll(tmp / "prod/b.exe", {1});
  testutil::WriteAll(tmp / "prod/Help/contents.htm", {2});
  testutil::WriteAll(tmp / "prod/Help/img/.logo", {3});
  testutil::WriteAll(tmp / "extra.txt", {4});
  ::chmod((tmp / "prod/b.exe").c_str(), 0444);
  std::time_t when;
  ASSERT_TRUE(DosTimeToUnix(((21u << 9 | 7u << 5 | 15u) << 16) | (13u << 11 | 45u << 5 | 15u), when));
  struct utimbuf times = {when, when};
  ::utime((tmp / "extra.txt").c_str(), &times);

  std::vector<PackInput> inputs;
  std::string error;
  ASSERT_TRUE(CollectInputs({tmp / "prod", tmp / "extra.txt"}, inputs, error)) << error;
  std::vector<std::string> names;
  for (const PackInput& in : inputs) names.push_back(in.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Help\\contents.htm", "Help\\img\\.logo", "b.exe", "extra.txt"}));
  EXPECT_EQ(inputs[0].attributes, kAttrArchive);
  EXPECT_EQ(inputs[1].attributes, kAttrArchive | kAttrHidden);
  EXPECT_EQ(inputs[2].attributes, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(inputs[3].dos_time, UnixToDosTime(when));

  // Two inputs that would share a name, and a path that is not there.
  EXPECT_FALSE(CollectInputs({tmp / "extra.txt", tmp / "extra.txt"}, inputs, error));
  EXPECT_NE(error.find("extra.txt"), std::string::npos);
  EXPECT_FALSE(CollectInputs({tmp / "missing"}, inputs, error));
  EXPECT_NE(error.find("missing"), std::string::npos);

  // Names the installer would refuse or change are refused when packing
  // already, inside a folder or given alone, naming the file and why.
  struct Bad {
    const char* name;
    const char* reason;
  } bad_names[] = {
      {"drive:name.txt", "contains \":\""},
      {"..\\up.txt", "contains \"\\\", which separates folder levels"},
      {"back\\slash.txt", "contains \"\\\", which separates folder levels"},
  };
  ::mkdir((tmp / "odd").c_str(), 0777);
  for (const Bad& bad : bad_names) {
    std::string path = tmp / "odd" + "/" + bad.name;
    testutil::WriteAll(path, {5});
    for (const std::string& given : {tmp / "odd", path}) {
      EXPECT_FALSE(CollectInputs({given}, inputs, error)) << bad.name;
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
    }
    ::unlink(path.c_str());
  }
}

// Inside a folder given, a symlink to a file packs the file; a symlink to
// a folder (here one that would loop back forever) is skipped with a
// warning. A folder given as a symlink is followed.
TEST(Packer, SymlinksToFoldersAreSkippedWithAWarning) {
  TempDir tmp;
  ::mkdir((tmp / "prod").c_str(), 0777);
  ::mkdir((tmp / "prod/sub").c_str(), 0777);
  testutil::WriteAll(tmp / "prod/sub/a.txt", {1});
  testutil::WriteAll(tmp / "outside.txt", {2});
  ASSERT_EQ(::symlink("..", (tmp / "prod/sub/loop").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "outside.txt").c_str(), (tmp / "prod/file-link.txt").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "prod").c_str(), (tmp / "prod-link").c_str()), 0);

  std::vector<PackInput> inputs;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(CollectInputs({tmp / "prod-link"}, inputs, error, &warnings)) << error;
  std::vector<std::string> names;
  for (const PackInput& in : inputs) names.push_back(in.name);
  EXPECT_EQ(names, (std::vector<std::string>{"file-link.txt", "sub\\a.txt"}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("prod-link/sub/loop"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("symlink to a folder"), std::string::npos) << warnings[0];
}

// The archive written entry by entry, read from files in blocks, is the
// archive sealed whole.
TEST(Packer, ArchiveWriterWritesWhatSealArchiveMakes) {
  TempDir tmp;
  Bytes a = testutil::Text(30000, 4), b = testutil::Mixed(20000, 5);
  std::vector<std::uint8_t> body;
  ASSERT_TRUE(AppendEntry(body, "a.txt", 7, kAttrArchive, a.data(), a.size(), dcl::kModeAscii, 2048));
  ASSERT_TRUE(AppendEntry(body, "b\\b.bin", 8, kAttrArchive, b.data(), b.size(), dcl::kModeBinary, 4096));
  testutil::WriteAll(tmp / "a.txt", a);
  int fd = ::open((tmp / "w.qzp").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  int in = ::open((tmp / "a.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_GE(in, 0);
  ASSERT_EQ(::write(fd, "head", 4), 4);  // an installer program before it
  ArchiveWriter w(fd, "k");
  EXPECT_TRUE(w.AddFile("a.txt", 7, kAttrArchive, in, a.size(), dcl::kModeAscii, 2048));
  ::close(in);
  EXPECT_TRUE(w.Add("b\\b.bin", 8, kAttrArchive, b.data(), b.size(), dcl::kModeBinary, 4096));
  EXPECT_FALSE(w.Add("c", 0, 0, "", 0, dcl::kModeBinary, 8192));
  EXPECT_TRUE(w.Finish());
  ::close(fd);
  Bytes want = testutil::ToBytes("head");
  Bytes sealed = SealArchive(body, "k");
  want.insert(want.end(), sealed.begin(), sealed.end());
  EXPECT_EQ(testutil::ReadAll(tmp / "w.qzp"), want);
  EXPECT_EQ(w.size(), sealed.size());

  // A file that gives fewer bytes than announced is refused.
  testutil::WriteAll(tmp / "short.txt", Bytes(100, 1));
  in = ::open((tmp / "short.txt").c_str(), O_RDONLY);
  EXPECT_FALSE(w.AddFile("short.txt", 0, 0, in, 5000000, dcl::kModeBinary, 4096));
  ::close(in);
}

TEST(Packer, InstallerProgramMustNotCarryAPayloadAlready) {
  // Written in blocks: a marker split between two blocks is found too.
  for (std::size_t at : {std::size_t{0}, kCopyBlock - 5, std::size_t{3 * kCopyBlock}}) {
    TempDir tmp;
    Bytes stub(at, 0x90);
    stub.insert(stub.end(), ArchiveMarker().begin(), ArchiveMarker().end());
    testutil::WriteAll(tmp / "stub", stub);
    int fd = ::open((tmp / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string error;
    EXPECT_FALSE(WriteInstallerHead(tmp / "stub", fd, error)) << at;
    EXPECT_NE(error.find("already carries a payload"), std::string::npos) << error;
    ::close(fd);
  }
  TempDir tmp;
  testutil::WriteAll(tmp / "stub", testutil::ToBytes("program image"));
  std::vector<std::uint8_t> first, second;
  std::string error;
  ASSERT_TRUE(BuildInstaller(tmp / "stub", SealArchive({}, kInstallerKey), first, error));
  testutil::WriteAll(tmp / "setup", first);
  EXPECT_FALSE(BuildInstaller(tmp / "setup", SealArchive({}, kInstallerKey), second, error));
  EXPECT_FALSE(BuildInstaller(tmp / "none", {}, second, error));
}

}  // namespace
}  // namespace qsetup
