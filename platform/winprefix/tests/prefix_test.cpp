// The prefix folder: where it lies, its settings, paths, drives, files in
// use and copies.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/winprefix/tests/prefix_fixture.h"
#include "platform/winprefix/winprefix.h"
#include "testing/temp_dir.h"

namespace wp = plat::winprefix;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
 public:
  // Records whether name was set, and its old value, before changing it. A null value unsets the
  // variable instead of setting it to an empty string.
  EnvGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Restores the earlier state: the old value if there was one, otherwise the variable is removed.
  // This keeps a variable created by one test out of later tests.
  ~EnvGuard() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  // Copying is deleted because two guards for the same name would each restore it on destruction.
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

using prefix_test::open_prefix;
using prefix_test::read_text;
using prefix_test::write_text;

}  // namespace

// The first non-empty source wins, and an empty string counts as unset. The order is the command
// line, then the prefix variable, then XDG_DATA_HOME with "qsetup" appended, then HOME with
// ".local/share/qsetup". With none of them set the result is empty.
TEST(PrefixRoot, CommandLineThenEnvironmentThenXdgThenHome) {
  struct Case {
    const char* cli;
    const char* env;
    const char* xdg;
    const char* home;
    const char* want;
  };
  const Case cases[] = {
      {"/p/cli", "/p/env", "/x", "/h", "/p/cli"}, {"", "/p/env", "/x", "/h", "/p/env"},
      {"", nullptr, "/x", "/h", "/x/qsetup"},     {"", "", "", "/h", "/h/.local/share/qsetup"},
      {"", nullptr, nullptr, nullptr, ""},
  };
  // The guards are declared inside the loop, so each case's variables are restored at the end of
  // its iteration, in reverse order of declaration.
  for (const Case& c : cases) {
    EnvGuard env(wp::kPrefixEnv, c.env);
    EnvGuard xdg("XDG_DATA_HOME", c.xdg);
    EnvGuard home("HOME", c.home);
    EXPECT_EQ(wp::resolve_prefix_root(c.cli), c.want) << c.cli << "|" << (c.env ? c.env : "-");
  }
}

// The dosdevices/c: link is relative, so it resolves against its own folder and still reaches
// drive_c if the whole prefix is moved.
TEST(PrefixOpen, MakesTheLayoutOnceAndRefusesAFileInTheWay) {
  fixture::TempDir dir;
  const std::string root = dir / "deep/prefix";
  int error = 0;
  std::optional<wp::Prefix> p = wp::Prefix::open(root, error);  // the folders above it too
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(fs::is_directory(root + "/drive_c"));
  EXPECT_TRUE(fs::is_directory(root + "/dosdevices"));
  EXPECT_EQ(fs::read_symlink(root + "/dosdevices/c:"), "../drive_c");
  EXPECT_TRUE(wp::Prefix::open(root, error).has_value());  // again: as it is

  write_text(dir / "file", "x");
  // A regular file as the root gives ENOTDIR. A path below a file fails with some other nonzero
  // error, and an empty root is refused too.
  EXPECT_FALSE(wp::Prefix::open(dir / "file", error).has_value());
  EXPECT_EQ(error, ENOTDIR);
  EXPECT_FALSE(wp::Prefix::open(dir / "file/below", error).has_value());
  EXPECT_NE(error, 0);
  EXPECT_FALSE(wp::Prefix::open("", error).has_value());
}

TEST(PrefixSettings, OsVersionDecidesTheSpecialFolders) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  // USER is fixed so that the per-user profile path in the cases is known in advance.
  EnvGuard user("USER", "ann");
  EXPECT_EQ(p.os_version().platform_id, wp::kPlatformWin32Nt);  // the default: NT 4
  EXPECT_EQ(p.os_version().major, 4);
  struct Case {
    wp::OsVersion v;
    wp::UserRights rights;
    const char* system;
    const char* programs;
  };
  // Each version is {platform_id, major, minor}. Platform 2 uses WINNT\System32 and platform 1
  // uses Windows\System. On NT 4 an administrator gets All Users and a user gets Profiles\<USER>.
  // NT 5 moves profiles to Documents and Settings. On platform 1 the rights make no difference.
  const Case cases[] = {
      {{2, 4, 0},
       wp::UserRights::Administrator,
       "C:\\WINNT\\System32",
       "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs"},
      {{2, 4, 0}, wp::UserRights::User, "C:\\WINNT\\System32", "C:\\WINNT\\Profiles\\ann\\Start Menu\\Programs"},
      {{1, 4, 10}, wp::UserRights::Administrator, "C:\\Windows\\System", "C:\\Windows\\Start Menu\\Programs"},
      {{1, 4, 0}, wp::UserRights::User, "C:\\Windows\\System", "C:\\Windows\\Start Menu\\Programs"},
      {{2, 5, 0},
       wp::UserRights::Administrator,
       "C:\\WINNT\\System32",
       "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
  };
  for (const Case& c : cases) {
    // All cases run on the same prefix one after another, so each case also checks that the new
    // setting replaces the previous one.
    ASSERT_TRUE(p.set_os_version(c.v));
    ASSERT_TRUE(p.set_user_rights(c.rights));
    EXPECT_EQ(p.os_version().platform_id, c.v.platform_id);
    EXPECT_EQ(p.os_version().minor, c.v.minor);
    EXPECT_EQ(p.system_folder(), c.system);
    EXPECT_EQ(p.programs_folder(), c.programs);
  }
  ASSERT_TRUE(p.set_restart_fault(wp::RestartFault::ExitWindows));
  EXPECT_EQ(p.restart_fault(), wp::RestartFault::ExitWindows);
  // Major 5 is left over from the last case, which shows that setting the restart fault keeps the
  // OS version.
  EXPECT_EQ(p.os_version().major, 5);  // the other settings stay
}

TEST(PrefixSettings, AStrangeUserNameGivesTheProfileUser) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(p.set_user_rights(wp::UserRights::User));
  // A USER value with dots and separators is not used. The profile folder falls back to "user", so
  // the name cannot climb out of Profiles.
  EnvGuard user("USER", "../../etc");
  EXPECT_EQ(p.programs_folder(), "C:\\WINNT\\Profiles\\user\\Start Menu\\Programs");
}

TEST(PrefixPaths, WindowsPathsMapBelowTheirDriveAndNeverLeaveIt) {
  fixture::TempDir dir;
  // The root is given with a trailing slash. The expected paths are built from drive_c_path() and
  // root(), so they must match whatever form the prefix keeps.
  wp::Prefix p = open_prefix(dir / "");
  const std::string c = p.drive_c_path();
  ASSERT_TRUE(fs::create_directories(c + "/WINNT/System32"));
  ASSERT_TRUE(fs::create_directories(dir / "stick"));
  ASSERT_TRUE(p.map_drive('d', dir / "stick"));
  // D: maps through its dosdevices link rather than straight to the stick folder, so host paths on
  // D: keep the link in them.
  const std::string d = p.root() + "/dosdevices/d:";
  struct Case {
    const char* windows;
    std::optional<std::string> host;
  };
  // Both slash kinds, doubled separators, a trailing separator and "." are folded. Existing levels
  // are matched without case. Any "..", a drive-relative form, a rooted path with no letter, a UNC
  // path, a digit as the letter, a colon after the drive, and an unmapped letter all give no path.
  const Case cases[] = {
      {"C:\\Nurvcorp\\Topicor", c + "/Nurvcorp/Topicor"},
      {"c:/Nurvcorp//Topicor\\", c + "/Nurvcorp/Topicor"},
      {"C:\\.\\a", c + "/a"},
      {"C:", c},
      {"C:\\", c},
      {"C:\\winnt\\SYSTEM32\\x.dll", c + "/WINNT/System32/x.dll"},  // levels matched without case
      {"D:\\files", d + "/files"},
      {"d:", d},
      {"C:\\a\\..\\b", std::nullopt},
      {"C:\\..", std::nullopt},
      {"C:..\\x", std::nullopt},
      {"C:foo", std::nullopt},
      {"\\foo", std::nullopt},
      {"foo", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"1:\\a", std::nullopt},
      {"C:\\a:stream", std::nullopt},
      {"E:\\x", std::nullopt},  // no such drive
      {"", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(p.to_host(k.windows), k.host) << k.windows;
  // The string is built with length 6 so that the NUL stays inside it; the path is refused rather
  // than cut off at the NUL.
  EXPECT_FALSE(p.to_host(std::string("C:\\a\0b", 6)));
  // The path is kMaxWindowsPath + 3 characters long, over the limit, so it is refused.
  EXPECT_FALSE(p.to_host("C:\\" + std::string(wp::kMaxWindowsPath, 'a')));
}

TEST(PrefixPaths, HostPathsMapBackToTheirLetter) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(fs::create_directories(dir / "stick/sub"));
  ASSERT_TRUE(p.map_drive('E', dir / "stick"));
  EXPECT_EQ(p.to_windows(p.drive_c_path()), "C:\\");
  EXPECT_EQ(p.to_windows(p.drive_c_path() + "/Nurvcorp/Topicor"), "C:\\Nurvcorp\\Topicor");
  EXPECT_EQ(p.to_windows(dir / "stick/sub"), "E:\\sub");
  EXPECT_EQ(p.to_windows(dir / "elsewhere"), std::nullopt);
  // drive_cx begins with the same text as drive_c but is not inside it, so a match must end at a
  // separator.
  EXPECT_EQ(p.to_windows(p.root() + "/drive_cx"), std::nullopt);  // a sibling that only starts alike
}

// Drive roots have no "." and ".." entries, while every subfolder has them. A missing folder, or a
// file used as a folder, gives PathNotFound. A drive whose target is missing, an unmapped letter,
// or a path with ".." gives NotReady.
TEST(PrefixPaths, FindAnyAnswersAsTheFolderSearchDoes) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(p.map_drive('D', dir / "gone"));  // a drive without its medium
  ASSERT_TRUE(fs::create_directories(dir / "empty"));
  ASSERT_TRUE(p.map_drive('F', dir / "empty"));
  EXPECT_EQ(p.find_any("C:\\"), wp::FindAnswer::NoFiles);  // an empty root
  EXPECT_EQ(p.find_any("F:"), wp::FindAnswer::NoFiles);
  ASSERT_TRUE(p.create_folder("C:\\Empty"));
  EXPECT_EQ(p.find_any("C:\\Empty"), wp::FindAnswer::EntryFound);  // "." and ".."
  EXPECT_EQ(p.find_any("C:\\"), wp::FindAnswer::EntryFound);
  EXPECT_EQ(p.find_any("C:\\Missing\\Deeper"), wp::FindAnswer::PathNotFound);
  write_text(p.drive_c_path() + "/file.txt", "x");
  EXPECT_EQ(p.find_any("C:\\file.txt"), wp::FindAnswer::PathNotFound);
  EXPECT_EQ(p.find_any("D:\\"), wp::FindAnswer::NotReady);
  EXPECT_EQ(p.find_any("D:\\sub"), wp::FindAnswer::NotReady);
  EXPECT_EQ(p.find_any("C:\\a\\..\\b"), wp::FindAnswer::NotReady);
  EXPECT_EQ(p.find_any("Q:\\"), wp::FindAnswer::NotReady);
}

// create_folder makes only one level and fails when the folder already exists. subfolders()
// returns folders only, sorted without case, so "Alpha" comes before "beta". file_exists and
// delete_file both refuse folders.
TEST(PrefixPaths, FoldersAreMadeOneLevelAtATimeAndListedWithoutCase) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  EXPECT_FALSE(p.create_folder("C:\\a\\b"));  // the parent is missing
  EXPECT_TRUE(p.create_folder("C:\\a"));
  EXPECT_FALSE(p.create_folder("C:\\a"));  // exists already
  for (const char* name : {"C:\\a\\beta", "C:\\a\\Alpha", "C:\\a\\gamma"}) EXPECT_TRUE(p.create_folder(name));
  write_text(p.drive_c_path() + "/a/file", "x");
  // The plain file named "file" in C:\a is left out of the list.
  EXPECT_EQ(p.subfolders("C:\\a"), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_TRUE(p.folder_exists("C:\\A\\BETA"));
  EXPECT_TRUE(p.file_exists("C:\\a\\file"));
  EXPECT_FALSE(p.file_exists("C:\\a"));
  EXPECT_TRUE(p.delete_file("C:\\a\\file"));
  EXPECT_FALSE(p.delete_file("C:\\a\\file"));
  EXPECT_FALSE(p.delete_file("C:\\a\\beta"));  // a folder is no file
}

// map_drive refuses C: and letters that are not letters, but accepts a target that does not exist
// yet. Such a drive later reads as NoRootDir.
TEST(PrefixDrives, TypesComeFromTheFolderBehindEachLetter) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(fs::create_directories(dir / "stick"));
  ASSERT_TRUE(p.map_drive('D', dir / "stick"));
  ASSERT_TRUE(p.map_drive('G', dir / "nothing-here"));
  EXPECT_FALSE(p.map_drive('C', dir / "stick"));
  EXPECT_FALSE(p.map_drive('1', dir / "stick"));

  // D: lies on the same filesystem as the temporary folder, so its type is
  // whatever that filesystem gives; a tmpfs /tmp is a RAM disk.
  struct statfs fs_info {};
  ASSERT_EQ(::statfs(dir.path().c_str(), &fs_info), 0);
  const bool tmp_is_tmpfs = fs_info.f_type == 0x01021994;
  const wp::DriveType d = p.drive_type("D:\\");
  if (tmp_is_tmpfs) {
    EXPECT_EQ(d, wp::DriveType::RamDisk);
  } else {
    // On other filesystems either answer is accepted, because the choice depends on the host's
    // disks.
    EXPECT_TRUE(d == wp::DriveType::Fixed || d == wp::DriveType::Removable) << static_cast<int>(d);
  }
  // The type is the same with or without the trailing backslash after the letter.
  EXPECT_EQ(p.drive_type("D:"), d);
  EXPECT_EQ(p.drive_type("G:\\"), wp::DriveType::NoRootDir);  // dangling link
  EXPECT_EQ(p.drive_type("Q:\\"), wp::DriveType::NoRootDir);  // no link at all
  // "?" is not a drive letter at all, so the answer is Unknown rather than NoRootDir.
  EXPECT_EQ(p.drive_type("?:\\"), wp::DriveType::Unknown);
  // free_bytes takes any path on a mapped drive, even one that does not exist, such as D:\x. It
  // gives nothing when the drive's target is missing.
  EXPECT_TRUE(p.free_bytes("D:\\x").has_value());
  EXPECT_GT(*p.free_bytes("C:\\"), 0U);
  EXPECT_FALSE(p.free_bytes("G:\\").has_value());

  std::string letters;
  for (const wp::DriveInfo& info : p.drives()) letters += info.letter;
  // The list is in letter order and includes G: even though its target is missing.
  EXPECT_EQ(letters, "CDG");

  // This part runs only where /dev/shm exists and reports the same filesystem type as checked
  // above; other hosts skip it.
  if (fs::is_directory("/dev/shm") && ::statfs("/dev/shm", &fs_info) == 0 && fs_info.f_type == 0x01021994) {
    ASSERT_TRUE(p.map_drive('R', "/dev/shm"));
    EXPECT_EQ(p.drive_type("R:\\"), wp::DriveType::RamDisk);
    EXPECT_EQ(p.volume_label("R:\\"), "");  // tmpfs has no label
  }
  // A new target replaces the old link, but a real folder is never removed.
  ASSERT_TRUE(p.map_drive('G', dir / "stick"));
  // After remapping, G: reports the same type as D:, which shows the link now points at stick.
  EXPECT_EQ(p.drive_type("G:"), d);
  ASSERT_TRUE(fs::create_directories(p.root() + "/dosdevices/h:"));
  // h: is a real folder, not a link, so map_drive refuses it and leaves the folder in place.
  EXPECT_FALSE(p.map_drive('H', dir / "stick"));
  EXPECT_TRUE(fs::is_directory(p.root() + "/dosdevices/h:"));
}

// Both a shared and an exclusive lock held through another open count as in use. Releasing the
// lock, or a file that does not exist, gives false.
TEST(PrefixFiles, AnFlockThroughAnotherOpenFileMeansInUse) {
  fixture::TempDir dir;
  write_text(dir / "lib.dll", "old");
  EXPECT_FALSE(wp::file_in_use(dir / "lib.dll"));
  EXPECT_FALSE(wp::file_in_use(dir / "missing.dll"));
  const int holder = ::open((dir / "lib.dll").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  for (const int mode : {LOCK_SH, LOCK_EX}) {
    // LOCK_NB makes the test fail at once instead of blocking if the lock cannot be taken.
    ASSERT_EQ(::flock(holder, mode | LOCK_NB), 0);
    // A second open() in this same process is another open file
    // description: its lock conflicts with the holder's.
    EXPECT_TRUE(wp::file_in_use(dir / "lib.dll")) << mode;
    ASSERT_EQ(::flock(holder, LOCK_UN), 0);
    EXPECT_FALSE(wp::file_in_use(dir / "lib.dll"));
  }
  ::close(holder);
}

TEST(PrefixFiles, CopyRefusesALockedTargetAndLeavesItAsItWas) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  const std::string c = p.drive_c_path();
  write_text(c + "/new.dll", "new bytes");
  ::chmod((c + "/new.dll").c_str(), 0750);
  write_text(c + "/target.dll", "old");
  ASSERT_TRUE(fs::create_directories(c + "/folder.dll"));

  EXPECT_EQ(p.copy_file("C:\\missing.dll", "C:\\x.dll", wp::Overwrite::Yes), wp::CopyResult::SourceMissing);
  EXPECT_EQ(p.copy_file("C:\\new.dll", "C:\\target.dll", wp::Overwrite::No), wp::CopyResult::Exists);
  // A folder as the target, a path with "..", and a target folder that does not exist each give
  // Failed rather than a more specific result.
  EXPECT_EQ(p.copy_file("C:\\new.dll", "C:\\folder.dll", wp::Overwrite::Yes), wp::CopyResult::Failed);
  EXPECT_EQ(p.copy_file("C:\\new.dll", "C:\\..\\x.dll", wp::Overwrite::Yes), wp::CopyResult::Failed);
  EXPECT_EQ(p.copy_file("C:\\new.dll", "C:\\nofolder\\x.dll", wp::Overwrite::Yes), wp::CopyResult::Failed);

  const int holder = ::open((c + "/target.dll").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A shared lock through another open is enough to give InUse. The target's old content must stay
  // untouched.
  ASSERT_EQ(::flock(holder, LOCK_SH), 0);
  EXPECT_EQ(p.copy_file("C:\\new.dll", "C:\\target.dll", wp::Overwrite::Yes), wp::CopyResult::InUse);
  EXPECT_EQ(read_text(c + "/target.dll"), "old");
  ::close(holder);

  // The target is named in a different case but still resolves to target.dll, so that file is
  // replaced rather than a second file being made.
  EXPECT_EQ(p.copy_file("C:\\new.dll", "C:\\TARGET.DLL", wp::Overwrite::Yes), wp::CopyResult::Copied);
  EXPECT_EQ(read_text(c + "/target.dll"), "new bytes");
  // The copy takes the source's 0750 mode (owner rwx, group r-x) rather than the mode a new file
  // would get.
  EXPECT_EQ(fs::status(c + "/target.dll").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(p.copy_file("C:\\new.dll", "C:\\fresh.dll", wp::Overwrite::No), wp::CopyResult::Copied);
  // No temporary file stays behind.
  std::vector<std::string> names;
  // directory_iterator gives no fixed order, so the names are sorted before the compare. Exactly
  // four names means no temporary copy file was left behind.
  for (const auto& e : fs::directory_iterator(c)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.dll", "fresh.dll", "new.dll", "target.dll"}));
}
