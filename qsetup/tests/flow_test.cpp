// The installer's flow and welcome dialog, headless: scripted runs of the
// whole flow on an installer file inside a temporary prefix, and the
// welcome dialog's controls one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/ui.h"
#include "qsetup/tests/setup_fixture.h"
#include "qsetup/ui/ids.h"

namespace qsetup {
namespace {

namespace ui = plat::ui;
using namespace ids;
using testutil::Exists;
using testutil::Sandbox;
namespace wp = plat::winprefix;

constexpr std::uint64_t kMegabyte = 1048576;
const char kInstall[] = "window 200\nclick Install\n";

std::string InstallerIn(Sandbox& box, bool damage = false) {
  std::string path = box.dir.file("setup");
  EXPECT_TRUE(testutil::WriteInstaller(path, testutil::ProductFiles(), damage));
  return path;
}

// Free space exactly at the threshold asks nothing; below it, or when it
// cannot be read, Install asks, and No keeps the welcome dialog open.
TEST(Welcome, FreeSpaceQuestionFromFiveMegabytesDown) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> free;
    bool asks;
  };
  const Case cases[] = {{"exactly 5.0 MB", 5 * kMegabyte, false},
                        {"one byte less", 5 * kMegabyte - 1, true},
                        {"drive cannot be read", std::nullopt, true},
                        {"plenty", 700 * kMegabyte, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    ASSERT_TRUE(box.ok());
    box.host->free = c.free;
    const std::string installer = InstallerIn(box);
    EXPECT_EQ(box.RunScripted("window 200\nanswer IDNO\nclick Install\n", installer), 0) << box.transcript;
    EXPECT_EQ(box.ScriptAsked("Topicor Setup", LowSpaceQuestion()), c.asks) << box.transcript;
    // Asked and answered No: nothing is created; not asked: installed.
    EXPECT_EQ(Exists(box.Host("C:\\Nurvcorp\\Topicor\\Topicor.exe")), !c.asks);
    EXPECT_EQ(Exists(box.Host("C:\\Nurvcorp")), !c.asks);
    ASSERT_FALSE(box.host->free_asked.empty());
    EXPECT_EQ(box.host->free_asked.front(), "C:\\");
  }
}

// Yes to the free-space question goes on and installs.
TEST(Welcome, YesToTheFreeSpaceQuestionInstalls) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  box.host->free = std::optional<std::uint64_t>();  // the drive cannot be measured
  EXPECT_EQ(box.RunScripted("window 200\nanswer IDYES\nclick Install\n", InstallerIn(box)), 0) << box.transcript;
  EXPECT_TRUE(box.ScriptAsked("Topicor Setup", LowSpaceQuestion()));
  EXPECT_TRUE(Exists(box.Host("C:\\Nurvcorp\\Topicor\\Help\\contents.htm")));
}

// Browsing to a drive root shows "D:\" in the dialog; unpacking then uses
// "D:", and the work file and the product lie in the drive's own folder.
TEST(Welcome, DriveRootIsShownWithBackslashAndUnpackedWithout) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  box.host->free = 100 * kMegabyte;
  const std::string d = box.dir.file("stick");
  ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
  ASSERT_TRUE(box.prefix->map_drive('D', d));
  const std::string script =
      "window 200\nclick Browse\nwindow 100\ntype Path \"D:\\\\\"\nclick OK\n"
      "window 200\ndump DestinationFolder\nclick Install\n";
  EXPECT_EQ(box.RunScripted(script, InstallerIn(box)), 0) << box.transcript;
  EXPECT_NE(box.transcript.find("\"D:\\\\\""), std::string::npos) << box.transcript;
  EXPECT_EQ(State().install_folder, "D:");
  ASSERT_FALSE(box.host->host_asked.empty());
  EXPECT_EQ(box.host->host_asked.back(), "D:");
  EXPECT_TRUE(Exists(d + "/Topicor.exe"));
  EXPECT_TRUE(Exists(d + "/Queries/Sample.twq"));
  EXPECT_FALSE(Exists(d + "/" + kWorkFileName));
  EXPECT_EQ(box.host->free_asked.back(), "D:\\");
}

// A folder that does not exist is accepted after Yes, and Install creates
// it with every level above it; after No the chooser stays and nothing is
// made.
TEST(Welcome, ChosenFolderThatDoesNotExistIsCreatedByInstall) {
  for (const char* answer : {"IDYES", "IDNO"}) {
    SCOPED_TRACE(answer);
    Sandbox box;
    ASSERT_TRUE(box.ok());
    box.host->free = 100 * kMegabyte;
    const std::string script = std::string("window 200\nclick Browse\nwindow 100\ntype Path \"C:\\\\Brand\\\\New\"\n") +
                               "answer " + answer + "\nclick OK\nwindow 200\nclick Install\n";
    const bool yes = std::string(answer) == "IDYES";
    // After No the chooser is still open when the script reaches
    // "window 200": that line fails, and the flow ends when the script has.
    EXPECT_EQ(box.RunScripted(script, InstallerIn(box)), yes ? 0 : ui::script::kStatusError) << box.transcript;
    EXPECT_TRUE(box.ScriptAsked("Setup", CreateFolderQuestion("C:\\Brand\\New")));
    EXPECT_EQ(Exists(box.Host("C:\\Brand\\New\\Topicor.exe")), yes);
    EXPECT_EQ(Exists(box.Host("C:\\Brand")), yes);
    EXPECT_FALSE(Exists(box.Host("C:\\Nurvcorp")));
  }
}

// A folder that cannot be created keeps the dialog open with its error.
TEST(Welcome, FolderThatCannotBeCreatedKeepsTheDialog) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  box.host->free = 100 * kMegabyte;
  // Drive Q: has no folder behind it.
  ASSERT_TRUE(box.prefix->map_drive('Q', box.dir.file("nowhere")));
  box.host->find["Q:\\Setup"] = wp::FindAnswer::PathNotFound;
  const std::string script =
      "window 200\nclick Browse\nwindow 100\ntype Path \"Q:\\\\Setup\"\nanswer IDYES\nclick OK\n"
      "window 200\nclick Install\ndump DestinationFolder\n";
  EXPECT_EQ(box.RunScripted(script, InstallerIn(box)), 0) << box.transcript;
  EXPECT_TRUE(box.ScriptAsked("Topicor Setup", CannotCreateMessage("Q:\\Setup")));
  EXPECT_FALSE(Exists(box.dir.file("nowhere")));
}

// A damaged payload ends with the corruption message and no post-setup.
TEST(Flow, DamagedPayloadShowsTheCorruptionMessage) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  box.host->free = 100 * kMegabyte;
  EXPECT_EQ(box.RunScripted(kInstall, InstallerIn(box, true)), 0) << box.transcript;
  const auto boxes = box.ScriptBoxes();
  ASSERT_EQ(boxes.size(), 1u) << box.transcript;
  EXPECT_EQ(boxes[0], Sandbox::BoxLine("Topicor Setup", CorruptedMessage(), "IDOK"));
  EXPECT_NE(CorruptedMessage().find(setup_text::kHomePage), std::string::npos);
  EXPECT_FALSE(box.prefix->reg_key_exists(postsetup_text::kUninstallKey));
  EXPECT_EQ(State().background, 0u);
  EXPECT_EQ(State().progress, 0u);
}

// A good payload: unpacked, post-setup run, the closing message last, and
// every window gone at the end.
TEST(Flow, InstallRunsPostSetupAndEndsWithTheClosingMessage) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  box.host->free = 100 * kMegabyte;
  EXPECT_EQ(box.RunScripted(kInstall, InstallerIn(box)), 0) << box.transcript;
  const auto boxes = box.ScriptBoxes();
  ASSERT_EQ(boxes.size(), 1u) << box.transcript;
  EXPECT_EQ(boxes[0], Sandbox::BoxLine("Topicor Setup", postsetup_text::kDone, "IDOK"));
  EXPECT_EQ(box.prefix->reg_get_string(postsetup_text::kUninstallKey, "UninstallString"),
            "C:\\Nurvcorp\\Topicor\\uninst.exe");
  EXPECT_FALSE(Exists(box.Host("C:\\Nurvcorp\\Topicor\\Wininet.dl_")));
  EXPECT_EQ(ui::top_dialog(), 0u);
}

// A script that runs out while the welcome dialog waits ends the setup:
// nothing is installed and the run ends by itself.
TEST(Flow, ScriptThatEndsEarlyClosesTheWelcomeDialog) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  EXPECT_EQ(box.RunScripted("window 200\n", InstallerIn(box)), 0) << box.transcript;
  EXPECT_TRUE(box.ScriptBoxes().empty());
  EXPECT_FALSE(Exists(box.Host("C:\\Nurvcorp")));
}

// The welcome dialog's controls, modeless.
class WelcomeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(box.ok());
    h = CreateWelcomeDialog(0);
    ASSERT_NE(h, 0u);
  }
  void TearDown() override {
    if (ui::is_dialog(h)) ui::end_dialog(h, 0);
  }
  Sandbox box;
  plat::Hwnd h = 0;
};

TEST_F(WelcomeDialog, OpensWithTitleTextAndDefaultFolder) {
  EXPECT_EQ(ui::get_caption(h), "Topical Web Explorer 1.1 Setup");
  EXPECT_EQ(ui::get_text(h, IDC_DEST_FOLDER), "C:\\Nurvcorp\\Topicor");
  EXPECT_EQ(State().install_folder, "C:\\Nurvcorp\\Topicor");
  const std::string text = ui::get_text(h, IDC_WELCOME_TEXT);
  EXPECT_EQ(text.rfind("Welcome to Topicor (TM) v1.1 Setup Program.\r\nThis program will install Topicor on your "
                       "computer.\r\n\r\nBefore  proceeding, we recommend that you close all applications you may be "
                       "running.\r\n\r\n",
                       0),
            0u);
  EXPECT_EQ(ui::get_text(h, IDC_INSTALL), "&Install");
  EXPECT_EQ(ui::get_text(h, IDC_DEST_GROUP), "Destination directory");
  EXPECT_EQ(ui::get_picture(h, IDC_MAINICON).width, 32);
}

// Cancel asks, with No as the default button; only Yes ends the dialog.
TEST_F(WelcomeDialog, CancelAsksBeforeEnding) {
  plat::ui::headless::answer_message(ui::IDNO);
  ASSERT_TRUE(ui::user::click(h, IDC_CANCEL));
  EXPECT_TRUE(ui::is_dialog(h));
  plat::ui::headless::answer_message(ui::IDYES);
  ASSERT_TRUE(ui::user::click(h, IDC_CANCEL));
  EXPECT_FALSE(ui::is_dialog(h));
  const auto boxes = Sandbox::Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Exit Setup");
  EXPECT_EQ(boxes[0].text, ExitQuestion());
  EXPECT_EQ(boxes[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
}

// When the welcome text gets the focus, its selection goes (posted, so it
// happens after the edit took the focus).
TEST_F(WelcomeDialog, FocusOnTheTextClearsItsSelection) {
  ui::edit_set_selection(h, IDC_WELCOME_TEXT, 0, -1);
  ASSERT_TRUE(ui::user::focus(h, IDC_WELCOME_TEXT));
  EXPECT_TRUE(plat::EventLoop::current().spin_until(
      [&] { return ui::edit_selection(h, IDC_WELCOME_TEXT) == std::make_pair(0, 0); }, plat::Millis(5000)));
}

// Only a click works a button: the focus moving onto Install, Cancel or
// Browse (as a desktop reports it) does nothing.
TEST_F(WelcomeDialog, FocusOnAButtonIsNoClick) {
  for (int id : {IDC_INSTALL, IDC_CANCEL, IDC_BROWSE}) ASSERT_TRUE(ui::user::focus(h, id));
  EXPECT_TRUE(ui::is_dialog(h));
  EXPECT_TRUE(Sandbox::Boxes().empty());
  EXPECT_TRUE(box.host->free_asked.empty());
}

// Closing the window ends it without asking; Escape does nothing.
TEST_F(WelcomeDialog, CloseEndsWithoutAskingAndEscapeIsIgnored) {
  (void)ui::user::escape(h);
  EXPECT_TRUE(ui::is_dialog(h));
  ASSERT_TRUE(ui::user::close(h));
  EXPECT_FALSE(ui::is_dialog(h));
  EXPECT_TRUE(Sandbox::Boxes().empty());
}

// FreeMegabytes asks for the root of the folder's drive, upper-cased, and
// counts 1048576 bytes to the megabyte.
TEST(FreeMegabytes, RootOfTheDriveAndMegabytes) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  box.host->free = 5 * kMegabyte + kMegabyte / 2;
  EXPECT_DOUBLE_EQ(FreeMegabytes(*box.host, "d:\\Programs\\x"), 5.5);
  EXPECT_EQ(box.host->free_asked.back(), "D:\\");
  box.host->free = std::optional<std::uint64_t>();  // the drive cannot be measured
  EXPECT_DOUBLE_EQ(FreeMegabytes(*box.host, "C:\\x"), -1.0);
  EXPECT_DOUBLE_EQ(FreeMegabytes(*box.host, ""), -1.0);
}

// CreateFolderPath makes every missing level; a trailing "\" is ignored.
TEST(CreateFolderPath, MakesEveryMissingLevel) {
  Sandbox box;
  ASSERT_TRUE(box.ok());
  CreateFolderPath(*box.host, "C:\\One\\Two\\Three\\");
  EXPECT_TRUE(box.host->FolderExists("C:\\One\\Two\\Three"));
  CreateFolderPath(*box.host, "C:\\One\\Two\\Four");
  EXPECT_TRUE(box.host->FolderExists("C:\\One\\Two\\Four"));
}

}  // namespace
}  // namespace qsetup
