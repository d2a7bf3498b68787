/*
 * Checks plat::write_whole_file, which writes a whole string to a path and reports errno through
 * its out parameter. The tests cover contents with an embedded NUL, the file mode, and a symlink
 * at the target being replaced by a regular file while the file it pointed to is untouched. They
 * also check that a failure leaves no extra file in the folder.
 */
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only the named files are in the folder: no temporary file stayed.
std::size_t files_in(const std::string& dir) {
  std::size_t n = 0;
  // Counts every entry, so a leftover temporary file raises the number.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(WholeFile, ReplacesTheFileAndReplacesAPlantedLinkInsteadOfFollowingIt) {
  fixture::TempDir dir;
  const std::string path = dir / "options.dat";
  int error = -1;
  ASSERT_TRUE(plat::write_whole_file(path, "first", error));
  EXPECT_EQ(error, 0);
  // 8 bytes with an embedded NUL, so a write that stopped at the NUL would show.
  ASSERT_TRUE(plat::write_whole_file(path, std::string("second\0x", 8), error));
  EXPECT_EQ(read_all(path), std::string("second\0x", 8));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, plat::kWholeFileMode);

  const std::string victim = dir / "victim";
  std::ofstream(victim) << "keep me";
  const std::string linked = dir / "linked.dat";
  ASSERT_EQ(::symlink(victim.c_str(), linked.c_str()), 0);
  ASSERT_TRUE(plat::write_whole_file(linked, "new", error));
  EXPECT_EQ(read_all(victim), "keep me");
  EXPECT_EQ(read_all(linked), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(linked));
  // Three entries: options.dat, victim and linked.dat, which is now a regular file.
  EXPECT_EQ(files_in(dir.path()), 3u);
}

TEST(WholeFile, AFailureSaysWhyAndLeavesNothingBehind) {
  fixture::TempDir dir;
  int error = 0;
  EXPECT_FALSE(plat::write_whole_file(dir / "no-such-folder/file", "x", error));
  EXPECT_EQ(error, ENOENT);
  // A folder at the target's name cannot be replaced by a file.
  ASSERT_EQ(::mkdir((dir / "taken").c_str(), 0755), 0);
  EXPECT_FALSE(plat::write_whole_file(dir / "taken", "x", error));
  EXPECT_EQ(error, EISDIR);
  // Only the folder "taken" remains.
  EXPECT_EQ(files_in(dir.path()), 1u) << "no temporary file stays";
}

}  // namespace
