// Windows as a whole: frames and screen position, always-on-top and icons,
// the program-wide state (minimized, wait cursor, beep), the observer that
// hears windows open and close, dialog units through the backend's font,
// and templates the model refuses or keeps.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/ui/backend.h"
#include "platform/ui/headless.h"
#include "platform/ui/observer.h"
#include "platform/ui/ui.h"

namespace plat::ui {
namespace {

// The headless backend with other font metrics, counting what it hears.
struct CountingBackend : detail::Backend {
  // Every dialog call is forwarded to the headless backend. Only base units, change notices,
  // program-wide changes and beeps are answered here, so the tests can count them.
  detail::Backend& hl = detail::headless_backend();
  // Base units of 6 by 13, read back by base_units() each time it is called. A test can therefore
  // change them mid-test and see dlu() follow.
  Rect units{0, 0, 6, 13};
  int app_changes = 0, beeps = 0;
  // Each (window, control id) pair heard through changed(), in the order the calls arrive.
  std::vector<std::pair<Hwnd, int>> changes;

  void changed(Hwnd h, int id) override { changes.push_back({h, id}); }
  int message_box(Hwnd o, const std::string& t, const std::string& c, unsigned ty) override {
    return hl.message_box(o, t, c, ty);
  }
  std::optional<std::string> file_dialog(Hwnd o, const FileDialog& d) override { return hl.file_dialog(o, d); }
  std::optional<std::string> choose_folder(Hwnd o, const std::string& t, const std::string& s) override {
    return hl.choose_folder(o, t, s);
  }
  int popup_menu(Hwnd o, const std::vector<MenuItem>& i) override { return hl.popup_menu(o, i); }
  bool set_clipboard_text(const std::string& t) override { return hl.set_clipboard_text(t); }
  std::optional<std::string> get_clipboard_text() override { return hl.get_clipboard_text(); }
  bool shell_open(const std::string& t) override { return hl.shell_open(t); }
  // Returns the field as it stands, including an all-zero Rect, which the dialog-unit test uses to
  // stand for a backend without a font.
  Rect base_units() override { return units; }
  void app_changed() override { ++app_changes; }
  void beep() override { ++beeps; }
};

// Installs the counting backend before each test and clears it afterwards, since b is destroyed
// with the fixture and must not stay installed.
struct WithBackend : ::testing::Test {
  CountingBackend b;
  void SetUp() override { detail::set_backend(&b); }
  void TearDown() override { detail::set_backend(nullptr); }
};

// A 200 by 100 template with the given caption and every other field left at its default.
Template plain(std::string caption = "Plain") {
  Template t;
  t.caption = std::move(caption);
  t.width = 200;
  t.height = 100;
  return t;
}

// Looks the window up under the model mutex. An unknown or destroyed handle reads as Frame::Dialog
// rather than failing.
Frame frame_of(Hwnd h) {
  std::lock_guard<std::mutex> l(detail::model_mutex());
  detail::Dlg* d = detail::find_locked(h);
  return d ? d->frame : Frame::Dialog;
}

// With a 1024 by 768 screen, centring gives (1024-200)/2 = 412 and (768-100)/2 = 334. The
// background frame covers the whole screen whatever the template's size.
TEST(UiWindow, PlacedCentredAtItsPositionOrOverTheScreen) {
  struct Case {
    const char* what;
    bool centered;
    Frame frame;
    Rect expect;
  } cases[] = {
      {"centred", true, Frame::Dialog, {412, 334, 200, 100}},
      {"at x, y", false, Frame::Tool, {30, 40, 200, 100}},
      {"background", true, Frame::Background, {0, 0, 1024, 768}},
  };
  for (const Case& c : cases) {
    Template t = plain();
    t.centered = c.centered;
    // x and y are set in every case, so the centred and background cases also show that the
    // position is ignored there.
    t.x = 30;
    t.y = 40;
    t.frame = c.frame;
    Hwnd h = create_dialog(t, nullptr);
    Rect r = get_window_rect(h);
    EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::tie(c.expect.x, c.expect.y, c.expect.w, c.expect.h)) << c.what;
    EXPECT_EQ(frame_of(h), c.frame) << c.what;
    destroy_window(h);
  }
}

// Only the resizable flag is set and the frame field keeps its default, yet the frame must come
// out as Resizable.
TEST(UiWindow, ResizableIsTheResizableFrame) {
  Template t = plain();
  t.resizable = true;
  Hwnd h = create_dialog(t, nullptr);
  EXPECT_EQ(frame_of(h), Frame::Resizable);
  destroy_window(h);
}

TEST(UiWindow, TopmostAndIconAreKept) {
  Template t = plain();
  t.topmost = true;
  Hwnd h = create_dialog(t, nullptr);
  EXPECT_TRUE(is_topmost(h));
  ASSERT_TRUE(set_topmost(h, false));
  EXPECT_FALSE(is_topmost(h));
  Picture icon;
  icon.data = "x";
  icon.width = icon.height = 16;
  // The icon needs only some data and a size for the call to succeed.
  EXPECT_TRUE(set_window_icon(h, icon));
  destroy_window(h);
  // Once the window is destroyed, setting fails and the query answers false instead of the last
  // kept value.
  EXPECT_FALSE(set_topmost(h, true));
  EXPECT_FALSE(is_topmost(h));
}

TEST_F(WithBackend, TheProgramMinimizesWaitsAndBeepsAsAWhole) {
  Hwnd h = create_dialog(plain(), nullptr);
  ASSERT_TRUE(minimize_app());
  EXPECT_TRUE(is_app_minimized());
  ASSERT_TRUE(bring_to_front(h));  // restores the program
  EXPECT_FALSE(is_app_minimized());
  // Minimizing and restoring each tell the backend once.
  EXPECT_EQ(b.app_changes, 2);

  // Traced: on (change), on (nested, none), off (one on left, none), off (change), extra off
  // (ignored), on (change), off (change). That gives the four further notices checked below.
  set_wait_cursor(true);
  set_wait_cursor(true);
  set_wait_cursor(false);
  EXPECT_TRUE(wait_cursor_shown());  // nested: one "on" left
  set_wait_cursor(false);
  EXPECT_FALSE(wait_cursor_shown());
  set_wait_cursor(false);  // one too many is ignored
  set_wait_cursor(true);
  EXPECT_TRUE(wait_cursor_shown());
  set_wait_cursor(false);
  EXPECT_EQ(b.app_changes, 2 + 4);  // only when the cursor changes

  // The program-wide beep counter is not reset between tests, so it is compared against its
  // earlier value. The fixture's own backend counts from zero.
  const int before = detail::app_state().beeps;
  beep();
  beep();
  EXPECT_EQ(detail::app_state().beeps, before + 2);
  EXPECT_EQ(b.beeps, 2);
  destroy_window(h);
}

TEST_F(WithBackend, DialogUnitsFollowTheBackendsFont) {
  // The expected values match truncating x*w/4 and y*h/8. With 6 by 13: 40*6/4 = 60; 7*6/4 = 10.5
  // gives 10; 9*13/8 = 14.6 gives 14; 14*13/8 = 22.75 gives 22.
  EXPECT_EQ(dlu(4, 8, 40, 16).w, 60);  // 6 x 13: the classic numbers
  Rect r = dlu(7, 9, 50, 14);
  EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::make_tuple(10, 14, 75, 22));
  b.units = Rect{0, 0, 7, 15};
  // With 7 by 15: 7*7/4 = 12.25 gives 12; 9*15/8 = 16.875 gives 16; 50*7/4 = 87.5 gives 87;
  // 14*15/8 = 26.25 gives 26.
  r = dlu(7, 9, 50, 14);
  EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::make_tuple(12, 16, 87, 26));
  b.units = Rect{};  // a backend without a font yet: the classic numbers
  EXPECT_EQ(dlu(4, 8, 40, 16).w, 60);
}

TEST_F(WithBackend, ChangesTellTheBackendWhichControl) {
  Template t = plain();
  t.controls = {panel(5, {0, 0, 100, 50}, {edit(6, "", {5, 5, 50, 20})}), static_text(7, "", {0, 60, 50, 20})};
  Hwnd h = create_dialog(t, nullptr);
  // Drops the notices from creating the window, so only those from the two calls below are
  // compared.
  b.changes.clear();
  set_text_color(h, 7, 0xFF0000);
  show(h, 5, false);  // the panel and what is on it
  // Hiding the panel reports the panel first and then the edit inside it.
  EXPECT_EQ(b.changes, (std::vector<std::pair<Hwnd, int>>{{h, 7}, {h, 5}, {h, 6}}));
  destroy_window(h);
}

// ---- the observer --------------------------------------------------------------

struct Recorder : detail::Observer {
  std::vector<std::string> events;
  void window_opened(Hwnd, const std::string& caption) override { events.push_back("opened " + caption); }
  void window_closed(Hwnd, const std::string& caption) override { events.push_back("closed " + caption); }
};

struct UiObserver : ::testing::Test {
  Recorder rec;
  void SetUp() override { detail::set_observer(&rec); }
  void TearDown() override { detail::set_observer(nullptr); }
};

// A window is reported when first shown, under its caption at that moment. Hiding and showing
// again adds nothing, and a window never shown is reported neither opened nor closed.
TEST_F(UiObserver, HearsEachWindowOpenOnceAndCloseOnce) {
  Hwnd a = create_dialog(plain("A"), nullptr);
  Hwnd b = create_dialog(plain("B"), nullptr, 0, false);  // not shown yet
  show_window(a, false);
  show_window(a, true);  // shown again: not a new opening
  set_caption(b, "B2");
  show_window(b, true);
  destroy_window(a);
  destroy_window(b);
  Hwnd never = create_dialog(plain("Never shown"), nullptr, 0, false);
  destroy_window(never);
  // The posted task runs inside do_modal's loop, where the top dialog is the modal one, so closing
  // it lets do_modal return.
  EXPECT_TRUE(EventLoop::current().handle()->post([] { user::close(top_dialog()); }));
  do_modal(plain("Modal"), nullptr);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"opened A", "opened B2", "closed A", "closed B2", "opened Modal",
                                                  "closed Modal"}));
}

// ---- templates ----------------------------------------------------------------------

TEST(UiTemplate, ContainersMustHoldWhatTheirKindHolds) {
  // Each of the three controls holds something its kind does not: a button with children, a button
  // with tools, a splitter with one pane. create_dialog must refuse each by returning 0.
  Control stray_children = button(1, "b", {});
  stray_children.children = {edit(2, "", {})};
  Control stray_tools = button(1, "b", {});
  stray_tools.tools = {{5, {}, "", ""}};
  Control one_pane = splitter(1, {}, edit(2, "", {}), edit(3, "", {}));
  one_pane.children.pop_back();
  for (const Control& c : {stray_children, stray_tools, one_pane}) {
    Template t = plain();
    t.controls = {c};
    EXPECT_EQ(create_dialog(t, nullptr), 0u);
  }
  Template t = plain();
  t.controls = {panel(1, {}, {edit(2, "", {})}), panel(3, {}, {edit(2, "", {})})};
  EXPECT_EQ(create_dialog(t, nullptr), 0u);  // ids are unique inside panels too
}

TEST(UiTemplate, ControlsOutsideTheWindowAreKeptAndReported) {
  Template t = plain();
  // Control 1 fills the window exactly. Control 2 reaches 150+60 = 210 > 200, control 3 starts at
  // y -5, and control 4 reaches 90+20 = 110 > 100.
  t.controls = {static_text(1, "inside", {0, 0, 200, 100}), static_text(2, "too wide", {150, 10, 60, 20}),
                static_text(3, "above", {10, -5, 60, 20}), static_text(4, "below", {10, 90, 60, 20})};
  Hwnd h = create_dialog(t, nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(control_outside(h, 1));
  for (int id : {2, 3, 4}) EXPECT_TRUE(control_outside(h, id)) << id;
  // An unknown id counts as not outside.
  EXPECT_FALSE(control_outside(h, 99));
  destroy_window(h);
}

TEST(UiTemplate, PanelsAndPanesNestInsideTabsAndPanels) {
  Template t = plain();
  t.controls = {
      tab(1, {0, 0, 200, 100},
          {{"One", {panel(2, {0, 20, 200, 80}, {panel(3, {0, 20, 100, 40}, {edit(4, "deep", {5, 25, 50, 20})})})}},
           {"Two", {}}}),
      splitter(5, {0, 0, 200, 100}, panel(6, {0, 0, 80, 0}, {edit(7, "", {})}), list_box(8, {})),
  };
  Hwnd h = create_dialog(t, nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(is_shown(h, 4));
  tab_select(h, 1, 1);
  EXPECT_FALSE(is_shown(h, 4));
  tab_select(h, 1, 0);
  show(h, 3, false);
  EXPECT_FALSE(is_shown(h, 4));
  show(h, 3, true);
  EXPECT_TRUE(is_shown(h, 4));

  // The left pane's width of 80 comes from its panel, and the right pane takes the rest of the
  // splitter's 200.
  EXPECT_EQ(splitter_widths(h, 5), std::make_pair(80, 120));
  Rect left = get_control_rect(h, 6), right = get_control_rect(h, 8);
  EXPECT_EQ(std::tie(left.x, left.w, right.x, right.w), std::make_tuple(0, 80, 80, 120));
  ASSERT_TRUE(splitter_set_widths(h, 5, 50, 150));
  right = get_control_rect(h, 8);
  // The right pane moves to x 50, takes the new width, and keeps the splitter's full height of
  // 100.
  EXPECT_EQ(std::tie(right.x, right.w, right.h), std::make_tuple(50, 150, 100));
  EXPECT_FALSE(splitter_set_widths(h, 5, -1, 10));
  // Asking a control that is not a splitter gives -1 for both widths.
  EXPECT_EQ(splitter_widths(h, 8), std::make_pair(-1, -1));
  show(h, 5, false);
  EXPECT_FALSE(is_shown(h, 7));
  destroy_window(h);
}

}  // namespace
}  // namespace plat::ui
