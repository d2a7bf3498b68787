// Post-setup against a temporary prefix and temporary XDG folders: the
// order of the steps and their texts, the registry, the links and menu
// entries, and the system libraries copied, scheduled or reported in use.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/winprefix/winprefix.h"
#include "qsetup/engine/postsetup.h"
#include "testing/pe_file.h"
#include "testing/temp_dir.h"

namespace wp = plat::winprefix;
namespace fs = std::filesystem;
namespace text = qsetup::postsetup_text;

namespace {

// The Windows folder the payload lies in; WritePayload writes the same folder on the host as
// prefix/drive_c/Nurvcorp/Topicor, so the two must change together.
constexpr char kInstall[] = "C:\\Nurvcorp\\Topicor";
// Versions of the libraries in the payload; in a PE version resource ms holds major and minor, ls
// holds build and revision. Both are above the 4.71.1712.5 minimum that the case table below
// settles on.
const fixture::PeVersion kShippedWininet{4, 72, 3110, 0};
// Differs from the Wininet version only in the revision, so the tests check ls to tell the shipped
// Shlwapi apart.
const fixture::PeVersion kShippedShlwapi{4, 72, 3110, 6};

// A missing file reads as an empty string, so a later find fails the expectation instead of
// throwing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records what post-setup shows and answers the restart question by table.
class RecordingUi : public qsetup::PostSetupUi {
 public:
  // The tests count these events: a full run gives ten pumps before the closing pump. Runs that
  // stop early give fewer, seven when Wininet is stuck and four without a system folder.
  void Pump(bool close_progress) override { events.emplace_back(close_progress ? "pump close" : "pump"); }
  qsetup::MessageAnswer ShowMessage(const std::string& caption, const std::string& body,
                                    qsetup::MessageStyle style) override {
    events.push_back(caption + "|" + body);
    styles.push_back(style);
    // Only a Question box gets the scripted answer; Information and Error boxes are always
    // acknowledged with Ok.
    return style == qsetup::MessageStyle::Question ? restart_answer : qsetup::MessageAnswer::Ok;
  }
  // Recorded as "front"; in the expected sequences it comes just before a closing or restart
  // message, and not before an error box.
  void BringToForeground() override { events.emplace_back("front"); }

  std::vector<std::string> events;
  std::vector<qsetup::MessageStyle> styles;
  // No by default, so a test that does not set it never restarts the prefix.
  qsetup::MessageAnswer restart_answer = qsetup::MessageAnswer::No;
};

class PostSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves each variable, or its absence, so TearDown can put the process environment back for
    // later tests.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
    }
    // Only home is made here, so the clean-install test can check that it stays empty. The data
    // and config folders are left for post-setup to create.
    ASSERT_TRUE(fs::create_directory(dir_ / "home"));
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    int error = 0;
    // Creates the prefix under dir_; the error code is not checked, only whether a prefix came
    // back.
    prefix_ = wp::Prefix::open(dir_ / "prefix", error);
    ASSERT_TRUE(prefix_.has_value());
  }
  void TearDown() override {
    // An unset variable is unset again rather than set to an empty string.
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  // Dereferences the mapping unchecked, so it is used only with paths on the prefix's C: drive.
  std::string Host(const std::string& windows) const { return *prefix_->to_host(windows); }
  // Joins the prefix's system folder with a file name using a backslash, then maps the result to
  // the host.
  std::string System(const std::string& name) const { return Host(prefix_->system_folder() + "\\" + name); }

  // The unpacked payload: the product's files and both libraries.
  void WritePayload() {
    const std::string install = dir_ / "prefix/drive_c/Nurvcorp/Topicor";
    ASSERT_TRUE(fs::create_directories(install + "/Help"));
    ASSERT_TRUE(fs::create_directories(install + "/Queries"));
    std::ofstream(install + "/Topicor.exe") << "MZ";
    std::ofstream(install + "/Help/contents.htm") << "<html></html>";
    std::ofstream(install + "/uninst.exe") << "MZ";
    std::ofstream(install + "/Queries/Sample.twq") << "query";
    // The libraries ship as .dl_ files in the install folder; post-setup places them in the system
    // folder as .dll and removes the shipped file.
    ASSERT_TRUE(WriteLibrary(install + "/Wininet.dl_", kShippedWininet));
    ASSERT_TRUE(WriteLibrary(install + "/Shlwapi.dl_", kShippedShlwapi));
  }
  // Sets only the file version; the rest of the image keeps the fixture's defaults.
  static bool WriteLibrary(const std::string& path, const fixture::PeVersion& v) {
    fixture::PeImage image;
    image.file_version = v;
    return fixture::write_pe_file(path, image);
  }
  // The installed system folder with libraries of the given versions.
  void InstallLibrary(const std::string& name, const fixture::PeVersion& v) {
    // Creates the system folder first, because a fresh prefix need not have it yet.
    ASSERT_TRUE(fs::create_directories(fs::path(System(name)).parent_path()));
    ASSERT_TRUE(WriteLibrary(System(name), v));
  }
  // Empty when the file is missing or carries no readable version.
  std::optional<wp::FileVersion> VersionOf(const std::string& name) const {
    return wp::read_file_version(System(name));
  }
  // True while the shipped copy is still in the install folder.
  bool Shipped(const std::string& name) const { return fs::exists(Host(std::string(kInstall) + "\\" + name)); }

  // Holds an flock on a file through its own open file description.
  int Lock(const std::string& host) {
    // O_CLOEXEC keeps the descriptor out of any child process. The caller closes it to release the
    // shared lock, which the tests do only after Run returns.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_SH), 0);
    return fd;
  }

  // The programs folder must be in state_ before RunPostSetup. The result is asserted true even on
  // the error paths, so it only says that post-setup ran to its end.
  bool Run() {
    state_.programs_folder = qsetup::DetermineProgramsFolder(*prefix_);
    return qsetup::RunPostSetup(*prefix_, kInstall, ui_, state_);
  }

  // Declared first so it is built first and destroyed last, after the prefix that lives inside it.
  fixture::TempDir dir_;
  std::optional<wp::Prefix> prefix_;
  qsetup::InstallerState state_;
  RecordingUi ui_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Builds the run of plain pumps that opens each expected event list.
std::vector<std::string> Pumps(int n) { return std::vector<std::string>(static_cast<std::size_t>(n), "pump"); }

// Takes the first list by value and appends the second to that copy.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(PostSetupText, TheInUseMessageIsPiecedTogetherWithoutABlankBeforeIs) {
  // Compared byte for byte, including the missing blank after the closing quote and the "\r\r"
  // between the two sentences.
  EXPECT_EQ(qsetup::InUseMessage("C:\\WINNT\\System32\\Wininet.dll"),
            "Unable to complete the setup process as file \"C:\\WINNT\\System32\\Wininet.dll\"is currently in use by "
            "another process.\r\rPlease, close all applicaions that are working at the moment and run this program, "
            "again.");
}

TEST_F(PostSetupTest, ACleanInstallRegistersEverythingAndEndsWithTheClosingMessage) {
  WritePayload();
  ASSERT_TRUE(Run());
  // Ten steps, the closing pump, the foreground call and one closing box, which is the only
  // message shown.
  EXPECT_EQ(ui_.events, Concat(Pumps(10), {"pump close", "front", std::string(text::kCaption) + "|" + text::kDone}));
  EXPECT_EQ(ui_.styles, std::vector<qsetup::MessageStyle>{qsetup::MessageStyle::Information});
  EXPECT_FALSE(state_.restart_needed);

  // Registry.
  EXPECT_EQ(prefix_->reg_get_string(text::kUninstallKey, "DisplayName"), "Topical Web Explorer");
  // Each value points into kInstall; AutoOpen and History both get the sample query as "File 1".
  EXPECT_EQ(prefix_->reg_get_string(text::kUninstallKey, "UninstallString"), "C:\\Nurvcorp\\Topicor\\uninst.exe");
  EXPECT_EQ(prefix_->reg_get_string(text::kAutoOpenKey, "File 1"), "C:\\Nurvcorp\\Topicor\\Queries\\Sample.twq");
  EXPECT_EQ(prefix_->reg_get_string(text::kHistoryKey, "File 1"), "C:\\Nurvcorp\\Topicor\\Queries\\Sample.twq");

  // The group, its two links and their menu entries.
  const std::string group = "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs\\Topical Web Explorer";
  // The group lands under the prefix's WINNT profile folder for all users.
  EXPECT_TRUE(prefix_->folder_exists(group));
  const std::optional<wp::ShellLink> main_link = prefix_->load_shell_link(group + "\\Topicor.lnk");
  ASSERT_TRUE(main_link.has_value());
  EXPECT_EQ(main_link->target, "C:\\Nurvcorp\\Topicor\\Topicor.exe");
  EXPECT_EQ(main_link->description, "Topicor");
  // The working folder is the folder that holds the target; the help link below follows the same
  // rule.
  EXPECT_EQ(main_link->working_dir, "C:\\Nurvcorp\\Topicor");
  const std::optional<wp::ShellLink> help_link = prefix_->load_shell_link(group + "\\Topicor Help.lnk");
  ASSERT_TRUE(help_link.has_value());
  EXPECT_EQ(help_link->target, "C:\\Nurvcorp\\Topicor\\Help\\contents.htm");
  EXPECT_EQ(help_link->working_dir, "C:\\Nurvcorp\\Topicor\\Help");
  // Menu files are named with "qsetup-" and the group name, with spaces turned into hyphens; the
  // Name lines keep the spaces.
  const std::string apps = dir_ / "data/applications/qsetup-Topical-Web-Explorer";
  // The entry opens the link target's host path with xdg-open, quoted, so paths with spaces work.
  EXPECT_NE(ReadText(apps + "/Topicor.desktop").find("Exec=xdg-open \"" + Host(main_link->target) + "\"\n"),
            std::string::npos);
  EXPECT_NE(ReadText(apps + "/Topicor-Help.desktop").find("Name=Topicor Help\n"), std::string::npos);
  EXPECT_NE(ReadText(dir_ / "data/desktop-directories/qsetup-Topical-Web-Explorer.directory")
                .find("Name=Topical Web Explorer\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "config/menus/applications-merged/qsetup-Topical-Web-Explorer.menu"));

  // Both libraries copied, their shipped files gone.
  ASSERT_TRUE(VersionOf("Wininet.dll").has_value());
  EXPECT_EQ(VersionOf("Wininet.dll")->ms, kShippedWininet.ms());
  EXPECT_EQ(VersionOf("Shlwapi.dll")->ls, kShippedShlwapi.ls());
  EXPECT_FALSE(Shipped("Wininet.dl_"));
  EXPECT_FALSE(Shipped("Shlwapi.dl_"));

  // Nothing was written outside the prefix and the XDG folders.
  std::vector<std::string> top;
  // directory_iterator gives no fixed order, so the names are sorted before comparing.
  for (const auto& e : fs::directory_iterator(dir_.path())) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  // Any fifth entry here would be something post-setup wrote outside the prefix and the XDG
  // folders.
  EXPECT_EQ(top, (std::vector<std::string>{"config", "data", "home", "prefix"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "home"));
}

TEST_F(PostSetupTest, AnInstalledLibraryAtOrAboveTheMinimumIsKeptAndItsShippedFileStillDeleted) {
  struct Case {
    const char* what;
    std::optional<fixture::PeVersion> installed;  // nothing: no file
    bool replaced;
  };
  // The boundary is 4.71.1712.5: for example 4.71.1712.4 has a lower ls and is replaced, while .5
  // and .6 are kept.
  const Case cases[] = {
      {"none installed", std::nullopt, true},
      {"older minor", fixture::PeVersion{4, 70, 9999, 9}, true},
      {"same major and minor, lower build", fixture::PeVersion{4, 71, 1712, 4}, true},
      {"exactly the minimum", fixture::PeVersion{4, 71, 1712, 5}, false},
      {"newer revision", fixture::PeVersion{4, 71, 1712, 6}, false},
      {"newer major", fixture::PeVersion{5, 0, 0, 0}, false},
      // Both halves compare as signed numbers: a top bit set reads as lower.
      {"major with the top bit set", fixture::PeVersion{0x8000, 0, 0, 0}, true},
      {"build with the top bit set", fixture::PeVersion{4, 71, 0x8000, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only drive C is rebuilt for each case; the registry and the XDG files carry over from the
    // previous case.
    fs::remove_all(dir_ / "prefix/drive_c");
    ASSERT_TRUE(fs::create_directory(dir_ / "prefix/drive_c"));
    WritePayload();
    if (c.installed) InstallLibrary("Wininet.dll", *c.installed);
    ui_.events.clear();
    // Cleared so restart_needed from an earlier case cannot satisfy the check below.
    state_ = {};
    ASSERT_TRUE(Run());
    // *installed is read only when not replaced, and every kept case has a version.
    const fixture::PeVersion want = c.replaced ? kShippedWininet : *c.installed;
    ASSERT_TRUE(VersionOf("Wininet.dll").has_value());
    EXPECT_EQ(VersionOf("Wininet.dll")->ms, want.ms());
    EXPECT_EQ(VersionOf("Wininet.dll")->ls, want.ls());
    // The shipped file is deleted even when the installed library is kept.
    EXPECT_FALSE(Shipped("Wininet.dl_"));
    EXPECT_FALSE(state_.restart_needed);
    EXPECT_EQ(ui_.events.back(), std::string(text::kCaption) + "|" + text::kDone);
  }
}

// A file with no readable version counts as older, so it is replaced.
TEST_F(PostSetupTest, AnInstalledFileWithoutAVersionIsReplaced) {
  WritePayload();
  ASSERT_TRUE(fs::create_directories(fs::path(System("Shlwapi.dll")).parent_path()));
  std::ofstream(System("Shlwapi.dll")) << "not a PE image";
  ASSERT_TRUE(Run());
  ASSERT_TRUE(VersionOf("Shlwapi.dll").has_value());
  EXPECT_EQ(VersionOf("Shlwapi.dll")->ls, kShippedShlwapi.ls());
}

TEST_F(PostSetupTest, ALibraryInUseIsScheduledAndTheRestartPutsItInPlace) {
  struct Case {
    const char* what;
    wp::OsVersion os;
    qsetup::MessageAnswer answer;
  };
  const Case cases[] = {
      {"NT 4, restart now", {wp::kPlatformWin32Nt, 4, 0}, qsetup::MessageAnswer::Yes},
      {"NT 4, restart later", {wp::kPlatformWin32Nt, 4, 0}, qsetup::MessageAnswer::No},
      {"Windows 98, restart now", {wp::kPlatformWin32Windows, 4, 10}, qsetup::MessageAnswer::Yes},
      {"Windows 95, restart later", {wp::kPlatformWin32Windows, 4, 0}, qsetup::MessageAnswer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole prefix is recreated, so pending renames and WinInit.ini from the previous case are
    // gone before the OS version is set.
    fs::remove_all(dir_ / "prefix");
    int error = 0;
    prefix_ = wp::Prefix::open(dir_ / "prefix", error);
    ASSERT_TRUE(prefix_.has_value());
    ASSERT_TRUE(prefix_->set_os_version(c.os));
    WritePayload();
    // Older than the minimum, so a replacement is wanted; the lock makes it count as in use.
    InstallLibrary("Wininet.dll", {4, 70, 0, 0});
    const int holder = Lock(System("Wininet.dll"));
    ui_ = RecordingUi{};
    ui_.restart_answer = c.answer;
    state_ = {};
    // The lock covers the whole run, so the copy must be staged; it is released before the later
    // manual restart.
    ASSERT_TRUE(Run());
    ::close(holder);

    const bool nt = c.os.platform_id == wp::kPlatformWin32Nt;
    const std::string sys = prefix_->system_folder();
    EXPECT_TRUE(state_.restart_needed);
    // After a Yes the restart question is the last event. After a No a closing box for a pending
    // restart follows.
    std::vector<std::string> want = Concat(
        Pumps(10), {"pump close", "front", std::string(text::kCaption) + "|" + text::kRestartQuestion});
    if (c.answer == qsetup::MessageAnswer::No)
      want.push_back(std::string(text::kCaption) + "|" + text::kDoneAfterRestart);
    EXPECT_EQ(ui_.events, want);
    EXPECT_FALSE(Shipped("Wininet.dl_"));
    EXPECT_EQ(VersionOf("Shlwapi.dll")->ls, kShippedShlwapi.ls());  // not in use: copied at once

    if (c.answer == qsetup::MessageAnswer::Yes) {
      // The prefix restarted: the staging file took the library's place.
      EXPECT_EQ(VersionOf("Wininet.dll")->ms, kShippedWininet.ms());
      // The restart moved the staging file onto the library, so it is gone.
      EXPECT_FALSE(fs::exists(System("Wininet.$$$")));
      EXPECT_TRUE(prefix_->pending_renames().empty());
      continue;
    }
    // Until a restart, the old library stays in place and the shipped version waits in
    // Wininet.$$$.
    EXPECT_EQ(VersionOf("Wininet.dll")->ms, (fixture::PeVersion{4, 70, 0, 0}.ms()));
    EXPECT_EQ(wp::read_file_version(System("Wininet.$$$"))->ms, kShippedWininet.ms());
    if (nt) {
      EXPECT_EQ(prefix_->reg_get_multi_string(wp::kSessionManagerKey, wp::kPendingRenamesValue),
                (std::vector<std::string>{"\\??\\" + sys + "\\Wininet.$$$", "!\\??\\" + sys + "\\Wininet.dll"}));
      EXPECT_FALSE(fs::exists(Host("C:\\Windows\\WinInit.ini")));
    } else {
      // Windows 95 and 98 keep it in WinInit.ini's [rename] section, with the target as key and
      // the staging file as value.
      EXPECT_EQ(prefix_->read_profile_string("C:\\Windows\\WinInit.ini", "rename", sys + "\\Wininet.dll"),
                sys + "\\Wininet.$$$");
      EXPECT_FALSE(prefix_->reg_get_multi_string(wp::kSessionManagerKey, wp::kPendingRenamesValue));
    }
    // The restart done later by hand (qsetup --restart-prefix).
    EXPECT_EQ(prefix_->restart(), 0);
    EXPECT_EQ(VersionOf("Wininet.dll")->ms, kShippedWininet.ms());
  }
}

TEST_F(PostSetupTest, WhenWininetCanNeitherBeReplacedNorScheduledShlwapiIsNotLookedAt) {
  WritePayload();
  InstallLibrary("Wininet.dll", {4, 70, 0, 0});
  // A folder at the staging name makes the staging copy fail, so the locked library can neither be
  // replaced nor scheduled.
  ASSERT_TRUE(fs::create_directory(System("Wininet.$$$")));  // the staging copy must fail
  const int holder = Lock(System("Wininet.dll"));
  ASSERT_TRUE(Run());
  ::close(holder);
  const std::string in_use = qsetup::InUseMessage(prefix_->system_folder() + "\\Wininet.dll");
  // The run stops after seven steps with an error box and no foreground call; Shlwapi is left as
  // shipped.
  EXPECT_EQ(ui_.events, Concat(Pumps(7), {"pump close", std::string(text::kCaption) + "|" + in_use}));
  EXPECT_EQ(ui_.styles, std::vector<qsetup::MessageStyle>{qsetup::MessageStyle::Error});
  EXPECT_TRUE(Shipped("Wininet.dl_"));
  EXPECT_TRUE(Shipped("Shlwapi.dl_"));
  EXPECT_FALSE(fs::exists(System("Shlwapi.dll")));
  EXPECT_FALSE(state_.restart_needed);
  EXPECT_TRUE(prefix_->pending_renames().empty());
}

TEST_F(PostSetupTest, ARefusedRestartEndsWithTheClosingMessageForAPendingRestart) {
  struct Case {
    const char* what;
    int platform;
    wp::RestartFault fault;
    bool restarted;
  };
  // A privilege fault only matters on NT. On Windows 95 the restart goes through, so its case
  // expects the library in place.
  const Case cases[] = {
      {"NT, privilege refused", wp::kPlatformWin32Nt, wp::RestartFault::Privilege, false},
      {"NT, ExitWindowsEx fails", wp::kPlatformWin32Nt, wp::RestartFault::ExitWindows, false},
      {"95 asks for no privilege", wp::kPlatformWin32Windows, wp::RestartFault::Privilege, true},
      {"95, ExitWindowsEx fails", wp::kPlatformWin32Windows, wp::RestartFault::ExitWindows, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "prefix");
    int error = 0;
    prefix_ = wp::Prefix::open(dir_ / "prefix", error);
    ASSERT_TRUE(prefix_.has_value());
    ASSERT_TRUE(prefix_->set_os_version({c.platform, 4, 0}));
    ASSERT_TRUE(prefix_->set_restart_fault(c.fault));
    WritePayload();
    // Shlwapi is the locked one here, so its rename is the one that waits for a restart.
    InstallLibrary("Shlwapi.dll", {1, 0, 0, 0});
    const int holder = Lock(System("Shlwapi.dll"));
    ui_ = RecordingUi{};
    ui_.restart_answer = qsetup::MessageAnswer::Yes;
    state_ = {};
    ASSERT_TRUE(Run());
    ::close(holder);
    // Every run here shows at least the restart question, so back() has an event to read.
    const std::string last = ui_.events.back();
    if (c.restarted) {
      EXPECT_EQ(last, std::string(text::kCaption) + "|" + text::kRestartQuestion);
      EXPECT_EQ(VersionOf("Shlwapi.dll")->ls, kShippedShlwapi.ls());
    } else {
      EXPECT_EQ(last, std::string(text::kCaption) + "|" + text::kDoneAfterRestart);
      EXPECT_EQ(VersionOf("Shlwapi.dll")->ms, (fixture::PeVersion{1, 0, 0, 0}.ms()));
    }
  }
}

TEST_F(PostSetupTest, WithoutASystemFolderTheErrorEndsPostSetupBeforeTheRegistry) {
  WritePayload();
  // A plain file where the WINNT folder belongs leaves no system folder. Post-setup stops after
  // four steps, before the registry and the libraries.
  std::ofstream(dir_ / "prefix/drive_c/WINNT") << "a file where the folder belongs";
  ASSERT_TRUE(Run());
  EXPECT_EQ(ui_.events,
            Concat(Pumps(4), {"pump close", std::string(text::kErrorCaption) + "|" + text::kNoSystemFolder}));
  EXPECT_FALSE(prefix_->reg_key_exists(text::kUninstallKey));
  EXPECT_TRUE(Shipped("Wininet.dl_"));
}

TEST_F(PostSetupTest, AnUnwritableRegistrySkipsTheKeysSilently) {
  WritePayload();
  // A folder at system.reg's place makes the registry unwritable. The run still ends with the
  // normal closing message and still places the libraries.
  ASSERT_TRUE(fs::create_directory(dir_ / "prefix/system.reg"));
  ASSERT_TRUE(Run());
  EXPECT_EQ(ui_.events, Concat(Pumps(10), {"pump close", "front", std::string(text::kCaption) + "|" + text::kDone}));
  EXPECT_FALSE(Shipped("Wininet.dl_"));
  EXPECT_TRUE(VersionOf("Shlwapi.dll").has_value());
}
