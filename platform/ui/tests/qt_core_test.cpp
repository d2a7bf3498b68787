// The Qt backend's core under Qt's offscreen platform (no X server): the
// Windows-1252 table and mnemonics, the event loop waiting inside Qt's
// dispatcher (timers, posted messages, fd watches and nested loops all run,
// and an idle loop sleeps), the questions answered while the program's
// timers keep ticking, the filter strings as Qt name filters, the
// clipboard and shell "open".
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QFontInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "lsan_supp.h"
#include "platform/loop_wait.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/qt/parts.h"
#include "testing/temp_dir.h"

namespace plat::ui {
namespace {

using namespace std::chrono_literals;

constexpr Millis kDeadline = 5s;  // for things that take milliseconds

// ---- text -------------------------------------------------------------------

TEST(QtText, BytesAndCharactersMapThroughTheCodePage) {
  struct Case {
    unsigned char byte;
    char16_t ch;
  } const cases[] = {
      {0x00, 0x0000}, {'A', u'A'},    {0x7F, 0x007F}, {0x80, 0x20AC},  // euro sign
      {0x85, 0x2026}, {0x93, 0x201C}, {0x9F, 0x0178},                  // ellipsis, quote, Y diaeresis
      {0x81, 0x0081}, {0x9D, 0x009D},                                  // undefined: kept as C1 controls
      {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},                  // Latin-1 half, e acute
  };
  for (const Case& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    const QString s = qt::from_ansi(byte);
    ASSERT_EQ(s.size(), 1) << int(c.byte);
    EXPECT_EQ(s[0].unicode(), c.ch) << std::hex << int(c.byte);
    EXPECT_EQ(qt::to_ansi(QString(QChar(c.ch))), byte) << std::hex << int(c.byte);
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(qt::to_ansi(qt::from_ansi(all)), all);
}

TEST(QtText, CharactersTheCodePageLacksBecomeOneQuestionMarkEach) {
  struct Case {
    QString in;
    std::string out;
  } const cases[] = {
      {QStringLiteral("caf\u00E9"), "caf\xE9"},          // typed e acute reaches the program as 0xE9
      {QString(QChar(0x4E2D)), "?"},                     // CJK
      {QString::fromUtf8("a\xF0\x9F\x98\x80z"), "a?z"},  // one emoji, a surrogate pair
      {QString(QChar(0x0080)), "?"},                     // C1 control the table gives to the euro
      {QStringLiteral("\u2122 \u20AC"), "\x99 \x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(qt::to_ansi(c.in), c.out) << c.out;
}

// ---- the desktop ----------------------------------------------------------------

class QtDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QT_STYLE_OVERRIDE");
    ASSERT_TRUE(open_desktop());
  }
  static void TearDownTestSuite() { close_desktop(); }

  // Finds the shown top-level widget of type T (a question's box).
  template <class T>
  static T* shown() {
    if (auto* m = qobject_cast<T*>(QApplication::activeModalWidget())) return m;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
};

// A window whose timer ticks every `period` and runs `on_tick` each time.
struct Ticker {
  int ticks = 0;
  std::function<void()> on_tick;
  Hwnd hwnd = create_window([this](Hwnd, unsigned msg, WParam, LParam) -> LParam {
    if (msg != WM_TIMER) return 0;
    ++ticks;
    // A copy runs: the handler may replace or clear itself.
    if (std::function<void()> f = on_tick) f();
    return 0;
  });
  explicit Ticker(unsigned period_ms) { EXPECT_TRUE(set_timer(hwnd, 1, period_ms)); }
  ~Ticker() { destroy_window(hwnd); }
};

TEST_F(QtDesktop, LooksLikeTheClassicDialogs) {
  EXPECT_TRUE(desktop_active());
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
  const QFontInfo fi(QApplication::font());
  EXPECT_EQ(fi.family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(QApplication::font().pointSize(), 8);
  // Base units as a dialog manager measures them, and dlu() goes through them.
  const Rect u = detail::backend().base_units();
  const QFontMetrics fm(QApplication::font());
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(u.w, (letters / 26 + 1) / 2);
  EXPECT_EQ(u.h, fm.height());
  EXPECT_GE(u.w, 4);
  EXPECT_LE(u.w, 8);
}

TEST_F(QtDesktop, MnemonicsFollowTheAmpersands) {
  struct Case {
    const char* text;
    bool no_prefix;
    QKeySequence key;   // what Qt makes the mnemonic of the label
    const char* shown;  // the label with Qt's markers resolved
  } const cases[] = {
      {"&Open", false, QKeySequence(Qt::ALT | Qt::Key_O), "Open"},
      {"Save && E&xit", false, QKeySequence(Qt::ALT | Qt::Key_X), "Save & Exit"},
      {"Fish && Chips", false, QKeySequence(), "Fish & Chips"},
      {"R&&D &only", true, QKeySequence(), "R&&D &only"},
  };
  for (const Case& c : cases) {
    const QString l = qt::label(c.text, c.no_prefix);
    EXPECT_EQ(QKeySequence::mnemonic(l), c.key) << c.text;
    QPushButton b(l);
    EXPECT_EQ(b.shortcut(), c.key) << c.text;
    QString resolved = l;
    resolved.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    resolved.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    EXPECT_EQ(qt::to_ansi(resolved), c.shown) << c.text;
  }
}

TEST_F(QtDesktop, TheLoopWaitsInQtsDispatcherAndEverythingStillRuns) {
  ASSERT_NE(plat::detail::thread_waiter(), nullptr);
  EventLoop& loop = EventLoop::current();

  // A Qt timer fires while our loop waits: Qt's events are handled there.
  bool qt_timer = false;
  QTimer::singleShot(5, [&] { qt_timer = true; });
  // Our timer, a message posted from another thread, and an fd watch.
  Ticker ticker(10);
  int posted = 0;
  Hwnd target = create_window([&](Hwnd, unsigned msg, WParam, LParam) -> LParam {
    if (msg == WM_USER + 7) ++posted;
    return 0;
  });
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK), 0);
  std::string got;
  const int watch = loop.watch_fd(pipe_fds[0], kFdRead, [&](short) {
    char buf[16];
    ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  });
  std::thread other([&] {
    EXPECT_TRUE(post_message(target, WM_USER + 7, 0, 0));
    [[maybe_unused]] ssize_t n = ::write(pipe_fds[1], "ping", 4);
  });
  EXPECT_TRUE(
      loop.spin_until([&] { return qt_timer && ticker.ticks >= 2 && posted == 1 && got == "ping"; }, kDeadline));
  other.join();

  // A nested loop started inside a handler keeps all of it running, and
  // the outer loop goes on afterwards.
  bool nested_done = false;
  int ticks_inside = 0;
  ticker.on_tick = [&] {
    ticker.on_tick = nullptr;
    const int at = ticker.ticks;
    bool inner_qt = false;
    QTimer::singleShot(5, [&] { inner_qt = true; });
    EXPECT_TRUE(post_message(target, WM_USER + 7, 0, 0));
    nested_done = loop.run_until([&] { return inner_qt && posted == 2 && ticker.ticks >= at + 3; }, kDeadline);
    ticks_inside = ticker.ticks - at;
  };
  EXPECT_TRUE(loop.spin_until([&] { return nested_done; }, kDeadline));
  EXPECT_GE(ticks_inside, 3);
  const int after = ticker.ticks;
  EXPECT_TRUE(loop.spin_until([&] { return ticker.ticks >= after + 2; }, kDeadline));

  loop.unwatch_fd(watch);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  destroy_window(target);
}

TEST_F(QtDesktop, AnIdleLoopSleepsUntilItsDeadline) {
  // No polling tick: over an idle stretch with a single deadline at its
  // end, the dispatcher wakes only a handful of times.
  std::atomic<int> wakeups{0};
  QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
  ASSERT_NE(d, nullptr);
  EventLoop::current().pump(false);  // whatever was pending
  const auto conn = QObject::connect(d, &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
  EventLoop::current().run_until([] { return false; }, 300ms);
  QObject::disconnect(conn);
  EXPECT_LE(wakeups.load(), 4);
}

TEST_F(QtDesktop, MessageBoxesAnswerWhileTheProgramsTimersTick) {
  struct Case {
    unsigned type;
    QMessageBox::StandardButton expect_default;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;  // NoButton: close the box instead
    int answer;
  } const cases[] = {
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::No, QMessageBox::Question, QMessageBox::Yes, IDYES},
      {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3, QMessageBox::Cancel, QMessageBox::Warning, QMessageBox::No,
       IDNO},
      {MB_OKCANCEL | MB_ICONERROR, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::NoButton, IDCANCEL},
      {MB_YESNO, QMessageBox::Yes, QMessageBox::NoIcon, QMessageBox::NoButton, IDNO},
      {MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Information, QMessageBox::NoButton, IDOK},
  };
  for (const Case& c : cases) {
    Ticker ticker(20);
    QString title, text;
    QAbstractButton* def = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ticker.on_tick = [&] {
      QMessageBox* box = shown<QMessageBox>();
      if (!box || ticker.ticks < 5) return;  // five ticks while the box is up
      ticker.on_tick = nullptr;
      title = box->windowTitle();
      text = box->text();
      def = box->defaultButton();
      icon = box->icon();
      if (c.press == QMessageBox::NoButton) {
        box->close();
      } else {
        box->button(c.press)->click();
      }
      EXPECT_EQ(def, box->button(c.expect_default)) << c.type;
    };
    EXPECT_EQ(message_box(0, "Replace caf\xE9?", "Confirm \x80", c.type), c.answer) << c.type;
    EXPECT_GE(ticker.ticks, 5);
    EXPECT_EQ(title, QStringLiteral("Confirm \u20AC"));
    EXPECT_EQ(text, QStringLiteral("Replace caf\u00E9?"));
    EXPECT_EQ(icon, c.icon) << c.type;
    EXPECT_EQ(shown<QMessageBox>(), nullptr);
  }
}

TEST_F(QtDesktop, AQuestionFromAnotherThreadIsShownByTheDesktopThread) {
  Ticker ticker(10);
  std::thread::id shown_on;
  ticker.on_tick = [&] {
    if (QMessageBox* box = shown<QMessageBox>()) {
      shown_on = std::this_thread::get_id();
      box->button(QMessageBox::Ok)->click();
    }
  };
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = message_box(0, "From a worker", "Worker", MB_OKCANCEL | MB_DEFBUTTON2); });
  EXPECT_TRUE(EventLoop::current().spin_until([&] { return answer != 0; }, kDeadline));
  worker.join();
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(shown_on, std::this_thread::get_id());
}

TEST_F(QtDesktop, FilterStringsBecomeQtNameFilters) {
  struct Case {
    const char* filter;
    QStringList want;
  } const cases[] = {
      {"LBL Files (*.lbl)|*.lbl|All Files (*.*)|*.*||", {"LBL Files (*.lbl)", "All Files (*)"}},
      {"Web pages|*.htm;*.html||", {"Web pages (*.htm *.html)"}},
      {"Text (*.txt)|*.txt", {"Text (*.txt)"}},                  // no "||" at the end
      {"Lists (old)|*.lst|Odd|", {"Lists (*.lst)", "Odd (*)"}},  // a name's own parentheses, no pattern
      {"", {}},
      {"||", {}},
      {"Caf\xE9 (*.c)|*.c||", {QStringLiteral("Caf\u00E9 (*.c)")}},
  };
  for (const Case& c : cases) EXPECT_EQ(qt::name_filters(c.filter), c.want) << c.filter;
}

TEST_F(QtDesktop, SaveDialogAddsTheExtensionAndAsksBeforeReplacing) {
  fixture::TempDir dir;
  const std::string existing = dir.path() + "/report.csv";
  std::ofstream(existing) << "x";
  FileDialog d;
  d.save = true;
  d.filter = "CSV Files (*.csv)|*.csv||";
  d.default_ext = "csv";
  d.initial_dir = dir.path();
  d.overwrite_prompt = true;
  // The user types "report" (an existing report.csv), says No to replacing
  // it, then types "fresh".
  Ticker ticker(10);
  int step = 0;
  QStringList filters;
  ticker.on_tick = [&] {
    if (step == 0 || step == 2) {
      QFileDialog* f = shown<QFileDialog>();
      if (!f) return;
      filters = f->nameFilters();
      auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(step == 0 ? QStringLiteral("report") : QStringLiteral("fresh"));
      static_cast<QDialog*>(f)->accept();  // as the Save button does
      ++step;
    } else if (step == 1) {
      QMessageBox* box = shown<QMessageBox>();
      if (!box) return;
      EXPECT_TRUE(box->text().contains(QStringLiteral("report.csv already exists")));
      box->button(QMessageBox::No)->click();
      ++step;
    }
  };
  std::optional<std::string> got = file_dialog(0, d);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, dir.path() + "/fresh.csv");
  EXPECT_EQ(step, 3);
  EXPECT_EQ(filters, QStringList{QStringLiteral("CSV Files (*.csv)")});
}

TEST_F(QtDesktop, PopupMenuAnswersTheChosenCommand) {
  Ticker ticker(10);
  ticker.on_tick = [&] {
    QMenu* m = shown<QMenu>();
    if (!m) return;
    for (QAction* a : m->actions())
      if (a->data().toInt() == 32) a->trigger();
    m->close();
  };
  const std::vector<MenuItem> items = {menu_command("&Copy", 31), menu_separator(), menu_command("&Delete", 32),
                                       menu_command("Gone", 33, false, true)};
  EXPECT_EQ(popup_menu(0, items), 32);
}

TEST_F(QtDesktop, WaitCursorAndMinimizeReachEveryWindow) {
  QWidget top;
  top.show();
  set_wait_cursor(true);
  set_wait_cursor(true);  // nested: still one hourglass
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  set_wait_cursor(false);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  set_wait_cursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // From another thread too: the change is carried out on this one.
  std::thread([] { minimize_app(); }).join();
  EXPECT_TRUE(EventLoop::current().spin_until([&] { return top.isMinimized(); }, kDeadline));
  beep();  // no sound offscreen; must not fail
}

TEST_F(QtDesktop, ClipboardKeepsWindows1252Text) {
  ASSERT_TRUE(set_clipboard_text("caf\xE9 \x80 5"));
  EXPECT_EQ(get_clipboard_text(), std::optional<std::string>("caf\xE9 \x80 5"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("caf\u00E9 \u20AC 5"));
}

TEST_F(QtDesktop, ShellOpenStartsBrowserWhenSet) {
  fixture::TempDir dir;
  const std::string out = dir.path() + "/opened";
  const std::string script = dir.path() + "/browser.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << out << ".tmp && mv " << out << ".tmp " << out << "\n";
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const char* before = std::getenv("BROWSER");
  const std::string saved = before ? before : "";
  ::setenv("BROWSER", script.c_str(), 1);
  EXPECT_TRUE(shell_open("http://127.0.0.1:1/a b?x=1&y=2"));
  Ticker recheck(10);  // the file appears without waking the loop
  if (saved.empty()) {
    ::unsetenv("BROWSER");
  } else {
    ::setenv("BROWSER", saved.c_str(), 1);
  }
  std::string got;
  EXPECT_TRUE(EventLoop::current().spin_until(
      [&] {
        std::ifstream f(out);
        got.assign(std::istreambuf_iterator<char>(f), {});
        return !got.empty();
      },
      kDeadline));
  EXPECT_EQ(got, "http://127.0.0.1:1/a b?x=1&y=2");
  EXPECT_FALSE(shell_open(""));
}

}  // namespace
}  // namespace plat::ui
