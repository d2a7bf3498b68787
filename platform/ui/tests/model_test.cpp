// The window model through the headless backend: state by id, notifications
// from user actions, radio groups, tab pages, lists, trees, progress bars,
// menus, modal and modeless windows, and bad handles and ids.
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/headless.h"
#include "platform/ui/tests/sample_dialog.h"
#include "platform/ui/ui.h"

namespace plat::ui {
namespace {

using namespace sample;

// One recorded WM_COMMAND: the control id from the low word of wParam, the notification code from
// the high word, and lParam, which carries the row, node or tab index in the expected cases. The
// defaulted == lets EXPECT_EQ compare whole notes.
struct Note {
  int id;
  std::uint16_t code;
  LParam lp;
  bool operator==(const Note&) const = default;
};

// A sample dialog whose procedure records every WM_COMMAND.
struct Fixture : ::testing::Test {
  std::vector<Note> notes;
  int inits = 0;
  Hwnd h = 0;
  void SetUp() override {
    headless::reset();
    // The procedure runs fill_sample on WM_INITDIALOG, so the sample content is in place before
    // any test body runs. wParam is cast to LParam only to suit loword and hiword.
    h = create_dialog(sample_template(), [this](Hwnd w, unsigned msg, WParam wp, LParam lp) -> LParam {
      if (msg == WM_INITDIALOG) {
        ++inits;
        fill_sample(w);
      }
      if (msg == WM_COMMAND) notes.push_back({loword(static_cast<LParam>(wp)), hiword(static_cast<LParam>(wp)), lp});
      return 0;
    });
    ASSERT_NE(h, 0u);
  }
  void TearDown() override {
    if (is_window(h)) destroy_window(h);
  }
  // Returns {-1, 0, 0} when nothing was recorded, so an action that sent no notification fails the
  // comparison instead of reading from an empty vector.
  Note last() const { return notes.empty() ? Note{-1, 0, 0} : notes.back(); }
};

using UiModel = Fixture;

TEST_F(UiModel, TemplateBuildsEveryControlAndInitRunsOnce) {
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(is_dialog(h));
  EXPECT_TRUE(is_window_visible(h));
  EXPECT_EQ(get_caption(h), "Sample");
  // The page controls kPageEdit and kPageCheck are reached by id through the dialog itself, like
  // the top-level controls.
  for (int id : {kOk, kCancel, kCheck, kRadioA, kRadioB, kRadioC, kEdit, kCombo, kList, kTree, kTab, kProgress,
                 kPageEdit, kPageCheck, kStatus})
    EXPECT_TRUE(has_control(h, id)) << id;
  EXPECT_EQ(control_kind(h, kTree), Kind::TreeView);
  EXPECT_EQ(list_column_count(h, kList), 2);
  EXPECT_EQ(list_column_title(h, kList, 1), "Size:");
  EXPECT_EQ(list_get_text(h, kList, 1, 1), "20");
  EXPECT_EQ(tab_count(h, kTab), 2);
  EXPECT_EQ(tab_title(h, kTab, 1), "Second");
  EXPECT_TRUE(menu_is_checked(h, kMenuCheck));
  EXPECT_FALSE(menu_is_enabled(h, kMenuOff));
}

TEST_F(UiModel, UserActionsNotifyWithIdCodeAndItem) {
  struct Case {
    const char* what;
    std::function<bool(Hwnd)> act;
    Note expect;
  } cases[] = {
      {"button", [](Hwnd w) { return user::click(w, kOk); }, {kOk, BN_CLICKED, 0}},
      {"check box", [](Hwnd w) { return user::click(w, kCheck); }, {kCheck, BN_CLICKED, 0}},
      {"edit", [](Hwnd w) { return user::type(w, kEdit, "typed"); }, {kEdit, EN_CHANGE, 0}},
      {"combo pick", [](Hwnd w) { return user::select(w, kCombo, 2); }, {kCombo, CBN_SELCHANGE, 2}},
      {"combo typing", [](Hwnd w) { return user::type(w, kCombo, "x"); }, {kCombo, CBN_EDITCHANGE, 0}},
      {"list row", [](Hwnd w) { return user::select(w, kList, 1); }, {kList, LVN_ITEMCHANGED, 1}},
      {"list double click", [](Hwnd w) { return user::double_click(w, kList, 0); }, {kList, NM_DBLCLK, 0}},
      {"list header", [](Hwnd w) { return user::column_click(w, kList, 1); }, {kList, LVN_COLUMNCLICK, 1}},
      {"tree node", [](Hwnd w) { return user::select(w, kTree, 2); }, {kTree, TVN_SELCHANGED, 2}},
      {"tab page", [](Hwnd w) { return user::select(w, kTab, 1); }, {kTab, TCN_SELCHANGE, 1}},
      {"menu", [](Hwnd w) { return user::menu(w, kMenuOpen); }, {kMenuOpen, 0, 0}},
      {"enter presses default", [](Hwnd w) { return user::press_enter(w, 0); }, {kOk, BN_CLICKED, 0}},
  };
  // All cases act in turn on the same dialog, and notes is cleared before each so that last()
  // shows only that action's note. State adds up, so the checks after the loop see the combined
  // result. The double click on row 0 comes after the select of row 1, which leaves row 0
  // selected, and typing in the combo comes after picking row 2, which leaves no row chosen.
  for (const Case& c : cases) {
    notes.clear();
    ASSERT_TRUE(c.act(h)) << c.what;
    EXPECT_EQ(last(), c.expect) << c.what;
  }
  EXPECT_EQ(get_text(h, kEdit), "typed");
  EXPECT_TRUE(is_checked(h, kCheck));
  EXPECT_EQ(list_selection(h, kList), 0);  // the double click selected row 0
  EXPECT_EQ(tree_selection(h, kTree), 2);
  EXPECT_EQ(tab_selection(h, kTab), 1);
  EXPECT_EQ(get_text(h, kCombo), "x");
  EXPECT_EQ(combo_selection(h, kCombo), -1);  // typing leaves no chosen row
}

// Each call here changes state, yet none of them records a note.
TEST_F(UiModel, ProgrammaticChangesDoNotNotify) {
  set_text(h, kEdit, "a");
  check(h, kCheck, true);
  list_select(h, kList, 0);
  tab_select(h, kTab, 1);
  tree_select(h, kTree, 1);
  EXPECT_TRUE(notes.empty());
}

TEST_F(UiModel, RadioGroupsAreExclusiveOnlyWithinTheirGroup) {
  // A and B form a group; C starts its own with kGroup.
  ASSERT_TRUE(user::click(h, kRadioB));
  EXPECT_FALSE(is_checked(h, kRadioA));
  EXPECT_TRUE(is_checked(h, kRadioB));
  EXPECT_TRUE(is_checked(h, kRadioC));  // checked at init, untouched
  // A call from the program keeps the group exclusive as well: checking A clears B, while C stays
  // as it was.
  check(h, kRadioA, true);
  EXPECT_FALSE(is_checked(h, kRadioB));
  EXPECT_TRUE(is_checked(h, kRadioC));
}

TEST_F(UiModel, OnlyTheCurrentPageIsShownAndReachable) {
  // is_shown also needs the control's tab page to be the current one, while is_visible reports
  // only the control's own flag.
  EXPECT_TRUE(is_shown(h, kPageEdit));     // page 0
  EXPECT_FALSE(is_shown(h, kPageCheck));   // page 1
  EXPECT_TRUE(is_visible(h, kPageCheck));  // its own flag is still set
  // A control on a hidden page refuses the user's click until its tab page is selected.
  EXPECT_FALSE(user::click(h, kPageCheck));
  ASSERT_TRUE(user::select(h, kTab, 1));
  EXPECT_FALSE(is_shown(h, kPageEdit));
  EXPECT_TRUE(user::click(h, kPageCheck));
  EXPECT_TRUE(is_checked(h, kPageCheck));
  show(h, kTab, false);  // hiding the tab hides its pages
  EXPECT_FALSE(is_shown(h, kPageCheck));
}

TEST_F(UiModel, DisabledOrReadOnlyControlsIgnoreTheUserButNotTheProgram) {
  // Disabling blocks only user:: actions; set_text on the disabled button still works.
  enable(h, kOk, false);
  EXPECT_FALSE(user::click(h, kOk));
  EXPECT_TRUE(set_text(h, kOk, "Status"));
  EXPECT_EQ(get_text(h, kOk), "Status");
  // A disabled window refuses clicks and menu commands for all of its controls. A menu item that
  // is disabled on its own (kMenuOff) is refused even after the window is enabled again.
  enable_window(h, false);
  EXPECT_FALSE(user::click(h, kCancel));
  EXPECT_FALSE(user::menu(h, kMenuOpen));
  enable_window(h, true);
  EXPECT_FALSE(user::menu(h, kMenuOff));
  EXPECT_FALSE(user::type(h, kStatus, "x"));  // a status bar is not an edit
  Template t;
  t.width = t.height = 100;
  t.controls = {combo(3, {0, 0, 100, 24}, kDropDownList)};
  // A null procedure is accepted. This dialog is separate from the fixture's, so its actions
  // cannot add to notes.
  Hwnd w = create_dialog(t, nullptr);
  combo_add(w, 3, "only");
  EXPECT_FALSE(user::type(w, 3, "free text"));  // a drop-down list only chooses
  EXPECT_TRUE(user::select(w, 3, 0));
  EXPECT_EQ(get_text(w, 3), "only");
  destroy_window(w);
  // No action refused above reached the fixture's procedure.
  EXPECT_TRUE(notes.empty());
}

TEST_F(UiModel, EditTypingFollowsItsStyle) {
  struct Case {
    unsigned style;
    int limit;
    std::string typed;
    bool accepted;
    std::string text;
  } cases[] = {
      {0, 0, "abc", true, "abc"},
      {0, 3, "abcdef", true, "abc"},      // the limit cuts what the user types
      {0, 0, "one\r\ntwo", true, "one"},  // a single-line edit keeps one line
      {kMultiLine, 0, "one\r\ntwo", true, "one\r\ntwo"},
      {kNumber, 0, "12a", false, "start"},
      {kNumber, 0, "120", true, "120"},
      {kReadOnly, 0, "x", false, "start"},
      {kPassword, 0, "secret", true, "secret"},  // the model holds the real text
  };
  // Each case gets a fresh dialog whose edit starts as "start". An accepted typing replaces that
  // text, and a refused one leaves it as it was.
  for (const Case& c : cases) {
    Template t;
    t.caption = "edit";
    t.width = 200;
    t.height = 50;
    t.controls = {edit(5, "start", {5, 5, 190, 20}, c.style)};
    int changes = 0;
    Hwnd w = create_dialog(t, [&](Hwnd, unsigned m, WParam, LParam) -> LParam {
      if (m == WM_COMMAND) ++changes;
      return 0;
    });
    ASSERT_NE(w, 0u);
    // A limit of 0 means no limit, as the "abc" case shows.
    set_limit(w, 5, c.limit);
    EXPECT_EQ(user::type(w, 5, c.typed), c.accepted) << c.typed;
    EXPECT_EQ(get_text(w, 5), c.text) << c.typed;
    // An accepted typing sends exactly one notification, and a refused one sends none.
    EXPECT_EQ(changes, c.accepted ? 1 : 0) << c.typed;
    destroy_window(w);
  }
}

TEST_F(UiModel, GetIntAcceptsOnlyWholeNumbers) {
  struct Case {
    const char* text;
    std::optional<long> value;
  } cases[] = {
      {"42", 42},           {"  -7 ", -7},         {"+3", 3},           {"", std::nullopt},
      {"4x", std::nullopt}, {"1.5", std::nullopt}, {"-", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const Case& c : cases) {
    set_text(h, kEdit, c.text);
    EXPECT_EQ(get_int(h, kEdit), c.value) << c.text;
  }
}

TEST_F(UiModel, ListRowsKeepSubItemsSelectionAndSortOrder) {
  list_clear(h, kList);
  EXPECT_EQ(list_add(h, kList, "a"), 0);
  // An index past the end appends, so "c" lands at row 1; inserting "b" at 1 then gives a, b, c.
  EXPECT_EQ(list_insert(h, kList, 99, "c"), 1);  // past the end appends
  EXPECT_EQ(list_insert(h, kList, 1, "b"), 1);
  EXPECT_EQ(list_insert(h, kList, -1, "x"), -1);
  EXPECT_TRUE(list_set_text(h, kList, 2, 1, "3 KB"));
  // The list has two columns, yet text for sub-item 3 is stored and read back.
  EXPECT_TRUE(list_set_text(h, kList, 2, 3, "hidden"));  // beyond the columns, kept
  EXPECT_EQ(list_get_text(h, kList, 2, 3), "hidden");
  EXPECT_FALSE(list_set_text(h, kList, 3, 0, "no row"));
  list_select(h, kList, 2);
  ASSERT_TRUE(list_delete(h, kList, 0));
  // Row 2 ("c") was selected; deleting row 0 moves it to row 1, and the selection follows it.
  EXPECT_EQ(list_selection(h, kList), 1);  // the selected row moved up with its data
  EXPECT_EQ(list_get_text(h, kList, 1, 1), "3 KB");
  ASSERT_TRUE(list_delete(h, kList, 1));
  // Deleting the selected row leaves no selection. Only "b" remains, at row 0.
  EXPECT_EQ(list_selection(h, kList), -1);
  // The boolean asks for a whole-text match (false allows a prefix), and matching ignores case, so
  // "B" finds "b". A start index begins the search after that row, so with "b" as the only row a
  // start of 0 finds nothing.
  EXPECT_EQ(list_find(h, kList, "B", true), 0);
  EXPECT_EQ(list_find(h, kList, "b", true, 0), -1);

  Template t;
  t.width = t.height = 100;
  t.controls = {list_box(3, {0, 0, 100, 100}, kSort | kMultiSel)};
  Hwnd w = create_dialog(t, nullptr);
  for (const char* s : {"pear", "Apple", "fig", "apple"}) list_add(w, 3, s);
  std::vector<std::string> got;
  for (int i = 0; i < list_count(w, 3); ++i) got.push_back(list_get_text(w, 3, i));
  // Sorting ignores case; "Apple", added before "apple", stays before it.
  EXPECT_EQ(got, (std::vector<std::string>{"Apple", "apple", "fig", "pear"}));
  list_set_selected(w, 3, 0, true);
  list_set_selected(w, 3, 3, true);
  EXPECT_EQ(list_selected(w, 3), (std::vector<int>{0, 3}));
  // Row 0 also starts with "ap", but the search begins after the start row 0 and finds row 1.
  EXPECT_EQ(list_find(w, 3, "AP", false, 0), 1);
  EXPECT_FALSE(list_set_text(w, 3, 0, 1, "list boxes have one column"));
  destroy_window(w);
}

TEST_F(UiModel, ComboSelectionSetsTheText) {
  EXPECT_EQ(combo_find(h, kCombo, "EXACT MATCH"), 2);
  EXPECT_EQ(combo_find(h, kCombo, "Match a", false), 0);
  ASSERT_TRUE(combo_select(h, kCombo, 1));
  // Selecting a row copies that row's text into the combo's text.
  EXPECT_EQ(get_text(h, kCombo), "Match all Words");
  // Row 7 does not exist; the refusal leaves the selection at 1.
  EXPECT_FALSE(combo_select(h, kCombo, 7));
  EXPECT_EQ(combo_selection(h, kCombo), 1);
}

TEST_F(UiModel, TreeKeepsOrderImagesAndSelectionAcrossDeletes) {
  tree_clear(h, kTree);
  Node a = tree_insert(h, kTree, kRoot, "a", 0);
  Node c = tree_insert(h, kTree, kRoot, "c", 1);
  // The last argument is the node to insert after. kRoot there means "first", so "0" goes ahead of
  // a.
  Node b = tree_insert(h, kTree, kRoot, "b", 2, a);          // after a
  Node first = tree_insert(h, kTree, kRoot, "0", 0, kRoot);  // first
  EXPECT_EQ(tree_children(h, kTree, kRoot), (std::vector<Node>{first, a, b, c}));
  Node a1 = tree_insert(h, kTree, a, "a1", 2);
  Node a11 = tree_insert(h, kTree, a1, "a11", 2);
  // A parent that does not exist gives node 0, which stands for "no node"; the last child's next
  // sibling is 0 too.
  EXPECT_EQ(tree_insert(h, kTree, 999, "orphan"), 0);
  EXPECT_EQ(tree_parent(h, kTree, a11), a1);
  EXPECT_EQ(tree_parent(h, kTree, a), kRoot);
  EXPECT_EQ(tree_next_sibling(h, kTree, b), c);
  EXPECT_EQ(tree_next_sibling(h, kTree, c), 0);
  EXPECT_TRUE(tree_set_image(h, kTree, c, 0));
  EXPECT_EQ(tree_get_image(h, kTree, c), 0);
  EXPECT_EQ(tree_get_image(h, kTree, 999), -1);
  ASSERT_TRUE(tree_select(h, kTree, a11));
  EXPECT_TRUE(tree_is_expanded(h, kTree, a));  // selecting opens the way to it
  // Six nodes: four children of the root plus a1 and a11. The root itself is not counted.
  EXPECT_EQ(tree_count(h, kTree), 6);
  ASSERT_TRUE(tree_delete(h, kTree, a));  // with a1 and a11
  EXPECT_EQ(tree_count(h, kTree), 3);
  EXPECT_FALSE(tree_exists(h, kTree, a11));
  // The selected node a11 went with a, so the tree has no selection.
  EXPECT_EQ(tree_selection(h, kTree), 0);
  EXPECT_FALSE(tree_delete(h, kTree, kRoot));
  Node again = tree_insert(h, kTree, kRoot, "new");
  EXPECT_GT(again, a11);  // numbers are not reused
}

TEST_F(UiModel, ProgressStaysInItsRange) {
  ASSERT_TRUE(progress_set_range(h, kProgress, 0, 3));
  progress_set_step(h, kProgress, 1);
  progress_set_pos(h, kProgress, 0);
  // Five steps of 1 from 0 stop at the top of the range, 3.
  for (int i = 0; i < 5; ++i) progress_step(h, kProgress);
  EXPECT_EQ(progress_pos(h, kProgress), 3);
  // A range whose low end is above its high end is refused.
  EXPECT_FALSE(progress_set_range(h, kProgress, 5, 1));
  progress_set_pos(h, kProgress, -10);
  EXPECT_EQ(progress_pos(h, kProgress), 0);
  // The position 0 lies below the new range and is moved up to its low end, 10.
  progress_set_range(h, kProgress, 10, 20);  // the position moves into the new range
  EXPECT_EQ(progress_pos(h, kProgress), 10);
  EXPECT_EQ(progress_range(h, kProgress), std::make_pair(10, 20));
}

TEST_F(UiModel, UnknownWindowsIdsAndKindsGiveEmptyResults) {
  const Hwnd gone = 0xFFFFFF;
  EXPECT_FALSE(set_text(gone, kEdit, "x"));
  EXPECT_EQ(get_text(gone, kEdit), "");
  EXPECT_FALSE(set_text(h, 4242, "x"));
  EXPECT_FALSE(check(h, kEdit, true));  // an edit has no check state
  EXPECT_EQ(list_add(h, kEdit, "x"), -1);
  EXPECT_EQ(list_count(h, kTree), -1);
  EXPECT_EQ(tree_insert(h, kList, kRoot, "x"), 0);
  EXPECT_FALSE(progress_step(h, kList));
  EXPECT_EQ(progress_pos(gone, kProgress), -1);
  // There are two tabs (0 and 1), two columns and only a few rows, so index 2, row 9 and node 999
  // are all out of range.
  EXPECT_FALSE(tab_select(h, kTab, 2));
  EXPECT_FALSE(menu_check(h, 4242, true));
  EXPECT_FALSE(menu_check(gone, kMenuCheck, true));
  EXPECT_FALSE(user::click(gone, kOk));
  EXPECT_FALSE(user::click(h, 4242));
  EXPECT_FALSE(user::select(h, kList, 9));
  EXPECT_FALSE(user::select(h, kTree, 999));
  EXPECT_FALSE(user::column_click(h, kList, 2));
  EXPECT_FALSE(end_dialog(gone, 1));
  EXPECT_FALSE(set_caption(gone, "x"));
  EXPECT_TRUE(notes.empty());
}

TEST_F(UiModel, DestroyedWindowForgetsItsState) {
  // After this, TearDown's is_window check skips a second destroy.
  destroy_window(h);
  EXPECT_FALSE(is_dialog(h));
  EXPECT_FALSE(has_control(h, kEdit));
  EXPECT_EQ(list_count(h, kList), -1);
}

TEST_F(UiModel, WorkerThreadsUpdateStateButCannotActAsTheUser) {
  // clicked starts as true, so the test passes only if the worker's user::click really returns
  // false.
  bool clicked = true;
  std::thread t([&] {
    for (int i = 0; i < 100; ++i) progress_step(h, kProgress);
    list_set_text(h, kList, 0, 1, "from worker");
    clicked = user::click(h, kOk);
  });
  t.join();
  // State calls from the other thread take effect, while the user action from it is refused and
  // sends no notification.
  EXPECT_EQ(progress_pos(h, kProgress), 100);
  EXPECT_EQ(list_get_text(h, kList, 0, 1), "from worker");
  EXPECT_FALSE(clicked);
  EXPECT_TRUE(notes.empty());
}

TEST(UiTemplate, DuplicateIdsAndStrayPagesAreRefused) {
  Template t;
  // Id 7 appears both at the top level and inside a tab page, and ids must be unique across both,
  // so the template is refused.
  t.controls = {button(7, "a", {}), tab(8, {}, {{"p", {edit(7, "", {})}}})};
  EXPECT_EQ(create_dialog(t, nullptr), 0u);
  Control bad = button(9, "b", {});
  bad.pages = {{"p", {}}};
  t.controls = {bad};
  EXPECT_EQ(create_dialog(t, nullptr), 0u);
  // do_modal reports a refused template as -1.
  EXPECT_EQ(do_modal(t, nullptr), -1);
  // Controls with id -1 are never looked up, so several may share it.
  t.controls = {static_text(-1, "label", {}), static_text(-1, "label", {}), button(7, "a", {})};
  Hwnd h = create_dialog(t, nullptr);
  EXPECT_NE(h, 0u);  // unaddressed labels may share an id
  destroy_window(h);
}

// ---- modal and modeless ------------------------------------------------------

Template ok_cancel() {
  Template t;
  t.caption = "Question";
  t.width = 200;
  t.height = 80;
  // OK is the default button, so pressing Enter in edit 20 ends the dialog with IDOK.
  t.controls = {button(IDOK, "OK", {10, 40, 80, 25}, kDefault), button(IDCANCEL, "Cancel", {110, 40, 80, 25}),
                edit(20, "", {10, 10, 180, 22})};
  return t;
}

// Runs `act` on the innermost modal dialog once the nested loop is running.
void when_modal(const std::function<void(Hwnd)>& act) {
  // The task is posted to the current loop before do_modal starts. It runs once do_modal's nested
  // loop takes events, when top_dialog() gives the dialog being run.
  EXPECT_TRUE(EventLoop::current().handle()->post([act] { act(top_dialog()); }));
}

TEST(UiModal, DefaultButtonsEndTheDialogWithTheirId) {
  struct Case {
    const char* what;
    std::function<void(Hwnd)> act;
    int result;
  } cases[] = {
      {"OK", [](Hwnd d) { user::click(d, IDOK); }, IDOK},
      {"Cancel", [](Hwnd d) { user::click(d, IDCANCEL); }, IDCANCEL},
      {"close box", [](Hwnd d) { user::close(d); }, IDCANCEL},
      {"Enter", [](Hwnd d) { user::press_enter(d, 20); }, IDOK},
      {"end_dialog", [](Hwnd d) { end_dialog(d, 42); }, 42},
      {"destroyed", [](Hwnd d) { destroy_window(d); }, IDCANCEL},
  };
  // After each case, top_dialog() is 0, so no modal dialog is left open.
  for (const Case& c : cases) {
    when_modal(c.act);
    EXPECT_EQ(do_modal(ok_cancel(), nullptr), c.result) << c.what;
    EXPECT_EQ(top_dialog(), 0u) << c.what;
  }
}

TEST(UiModal, CloseBoxEndsADialogWithoutCancelButtonUnlessRefused) {
  Template t;
  t.width = t.height = 100;
  t.controls = {static_text(-1, "Working...", {0, 0, 100, 20})};
  // The close box ends the dialog with IDCANCEL even without a Cancel button.
  when_modal([](Hwnd d) { user::close(d); });
  EXPECT_EQ(do_modal(t, nullptr), IDCANCEL);
  int asked = 0;
  when_modal([](Hwnd d) {
    user::close(d);  // refused once ("Are you sure?" answered No)
    user::close(d);
  });
  EXPECT_EQ(do_modal(t,
                     [&](Hwnd, unsigned m, WParam wp, LParam) -> LParam {
                       // The close box arrives as WM_COMMAND with IDCANCEL. The first one gets a
                       // nonzero return and leaves the dialog open; the second gets 0 and ends it,
                       // so asked reaches 2.
                       return m == WM_COMMAND && loword(static_cast<LParam>(wp)) == IDCANCEL && ++asked == 1;
                     }),
            IDCANCEL);
  EXPECT_EQ(asked, 2);
}

TEST(UiModal, OwnerIsDisabledWhileTheDialogRunsAndTheProcCanRefuse) {
  Template main_t;
  main_t.width = main_t.height = 100;
  Hwnd owner = create_dialog(main_t, nullptr);
  bool owner_enabled_inside = true;
  int cancels = 0;
  when_modal([&](Hwnd d) {
    // This reads the owner's state while the nested loop runs, which shows the owner is disabled
    // only during the dialog.
    owner_enabled_inside = is_window_enabled(owner);
    user::click(d, IDCANCEL);  // refused by the procedure below
    user::type(d, 20, "done");
    user::click(d, IDOK);
  });
  std::string seen;
  int r = do_modal(
      ok_cancel(),
      [&](Hwnd d, unsigned m, WParam wp, LParam) -> LParam {
        if (m == WM_COMMAND && loword(static_cast<LParam>(wp)) == IDCANCEL) {
          ++cancels;
          // A nonzero return marks IDCANCEL as handled, so the dialog stays open.
          return 1;  // handled: stays open
        }
        if (m == WM_COMMAND && loword(static_cast<LParam>(wp)) == IDOK) {
          seen = get_text(d, 20);
          // The result is the 7 given to end_dialog here, not IDOK.
          end_dialog(d, 7);
          return 1;
        }
        return 0;
      },
      owner);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(seen, "done");
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(is_window_enabled(owner));
  destroy_window(owner);
}

TEST(UiModeless, CloseDestroysUnlessTheProcKeepsItOpen) {
  bool busy = true;
  int destroyed = 0;
  Hwnd h = create_dialog(ok_cancel(), [&](Hwnd, unsigned m, WParam, LParam) -> LParam {
    // A nonzero return from WM_CLOSE keeps the window. user::close still reports success, since
    // the close was delivered.
    if (m == WM_CLOSE && busy) return 1;  // "you must wait"
    if (m == WM_DESTROY) ++destroyed;
    return 0;
  });
  ASSERT_TRUE(user::close(h));
  EXPECT_TRUE(is_dialog(h));
  busy = false;
  ASSERT_TRUE(user::close(h));
  EXPECT_FALSE(is_dialog(h));
  // WM_DESTROY arrived once, only after the second close.
  EXPECT_EQ(destroyed, 1);
}

TEST(UiModeless, MenuStateAndTextChange) {
  Hwnd h = create_dialog(sample_template(), nullptr);
  ASSERT_TRUE(menu_check(h, kMenuCheck, false));
  EXPECT_FALSE(menu_is_checked(h, kMenuCheck));
  ASSERT_TRUE(menu_enable(h, kMenuOff, true));
  // Enabling kMenuOff lets the user choose it; the menu test above shows it is refused while
  // disabled.
  EXPECT_TRUE(user::menu(h, kMenuOff));
  ASSERT_TRUE(menu_set_text(h, kMenuOpen, "&Open..."));
  // The text is stored as given, including the '&'.
  EXPECT_EQ(menu_get_text(h, kMenuOpen), "&Open...");
  destroy_window(h);
}

}  // namespace
}  // namespace plat::ui
