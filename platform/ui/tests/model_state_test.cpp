// The state of the newer control facilities: colours, fonts and hints,
// measured text, edit selections and copying, pictures and image lists,
// column widths and indents, status bar panes; and bad input: unknown ids,
// wrong kinds, texts of a megabyte.
#include <gtest/gtest.h>

#include "platform/ui/headless.h"
#include "platform/ui/ui.h"

namespace plat::ui {
namespace {

// Each control gets its own id starting at 1, so a result tied to an id shows which control
// answered, and 4242 in the later tests is an id no control has.
enum : int {
  kLabel = 1,
  kEdit,
  kMemo,
  kList,
  kCombo,
  kTree,
  kImage,
  kAnim,
  kStatus,
  kButton,
};

// Builds one 400 by 300 dialog holding one control of each kind under test, and counts every
// WM_COMMAND in `commands`; tests that end with `commands == 0` show that calls made by the
// program send no notifications.
struct UiState : ::testing::Test {
  Hwnd h = 0;
  int commands = 0;
  void SetUp() override {
    // The headless backend is reset before each dialog is built, so each test starts from the same
    // state.
    headless::reset();
    Template t;
    t.caption = "State";
    t.width = 400;
    t.height = 300;
    // The memo is multi-line so that scroll_to has lines to move through, and the status bar spans
    // the full 400 pixels that its panes later share.
    t.controls = {
        static_text(kLabel, "Label", {10, 10, 100, 20}),
        edit(kEdit, "hello world", {10, 40, 100, 22}),
        edit(kMemo, "one\r\ntwo\r\nthree", {10, 70, 200, 60}, kMultiLine | kVScroll | kWordWrap),
        list_view(kList, {10, 140, 200, 100}),
        combo(kCombo, {220, 10, 100, 22}, kDropDownList),
        tree_view(kTree, {220, 40, 100, 100}),
        image(kImage, {220, 150, 32, 32}),
        animation(kAnim, {260, 150, 32, 32}),
        button(kButton, "OK", {300, 150, 60, 24}),
        status_bar(kStatus, "Ready", {0, 276, 400, 24}),
    };
    // The procedure only counts WM_COMMAND and returns 0 for every message.
    h = create_dialog(t, [this](Hwnd, unsigned m, WParam, LParam) -> LParam {
      if (m == WM_COMMAND) ++commands;
      return 0;
    });
    ASSERT_NE(h, 0u);
  }
  void TearDown() override {
    // The is_window check keeps TearDown from destroying a window that is no longer there.
    if (is_window(h)) destroy_window(h);
  }
};

TEST_F(UiState, ColoursFontsAndHintsGoBackToTheDefault) {
  ASSERT_TRUE(set_color(h, kLabel, 0x00FF00));
  ASSERT_TRUE(set_text_color(h, kLabel, 0x0000FF));
  EXPECT_EQ(get_text_color(h, kLabel), 0x0000FF);
  // Passing -1 to set_color and set_text_color puts the default back, and the getters then report
  // -1. Colours above 0xFFFFFF and negatives other than -1 are refused.
  ASSERT_TRUE(set_color(h, kLabel, -1));
  ASSERT_TRUE(set_text_color(h, kLabel, -1));
  EXPECT_EQ(get_color(h, kLabel), -1);
  EXPECT_EQ(get_text_color(h, kLabel), -1);
  EXPECT_FALSE(set_text_color(h, kLabel, 0x1000000));
  EXPECT_FALSE(set_text_color(h, kLabel, -2));

  const Font link{"Arial", 8, false, true};
  ASSERT_TRUE(set_font(h, kLabel, link));
  EXPECT_EQ(get_font(h, kLabel), link);
  // "Search" has 6 characters, so 36 means 6 pixels a character. The same 6 per character gives
  // the status pane width 16 * 6 + 8 and the megabyte width 6 << 20 further down.
  EXPECT_EQ(text_width(h, kLabel, "Search"), 36);
  ASSERT_TRUE(set_font(h, kLabel, Font{"", 0, true, false}));
  EXPECT_EQ(text_width(h, kLabel, "Search"), 42);  // bold: 7 a character
  ASSERT_TRUE(set_font(h, kLabel, Font{}));
  EXPECT_EQ(get_font(h, kLabel), Font{});
  // A negative point size is refused.
  EXPECT_FALSE(set_font(h, kLabel, Font{"Arial", -3}));

  ASSERT_TRUE(set_hint(h, kButton, "Starts the search"));
  EXPECT_EQ(get_hint(h, kButton), "Starts the search");
  ASSERT_TRUE(set_hint(h, kButton, ""));
  EXPECT_EQ(get_hint(h, kButton), "");
  // None of the calls above sent a WM_COMMAND.
  EXPECT_EQ(commands, 0);
}

// The text "hello world" has 11 characters. An end of -1 means the end of the text, a negative
// start becomes 0, a reversed pair is swapped ((8, 2) gives (2, 8)), and offsets past the end both
// become 11.
TEST_F(UiState, EditSelectionsAreClampedToTheText) {
  struct Case {
    int start, end;
    std::pair<int, int> expect;
  } cases[] = {
      {0, 5, {0, 5}}, {6, -1, {6, 11}}, {-4, 3, {0, 3}}, {8, 2, {2, 8}}, {50, 60, {11, 11}}, {0, -1, {0, 11}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(edit_set_selection(h, kEdit, c.start, c.end));
    EXPECT_EQ(edit_selection(h, kEdit), c.expect) << c.start << ".." << c.end;
  }
  set_text(h, kEdit, "hi");  // a shorter text: the caret goes to the start
  EXPECT_EQ(edit_selection(h, kEdit), std::make_pair(0, 0));
  // After typing, the caret sits at 5, the end of the five typed characters.
  ASSERT_TRUE(user::type(h, kEdit, "typed"));  // typing leaves it at the end
  EXPECT_EQ(edit_selection(h, kEdit), std::make_pair(5, 5));
  // A control that is not an edit reports (-1, -1) and refuses a selection.
  EXPECT_EQ(edit_selection(h, kLabel), std::make_pair(-1, -1));
  EXPECT_FALSE(edit_set_selection(h, kLabel, 0, 1));
}

TEST_F(UiState, CopyAllSelectsEverythingAndFillsTheClipboard) {
  ASSERT_TRUE(edit_copy_all(h, kMemo));
  EXPECT_EQ(get_clipboard_text(), "one\r\ntwo\r\nthree");
  // The memo text is 3 + 2 + 3 + 2 + 5 = 15 characters, so the selection covers each CR LF pair as
  // two characters.
  EXPECT_EQ(edit_selection(h, kMemo), std::make_pair(0, 15));
  EXPECT_FALSE(edit_copy_all(h, kLabel));
}

TEST_F(UiState, ScrollingStopsAtTheLastLineOrRow) {
  // A line past the last one (99) is still accepted and stops at the last line. A negative line is
  // refused.
  EXPECT_TRUE(scroll_to(h, kMemo, 1));
  EXPECT_TRUE(scroll_to(h, kMemo, 99));
  EXPECT_FALSE(scroll_to(h, kMemo, -1));
  // An empty list accepts row 0, but a single-line edit and a button refuse any scroll.
  EXPECT_TRUE(scroll_to(h, kList, 0));   // an empty list
  EXPECT_FALSE(scroll_to(h, kEdit, 0));  // one line: nothing to scroll
  EXPECT_FALSE(scroll_to(h, kButton, 0));
}

TEST_F(UiState, PicturesAndImageListsBelongToTheirKinds) {
  // The fields are set by hand; get_picture gives back the frame count that was stored, and an
  // empty Picture clears the image.
  Picture pic;
  pic.data = "GIF89a...";
  pic.width = 468;
  pic.height = 60;
  pic.frames = 3;
  ASSERT_TRUE(set_picture(h, kImage, pic));
  EXPECT_EQ(get_picture(h, kImage).frames, 3);
  ASSERT_TRUE(set_picture(h, kImage, Picture{}));
  EXPECT_TRUE(get_picture(h, kImage).empty());
  EXPECT_FALSE(set_picture(h, kButton, pic));

  EXPECT_FALSE(animation_playing(h, kAnim));
  ASSERT_TRUE(animation_play(h, kAnim, true));
  EXPECT_TRUE(animation_playing(h, kAnim));
  // Only an animation control takes play requests.
  EXPECT_FALSE(animation_play(h, kImage, true));  // an image plays by itself

  for (int id : {kList, kCombo, kTree}) {
    // The empty Picture still counts as an entry, so two pictures give a count of 2.
    ASSERT_TRUE(set_image_list(h, id, {pic, Picture{}})) << id;
    EXPECT_EQ(image_list_count(h, id), 2) << id;
  }
  EXPECT_FALSE(set_image_list(h, kButton, {pic}));
  EXPECT_EQ(image_list_count(h, kButton), -1);
}

TEST_F(UiState, ColumnWidthsAndIndentsAreKeptPerColumnAndRow) {
  list_add_column(h, kList, "Name", 100);
  ASSERT_TRUE(list_set_column_width(h, kList, 0, 140));
  EXPECT_EQ(list_column_width(h, kList, 0), 140);
  // Only column 0 exists after one add, so column 1 is refused, and so is a negative width.
  EXPECT_FALSE(list_set_column_width(h, kList, 1, 10));
  EXPECT_FALSE(list_set_column_width(h, kList, 0, -1));

  // The combo gets three rows, 0 to 2, so row 3 is past the end. Rows keep an indent of 0 until
  // one is set.
  for (const char* row : {"C:\\", "Program Files", "websuite"}) combo_add(h, kCombo, row);
  ASSERT_TRUE(list_set_indent(h, kCombo, 1, 1));
  ASSERT_TRUE(list_set_indent(h, kCombo, 2, 2));
  EXPECT_EQ(list_get_indent(h, kCombo, 0), 0);
  EXPECT_EQ(list_get_indent(h, kCombo, 2), 2);
  EXPECT_FALSE(list_set_indent(h, kCombo, 3, 1));
  EXPECT_FALSE(list_set_indent(h, kCombo, 0, -1));
  EXPECT_EQ(list_get_indent(h, kCombo, 9), -1);
}

TEST_F(UiState, StatusPanesKeepTextsWidthsAndMeters) {
  EXPECT_EQ(status_pane_count(h, kStatus), 1);
  EXPECT_EQ(status_pane_text(h, kStatus, 0), "Ready");
  EXPECT_EQ(status_pane_width(h, kStatus, 0), 400);
  // A width of -1 takes whatever is left, 0 fits the text, and a positive width is fixed. The
  // third flag makes the pane a meter.
  ASSERT_TRUE(status_set_panes(h, kStatus, {{-1, "", false}, {0, "Connections: 999", false}, {60, "", true}}));
  EXPECT_EQ(status_pane_count(h, kStatus), 3);
  EXPECT_EQ(status_pane_text(h, kStatus, 0), "Ready");  // the bar's text is pane 0
  // "Connections: 999" is 16 characters; at 6 each plus 8 this gives 104, and pane 0 gets 400 -
  // 104 - 60 = 236.
  EXPECT_EQ(status_pane_width(h, kStatus, 1), 16 * 6 + 8);
  EXPECT_EQ(status_pane_width(h, kStatus, 2), 60);
  EXPECT_EQ(status_pane_width(h, kStatus, 0), 400 - 104 - 60);
  ASSERT_TRUE(status_set_pane_text(h, kStatus, 1, "Connections: 4"));
  // set_text on the bar writes pane 0, and pane 1 keeps its own text.
  ASSERT_TRUE(set_text(h, kStatus, "Searching"));
  EXPECT_EQ(status_pane_text(h, kStatus, 0), "Searching");
  EXPECT_EQ(status_pane_text(h, kStatus, 1), "Connections: 4");
  ASSERT_TRUE(status_set_meter(h, kStatus, 2, 140));
  // A meter value above 100 is stored as 100.
  EXPECT_EQ(status_meter(h, kStatus, 2), 100);
  EXPECT_FALSE(status_set_meter(h, kStatus, 1, 50));  // not a meter pane
  EXPECT_FALSE(status_set_pane_text(h, kStatus, 3, "x"));
  EXPECT_EQ(status_pane_width(h, kStatus, 3), -1);
  // Two panes that both take the rest cannot be laid out.
  EXPECT_FALSE(status_set_panes(h, kStatus, {{-1, "", false}, {-1, "", false}}));
  // A negative width other than -1 is refused, and only a status bar takes panes.
  EXPECT_FALSE(status_set_panes(h, kStatus, {{-5, "", false}}));
  EXPECT_FALSE(status_set_panes(h, kLabel, {{10, "", false}}));
}

TEST_F(UiState, UnknownIdsAndWrongKindsGiveEmptyResults) {
  // 0xFFFFFF is a handle that no window has here. Each query then gives its empty result: -1, "",
  // (-1, -1), an empty picture or false.
  const Hwnd gone = 0xFFFFFF;
  EXPECT_FALSE(set_font(gone, kLabel, Font{}));
  EXPECT_EQ(get_text_color(h, 4242), -1);
  EXPECT_EQ(get_hint(h, 4242), "");
  EXPECT_EQ(text_width(h, 4242, "x"), -1);
  EXPECT_EQ(text_width(gone, kLabel, "x"), -1);
  EXPECT_FALSE(set_focus(gone, kEdit));
  EXPECT_EQ(focused_control(gone), 0);
  EXPECT_EQ(edit_selection(gone, kEdit), std::make_pair(-1, -1));
  EXPECT_TRUE(get_picture(h, 4242).empty());
  EXPECT_EQ(status_pane_count(h, kLabel), -1);
  EXPECT_EQ(status_meter(h, 4242, 0), -1);
  EXPECT_EQ(splitter_widths(gone, 1), std::make_pair(-1, -1));
  EXPECT_FALSE(tool_is_enabled(h, kStatus, 1));
  EXPECT_EQ(list_column_width(h, kCombo, 0), -1);
  EXPECT_FALSE(is_topmost(gone));
  EXPECT_FALSE(set_window_icon(gone, Picture{}));
  EXPECT_FALSE(bring_to_front(gone));
  EXPECT_FALSE(user::focus(h, 4242));
  EXPECT_FALSE(user::double_click(h, 4242));
  EXPECT_FALSE(user::right_click(gone, kLabel));
  EXPECT_FALSE(user::escape(gone));
  EXPECT_FALSE(user::hover_tool(gone, 0));
  EXPECT_EQ(commands, 0);
}

// 1 << 20 is 1,048,576 characters, and each control must give back every one of them.
TEST_F(UiState, AMegabyteOfTextIsKeptWhole) {
  const std::string big(1 << 20, 'x');
  for (int id : {kLabel, kEdit, kMemo, kStatus, kButton}) {
    ASSERT_TRUE(set_text(h, id, big)) << id;
    EXPECT_EQ(get_text(h, id).size(), big.size()) << id;
  }
  // The memo keeps both lines and the CR LF between them, so its length is 2 * 1,048,576 + 2.
  ASSERT_TRUE(user::type(h, kMemo, big + "\r\n" + big));
  EXPECT_EQ(get_text(h, kMemo).size(), 2 * big.size() + 2);
  EXPECT_EQ(list_add(h, kList, big), 0);
  EXPECT_EQ(list_get_text(h, kList, 0), big);
  ASSERT_TRUE(edit_copy_all(h, kEdit));
  EXPECT_EQ(get_clipboard_text()->size(), big.size());
  // The width is 6 pixels a character times 1 << 20 characters.
  EXPECT_EQ(text_width(h, kLabel, big), 6 << 20);
}

}  // namespace
}  // namespace plat::ui
