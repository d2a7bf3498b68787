// What the packer takes from the files it packs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "qsetup/engine/archive.h"
#include "qsetup/engine/packer.h"
#include "qsetup/tests/test_util.h"

namespace qsetup {
namespace {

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

  // Names the installer would refuse are refused when packing already.
  for (const char* bad : {"drive:name.txt", "..\\up.txt"}) {
    ::mkdir((tmp / "odd").c_str(), 0777);
    testutil::WriteAll(tmp / "odd" + "/" + bad, {5});
    EXPECT_FALSE(CollectInputs({tmp / "odd"}, inputs, error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    ::unlink((tmp / "odd" + "/" + bad).c_str());
  }
}

TEST(Packer, InstallerProgramMustNotCarryAPayloadAlready) {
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
