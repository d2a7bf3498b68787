// The desktop backend under a private Xvfb: the sample dialog is drawn,
// widgets follow the model, real X clicks and keys reach the dialog's
// procedure through the model, a message box runs as a nested modal loop,
// and a screenshot of the dialog is written to the build tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "lsan_supp.h"
#include "platform/ui/app.h"
#include "platform/ui/desktop_test.h"
#include "platform/ui/tests/sample_dialog.h"

// Xlib last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

extern char** environ;

namespace plat::ui {
namespace {

using namespace sample;

std::string find_in_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string f = p.substr(start, end - start) + "/" + name;
    if (access(f.c_str(), X_OK) == 0) return f;
    start = end + 1;
  }
  return {};
}

// A private X server on a free display number; Xvfb picks it and tells us
// through -displayfd. -noreset: without it the server resets whenever its
// last client leaves and refuses connections for a moment.
class Xvfb {
 public:
  // Another test run may race us for a display number; a server that does
  // not take our connection is tried again.
  bool start(std::string& why) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!start_once(why)) {
        if (why == "Xvfb is not installed") return false;
        stop();
        continue;
      }
      Display* d = XOpenDisplay(display_.c_str());
      int st = 0;
      const bool alive = waitpid(pid_, &st, WNOHANG) == 0;
      if (d) XCloseDisplay(d);
      if (d && alive) return true;
      if (!alive) pid_ = -1;
      why = "Xvfb did not take connections";
      stop();
    }
    return false;
  }
  bool start_once(std::string& why) {
    std::string exe = find_in_path("Xvfb");
    if (exe.empty()) {
      why = "Xvfb is not installed";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {exe, "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // The server ends with the test process, even when it crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      why = "Xvfb did not start";
      return false;
    }
    std::string num;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;   // the deadline for the server to come up
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      num += c;
    }
    close(fds[0]);
    if (num.empty()) {
      why = "Xvfb gave no display number";
      return false;
    }
    display_ = ":" + num;
    return true;
  }
  const std::string& display() const { return display_; }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int st;
      waitpid(pid_, &st, 0);
    }
    pid_ = -1;
  }
  ~Xvfb() { stop(); }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Note {
  int id;
  std::uint16_t code;
};

// Without a display the program stays headless instead of ending.
TEST(UiNoDisplay, OpenDesktopFailsAndTheModelStillWorks) {
  const char* old = std::getenv("DISPLAY");
  std::string saved = old ? old : "";
  for (const char* d : {"", ":9999"}) {
    setenv("DISPLAY", d, 1);
    EXPECT_FALSE(open_desktop()) << d;
    EXPECT_FALSE(desktop_active());
  }
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  Hwnd h = create_dialog(sample_template(), [](Hwnd w, unsigned m, WParam, LParam) -> LParam {
    if (m == WM_INITDIALOG) fill_sample(w);
    return 0;
  });
  EXPECT_EQ(list_count(h, kList), 3);
  EXPECT_FALSE(screenshot(h, "/tmp/never.png"));
  destroy_window(h);
}

// One server for all tests of the binary: FLTK opens one display per process.
class UiDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new Xvfb;
    if (!xvfb_->start(why_)) return;
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
  }
  static void TearDownTestSuite() {
    close_desktop();
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (why_ == "Xvfb is not installed") GTEST_SKIP() << why_;
    ASSERT_TRUE(why_.empty()) << why_;
    ASSERT_TRUE(open_desktop());
    dpy_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(dpy_, nullptr);
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
    close_desktop();
  }

  Hwnd open_sample() {
    Hwnd h = create_dialog(sample_template(), [this](Hwnd w, unsigned msg, WParam wp, LParam) -> LParam {
      if (msg == WM_INITDIALOG) fill_sample(w);
      if (msg == WM_COMMAND) notes_.push_back({loword(static_cast<LParam>(wp)), hiword(static_cast<LParam>(wp))});
      return 0;
    });
    EXPECT_NE(h, 0u);
    // Drawn when the progress bar's filled part shows its colour.
    int px = 0, py = 0, pw = 0, ph = 0;
    desktop_test::widget_rect(h, kProgress, px, py, pw, ph);
    bool drawn = spin([&] {
      int w = 0, hh = 0;
      std::vector<unsigned char> p = desktop_test::pixels(h, w, hh);
      if (p.empty()) return false;
      std::size_t at = (static_cast<std::size_t>(py + ph / 2) * w + px + pw / 5) * 3;
      return at + 2 < p.size() && p[at] < 40 && p[at + 1] < 40 && p[at + 2] > 90;
    });
    EXPECT_TRUE(drawn) << "the dialog was never drawn";
    return h;
  }

  bool spin(const std::function<bool()>& cond) { return EventLoop::current().spin_until(cond, Millis(5000)); }

  // A real pointer click: press and release sent to the X window.
  void x_click(Hwnd h, int x, int y, unsigned button = Button1) {
    Window win = static_cast<Window>(desktop_test::native_window(h));
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e;
      std::memset(&e, 0, sizeof e);
      e.xbutton.type = type;
      e.xbutton.display = dpy_;
      e.xbutton.window = win;
      e.xbutton.root = DefaultRootWindow(dpy_);
      e.xbutton.x = x;
      e.xbutton.y = y;
      // FLTK counts clicks near the same screen point as double clicks.
      e.xbutton.x_root = x;
      e.xbutton.y_root = y;
      e.xbutton.time = static_cast<Time>(++clock_ * 1000);
      e.xbutton.button = button;
      e.xbutton.same_screen = True;
      e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
      XSendEvent(dpy_, win, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(dpy_);
  }
  void x_click_control(Hwnd h, int id, int dx = -1, int dy = -1) {
    int x, y, w, hh;
    ASSERT_TRUE(desktop_test::widget_rect(h, id, x, y, w, hh));
    x_click(h, x + (dx < 0 ? w / 2 : dx), y + (dy < 0 ? hh / 2 : dy));
  }
  void x_key(Hwnd h, KeySym sym) {
    Window win = static_cast<Window>(desktop_test::native_window(h));
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e;
      std::memset(&e, 0, sizeof e);
      e.xkey.type = type;
      e.xkey.display = dpy_;
      e.xkey.window = win;
      e.xkey.root = DefaultRootWindow(dpy_);
      e.xkey.keycode = XKeysymToKeycode(dpy_, sym);
      e.xkey.same_screen = True;
      XSendEvent(dpy_, win, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(dpy_);
  }
  bool noted(int id, std::uint16_t code) const {
    for (const Note& n : notes_)
      if (n.id == id && n.code == code) return true;
    return false;
  }

  static inline Xvfb* xvfb_ = nullptr;
  static inline std::string why_;
  Display* dpy_ = nullptr;
  unsigned long clock_ = 0;
  std::vector<Note> notes_;
};

TEST_F(UiDesktop, SampleDialogShowsTheModelAndFollowsItsChanges) {
  Hwnd h = open_sample();
  struct Case {
    int id;
    std::string shown;
  } initial[] = {
      {kEdit, "hello"},      {kCombo, "Match any Word"}, {kCheck, "0"},     {kRadioA, "1"},
      {kRadioB, "0"},        {kRadioC, "1"},             {kList, "3:"},     {kTab, "First"},
      {kProgress, "40"},     {kStatus, "Ready"},         {kOk, "Start"},
  };
  for (const Case& c : initial) EXPECT_EQ(desktop_test::widget_text(h, c.id), c.shown) << c.id;

  set_text(h, kEdit, "changed");
  set_text(h, kOk, "Status");
  check(h, kCheck, true);
  check(h, kRadioB, true);
  int row = list_add(h, kList, "Fourth hit");
  list_set_text(h, kList, row, 1, "40");
  list_select(h, kList, row);
  tree_select(h, kTree, 2);
  tab_select(h, kTab, 1);
  progress_set_pos(h, kProgress, 75);
  set_text(h, kStatus, "Hunt Complete");
  struct Case after[] = {
      {kEdit, "changed"}, {kOk, "Status"}, {kCheck, "1"},  {kRadioA, "0"},
      {kRadioB, "1"},     {kRadioC, "1"},  {kList, "4:Fourth hit\t40"}, {kTree, "page.html"},
      {kTab, "Second"},   {kProgress, "75"}, {kStatus, "Hunt Complete"},
  };
  ASSERT_TRUE(spin([&] { return desktop_test::widget_text(h, kProgress) == "75"; }));
  for (const Case& c : after) EXPECT_EQ(desktop_test::widget_text(h, c.id), c.shown) << c.id;

  // Worker threads change the model; the widgets follow on the desktop thread.
  std::thread t([h] {
    for (int i = 0; i < 20; ++i) progress_step(h, kProgress);
    set_text(h, kStatus, "from a worker");
  });
  t.join();
  EXPECT_TRUE(spin([&] { return desktop_test::widget_text(h, kStatus) == "from a worker"; }));
  EXPECT_EQ(desktop_test::widget_text(h, kProgress), "100");

  tab_select(h, kTab, 0);
  set_text(h, kStatus, "Ready");
  progress_set_pos(h, kProgress, 40);
  ASSERT_TRUE(spin([&] { return desktop_test::widget_text(h, kTab) == "First"; }));
  std::string png = std::string(WS_UI_BUILD_DIR) + "/ui_sample_dialog.png";
  ASSERT_TRUE(screenshot(h, png));
  std::ifstream f(png, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::printf("screenshot: %s\n", png.c_str());
  destroy_window(h);
  EXPECT_EQ(desktop_test::native_window(h), 0u);
}

TEST_F(UiDesktop, RealClicksAndKeysReachTheProcedureThroughTheModel) {
  Hwnd h = open_sample();
  x_click_control(h, kCheck, 8);
  ASSERT_TRUE(spin([&] { return noted(kCheck, BN_CLICKED); }));
  EXPECT_TRUE(is_checked(h, kCheck));

  x_click_control(h, kRadioB, 8);
  ASSERT_TRUE(spin([&] { return noted(kRadioB, BN_CLICKED); }));
  EXPECT_TRUE(is_checked(h, kRadioB));
  EXPECT_FALSE(is_checked(h, kRadioA));
  EXPECT_TRUE(spin([&] { return desktop_test::widget_text(h, kRadioA) == "0"; }));

  x_click_control(h, kOk);
  ASSERT_TRUE(spin([&] { return noted(kOk, BN_CLICKED); }));

  // Lists: a row, a column title; the tree: a node's label.
  int lx, ly, lw, lh;
  ASSERT_TRUE(desktop_test::widget_rect(h, kList, lx, ly, lw, lh));
  x_click(h, lx + 40, ly + 20 + 4 + 16 + 8);   // below the titles, second row
  ASSERT_TRUE(spin([&] { return noted(kList, LVN_ITEMCHANGED); }));
  EXPECT_EQ(list_selection(h, kList), 1);
  x_click(h, lx + 240, ly + 10);                // the "Size:" title
  ASSERT_TRUE(spin([&] { return noted(kList, LVN_COLUMNCLICK); }));
  int vx, vy, vw, vh;
  const Node broken = tree_children(h, kTree, tree_children(h, kTree, kRoot)[0])[1];
  ASSERT_TRUE(desktop_test::tree_node_rect(h, kTree, broken, vx, vy, vw, vh));
  x_click(h, vx + vw / 2, vy + vh / 2);
  ASSERT_TRUE(spin([&] { return noted(kTree, TVN_SELCHANGED); }));
  EXPECT_EQ(tree_selection(h, kTree), broken);
  EXPECT_EQ(desktop_test::widget_text(h, kTree), "broken.html");

  // A click on the second tab's title.
  int tx, ty, tw, th;
  ASSERT_TRUE(desktop_test::widget_rect(h, kTab, tx, ty, tw, th));
  x_click(h, tx + 90, ty + 10);
  ASSERT_TRUE(spin([&] { return noted(kTab, TCN_SELCHANGE); }));
  EXPECT_EQ(tab_selection(h, kTab), 1);
  EXPECT_TRUE(is_shown(h, kPageCheck));

  // Typing: a click gives the edit the focus, then a key.
  x_click_control(h, kEdit);
  x_key(h, XK_End);
  x_key(h, XK_x);
  ASSERT_TRUE(spin([&] { return noted(kEdit, EN_CHANGE); }));
  EXPECT_EQ(get_text(h, kEdit), "hellox");

  // A disabled control ignores the user.
  notes_.clear();
  enable(h, kCheck, false);
  const bool before = is_checked(h, kCheck);
  x_click_control(h, kCheck, 8);
  x_click_control(h, kOk);
  ASSERT_TRUE(spin([&] { return noted(kOk, BN_CLICKED); }));
  EXPECT_FALSE(noted(kCheck, BN_CLICKED));
  EXPECT_EQ(is_checked(h, kCheck), before);
  destroy_window(h);
}

TEST_F(UiDesktop, MessageBoxIsANestedModalDialog) {
  Hwnd h = open_sample();
  int timer_ticks = 0;
  Hwnd ticker = create_window([&](Hwnd, unsigned m, WParam, LParam) -> LParam {
    if (m == WM_TIMER) ++timer_ticks;
    return 0;
  });
  set_timer(ticker, 1, 10);
  std::string shot = std::string(WS_UI_BUILD_DIR) + "/ui_message_box.png";
  bool shot_ok = false;
  EventLoop::current().handle()->post([&] {
    // Inside the message box's loop: the box is the top dialog; our timers
    // still run; then a real click on "No".
    EventLoop::current().spin_until([&] {
      Hwnd box = top_dialog();
      return box != h && desktop_test::native_window(box) != 0 && timer_ticks >= 3;
    }, Millis(5000));
    Hwnd box = top_dialog();
    EXPECT_EQ(get_caption(box), "Exit Setup");
    EXPECT_FALSE(is_window_enabled(h));
    shot_ok = screenshot(box, shot);
    x_click_control(box, IDNO);
  });
  int r = message_box(h, "Setup is not complete yet. Are you sure you want to exit setup now?", "Exit Setup",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(r, IDNO);
  EXPECT_TRUE(shot_ok);
  EXPECT_TRUE(is_window_enabled(h));
  EXPECT_GE(timer_ticks, 3);
  destroy_window(ticker);
  destroy_window(h);
}

TEST_F(UiDesktop, ClipboardRoundTripsThroughTheDisplay) {
  Hwnd h = open_sample();
  ASSERT_TRUE(set_clipboard_text("http://example.test/add?url=1"));
  EXPECT_EQ(get_clipboard_text(), "http://example.test/add?url=1");
  destroy_window(h);
}

}  // namespace
}  // namespace plat::ui
