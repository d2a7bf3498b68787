// The four forms, headless, driven as the user drives them: the engine
// rows, copying, compact and full mode, the profile commands, the editor
// and the about box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/headless.h"
#include "platform/ui/ui.h"
#include "submitpad/engine/engine_list.h"
#include "submitpad/engine/profile.h"
#include "submitpad/ui/forms.h"
#include "submitpad/ui/ids.h"
#include "testing/temp_dir.h"

namespace submitpad {
namespace {

namespace ui = plat::ui;
namespace f1 = ids::form1;
namespace f2 = ids::form2;
using ids::form1::Button;

// Binary read so that CR bytes in saved profiles can be compared exactly.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Writes the bytes as given, replacing any earlier content.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Slot k: "E<k>", home "h<k>.example", add page "a<k>.example/add".
std::string EngineList() {
  std::string text;
  for (int k = 1; k <= kSlotCount; ++k) {
    const std::string n = std::to_string(k);
    // The list is already CR LF, so the backup written at start is byte-equal to it.
    text += "E" + n + "\r\nh" + n + ".example\r\na" + n + ".example/add\r\n";
  }
  return text;
}

// Only message-box texts are kept; file dialogs recorded by the headless platform are left out.
std::vector<std::string> Messages() {
  std::vector<std::string> texts;
  for (const ui::headless::Question& q : ui::headless::questions())
    if (q.kind == ui::headless::Ask::MessageBox) texts.push_back(q.text);
  return texts;
}

// The program started in a folder holding an engine list.
struct Pad {
  explicit Pad(const std::string& list = EngineList()) {
    // Resetting the headless state first keeps messages, opened pages and dialog answers from
    // earlier tests out of this one.
    ui::headless::reset();
    Put(dir / kEngineListFile, list);
    pad = std::make_unique<SubmitPad>(dir.path(), PadHooks{[this] { ++ended; }});
    // The result is stored rather than asserted, so tests can check a failed start. The end hook
    // only counts calls in `ended`.
    created = pad->Create();
    h1 = pad->form1().hwnd();
    h2 = pad->form2().hwnd();
  }
  // Types into TForm2's controls only, since h2 is the dialog's window.
  void Type(int id, const std::string& text) const { ASSERT_TRUE(ui::user::type(h2, id, text)); }

  fixture::TempDir dir;
  std::unique_ptr<SubmitPad> pad;
  bool created = false;
  int ended = 0;
  plat::Hwnd h1 = 0, h2 = 0;
};

TEST(Form, StartsAsAToolWindowOnTopWithTheListsCaptionsAndTheOthersHidden) {
  Pad p;
  ASSERT_TRUE(p.created);
  EXPECT_EQ(ui::get_caption(p.h1), "submitpad 1.0");
  EXPECT_TRUE(ui::is_topmost(p.h1));
  const ui::Rect r = ui::get_window_rect(p.h1);
  // The full-mode window is at left 14, top 60, 148 wide and 363 high.
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{14, 60, 148, 363}));
  EXPECT_TRUE(ui::is_window_visible(p.h1));
  EXPECT_EQ(ui::get_text(p.h1, f1::Button1), "E1");
  EXPECT_EQ(ui::get_text(p.h1, Button(18)), "E9");
  EXPECT_EQ(ui::get_text(p.h1, Button(17)), "hp");
  EXPECT_FALSE(ui::is_visible(p.h1, f1::Button31));
  EXPECT_FALSE(ui::is_window_visible(p.h2));
  EXPECT_FALSE(ui::is_window_visible(p.pad->form3().hwnd()));
  EXPECT_FALSE(ui::is_window_enabled(p.pad->form3().hwnd()));
  EXPECT_FALSE(ui::is_window_visible(p.pad->form4().hwnd()));
  // The start already wrote the backup, equal to the list because that is already CR LF.
  EXPECT_EQ(Slurp(p.dir / kBackupFile), EngineList());
  EXPECT_EQ(ui::get_text(p.h2, f2::Label8), "(none or not saved)");
}

TEST(Form, EveryEngineButtonOpensItsAddPageAndHpItsHomePageTheFirstSlotToo) {
  Pad p;
  struct Row {
    int engine, home, slot;
  } rows[] = {{1, 2, 1}, {4, 3, 2}, {10, 9, 5}, {18, 17, 9}};
  for (const Row& r : rows) {
    ui::headless::reset();
    ASSERT_TRUE(ui::user::click(p.h1, Button(r.engine)));
    ASSERT_TRUE(ui::user::click(p.h1, Button(r.home)));
    const std::string n = std::to_string(r.slot);
    EXPECT_EQ(ui::headless::opened(),
              (std::vector<std::string>{"http://a" + n + ".example/add", "http://h" + n + ".example"}));
  }
  EXPECT_EQ(p.pad->form1().DisplayUrl[1].BrowserState, bsMaximized);
}

TEST(Form, AShortListGivesEmptyCaptionsAndBareSchemes) {
  // Slot 1 is named "One" with an empty home line, and slot 2 is named by an empty line. Slot 9 is
  // missing, so Button2 and Button18 both open the bare scheme.
  Pad p("One\r\n\r\na1\r\n\r\n");
  ASSERT_TRUE(p.created);
  EXPECT_EQ(ui::get_text(p.h1, f1::Button1), "One");
  EXPECT_EQ(ui::get_text(p.h1, Button(4)), "");
  EXPECT_EQ(ui::get_text(p.h1, Button(18)), "");
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button2));
  ASSERT_TRUE(ui::user::click(p.h1, Button(18)));
  EXPECT_EQ(ui::headless::opened(), (std::vector<std::string>{"http://", "http://"}));
}

TEST(Form, AnUnreadableEngineListEndsTheProgramBeforeAnyWindowShows) {
  fixture::TempDir dir;
  ui::headless::reset();
  int ended = 0;
  SubmitPad pad(dir.path(), PadHooks{[&ended] { ++ended; }});
  // The failed start shows one message box, leaves no dialog on top and does not call the end
  // hook. The caller's return value ends the program.
  EXPECT_FALSE(pad.Create());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Cannot open file \"" + (dir / kEngineListFile) + "\""), std::string::npos);
  EXPECT_EQ(ui::top_dialog(), 0u);
  EXPECT_EQ(ended, 0);
}

// Every copy button, with TForm2 filled and then hidden by READY.
TEST(Form, CopyingPutsEachFieldOnTheClipboardWhileTheDialogIsHidden) {
  Pad p;
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button20));
  EXPECT_TRUE(ui::is_window_visible(p.h2));
  p.Type(f2::Edit4, "Ann");
  p.Type(f2::Edit5, "Lee");
  p.Type(f2::Edit3, "ann@example.org");
  p.Type(f2::Edit1, "Garden");
  p.Type(f2::Edit2, "www.example.org");
  p.Type(f2::Memo1, "roses, tulips");
  p.Type(f2::Memo2, "A garden diary");
  // READY (Button1) hides TForm2; the copy buttons on TForm1 read its fields while it is hidden.
  ASSERT_TRUE(ui::user::click(p.h2, f2::Button1));
  EXPECT_FALSE(ui::is_window_visible(p.h2));
  struct Copy {
    int button;
    std::string copied;
  } copies[] = {{f1::Button34, "Ann"},
                {f1::Button33, "Lee"},
                {f1::Button32, "ann@example.org"},
                {f1::Button24, "Garden"},
                {f1::Button25, "www.example.org"},
                {f1::Button35, "http://www.example.org"},
                {f1::Button26, "roses, tulips"},
                {f1::Button27, "A garden diary"}};
  for (const Copy& c : copies) {
    ASSERT_TRUE(ui::user::click(p.h1, c.button));
    EXPECT_EQ(ui::get_clipboard_text(), c.copied);
  }
  // The copied field keeps its whole text selected.
  EXPECT_EQ(ui::edit_selection(p.h2, f2::Memo2), (std::pair<int, int>{0, 14}));
}

TEST(Form, HttpUrlWithAnEmptyAddressCopiesTheSchemeAlone) {
  Pad p;
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button35));
  EXPECT_EQ(ui::get_clipboard_text(), "http://");
  // Memo3 shows the composed text, which with an empty url field is the bare scheme.
  EXPECT_EQ(ui::get_text(p.h2, f2::Memo3), "http://");
}

TEST(Form, CompactModeDisablesEngineAndSetupButtonsAndTheCopyButtonsStillCopy) {
  Pad p;
  ui::set_text(p.h2, f2::Edit5, "Lee");
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button30));
  EXPECT_EQ(p.pad->form1().mode(), Mode::Compact);
  EXPECT_EQ(ui::get_caption(p.h1), "copy to clipboard:");
  const ui::Rect r = ui::get_window_rect(p.h1);
  EXPECT_EQ(r.w + kToolFrameWidth, 250);
  EXPECT_EQ(r.h + kToolFrameHeight, 56);
  // Compact mode disables the engine buttons 1 to 18 (1, 2, 9 and 18 checked) and the setup and
  // exit buttons. A click on a disabled button is refused.
  for (int n : {1, 2, 9, 18, 20, 21, 22, 23, 28, 29}) EXPECT_FALSE(ui::is_enabled(p.h1, Button(n))) << n;
  EXPECT_FALSE(ui::user::click(p.h1, f1::Button1));
  for (int id : {f1::Button30, f1::Button19, f1::Label1, f1::Label2}) EXPECT_FALSE(ui::is_visible(p.h1, id)) << id;
  EXPECT_TRUE(ui::is_visible(p.h1, f1::Button31));
  // Button31, the way back to full mode, is shown at x 227. The copy buttons are laid out in two
  // rows, with surname at (57, 0) and description at (170, 17).
  EXPECT_EQ(ui::get_control_rect(p.h1, f1::Button31).x, 227);
  const ui::Rect surname = ui::get_control_rect(p.h1, f1::Button33);
  const ui::Rect description = ui::get_control_rect(p.h1, f1::Button27);
  EXPECT_EQ((std::vector<int>{surname.x, surname.y, description.x, description.y}), (std::vector<int>{57, 0, 170, 17}));
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button33));
  EXPECT_EQ(ui::get_clipboard_text(), "Lee");

  ASSERT_TRUE(ui::user::click(p.h1, f1::Button31));
  // Back in full mode, the caption, the enabled buttons and the 148 by 363 size return. Button31
  // is hidden again at x 112.
  EXPECT_EQ(ui::get_caption(p.h1), "submitpad 1.0");
  EXPECT_TRUE(ui::is_enabled(p.h1, f1::Button1));
  EXPECT_TRUE(ui::is_enabled(p.h1, f1::Button29));
  EXPECT_FALSE(ui::is_visible(p.h1, f1::Button31));
  EXPECT_EQ(ui::get_control_rect(p.h1, f1::Button31).x, 112);
  EXPECT_EQ(ui::get_control_rect(p.h1, f1::Button27).y, 184);
  EXPECT_EQ(ui::get_window_rect(p.h1).w, 148);
  EXPECT_EQ(ui::get_window_rect(p.h1).h, 363);
}

TEST(Form, FullModeMovesTheWindowUpToTop60OnlyWhenItIsLower) {
  Pad p;
  struct Case {
    int top, after;
  } cases[] = {{600, 60}, {61, 60}, {60, 60}, {30, 30}, {0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ui::user::click(p.h1, f1::Button30));
    ui::Rect r = ui::get_window_rect(p.h1);
    r.x = 300;
    r.y = c.top;
    ui::set_window_rect(p.h1, r);
    ASSERT_TRUE(ui::user::click(p.h1, f1::Button31));
    EXPECT_EQ(ui::get_window_rect(p.h1).y, c.after) << c.top;
    EXPECT_EQ(ui::get_window_rect(p.h1).x, 300);
  }
}

TEST(Form, SaveRightAfterStartSaysNoFileOpenedAndSaveWritesTheOpenedFile) {
  Pad p;
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button22));
  // Save (Button22) before any Open only shows the message and writes nothing.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"  no file opened"}));

  Put(p.dir / "a.spd", "Ann\nLee\nann@example.org\nGarden\nwww.example.org\nroses\ndiary\n");
  ui::headless::answer_file(p.dir / "a.spd");
  // Open (Button21) reads the file chosen in the dialog, fills TForm2 and shows both windows.
  // Label8 then shows the path.
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button21));
  EXPECT_TRUE(ui::is_window_visible(p.h1));
  EXPECT_TRUE(ui::is_window_visible(p.h2));
  EXPECT_EQ(ui::get_text(p.h2, f2::Label8), p.dir / "a.spd");
  EXPECT_EQ(ui::get_text(p.h2, f2::Edit2), "www.example.org");
  EXPECT_EQ(ui::get_text(p.h2, f2::Memo2), "diary");

  ui::headless::answer_file(p.dir / "b.spd");
  // Save as (Button23) writes b.spd in CR-ended form and moves the label to b.spd. The next Save
  // still writes to a.spd.
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button23));
  EXPECT_EQ(Slurp(p.dir / "b.spd"), "Ann\rLee\rann@example.org\rGarden\rwww.example.org\rroses\rdiary\r");
  EXPECT_EQ(ui::get_text(p.h2, f2::Label8), p.dir / "b.spd");

  p.Type(f2::Edit5, "Park");
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button22));
  EXPECT_EQ(Messages().back(), "     file saved");
  EXPECT_EQ(Slurp(p.dir / "a.spd"), "Ann\rPark\rann@example.org\rGarden\rwww.example.org\rroses\rdiary\r");
  EXPECT_EQ(Slurp(p.dir / "b.spd"), "Ann\rLee\rann@example.org\rGarden\rwww.example.org\rroses\rdiary\r");

  std::vector<ui::FileDialog> dialogs;
  for (const ui::headless::Question& q : ui::headless::questions())
    if (q.kind != ui::headless::Ask::MessageBox) dialogs.push_back(q.file);
  ASSERT_EQ(dialogs.size(), 2u);
  // The open and save dialogs use different filter texts. Only the save dialog gets "untitled.spd"
  // as its initial name.
  EXPECT_EQ(dialogs[0].filter, "SubPad files (*.spd)|*.spd||");
  EXPECT_EQ(dialogs[0].default_ext, "spd");
  EXPECT_EQ(dialogs[1].filter, "SubPad (*.spd files)|*.spd||");
  EXPECT_EQ(dialogs[1].initial_name, "untitled.spd");
  EXPECT_TRUE(dialogs[1].save);
}

TEST(Form, ACancelledOrFailedOpenShowsTheToolWindowAgainAndKeepsTheFields) {
  Pad p;
  ui::set_text(p.h2, f2::Edit4, "Ann");
  // A cancelled dialog (no file) gives no message. A missing file gives one message naming it.
  // Either way the tool window shows again and TForm2 keeps its fields and label.
  ui::headless::answer_file(std::nullopt);
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button21));
  EXPECT_TRUE(ui::is_window_visible(p.h1));
  ui::headless::answer_file(p.dir / "missing.spd");
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button21));
  EXPECT_TRUE(ui::is_window_visible(p.h1));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("missing.spd"), std::string::npos);
  EXPECT_EQ(ui::get_text(p.h2, f2::Edit4), "Ann");
  EXPECT_EQ(ui::get_text(p.h2, f2::Label8), "(none or not saved)");
}

TEST(Form, ClearAllEmptiesTheFieldsAndKeepsTheFile) {
  Pad p;
  Put(p.dir / "a.spd", "Ann\rLee\r\r\r\r\r\r");
  ui::headless::answer_file(p.dir / "a.spd");
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button21));
  // TForm1 is hidden first so the test can check that Clear all shows it again.
  ui::show_window(p.h1, false);
  ASSERT_TRUE(ui::user::click(p.h2, f2::Button2));
  EXPECT_EQ(p.pad->form2().Fields(), SiteProfile{});
  EXPECT_TRUE(ui::is_window_visible(p.h1));
  EXPECT_EQ(ui::get_text(p.h2, f2::Label8), p.dir / "a.spd");
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button22));
  // Clear all keeps the opened file, so Save writes seven empty fields there.
  EXPECT_EQ(Slurp(p.dir / "a.spd"), std::string(kFieldCount, '\r'));
}

TEST(Form, TheEditorSavesChangesAndLoadBackupBringsBackThisStartsList) {
  Pad p;
  const plat::Hwnd h4 = p.pad->form4().hwnd();
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button20));
  // TForm2's Button3 opens the editor (TForm4) with the list as read from the file.
  ASSERT_TRUE(ui::user::click(p.h2, f2::Button3));
  EXPECT_TRUE(ui::is_window_visible(h4));
  EXPECT_EQ(ui::get_text(h4, ids::form4::Memo1), EngineList());
  ASSERT_TRUE(ui::user::type(h4, ids::form4::Memo1, "Changed\r\n"));
  ASSERT_TRUE(ui::user::click(h4, ids::form4::Button1));
  EXPECT_EQ(Messages().back(), "spde.ini saved - exit and reload the program to take effect");
  EXPECT_EQ(Slurp(p.dir / kEngineListFile), "Changed\r\n");
  // The editor writes spde.ini at once, but the engine captions keep the list read at start until
  // the program is run again.
  EXPECT_EQ(ui::get_text(p.h1, f1::Button1), "E1") << "the window keeps the list it read at start";

  ASSERT_TRUE(ui::user::click(h4, ids::form4::Button2));
  EXPECT_FALSE(ui::is_window_visible(h4));
  ASSERT_TRUE(ui::user::click(p.h2, f2::Button3));
  EXPECT_EQ(ui::get_text(h4, ids::form4::Memo1), "Changed\r\n") << "closing and reopening keeps the text";
  // Load backup (Button3) gives this start's list back, and saving it restores spde.ini.
  ASSERT_TRUE(ui::user::click(h4, ids::form4::Button3));
  EXPECT_EQ(ui::get_text(h4, ids::form4::Memo1), EngineList());
  ASSERT_TRUE(ui::user::click(h4, ids::form4::Button1));
  EXPECT_EQ(Slurp(p.dir / kEngineListFile), EngineList());
}

TEST(Form, TheAboutBoxLinkLightsUpUnderThePointerAndOpensTheMakersPage) {
  Pad p;
  const plat::Hwnd h3 = p.pad->form3().hwnd();
  namespace f3 = ids::form3;
  ASSERT_TRUE(ui::user::click(p.h1, f1::Button28));
  EXPECT_TRUE(ui::is_window_visible(h3));
  EXPECT_TRUE(ui::is_window_enabled(h3));
  EXPECT_TRUE(ui::is_visible(h3, f3::Label3));
  EXPECT_FALSE(ui::is_visible(h3, f3::Label2));

  // Label3 is the plain link and Label2 the lit one; entering swaps them, and leaving swaps back
  // and disables Label2.
  ASSERT_TRUE(ui::user::mouse_enter(h3, f3::Label3));
  EXPECT_TRUE(ui::is_visible(h3, f3::Label2));
  EXPECT_TRUE(ui::is_enabled(h3, f3::Label2));
  EXPECT_FALSE(ui::is_visible(h3, f3::Label3));
  ASSERT_TRUE(ui::user::mouse_leave(h3, f3::Label2));
  EXPECT_TRUE(ui::is_visible(h3, f3::Label3));
  EXPECT_FALSE(ui::is_enabled(h3, f3::Label2));

  ASSERT_TRUE(ui::user::mouse_enter(h3, f3::Image1));
  // With Image1 entered, Label2 is clickable. Clicking it opens kMakerPage and brings back the
  // plain look. Clicking Image1 opens the page a second time.
  ASSERT_TRUE(ui::user::click(h3, f3::Label2));
  EXPECT_EQ(ui::headless::opened(), (std::vector<std::string>{kMakerPage}));
  EXPECT_TRUE(ui::is_visible(h3, f3::Label3)) << "the click returns to the plain look";
  ASSERT_TRUE(ui::user::click(h3, f3::Image1));
  EXPECT_EQ(ui::headless::opened().size(), 2u);

  // Button1 closes the about box by hiding and disabling it.
  ASSERT_TRUE(ui::user::click(h3, f3::Button1));
  EXPECT_FALSE(ui::is_window_visible(h3));
  EXPECT_FALSE(ui::is_window_enabled(h3));
}

TEST(Form, ExitAndTheCloseBoxEndTheProgramAndMinimizeMinimizesIt) {
  {
    Pad p;
    // Button19 minimizes the application. Exit (Button29) calls the end hook once and destroys the
    // windows.
    ASSERT_TRUE(ui::user::click(p.h1, f1::Button19));
    EXPECT_TRUE(ui::is_app_minimized());
    ASSERT_TRUE(ui::user::click(p.h1, f1::Button29));
    EXPECT_EQ(p.ended, 1);
    EXPECT_FALSE(plat::is_window(p.h1));
    EXPECT_FALSE(plat::is_window(p.h2));
  }
  Pad p;
  // TForm2's close box only hides it, while TForm1's ends the program and also destroys the editor
  // window.
  ASSERT_TRUE(ui::user::close(p.h2));
  EXPECT_TRUE(plat::is_window(p.h2)) << "TForm2 is only hidden";
  ASSERT_TRUE(ui::user::close(p.h1));
  EXPECT_EQ(p.ended, 1);
  EXPECT_FALSE(plat::is_window(p.pad->form4().hwnd()));
}

}  // namespace
}  // namespace submitpad
