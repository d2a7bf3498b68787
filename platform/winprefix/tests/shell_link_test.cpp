// Shell links and the desktop entries written beside them.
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

using prefix_test::read_text;

// A prefix and XDG folders, all in one temporary folder; the variables are
// put back when the test ends.
class LinkTest : public ::testing::Test {
 protected:
  // Saves the XDG variables before overriding them, so TearDown can put back exactly what the
  // process had.
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(name);
      // An unset variable is recorded as nullopt rather than an empty string, so TearDown unsets
      // it instead of setting it to "".
      saved_.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    int error = 0;
    // On failure open leaves the errno of the folder it could not create in error, and the ASSERT
    // below ends the test.
    prefix_ = wp::Prefix::open(dir_ / "prefix", error);
    ASSERT_TRUE(prefix_.has_value());
    programs_ = prefix_->programs_folder();
    // This is the default layout's Programs folder (NT, administrator) plus one group;
    // create_directories is true only because the temporary folder starts empty.
    ASSERT_TRUE(
        fs::create_directories(prefix_->drive_c_path() + "/WINNT/Profiles/All Users/Start Menu/Programs/Group"));
    ASSERT_TRUE(fs::create_directories(prefix_->drive_c_path() + "/App"));
    // Gives every link in these tests a real target file on drive C.
    std::ofstream(prefix_->drive_c_path() + "/App/app.exe") << "MZ";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  fixture::TempDir dir_;
  std::optional<wp::Prefix> prefix_;
  std::string programs_;
  // Each pair holds a variable name and its value before SetUp, nullopt when it was unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(LinkTest, ALinkReadsBackAndCarriesTheShellLinkHeader) {
  const wp::ShellLink link{"C:\\App\\app.exe", "Caf\xe9 \x80 tool", "C:\\App"};
  const std::string path = programs_ + "\\Group\\App.lnk";
  // MenuUpdate::No limits the save to the .lnk, which is checked at the end of this test.
  ASSERT_TRUE(prefix_->save_shell_link(link, path, wp::MenuUpdate::No));
  const std::optional<wp::ShellLink> back = prefix_->load_shell_link(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->target, link.target);
  EXPECT_EQ(back->description, link.description);
  EXPECT_EQ(back->working_dir, link.working_dir);

  // to_host maps the Windows link path to its host file so the raw bytes can be inspected.
  const std::string bytes = read_text(*prefix_->to_host(path));
  ASSERT_GE(bytes.size(), 76U);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x4c\0\0\0", 4));
  EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0\x46", 16));
  EXPECT_NE(bytes.find(std::string("C:\\App\\app.exe\0", 15)), std::string::npos);  // the local base path
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));                  // extra data ends
  // MenuUpdate::No writes no desktop entry.
  EXPECT_FALSE(fs::exists(dir_ / "data/applications"));
}

TEST_F(LinkTest, NoLinkFromBytesThatAreNone) {
  const std::string host = prefix_->drive_c_path() + "/bad.lnk";
  const std::string good_link = programs_ + "\\Group\\Good.lnk";
  ASSERT_TRUE(prefix_->save_shell_link({"C:\\App\\app.exe", "d", "C:\\App"}, good_link, wp::MenuUpdate::No));
  const std::string good = read_text(*prefix_->to_host(good_link));
  // Cuts 0, 5, 10, ... up to the last length below the full size; every truncated copy, including
  // the empty file, must fail to load.
  for (std::size_t cut = 0; cut < good.size(); cut += 5) {
    std::ofstream(host, std::ios::binary | std::ios::trunc) << good.substr(0, cut);
    // Streaming cut names the failing length in the test output.
    EXPECT_FALSE(prefix_->load_shell_link("C:\\bad.lnk").has_value()) << cut;
  }
  // A link that does not exist reads as nothing, not as an error.
  EXPECT_FALSE(prefix_->load_shell_link("C:\\missing.lnk").has_value());
}

TEST_F(LinkTest, ALinkInAProgramsGroupAppearsInTheDesktopMenu) {
  ASSERT_TRUE(prefix_->save_shell_link({"C:\\App\\app.exe", "Topicor", "C:\\App"}, programs_ + "\\Group\\Topicor.lnk"));
  ASSERT_TRUE(prefix_->save_shell_link({"C:\\App\\app.exe", "Help", ""}, programs_ + "\\Group\\Topicor Help.lnk"));
  const std::string app = prefix_->drive_c_path() + "/App/app.exe";
  // Exec quotes the host path of the target, and Path is the host form of the working directory.
  EXPECT_EQ(read_text(dir_ / "data/applications/qsetup-Group/Topicor.desktop"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Topicor\nComment=Topicor\n"
            "Exec=xdg-open \"" +
                app + "\"\nPath=" + prefix_->drive_c_path() + "/App\nTerminal=false\n");
  // The space in "Topicor Help" becomes a hyphen in the entry's file name.
  EXPECT_TRUE(fs::exists(dir_ / "data/applications/qsetup-Group/Topicor-Help.desktop"));
  EXPECT_EQ(read_text(dir_ / "data/desktop-directories/qsetup-Group.directory"),
            "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=Group\nIcon=folder\n");
  const std::string menu = read_text(dir_ / "config/menus/applications-merged/qsetup-Group.menu");
  EXPECT_NE(menu.find("<Name>Applications</Name>"), std::string::npos);
  EXPECT_NE(menu.find("<Directory>qsetup-Group.directory</Directory>"), std::string::npos);
  // The menu names entries by their folder and file joined with "-", so
  // qsetup-Group/Topicor.desktop is listed as qsetup-Group-Topicor.desktop.
  EXPECT_NE(menu.find("<Filename>qsetup-Group-Topicor.desktop</Filename>"), std::string::npos) << menu;
  EXPECT_NE(menu.find("<Filename>qsetup-Group-Topicor-Help.desktop</Filename>"), std::string::npos) << menu;
}

TEST_F(LinkTest, ExecQuotesEveryReservedCharacterOfTheTarget) {
  const std::string folder = "C:\\My $Apps 100% \"q\"";
  // $, % and quotes are accepted in a folder name; only "..", a later ":" or a zero byte are
  // refused.
  ASSERT_TRUE(prefix_->create_folder(folder));
  std::ofstream(*prefix_->to_host(folder + "\\a`b.exe")) << "MZ";
  ASSERT_TRUE(prefix_->save_shell_link({folder + "\\a`b.exe", "x", ""}, programs_ + "\\Group\\Odd.lnk"));
  const std::string entry = read_text(dir_ / "data/applications/qsetup-Group/Odd.desktop");
  // In the expected text, $, " and ` each get a backslash that the entry's own escaping then
  // doubles, and % is doubled.
  const std::string host = prefix_->drive_c_path() + "/My \\\\$Apps 100%% \\\\\"q\\\\\"/a\\\\`b.exe";
  EXPECT_NE(entry.find("Exec=xdg-open \"" + host + "\"\n"), std::string::npos) << entry;
}

TEST_F(LinkTest, LinksOutsideTheProgramsFolderGetNoMenuEntry) {
  ASSERT_TRUE(prefix_->save_shell_link({"C:\\App\\app.exe", "x", ""}, "C:\\App\\Loose.lnk"));
  // A link directly in the Programs folder lies in no group, so like Loose.lnk it gets no desktop
  // entry.
  ASSERT_TRUE(prefix_->save_shell_link({"C:\\App\\app.exe", "x", ""}, programs_ + "\\Direct.lnk"));
  EXPECT_TRUE(prefix_->load_shell_link("C:\\App\\Loose.lnk").has_value());
  EXPECT_FALSE(fs::exists(dir_ / "data/applications"));
  // The folder is not created for the link, so a missing parent makes the save fail.
  EXPECT_FALSE(prefix_->save_shell_link({"C:\\App\\app.exe", "x", ""}, "C:\\NoFolder\\x.lnk"));
  // A ".." level is refused by the path mapping itself.
  EXPECT_FALSE(prefix_->save_shell_link({"C:\\App\\app.exe", "x", ""}, "C:\\..\\x.lnk"));
}

TEST(Cp1252, HighBytesBecomeTheirUnicodeCharacters) {
  // ASCII passes through unchanged; each high byte below becomes a multi-byte UTF-8 sequence.
  EXPECT_EQ(wp::cp1252_to_utf8("abc"), "abc");
  EXPECT_EQ(wp::cp1252_to_utf8("\x80"), "\xe2\x82\xac");
  EXPECT_EQ(wp::cp1252_to_utf8("\xe9"), "\xc3\xa9");
  EXPECT_EQ(wp::cp1252_to_utf8("\x99"), "\xe2\x84\xa2");
  EXPECT_EQ(wp::cp1252_to_utf8("\x81"), "\xc2\x81");  // unassigned: its C1 code
}
