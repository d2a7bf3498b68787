// The Qt desktop backend with the sample dialog, under Qt's offscreen
// platform: the widgets show the model and follow its changes (from worker
// threads too), clicks and keys reach the procedure through the model, a
// message box is a nested modal loop whose screenshot is the box's, and the
// clipboard round-trips. One test runs a child of this binary under a
// private Xvfb with the xcb platform and real X input (xdotool).
#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "lsan_supp.h"
#include "platform/ui/tests/qt_windows_fixture.h"
#include "platform/ui/tests/sample_dialog.h"

extern char** environ;

namespace plat::ui {
namespace {

using namespace sample;
using qt_test::kDeadline;
using qt_test::QtWindows;

class QtSample : public QtWindows {
 protected:
  Hwnd open_sample() { return open(sample_template(), fill_sample); }
};

TEST_F(QtSample, ShowsTheModelAndFollowsItsChanges) {
  Hwnd h = open_sample();
  struct Case {
    int id;
    std::string shown;
  };
  const Case initial[] = {
      {kEdit, "hello"},  {kCombo, "Match any Word"},
      {kCheck, "0"},     {kRadioA, "1"},
      {kRadioB, "0"},    {kRadioC, "1"},
      {kList, "3:"},     {kTab, "First"},
      {kProgress, "40"}, {kStatus, "Ready"},
      {kOk, "Start"},    {kSortBox, "Sort"},
  };
  for (const Case& c : initial) EXPECT_EQ(desktop_test::widget_text(h, c.id), c.shown) << c.id;
  // Controls sit at their template rectangles, those on tab pages too.
  const int menu = widget(h, 0)->findChild<QMenuBar*>()->height();
  for (auto [id, r] : {std::pair{kEdit, Rect{70, 10, 200, 24}}, std::pair{kPageEdit, Rect{20, 305, 200, 24}}}) {
    int x, y, w, hh;
    ASSERT_TRUE(desktop_test::widget_rect(h, id, x, y, w, hh));
    EXPECT_EQ(QRect(x, y - menu, w, hh), QRect(r.x, r.y, r.w, r.h)) << id;
  }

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
  const Case after[] = {
      {kEdit, "changed"},
      {kOk, "Status"},
      {kCheck, "1"},
      {kRadioA, "0"},
      {kRadioB, "1"},
      {kRadioC, "1"},
      {kList, "4:Fourth hit\t40"},
      {kTree, "page.html"},
      {kTab, "Second"},
      {kProgress, "75"},
      {kStatus, "Hunt Complete"},
  };
  ASSERT_TRUE(spin([&] { return desktop_test::widget_text(h, kProgress) == "75"; }));
  for (const Case& c : after) EXPECT_EQ(desktop_test::widget_text(h, c.id), c.shown) << c.id;
  EXPECT_TRUE(widget(h, kPageCheck)->isVisible());
  EXPECT_FALSE(widget(h, kPageEdit)->isVisible());

  // Worker threads change the model; the widgets follow on the desktop thread.
  std::thread t([h] {
    for (int i = 0; i < 20; ++i) progress_step(h, kProgress);
    set_text(h, kStatus, "from a worker");
  });
  t.join();
  EXPECT_TRUE(spin([&] { return desktop_test::widget_text(h, kStatus) == "from a worker"; }));
  EXPECT_EQ(desktop_test::widget_text(h, kProgress), "100");

  // The screenshot is this window's: the lamp's colour where the lamp is.
  std::string png = std::string(WS_UI_BUILD_DIR) + "/ui_sample_dialog.png";
  ASSERT_TRUE(screenshot(h, png));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  int x, y, w, hh;
  ASSERT_TRUE(desktop_test::widget_rect(h, kLamp, x, y, w, hh));
  EXPECT_EQ(img.pixelColor(x + w / 2, y + hh / 2), QColor(0x20, 0xC0, 0x40));
  std::printf("screenshot: %s\n", png.c_str());
  destroy_window(h);
  EXPECT_EQ(desktop_test::widget(h, 0), nullptr);
}

TEST_F(QtSample, ClicksAndKeysReachTheProcedureThroughTheModel) {
  Hwnd h = open_sample();
  ASSERT_TRUE(activate(h));
  QTest::mouseClick(widget<QCheckBox>(h, kCheck), Qt::LeftButton, {}, QPoint(6, 8));
  ASSERT_TRUE(spin([&] { return noted(kCheck, BN_CLICKED); }));
  EXPECT_TRUE(is_checked(h, kCheck));
  EXPECT_EQ(desktop_test::widget_text(h, kCheck), "1");

  // The model keeps the group: B on, A off, C (another group) untouched.
  QTest::mouseClick(widget<QRadioButton>(h, kRadioB), Qt::LeftButton, {}, QPoint(6, 8));
  ASSERT_TRUE(spin([&] { return noted(kRadioB, BN_CLICKED); }));
  EXPECT_TRUE(is_checked(h, kRadioB));
  EXPECT_FALSE(is_checked(h, kRadioA));
  EXPECT_EQ(desktop_test::widget_text(h, kRadioA), "0");
  EXPECT_EQ(desktop_test::widget_text(h, kRadioC), "1");
  // Clicking a checked radio button leaves it checked, as the model says.
  QTest::mouseClick(widget<QRadioButton>(h, kRadioB), Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(desktop_test::widget_text(h, kRadioB), "1");

  QTest::mouseClick(widget<QPushButton>(h, kOk), Qt::LeftButton);
  ASSERT_TRUE(spin([&] { return noted(kOk, BN_CLICKED); }));

  // A row, a column title, a tree node, the second tab.
  auto* list = widget<QTreeView>(h, kList);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  ASSERT_TRUE(spin([&] { return noted(kList, LVN_ITEMCHANGED); }));
  EXPECT_EQ(list_selection(h, kList), 1);
  QHeaderView* hd = list->header();
  QTest::mouseClick(hd->viewport(), Qt::LeftButton, {}, QPoint(hd->sectionViewportPosition(1) + 5, hd->height() / 2));
  ASSERT_TRUE(spin([&] { return note(kList, LVN_COLUMNCLICK) == 1; }));
  auto* tree = widget<QTreeWidget>(h, kTree);
  const Node broken = tree_children(h, kTree, tree_children(h, kTree, kRoot)[0])[1];
  QTreeWidgetItem* item = tree->topLevelItem(0)->child(1);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  ASSERT_TRUE(spin([&] { return note(kTree, TVN_SELCHANGED) == broken; }));
  EXPECT_EQ(tree_selection(h, kTree), broken);
  EXPECT_EQ(desktop_test::widget_text(h, kTree), "broken.html");
  // Tree nodes draw the icons of the tree's image list.
  ASSERT_TRUE(
      set_image_list(h, kTree, {qt_test::solid_picture(Qt::red, 16, 16), qt_test::solid_picture(Qt::blue, 16, 16)}));
  settle();
  EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());            // image 0
  EXPECT_FALSE(tree->topLevelItem(0)->child(0)->icon(0).isNull());  // image 1
  EXPECT_TRUE(item->icon(0).isNull());                              // image 2: not in the list
  QTabBar* bar = widget<QTabWidget>(h, kTab)->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  ASSERT_TRUE(spin([&] { return noted(kTab, TCN_SELCHANGE); }));
  EXPECT_EQ(tab_selection(h, kTab), 1);
  EXPECT_TRUE(is_shown(h, kPageCheck));

  // Typing into the edit: End, then a key.
  auto* edit = widget<QLineEdit>(h, kEdit);
  edit->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_X);
  ASSERT_TRUE(spin([&] { return noted(kEdit, EN_CHANGE); }));
  EXPECT_EQ(get_text(h, kEdit), "hellox");

  // A disabled control ignores the user.
  notes_.clear();
  enable(h, kCheck, false);
  settle();
  const bool before = is_checked(h, kCheck);
  QTest::mouseClick(widget<QCheckBox>(h, kCheck), Qt::LeftButton, {}, QPoint(6, 8));
  QTest::mouseClick(widget<QPushButton>(h, kOk), Qt::LeftButton);
  ASSERT_TRUE(spin([&] { return noted(kOk, BN_CLICKED); }));
  EXPECT_FALSE(noted(kCheck, BN_CLICKED));
  EXPECT_EQ(is_checked(h, kCheck), before);
}

TEST_F(QtSample, MessageBoxIsANestedModalLoopAndItsScreenshotIsTheBox) {
  Hwnd h = open_sample();
  int ticks = 0;
  Hwnd ticker = create_window([&](Hwnd, unsigned m, WParam, LParam) -> LParam {
    if (m == WM_TIMER) ++ticks;
    return 0;
  });
  EXPECT_TRUE(set_timer(ticker, 1, 10));
  QSize box_size, shot_size, owner_size;
  bool owner_modal = false;
  // Posting to this thread's own running loop cannot fail.
  (void)EventLoop::current().handle()->post([&] {
    // Inside the box's loop: our timers still run; then a click on "No".
    QMessageBox* box = nullptr;
    EventLoop::current().spin_until(
        [&] {
          box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          return box && box->isVisible() && ticks >= 3;
        },
        kDeadline);
    ASSERT_NE(box, nullptr);
    owner_modal = box->isModal();
    box_size = box->size();
    shot_size = box->grab().size();
    owner_size = desktop_test::widget(h, 0)->size();
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QMessageBox::NoRole) QTest::mouseClick(b, Qt::LeftButton);
  });
  const int r = message_box(h, "Setup is not complete yet. Are you sure you want to exit setup now?", "Exit Setup",
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(r, IDNO);
  EXPECT_TRUE(owner_modal);
  EXPECT_EQ(shot_size, box_size);
  EXPECT_NE(shot_size, owner_size);
  EXPECT_GE(ticks, 3);
  destroy_window(ticker);
}

TEST_F(QtSample, ClipboardRoundTrips) {
  Hwnd h = open_sample();
  ASSERT_TRUE(set_clipboard_text("http://example.test/add?url=1&x=\xE9"));
  EXPECT_EQ(get_clipboard_text(), "http://example.test/add?url=1&x=\xE9");
  (void)h;
}

// ---------------------------------------------------------------------------
// Real X input under a private Xvfb.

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

// Runs a program to its end; its exit status, -1 when it could not start.
int run(const std::vector<std::string>& args, std::string* out = nullptr) {
  int fds[2];
  if (out && pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out) {
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (out) {
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
  }
  if (rc != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A private X server on a free display number, which Xvfb picks and tells
// through -displayfd. It ends with this process.
class Xvfb {
 public:
  bool start(std::string& why) {
    const std::string exe = find_in_path("Xvfb");
    if (exe.empty()) {
      why = "Xvfb is not installed";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {exe,           "-displayfd", fd,    "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string num;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;  // the deadline for the server to come up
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
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int st;
      waitpid(pid_, &st, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

constexpr const char* kChildVar = "WS_UI_XVFB_CHILD";

// The parent: starts the server and runs the child test below in a new
// process of this binary (Qt's platform is chosen once per process).
TEST(QtXvfb, RealClickDoubleClickTypingEscapeAndAlwaysOnTop) {
  if (std::getenv(kChildVar)) GTEST_SKIP() << "in the child";
  if (find_in_path("xdotool").empty() || find_in_path("xprop").empty()) GTEST_SKIP() << "xdotool or xprop missing";
  Xvfb x;
  std::string why;
  if (!x.start(why)) {
    if (why == "Xvfb is not installed") GTEST_SKIP() << why;
    FAIL() << why;
  }
  // A keyboard with "é" on a key of its own (the French layout's "2"):
  // xdotool then presses that key, as a user would, instead of mapping a
  // spare key code for a moment, which races with Qt reading the keymap.
  if (const std::string kb = find_in_path("setxkbmap"); !kb.empty()) {
    EXPECT_EQ(run({kb, "-display", x.display(), "fr"}), 0);
  }
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ::setenv(kChildVar, "1", 1);
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // No D-Bus session bus for the child: the private X server has none, and
  // libdbus keeps an allocation of its attempt to start one for it.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved_bus = bus ? bus : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  std::string out;
  const int rc = run({self, "--gtest_filter=QtXvfbChild.*"}, &out);
  ::unsetenv(kChildVar);
  if (bus) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

class QtXvfbChild : public QtWindows {
 protected:
  void SetUp() override {
    if (!std::getenv(kChildVar)) GTEST_SKIP() << "runs as QtXvfb's child";
  }
  // Real input through the X server's test extension.
  static bool xdo(std::vector<std::string> args) {
    args.insert(args.begin(), find_in_path("xdotool"));
    return run(args) == 0;
  }
  static bool pointer_to(QWidget* w) {
    const QPoint p = w->mapToGlobal(w->rect().center());
    return xdo({"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y())});
  }
};

TEST_F(QtXvfbChild, Run) {
  enum { kButton = 10, kField = 11 };
  Template t;
  t.caption = "Real input";
  t.width = 300;
  t.height = 120;
  t.topmost = true;
  t.controls = {button(kButton, "&Press", {10, 10, 90, 26}), edit(kField, "", {10, 50, 200, 24})};
  Hwnd h = open(t);
  QWidget* top = desktop_test::widget(h, 0);
  ASSERT_TRUE(spin([&] { return top->windowHandle() && top->windowHandle()->isExposed(); }));

  // Always on top: the state a window manager reads.
  std::string prop;
  ASSERT_EQ(run({find_in_path("xprop"), "-id", std::to_string(desktop_test::native_window(h)), "_NET_WM_STATE"}, &prop),
            0);
  EXPECT_NE(prop.find("_NET_WM_STATE_ABOVE"), std::string::npos) << prop;

  ASSERT_TRUE(pointer_to(widget(h, kButton)));
  ASSERT_TRUE(xdo({"click", "1"}));
  EXPECT_TRUE(spin([&] { return noted(kButton, BN_CLICKED); }));

  ASSERT_TRUE(pointer_to(widget(h, kField)));
  ASSERT_TRUE(xdo({"click", "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(spin([&] { return noted(kField, NM_DBLCLK); }));

  ASSERT_TRUE(xdo({"type", "--delay", "30", "\xC3\xA9"}));  // "é" (xdotool takes UTF-8)
  EXPECT_TRUE(spin([&] { return get_text(h, kField) == "\xE9"; })) << get_text(h, kField);

  ASSERT_TRUE(xdo({"key", "Escape"}));
  EXPECT_TRUE(spin([&] { return noted(IDCANCEL, BN_CLICKED); }));
  EXPECT_TRUE(is_dialog(h));  // Escape alone closes nothing
}

}  // namespace
}  // namespace plat::ui
