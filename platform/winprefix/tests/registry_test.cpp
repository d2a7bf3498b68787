// system.reg, profile files, delayed renames and the prefix restart.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/winprefix/tests/prefix_fixture.h"
#include "platform/winprefix/winprefix.h"
#include "testing/temp_dir.h"

namespace wp = plat::winprefix;
namespace fs = std::filesystem;

namespace {

// A four-level key under HKEY_LOCAL_MACHINE shared by the tests. Writing it also makes its parent
// keys visible to reg_key_exists.
constexpr char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nurvane\\Topicor 1.0\\History";

using prefix_test::open_prefix;
using prefix_test::read_text;
using prefix_test::write_text;

}  // namespace

TEST(Registry, WritesARegedit4FileWithEscapedStrings) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(p.reg_set_string(kKey, "File 1", "C:\\Nurvcorp\\Topicor\\Queries\\Sample.twq"));
  ASSERT_TRUE(p.reg_set_string(kKey, "Quote", "say \"hi\""));
  ASSERT_TRUE(p.reg_set_string(kKey, "", "default"));
  EXPECT_EQ(read_text(p.root() + "/system.reg"),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nurvane\\Topicor 1.0\\History]\n"
            "\"File 1\"=\"C:\\\\Nurvcorp\\\\Topicor\\\\Queries\\\\Sample.twq\"\n"
            "\"Quote\"=\"say \\\"hi\\\"\"\n"
            "@=\"default\"\n\n");
  // Reading back undoes the escaping and returns the original strings.
  EXPECT_EQ(p.reg_get_string(kKey, "File 1"), "C:\\Nurvcorp\\Topicor\\Queries\\Sample.twq");
  EXPECT_EQ(p.reg_get_string(kKey, "Quote"), "say \"hi\"");
  EXPECT_EQ(p.reg_get_string(kKey, ""), "default");
}

// Key paths and value names match without case. Writing to "FILE 1" replaces the value of "File 1"
// in the same line.
TEST(Registry, KeysAndNamesMatchWithoutCaseAndValuesAreReplacedInPlace) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(p.reg_set_string(kKey, "File 1", "a"));
  ASSERT_TRUE(p.reg_set_string("HKEY_LOCAL_MACHINE\\software\\NURVANE\\topicor 1.0\\history", "FILE 1", "b"));
  EXPECT_EQ(p.reg_get_string(kKey, "file 1"), "b");
  EXPECT_TRUE(p.reg_key_exists("hkey_local_machine\\SOFTWARE\\Nurvane"));  // a parent of a key
  EXPECT_FALSE(p.reg_key_exists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nurv"));
  const std::string text = read_text(p.root() + "/system.reg");
  EXPECT_EQ(text.find("FILE 1"), std::string::npos);  // the first spelling stays
  ASSERT_TRUE(p.reg_delete_value(kKey, "File 1"));
  EXPECT_FALSE(p.reg_get_string(kKey, "File 1"));
  // Deleting a key's only value leaves the key itself.
  EXPECT_TRUE(p.reg_key_exists(kKey));  // the key stays without values
  // Deleting a name that was never set still reports success.
  EXPECT_TRUE(p.reg_delete_value(kKey, "never there"));
}

TEST(Registry, MultiStringsAndControlCharactersReadBackTheSame) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  std::vector<std::string> many;
  // Nine long entries make the hex dump long enough to wrap onto continuation lines.
  for (int i = 0; i < 9; ++i) many.push_back("\\??\\C:\\WINNT\\System32\\Library" + std::to_string(i) + ".$$$");
  ASSERT_TRUE(p.reg_set_multi_string(kKey, "Pending", many));
  // An empty list is stored and read back as an empty vector, not as missing.
  ASSERT_TRUE(p.reg_set_multi_string(kKey, "Empty", {}));
  ASSERT_TRUE(p.reg_set_string(kKey, "Lines", "one\r\ntwo\tthree"));
  EXPECT_EQ(p.reg_get_multi_string(kKey, "Pending"), many);
  EXPECT_EQ(p.reg_get_multi_string(kKey, "Empty"), std::vector<std::string>{});
  EXPECT_EQ(p.reg_get_string(kKey, "Lines"), "one\r\ntwo\tthree");
  // A multi-string value is not returned by reg_get_string, because the two types are kept apart.
  EXPECT_FALSE(p.reg_get_string(kKey, "Pending"));  // another type
  // Long lists wrap as regedit wraps them, and no line runs long.
  const std::string text = read_text(p.root() + "/system.reg");
  EXPECT_NE(text.find("\"Pending\"=hex(7):5c,3f,3f,5c,43,3a,5c,"), std::string::npos) << text;
  // A wrapped line ends with ",\" and the next one starts with two spaces.
  EXPECT_NE(text.find(",\\\n  "), std::string::npos);
  // Every line is checked to be at most 79 characters before its newline, wrapped lines included.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 79U);
    start = end + 1;
  }
}

// The hand-written file uses CRLF and holds dword and hex values that no setter here produces.
// After one setter call they come back with LF line ends, and the split Blob line is joined into
// 01,02,03.
TEST(Registry, ValuesOfOtherTypesSurviveARewrite) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  write_text(p.root() + "/system.reg",
             "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"Count\"=dword:0000002a\r\n"
             "\"Blob\"=hex:01,02,\\\r\n  03\r\n\r\n");
  ASSERT_TRUE(p.reg_set_string(kKey, "File 1", "x"));
  const std::string text = read_text(p.root() + "/system.reg");
  EXPECT_NE(text.find("\"Count\"=dword:0000002a\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Blob\"=hex:01,02,03\n"), std::string::npos) << text;
}

TEST(Registry, AFileThatCannotBeWrittenOrReadMakesKeysUnopenable) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  // Not a registry file: refused, and left exactly as it was.
  write_text(p.root() + "/system.reg", "this is not a registry\n");
  // Text with no REGEDIT4 header makes both create_key and the setters fail, and the file is not
  // overwritten.
  EXPECT_FALSE(p.create_key(kKey));
  EXPECT_FALSE(p.reg_set_string(kKey, "a", "b"));
  EXPECT_EQ(read_text(p.root() + "/system.reg"), "this is not a registry\n");
  // A folder in the file's place cannot be replaced.
  fs::remove(p.root() + "/system.reg");
  // A folder named system.reg also makes key creation fail.
  ASSERT_TRUE(fs::create_directory(p.root() + "/system.reg"));
  EXPECT_FALSE(p.create_key(kKey));
  // Keys that are no full key path.
  fs::remove(p.root() + "/system.reg");
  // The refused keys are: no hive, an unknown hive, a trailing separator, an empty level, a ']'
  // that would close the section header early, and the empty string. A hive name on its own counts
  // as a full key.
  for (const char* key : {"SOFTWARE\\X", "HKEY_NOWHERE\\X", "HKEY_LOCAL_MACHINE\\", "HKEY_LOCAL_MACHINE\\a\\\\b",
                          "HKEY_LOCAL_MACHINE\\a]b", ""})
    EXPECT_FALSE(p.create_key(key)) << key;
  EXPECT_TRUE(p.create_key("HKEY_LOCAL_MACHINE"));
}

// Sections match without case and keep their written spelling, [Rename]. An existing key is
// rewritten in place with the new spelling, A=c. New keys go at the end of their section, and a
// new section follows a blank line. Comments, other sections and CRLF line ends stay as they were.
TEST(ProfileFile, SetsKeysInPlaceAndKeepsTheRest) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(p.create_folder("C:\\Windows"));
  write_text(p.drive_c_path() + "/Windows/WinInit.ini", "; made by hand\r\n[other]\r\nx=1\r\n\r\n[Rename]\r\na=b\r\n");
  ASSERT_TRUE(p.write_profile_string("C:\\Windows\\WinInit.ini", "rename", "A", "c"));
  ASSERT_TRUE(p.write_profile_string("C:\\Windows\\WinInit.ini", "rename", "d", "e"));
  ASSERT_TRUE(p.write_profile_string("C:\\Windows\\WinInit.ini", "new", "k", "v"));
  EXPECT_EQ(read_text(p.drive_c_path() + "/Windows/WinInit.ini"),
            "; made by hand\r\n[other]\r\nx=1\r\n\r\n[Rename]\r\nA=c\r\nd=e\r\n\r\n[new]\r\nk=v\r\n");
  EXPECT_EQ(p.read_profile_string("C:\\Windows\\WinInit.ini", "RENAME", "d"), "e");
  EXPECT_FALSE(p.read_profile_string("C:\\Windows\\WinInit.ini", "rename", "zz"));
  // A key that contains a newline or '=' is refused, because it would break the key=value line. A
  // file in a folder that does not exist cannot be written.
  EXPECT_FALSE(p.write_profile_string("C:\\Windows\\WinInit.ini", "rename", "a\nb", "c"));
  EXPECT_FALSE(p.write_profile_string("C:\\Windows\\WinInit.ini", "rename", "a=b", "c"));
  EXPECT_FALSE(p.write_profile_string("C:\\NoFolder\\x.ini", "s", "k", "v"));
}

TEST(DelayedRename, NtRecordsPairsInTheSessionManagerAndTheRestartCarriesThemOut) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  const std::string sys = p.drive_c_path() + "/WINNT/System32";
  ASSERT_TRUE(fs::create_directories(sys));
  write_text(sys + "/Wininet.dll", "old");
  write_text(sys + "/Wininet.$$$", "new");
  write_text(sys + "/Other.$$$", "other");
  EXPECT_FALSE(p.move_file_delayed("C:\\WINNT\\System32\\Missing.$$$", "C:\\WINNT\\System32\\Missing.dll"));
  ASSERT_TRUE(p.move_file_delayed("C:\\WINNT\\System32\\Wininet.$$$", "C:\\WINNT\\System32\\Wininet.dll"));
  ASSERT_TRUE(p.move_file_delayed("C:\\WINNT\\System32\\Other.$$$", "C:\\WINNT\\System32\\Other.dll"));
  ASSERT_TRUE(p.move_file_delayed("C:\\WINNT\\System32\\Wininet.$$$", "C:\\WINNT\\System32\\Wininet.dll"));  // again
  EXPECT_EQ(
      p.reg_get_multi_string(wp::kSessionManagerKey, wp::kPendingRenamesValue),
      (std::vector<std::string>{"\\??\\C:\\WINNT\\System32\\Wininet.$$$", "!\\??\\C:\\WINNT\\System32\\Wininet.dll",
                                "\\??\\C:\\WINNT\\System32\\Other.$$$", "!\\??\\C:\\WINNT\\System32\\Other.dll"}));
  ASSERT_EQ(p.pending_renames().size(), 2U);
  EXPECT_EQ(p.pending_renames()[0].to, "C:\\WINNT\\System32\\Wininet.dll");

  // The old library is held open and locked while the restart replaces it.
  const int holder = ::open((sys + "/Wininet.dll").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_SH), 0);
  // restart returns 0 here and 1 in the next test, where one source is missing. A shared lock on
  // the destination does not stop the replacement.
  EXPECT_EQ(p.restart(), 0);
  ::close(holder);
  EXPECT_EQ(read_text(sys + "/Wininet.dll"), "new");
  EXPECT_EQ(read_text(sys + "/Other.dll"), "other");
  EXPECT_FALSE(fs::exists(sys + "/Wininet.$$$"));
  EXPECT_TRUE(p.pending_renames().empty());
  // Once carried out, the registry value is removed rather than left as an empty list.
  EXPECT_FALSE(p.reg_get_multi_string(wp::kSessionManagerKey, wp::kPendingRenamesValue));
  EXPECT_EQ(p.restart(), 0);  // nothing left to do
}

// With version {1, 4, 10} the pending list comes from the [rename] section of WinInit.ini, written
// as destination=source. A destination of NUL means the source is deleted and shows as an empty
// to.
TEST(DelayedRename, WinInitRenameLinesAreCarriedOutAndTheSectionCleared) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(p.set_os_version({wp::kPlatformWin32Windows, 4, 10}));
  const std::string win = p.drive_c_path() + "/Windows";
  ASSERT_TRUE(fs::create_directories(win + "/System"));
  write_text(win + "/System/Shlwapi.$$$", "new");
  write_text(win + "/System/junk.tmp", "junk");
  ASSERT_EQ(p.wininit_path(), "C:\\Windows\\WinInit.ini");
  write_text(win + "/WinInit.ini", "[Other]\r\nkeep=1\r\n");
  ASSERT_TRUE(p.write_profile_string(p.wininit_path(), "rename", "C:\\Windows\\System\\Shlwapi.dll",
                                     "C:\\Windows\\System\\Shlwapi.$$$"));
  ASSERT_TRUE(p.write_profile_string(p.wininit_path(), "rename", "NUL", "C:\\Windows\\System\\junk.tmp"));
  // C:\Gone.$$$ does not exist, so this step fails and makes restart return 1. The other two steps
  // are still carried out.
  ASSERT_TRUE(p.write_profile_string(p.wininit_path(), "rename", "C:\\Windows\\System\\B.dll", "C:\\Gone.$$$"));
  const std::vector<wp::PendingRename> pending = p.pending_renames();
  ASSERT_EQ(pending.size(), 3U);
  EXPECT_EQ(pending[1].to, "");  // NUL deletes
  EXPECT_EQ(p.restart(), 1);     // the missing source
  EXPECT_EQ(read_text(win + "/System/Shlwapi.dll"), "new");
  EXPECT_FALSE(fs::exists(win + "/System/junk.tmp"));
  // The rename section is gone, while [Other] and its line remain, followed by a blank line.
  EXPECT_EQ(read_text(win + "/WinInit.ini"), "[Other]\r\nkeep=1\r\n\r\n");
  EXPECT_TRUE(p.pending_renames().empty());
}

// Privilege makes only enable_shutdown_privilege fail. ExitWindows makes only exit_windows_reboot
// fail and leaves the rename undone. With None both succeed, and that reboot carries out the
// pending rename.
TEST(DelayedRename, TheRestartFaultSettingRefusesEachStep) {
  fixture::TempDir dir;
  wp::Prefix p = open_prefix(dir.path());
  ASSERT_TRUE(fs::create_directories(p.drive_c_path() + "/WINNT/System32"));
  write_text(p.drive_c_path() + "/WINNT/System32/a.$$$", "new");
  ASSERT_TRUE(p.move_file_delayed("C:\\WINNT\\System32\\a.$$$", "C:\\WINNT\\System32\\a.dll"));
  struct Case {
    wp::RestartFault fault;
    bool privilege;
    bool reboot;
  };
  const Case cases[] = {{wp::RestartFault::Privilege, false, true},
                        {wp::RestartFault::ExitWindows, true, false},
                        {wp::RestartFault::None, true, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(p.set_restart_fault(c.fault));
    EXPECT_EQ(p.enable_shutdown_privilege(), c.privilege);
    if (c.fault == wp::RestartFault::Privilege) continue;  // its reboot is tried with the last case
    EXPECT_EQ(p.exit_windows_reboot(), c.reboot);
    // a.dll appears only after a successful reboot, so the refused reboot in the ExitWindows case
    // must leave it absent.
    EXPECT_EQ(fs::exists(p.drive_c_path() + "/WINNT/System32/a.dll"), c.reboot);
  }
}
