// What the user does to any control kind: double and right clicks, clicks
// on labels and images, focus moves, the pointer entering and leaving,
// keys, toolbar buttons and their prompts, and Escape in modal and
// modeless windows.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/headless.h"
#include "platform/ui/ui.h"

namespace plat::ui {
namespace {

// One WM_COMMAND as a procedure saw it: the control id from the low word of wParam, the
// notification code from the high word, and lParam. The defaulted == lets a whole vector of notes
// be checked in one EXPECT_EQ.
struct Note {
  int id;
  std::uint16_t code;
  LParam lp;
  bool operator==(const Note&) const = default;
};

// Control ids count up from 10 in declaration order, so kButton is 11 and kPageButton is 30. The
// toolbar commands sit apart at 300 and 301, so no command id equals a control id here.
enum : int {
  kLabel = 10,
  kButton,
  kCheck,
  kEdit,
  kCombo,
  kListBox,
  kListView,
  kTree,
  kTab,
  kProgress,
  kGroup,
  kStatus,
  kImage,
  kAnim,
  kPanel,
  kPanelEdit,
  kToolBar,
  kSplitter,
  kLeft,
  kRight,
  kPageButton,
  kCmdOpen = 300,
  kCmdSave = 301,
};

// One control of each kind the tests reach, some of them nested: a button on a tab page, an edit
// inside a panel, and a list box and an edit as the splitter's two sides. The toolbar's middle
// entry, with id 0 and no text, is the separator that the toolbar test expects user::tool to
// refuse.
Template every_kind() {
  Template t;
  t.caption = "Every kind";
  t.width = 600;
  t.height = 400;
  t.controls = {
      tool_bar(kToolBar, {0, 0, 600, 24},
               {{kCmdOpen, {}, "Open", "Opens a list"}, {0, {}, "", ""}, {kCmdSave, {}, "Save", "Saves the list"}}),
      static_text(kLabel, "&Label", {10, 30, 80, 20}),
      button(kButton, "Go", {100, 30, 80, 24}),
      check_box(kCheck, "Check", {190, 30, 80, 20}),
      edit(kEdit, "text", {280, 30, 100, 22}),
      combo(kCombo, {390, 30, 100, 22}),
      list_box(kListBox, {10, 60, 100, 80}),
      list_view(kListView, {120, 60, 100, 80}),
      tree_view(kTree, {230, 60, 100, 80}),
      tab(kTab, {340, 60, 250, 80}, {{"One", {button(kPageButton, "On page", {350, 90, 80, 24})}}}),
      progress(kProgress, {10, 150, 100, 16}),
      group_box(kGroup, "Group", {120, 150, 100, 40}),
      image(kImage, {230, 150, 32, 32}),
      animation(kAnim, {270, 150, 32, 32}),
      panel(kPanel, {310, 150, 200, 60}, {edit(kPanelEdit, "", {320, 160, 100, 22})}),
      splitter(kSplitter, {10, 220, 400, 100}, list_box(kLeft, {0, 0, 150, 0}), edit(kRight, "", {})),
      status_bar(kStatus, "Ready", {0, 376, 600, 24}),
  };
  return t;
}

// The dialog above; its procedure records every WM_COMMAND.
struct UiEvents : ::testing::Test {
  std::vector<Note> notes;
  Hwnd h = 0;
  // The headless state is reset before each dialog is built, and each of the two lists is given
  // one row.
  void SetUp() override {
    headless::reset();
    h = create_dialog(every_kind(), [this](Hwnd, unsigned msg, WParam wp, LParam lp) -> LParam {
      // Only WM_COMMAND is recorded; every message, that one included, gets 0 back.
      if (msg == WM_COMMAND) notes.push_back({loword(static_cast<LParam>(wp)), hiword(static_cast<LParam>(wp)), lp});
      return 0;
    });
    ASSERT_NE(h, 0u);
    list_add(h, kListBox, "row");
    list_add(h, kListView, "row");
  }
  void TearDown() override {
    // is_window guards against destroying a handle that is no longer a window.
    if (is_window(h)) destroy_window(h);
  }
};

TEST_F(UiEvents, DoubleAndRightClicksReachTheProgramFromEveryKind) {
  const int ids[] = {kLabel, kButton, kCheck, kEdit,  kCombo,     kListBox, kListView, kTree, kTab,   kProgress,
                     kGroup, kImage,  kAnim,  kPanel, kPanelEdit, kToolBar, kSplitter, kLeft, kRight, kStatus};
  for (int id : ids) {
    notes.clear();
    ASSERT_TRUE(user::double_click(h, id)) << id;
    ASSERT_TRUE(user::right_click(h, id)) << id;
    // Both list boxes, including the splitter's left side kLeft, report a double click as
    // LBN_DBLCLK; every other kind reports NM_DBLCLK. Each id must give exactly two notes, the
    // double click first and then NM_RCLICK, both with lParam 0.
    const std::uint16_t dbl = id == kListBox || id == kLeft ? LBN_DBLCLK : NM_DBLCLK;
    EXPECT_EQ(notes, (std::vector<Note>{{id, dbl, 0}, {id, NM_RCLICK, 0}})) << id;
  }
}

TEST_F(UiEvents, ClicksOnLabelsImagesAndPanelsNotify) {
  for (int id : {kLabel, kImage, kAnim, kPanel}) {
    notes.clear();
    ASSERT_TRUE(user::click(h, id)) << id;
    EXPECT_EQ(notes, (std::vector<Note>{{id, STN_CLICKED, 0}})) << id;
  }
  EXPECT_FALSE(user::click(h, kListView));  // a list is selected, not clicked
}

TEST_F(UiEvents, FocusMovesNotifyTheLoserThenTheWinner) {
  ASSERT_TRUE(user::focus(h, kEdit));
  ASSERT_TRUE(user::focus(h, kCombo));
  ASSERT_TRUE(user::focus(h, kCombo));  // already there: nothing
  ASSERT_TRUE(user::focus(h, kPanelEdit));
  // The edit reports EN_ codes and the combo reports NM_ codes. Each move reports the control
  // losing focus before the one gaining it. The repeated focus on the combo adds nothing between
  // its NM_SETFOCUS and NM_KILLFOCUS.
  EXPECT_EQ(notes, (std::vector<Note>{{kEdit, EN_SETFOCUS, 0},
                                      {kEdit, EN_KILLFOCUS, 0},
                                      {kCombo, NM_SETFOCUS, 0},
                                      {kCombo, NM_KILLFOCUS, 0},
                                      {kPanelEdit, EN_SETFOCUS, 0}}));
  EXPECT_EQ(focused_control(h), kPanelEdit);
  notes.clear();
  // set_focus changes focused_control with no notes; an unknown id such as 4242 makes it fail.
  ASSERT_TRUE(set_focus(h, kButton));  // the program's move is silent
  EXPECT_EQ(focused_control(h), kButton);
  EXPECT_FALSE(set_focus(h, 4242));
  EXPECT_TRUE(notes.empty());
}

TEST_F(UiEvents, PointerAndKeysNotifyWithTheVirtualKey) {
  struct Case {
    const char* what;
    std::function<bool(Hwnd)> act;
    Note expect;
  } cases[] = {
      {"enter a label", [](Hwnd w) { return user::mouse_enter(w, kLabel); }, {kLabel, NM_MOUSEENTER, 0}},
      {"leave a label", [](Hwnd w) { return user::mouse_leave(w, kLabel); }, {kLabel, NM_MOUSELEAVE, 0}},
      {"enter an image", [](Hwnd w) { return user::mouse_enter(w, kImage); }, {kImage, NM_MOUSEENTER, 0}},
      {"key down in a combo",
       [](Hwnd w) { return user::key(w, kCombo, VK_DOWN, true); },
       {kCombo, NM_KEYDOWN, VK_DOWN}},
      {"key up in a combo", [](Hwnd w) { return user::key(w, kCombo, VK_DOWN, false); }, {kCombo, NM_KEYUP, VK_DOWN}},
      {"a letter in an edit", [](Hwnd w) { return user::key(w, kEdit, 'A', true); }, {kEdit, NM_KEYDOWN, 'A'}},
  };
  // Key notes carry the virtual key in lParam, while pointer notes carry 0. Each case must add
  // exactly one note.
  for (const Case& c : cases) {
    notes.clear();
    ASSERT_TRUE(c.act(h)) << c.what;
    EXPECT_EQ(notes, std::vector<Note>{c.expect}) << c.what;
  }
  notes.clear();
  // Virtual key 0 and 0x1FF are refused, as are an unknown id and a disabled combo; none of these
  // refusals may leave a note.
  EXPECT_FALSE(user::key(h, kCombo, 0, true));
  EXPECT_FALSE(user::key(h, kCombo, 0x1FF, true));
  EXPECT_FALSE(user::mouse_enter(h, 4242));
  enable(h, kCombo, false);
  EXPECT_FALSE(user::key(h, kCombo, VK_DOWN, true));
  EXPECT_TRUE(notes.empty());
}

TEST_F(UiEvents, ControlsOnAHiddenOrDisabledPanelAreOutOfReach) {
  // With the panel hidden, is_shown reports the edit as not shown, while is_visible still reports
  // true for it. Typing fails both while the panel is hidden and while it is disabled, and works
  // once the panel is enabled again.
  show(h, kPanel, false);
  EXPECT_FALSE(is_shown(h, kPanelEdit));
  EXPECT_TRUE(is_visible(h, kPanelEdit));
  EXPECT_FALSE(user::type(h, kPanelEdit, "x"));
  show(h, kPanel, true);
  enable(h, kPanel, false);
  EXPECT_FALSE(user::type(h, kPanelEdit, "x"));
  enable(h, kPanel, true);
  EXPECT_TRUE(user::type(h, kPanelEdit, "x"));
}

TEST_F(UiEvents, ToolbarButtonsSendCommandsAndShowTheirPromptWhilePointedAt) {
  ASSERT_TRUE(user::tool(h, kCmdOpen));
  // A toolbar command arrives as a WM_COMMAND with the command's id, code 0 and lParam 0.
  EXPECT_EQ(notes, (std::vector<Note>{{kCmdOpen, 0, 0}}));
  ASSERT_TRUE(tool_enable(h, kToolBar, kCmdSave, false));
  EXPECT_FALSE(tool_is_enabled(h, kToolBar, kCmdSave));
  EXPECT_FALSE(user::tool(h, kCmdSave));
  EXPECT_FALSE(user::tool(h, 0));  // the separator
  EXPECT_FALSE(user::tool(h, 999));
  EXPECT_FALSE(tool_enable(h, kToolBar, 999, true));

  // Pointing at a tool puts its prompt into the status bar. Pointing at the separator, id 0,
  // brings back the text that was there before, here "Ready".
  ASSERT_TRUE(user::hover_tool(h, kCmdOpen));
  EXPECT_EQ(get_text(h, kStatus), "Opens a list");
  ASSERT_TRUE(user::hover_tool(h, 0));
  EXPECT_EQ(get_text(h, kStatus), "Ready");
  // The program's own text while a prompt shows wins over the old one.
  ASSERT_TRUE(user::hover_tool(h, kCmdOpen));
  set_text(h, kStatus, "3 found");
  ASSERT_TRUE(user::hover_tool(h, 0));
  EXPECT_EQ(get_text(h, kStatus), "3 found");
  EXPECT_FALSE(user::hover_tool(h, kCmdSave));  // disabled
}

TEST_F(UiEvents, ActionsFromAnotherThreadAreRefused) {
  bool any = false;
  std::thread t([&] {
    // Because || stops only at a true result, all six actions are tried as long as each one is
    // refused. Not one may succeed or leave a note when called from outside the dialog's thread.
    any = user::focus(h, kEdit) || user::mouse_enter(h, kLabel) || user::key(h, kEdit, 'A', true) || user::escape(h) ||
          user::tool(h, kCmdOpen) || user::double_click(h, kLabel);
  });
  t.join();
  EXPECT_FALSE(any);
  EXPECT_TRUE(notes.empty());
}

// ---- Escape ------------------------------------------------------------------------

Template question(bool with_cancel) {
  Template t;
  t.caption = "Question";
  t.width = 200;
  t.height = 80;
  // OK is the default button; a Cancel button is added only when with_cancel is set, so Escape is
  // tested both with and without one.
  t.controls = {button(IDOK, "OK", {10, 40, 80, 25}, kDefault)};
  if (with_cancel) t.controls.push_back(button(IDCANCEL, "Cancel", {110, 40, 80, 25}));
  return t;
}

void when_modal(const std::function<void(Hwnd)>& act) {
  // The task runs when do_modal's nested loop pumps the current loop, so top_dialog() then gives
  // the modal dialog. act is captured by value because the posted task runs after this function
  // has returned.
  EXPECT_TRUE(EventLoop::current().handle()->post([act] { act(top_dialog()); }));
}

TEST(UiEscape, EndsAModalDialogAsCancelUnlessTheProgramKeepsIt) {
  struct Case {
    const char* what;
    bool with_cancel;
    bool refuse_first;
    int escapes;
  } cases[] = {
      {"with a Cancel button", true, false, 1},
      {"without a Cancel button", false, false, 1},
      {"refused once", true, true, 2},
  };
  for (const Case& c : cases) {
    int cancels = 0;
    when_modal([&](Hwnd d) {
      for (int i = 0; i < c.escapes; ++i) EXPECT_TRUE(user::escape(d)) << c.what;
    });
    int r = do_modal(question(c.with_cancel), [&](Hwnd, unsigned m, WParam wp, LParam) -> LParam {
      // A nonzero return keeps the dialog open. It happens only for the first Cancel when
      // refuse_first is set. In "refused once", the first Escape is refused and the second ends
      // the dialog, so cancels reaches 2. Every case ends with IDCANCEL, even with no Cancel
      // button.
      if (m == WM_COMMAND && loword(static_cast<LParam>(wp)) == IDCANCEL) return ++cancels == 1 && c.refuse_first;
      return 0;
    });
    EXPECT_EQ(r, IDCANCEL) << c.what;
    EXPECT_EQ(cancels, c.escapes) << c.what;
  }
}

TEST(UiEscape, AProgramThatEndsWithItsOwnCodeKeepsIt) {
  when_modal([](Hwnd d) { user::escape(d); });
  int r = do_modal(question(true), [](Hwnd d, unsigned m, WParam wp, LParam) -> LParam {
    // The result set by end_dialog, 77, holds even though the procedure returns 0 for the Cancel.
    if (m == WM_COMMAND && loword(static_cast<LParam>(wp)) == IDCANCEL) end_dialog(d, 77);
    return 0;  // "unhandled", yet it already ended the dialog
  });
  EXPECT_EQ(r, 77);
}

TEST(UiEscape, AModelessWindowOnlyHearsCancelAndStaysOpen) {
  std::vector<Note> seen;
  Hwnd main = create_dialog(question(false), [&](Hwnd, unsigned m, WParam wp, LParam lp) -> LParam {
    if (m == WM_COMMAND) seen.push_back({loword(static_cast<LParam>(wp)), hiword(static_cast<LParam>(wp)), lp});
    return 0;
  });
  // Even with no Cancel button, Escape sends IDCANCEL with BN_CLICKED to a modeless dialog.
  ASSERT_TRUE(user::escape(main));
  EXPECT_TRUE(is_dialog(main));  // the fault was: Escape closed any window
  EXPECT_EQ(seen, (std::vector<Note>{{IDCANCEL, BN_CLICKED, 0}}));
  destroy_window(main);

  // A program that closes on Cancel does so itself.
  Hwnd tool = create_dialog(question(true), [](Hwnd w, unsigned m, WParam wp, LParam) -> LParam {
    if (m == WM_COMMAND && loword(static_cast<LParam>(wp)) == IDCANCEL) destroy_window(w);
    return 0;
  });
  ASSERT_TRUE(user::escape(tool));
  EXPECT_FALSE(is_dialog(tool));

  // A disabled Cancel button makes Escape do nothing.
  Hwnd busy = create_dialog(question(true), nullptr);
  enable(busy, IDCANCEL, false);
  EXPECT_FALSE(user::escape(busy));
  EXPECT_TRUE(is_dialog(busy));
  destroy_window(busy);
}

}  // namespace
}  // namespace plat::ui
