// The folder chooser, headless, on a temporary prefix: the walk back to the
// deepest existing folder, the folder list and drive box, double clicks,
// a drive that cannot be read, and OK's checks. Also the pictures the
// lists and the progress window show.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/ui.h"
#include "qsetup/tests/setup_fixture.h"
#include "qsetup/ui/ids.h"
#include "qsetup/ui/pictures.h"

namespace qsetup {
namespace {

namespace ui = plat::ui;
namespace headless = plat::ui::headless;
namespace wp = plat::winprefix;
using namespace ids;
using testutil::Sandbox;

// A prefix with C:\Nurvcorp\{beta, Alpha} and a drive D: on a folder of
// its own.
class Chooser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(box.ok());
    for (const char* f : {"C:\\Nurvcorp", "C:\\Nurvcorp\\beta", "C:\\Nurvcorp\\Alpha"})
      ASSERT_TRUE(box.host->CreateFolder(f)) << f;
    stick = box.dir.file("stick");
    ASSERT_EQ(::mkdir(stick.c_str(), 0755), 0);
    ASSERT_TRUE(box.prefix->map_drive('D', stick));
  }
  void TearDown() override {
    if (h != 0 && ui::is_dialog(h)) ui::end_dialog(h, 0);
  }

  std::vector<std::string> Rows(int id) const {
    std::vector<std::string> rows;
    for (int i = 0; i < ui::list_count(h, id); ++i) rows.push_back(ui::list_get_text(h, id, i));
    return rows;
  }
  int DriveRow(char letter) const {
    for (int i = 0; i < ui::list_count(h, IDC_DRIVES); ++i) {
      if (ui::list_get_text(h, IDC_DRIVES, i)[0] == letter) return i;
    }
    return -1;
  }

  // Whether the chooser is expected to stay open after the test's actions.
  enum class Then { Ended, StaysOpen };

  // ChooseFolder from `start`, with `act` done in the chooser once it is
  // open; one that stays open is then closed as the user would.
  std::string Choose(const std::string& start, const std::function<void(plat::Hwnd)>& act, Then then = Then::Ended) {
    EXPECT_TRUE(plat::EventLoop::current().handle()->post([act, then] {
      const plat::Hwnd c = ui::top_dialog();
      act(c);
      if (then == Then::StaysOpen) {
        EXPECT_TRUE(ui::user::close(c));
      }
    }));
    return ChooseFolder(0, start);
  }
  std::string ChooseTyped(const std::string& start, const std::string& text, Then then) {
    return Choose(
        start,
        [text](plat::Hwnd c) {
          ASSERT_TRUE(ui::user::type(c, IDC_PATH, text));
          ASSERT_TRUE(ui::user::click(c, IDC_CHOOSE_OK));
        },
        then);
  }

  Sandbox box;
  std::string stick;
  plat::Hwnd h = 0;
};

// The start folder walks back to the deepest folder that exists; a bare
// drive gets its "\"; anything unreadable gives the current directory.
TEST_F(Chooser, WalksBackToTheDeepestExistingFolder) {
  const std::string current = box.host->CurrentDirectory();
  const std::pair<const char*, std::string> cases[] = {
      {"C:\\Nurvcorp\\Topicor", "C:\\Nurvcorp"},
      {"C:\\Nurvcorp\\Topicor\\Bin\\", "C:\\Nurvcorp"},
      {"C:\\Nurvcorp\\beta\\", "C:\\Nurvcorp\\beta"},
      {"C:\\Missing", "C:\\"},
      {"C:\\", "C:\\"},
      {"D:\\", "D:\\"},
      {"C:", current},
      {"", current},
  };
  for (const auto& [start, want] : cases) EXPECT_EQ(DeepestExistingFolder(*box.host, start), want) << start;
  box.host->find["Q:\\Setup"] = wp::FindAnswer::NotReady;
  EXPECT_EQ(DeepestExistingFolder(*box.host, "Q:\\Setup"), current);
}

// The folder list: the levels down to the current folder, each indented
// 6 pixels more, then the subfolders in alphabetical order; icons 1003 above,
// 1002 the current folder, 1001 the subfolders.
TEST_F(Chooser, ListsLevelsThenSubfoldersWithIconsAndIndents) {
  h = CreateChooserDialog(0, "C:\\Nurvcorp\\Topicor");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(ui::get_caption(h), "Choose Directory");
  EXPECT_EQ(ui::get_text(h, IDC_PATH), "C:\\Nurvcorp");
  EXPECT_EQ(Rows(IDC_FOLDERS), (std::vector<std::string>{"C:\\", "Nurvcorp", "Alpha", "beta"}));
  const int indents[] = {0, 6, 12, 12};
  const int icons[] = {kIconParentFolder, kIconCurrentFolder, kIconSubfolder, kIconSubfolder};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ui::list_get_indent(h, IDC_FOLDERS, i), indents[i]) << i;
    EXPECT_EQ(ui::list_get_data(h, IDC_FOLDERS, i), icons[i]) << i;
  }
  EXPECT_EQ(ui::list_selection(h, IDC_FOLDERS), 1);
  EXPECT_EQ(ui::image_list_count(h, IDC_FOLDERS), 8);
  // Drive box: C: fixed with its label, D: listed, C: selected.
  const int c = DriveRow('C');
  ASSERT_GE(c, 0);
  EXPECT_EQ(ui::list_get_text(h, IDC_DRIVES, c).substr(0, 3), "C: ");
  EXPECT_EQ(ui::list_get_data(h, IDC_DRIVES, c), kIconFixed);
  EXPECT_GE(DriveRow('D'), 0);
  EXPECT_EQ(ui::combo_selection(h, IDC_DRIVES), c);
}

// Double clicks: a level opens the path down to it, a subfolder the path
// below the current folder.
TEST_F(Chooser, DoubleClicksOpenLevelsAndSubfolders) {
  h = CreateChooserDialog(0, "C:\\Nurvcorp");
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(ui::user::double_click(h, IDC_FOLDERS, 2));  // Alpha
  EXPECT_EQ(ui::get_text(h, IDC_PATH), "C:\\Nurvcorp\\Alpha");
  EXPECT_EQ(Rows(IDC_FOLDERS), (std::vector<std::string>{"C:\\", "Nurvcorp", "Alpha"}));
  ASSERT_TRUE(ui::user::double_click(h, IDC_FOLDERS, 0));  // the root
  EXPECT_EQ(ui::get_text(h, IDC_PATH), "C:\\");
  EXPECT_EQ(Rows(IDC_FOLDERS)[0], "C:\\");
  ASSERT_TRUE(ui::user::double_click(h, IDC_FOLDERS, static_cast<int>(Rows(IDC_FOLDERS).size()) - 1));
  EXPECT_EQ(ui::get_text(h, IDC_PATH).substr(0, 3), "C:\\");
  EXPECT_EQ(ui::get_text(h, IDC_PATH).find("\\\\"), std::string::npos);
}

// A drive that can be read becomes the path; one without a medium (or any
// other failure) re-selects the drive chosen before, without a message.
TEST_F(Chooser, DriveWithoutMediumKeepsThePreviousDrive) {
  box.host->extra_drives.push_back({'E', wp::DriveType::CdRom, "", ""});
  box.host->find["E:\\"] = wp::FindAnswer::NotReady;
  h = CreateChooserDialog(0, "C:\\Nurvcorp");
  ASSERT_NE(h, 0u);
  const int c = DriveRow('C'), d = DriveRow('D'), e = DriveRow('E');
  ASSERT_GE(e, 0);
  EXPECT_EQ(ui::list_get_text(h, IDC_DRIVES, e), "E: ");
  EXPECT_EQ(ui::list_get_data(h, IDC_DRIVES, e), kIconCdRom);
  ASSERT_TRUE(ui::user::select(h, IDC_DRIVES, e));
  EXPECT_EQ(ui::combo_selection(h, IDC_DRIVES), c);
  EXPECT_EQ(ui::get_text(h, IDC_PATH), "C:\\Nurvcorp");
  ASSERT_TRUE(ui::user::select(h, IDC_DRIVES, d));
  EXPECT_EQ(ui::get_text(h, IDC_PATH), "D:\\");
  EXPECT_EQ(Rows(IDC_FOLDERS), std::vector<std::string>{"D:\\"});
  ASSERT_TRUE(ui::user::select(h, IDC_DRIVES, e));
  EXPECT_EQ(ui::combo_selection(h, IDC_DRIVES), d);
  EXPECT_TRUE(Sandbox::Boxes().empty());
}

// OK with a typed path: the checks, the question for a missing folder, and
// what the chooser returns.
TEST_F(Chooser, OkChecksTheTypedPath) {
  struct Case {
    const char* typed;
    int answer;            // to a question, if one comes
    const char* question;  // the folder the question names; "" none
    bool invalid;
    const char* result;
  };
  const Case cases[] = {
      {"C:", 0, "", true, "C:\\Start"},
      {"Nurvcorp\\Topicor", 0, "", true, "C:\\Start"},
      {"C:\\", 0, "", false, "C:"},
      {"D:\\", 0, "", false, "D:"},
      {"C:\\Nurvcorp\\", 0, "", false, "C:\\Nurvcorp"},
      {"c:\\\\Nurvcorp\\\\Alpha", 0, "", false, "c:\\Nurvcorp\\Alpha"},
      {"C:\\Missing\\Deep", ui::IDYES, "C:\\Missing\\Deep", false, "C:\\Missing\\Deep"},
      {"C:\\Missing\\Deep", ui::IDNO, "C:\\Missing\\Deep", false, "C:\\Start"},
      {"C:/Nurvcorp/./beta/../Alpha", 0, "", false, "C:\\Nurvcorp\\Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    headless::reset();
    if (c.answer != 0) headless::answer_message(c.answer);
    const bool stays = c.invalid || c.answer == ui::IDNO;
    EXPECT_EQ(ChooseTyped("C:\\Start", c.typed, stays ? Then::StaysOpen : Then::Ended), c.result);
    const auto boxes = Sandbox::Boxes();
    if (c.invalid) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, InvalidFolderMessage(c.typed));
      EXPECT_EQ(boxes[0].caption, "Setup");
      EXPECT_EQ(boxes[0].type, ui::MB_OK | ui::MB_ICONWARNING);
    } else if (*c.question != '\0') {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, CreateFolderQuestion(c.question));
      EXPECT_EQ(boxes[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  // The chooser itself creates nothing.
  EXPECT_FALSE(box.host->FolderExists("C:\\Missing"));
}

// OK while the folder list has the focus on another folder opens that
// folder, as a double click does, and keeps the chooser open.
TEST_F(Chooser, OkWithTheListFocusedOpensTheSelectedFolder) {
  const std::string result = Choose("C:\\Nurvcorp", [](plat::Hwnd c) {
    ASSERT_TRUE(ui::user::select(c, IDC_FOLDERS, 3));  // beta
    ASSERT_TRUE(ui::user::focus(c, IDC_FOLDERS));
    ASSERT_TRUE(ui::user::press_enter(c, 0));
    EXPECT_EQ(ui::get_text(c, IDC_PATH), "C:\\Nurvcorp\\beta");
    ASSERT_TRUE(ui::user::press_enter(c, 0));  // now on the current folder: OK
  });
  EXPECT_EQ(result, "C:\\Nurvcorp\\beta");
}

TEST_F(Chooser, CancelAndCloseReturnTheStartFolder) {
  EXPECT_EQ(Choose("C:\\Nurvcorp\\Topicor", [](plat::Hwnd c) { ASSERT_TRUE(ui::user::click(c, IDC_CHOOSE_CANCEL)); }),
            "C:\\Nurvcorp\\Topicor");
  EXPECT_EQ(Choose("C:\\Nurvcorp\\Topicor", [](plat::Hwnd c) { ASSERT_TRUE(ui::user::close(c)); }),
            "C:\\Nurvcorp\\Topicor");
  EXPECT_EQ(Choose("C:\\Nurvcorp\\Topicor", [](plat::Hwnd c) { ASSERT_TRUE(ui::user::escape(c)); }),
            "C:\\Nurvcorp\\Topicor");
}

// Every icon is a 16 x 16 picture, the program icon 32 x 32, and the
// animation has its frames.
TEST(Pictures, IconsAndAnimationDecode) {
  for (int r : {kIconSubfolder, kIconCurrentFolder, kIconParentFolder, kIconCdRom, kIconRemovable, kIconFixed,
                kIconNetwork, kIconRamDisk}) {
    const ui::Picture p = Icon(r);
    EXPECT_EQ(p.width, 16) << r;
    EXPECT_EQ(p.height, 16) << r;
  }
  EXPECT_TRUE(Icon(999).empty());
  EXPECT_EQ(MainIcon().width, 32);
  const ui::Picture a = FileCopyAnimation();
  EXPECT_EQ(a.width, kAnimationWidth);
  EXPECT_EQ(a.frames, kAnimationFrames);
  EXPECT_TRUE(GifFile(2, 2, {0}, {std::vector<std::uint8_t>(3)}, 0, -1).empty());
}

}  // namespace
}  // namespace qsetup
