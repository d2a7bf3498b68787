// The Qt 6 desktop backend: the application object, its look, and the
// Backend the window model talks to.
//
// open_desktop() checks that a display is there (Qt ends the process when
// its platform plugin cannot start, so we ask first), makes the
// QApplication on the calling thread, sets the style and the dialog font,
// measures the font's base units, makes the thread's EventLoop wait in
// Qt's dispatcher (loop.cpp) and installs QtBackend. QtBackend forwards
// window events to windows.cpp and questions to services.cpp; a question
// asked on another thread is posted to the desktop thread's loop and the
// asking thread waits for its answer.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/qt/parts.h"

namespace plat::ui {

namespace {

// Arial's metrics (Debian's fonts-liberation2) at the classic dialog size,
// so that layouts drawn in pixels for an 8-point dialog font fit.
constexpr const char* kDialogFamily = "Liberation Sans";
constexpr int kDialogPoints = 8;
// The classic look the programs were drawn for.
constexpr const char* kDefaultStyle = "Windows";

std::mutex g_identity_m;
AppIdentity g_identity;

QFont dialog_font(bool bold = false) {
  QFont f(QString::fromLatin1(kDialogFamily), kDialogPoints);
  f.setBold(bold);
  return f;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Can we reach the X server of $DISPLAY? Asked through libxcb itself
// (loaded only for the question), so that authorization counts too.
bool x_display_reachable() {
  if (!env_set("DISPLAY")) return false;
  void* lib = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(::dlsym(lib, "xcb_connect"));
  auto has_error = reinterpret_cast<HasError>(::dlsym(lib, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(::dlsym(lib, "xcb_disconnect"));
  bool ok = false;
  if (connect && has_error && disconnect) {
    void* c = connect(nullptr, nullptr);
    ok = c && has_error(c) == 0;
    if (c) disconnect(c);  // xcb_connect never returns null, but be sure
  }
  ::dlclose(lib);
  return ok;
}

bool wayland_plugin_installed() {
  const std::filesystem::path dir = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind("libqwayland", 0) == 0) return true;
  return false;
}

// Decides whether Qt can start, and where. QT_QPA_PLATFORM is the user's
// (or a test's) choice and trusted, except xcb, which needs a reachable X
// server; otherwise an X server, else a Wayland compositor when Qt has its
// plugin.
bool choose_platform() {
  if (env_set("QT_QPA_PLATFORM")) {
    const std::string p = std::getenv("QT_QPA_PLATFORM");
    return p.rfind("xcb", 0) != 0 || x_display_reachable();
  }
  if (x_display_reachable()) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
  }
  if (env_set("WAYLAND_DISPLAY") && wayland_plugin_installed()) {
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    return true;
  }
  return false;
}

bool style_on_command_line(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i]; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "-style") == 0 || std::strcmp(a, "--style") == 0 || std::strncmp(a, "-style=", 7) == 0 ||
        std::strncmp(a, "--style=", 8) == 0)
      return true;
  }
  return false;
}

// The base units and the screen, measured once on the desktop thread and
// read from any thread.
std::atomic<int> g_unit_w{6}, g_unit_h{13};
std::atomic<int> g_screen_x{0}, g_screen_y{0}, g_screen_w{1024}, g_screen_h{768};

void measure_font() {
  // As a dialog manager measures its font: the average advance of the 52
  // letters, rounded.
  const QFontMetrics fm(QApplication::font());
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  g_unit_w = std::max(1, (letters / 26 + 1) / 2);
  g_unit_h = std::max(1, fm.height());
}

void measure_screen() {
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect r = s->geometry();
  if (r.width() <= 0 || r.height() <= 0) return;
  g_screen_x = r.x();
  g_screen_y = r.y();
  g_screen_w = r.width();
  g_screen_h = r.height();
}

void apply_identity(const AppIdentity& id) {
  if (!id.name.empty()) {
    QString cls = QString::fromStdString(id.window_class.empty() ? id.name : id.window_class);
    if (id.window_class.empty() && !cls.isEmpty()) cls[0] = cls[0].toUpper();
    // On X11 the application name is WM_CLASS's class; the instance is
    // argv[0]'s name.
    QCoreApplication::setApplicationName(cls);
    QGuiApplication::setDesktopFileName(QString::fromStdString(id.name));
  }
  if (!id.icon.empty()) {
    QPixmap px;
    if (px.loadFromData(reinterpret_cast<const uchar*>(id.icon.data.data()), static_cast<uint>(id.icon.data.size())))
      QApplication::setWindowIcon(QIcon(px));
  }
}

// ---- the backend --------------------------------------------------------------

class QtBackend final : public detail::Backend {
 public:
  std::thread::id thread;
  std::shared_ptr<EventLoop::Handle> loop;

  bool here() const { return std::this_thread::get_id() == thread; }

  // Runs `f` on the desktop thread and returns its result; `failed` when
  // the desktop thread's loop is gone. The asking thread blocks meanwhile.
  template <class R, class F>
  R on_desktop(F f, R failed) {
    if (here()) return f();
    auto pr = std::make_shared<std::promise<R>>();
    std::future<R> fu = pr->get_future();
    if (!loop->post([pr, f] { pr->set_value(f()); })) return failed;
    try {
      return fu.get();
    } catch (const std::future_error&) {
      return failed;  // the desktop thread's loop ended with the question queued
    }
  }

  void created(Hwnd h) override {
    if (here()) qt::window_created(h);  // windows of other threads stay headless
  }
  void destroyed(Hwnd h) override {
    if (here()) qt::window_destroyed(h);
  }
  void changed(Hwnd h, int id) override { qt::control_changed(h, id); }

  int message_box(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) override {
    return on_desktop<int>([=] { return qt::ask_message(owner, text, caption, type); },
                           detail::message_close_answer(type));
  }
  std::optional<std::string> file_dialog(Hwnd owner, const FileDialog& d) override {
    return on_desktop<std::optional<std::string>>([=] { return qt::ask_file(owner, d); }, std::nullopt);
  }
  std::optional<std::string> choose_folder(Hwnd owner, const std::string& title, const std::string& start) override {
    return on_desktop<std::optional<std::string>>([=] { return qt::ask_folder(owner, title, start); }, std::nullopt);
  }
  int popup_menu(Hwnd owner, const std::vector<MenuItem>& items) override {
    return on_desktop<int>([=] { return qt::ask_popup(owner, items); }, 0);
  }
  bool set_clipboard_text(const std::string& text) override {
    return on_desktop<bool>([=] { return qt::put_clipboard(text); }, false);
  }
  std::optional<std::string> get_clipboard_text() override {
    return on_desktop<std::optional<std::string>>([] { return qt::read_clipboard(); }, std::nullopt);
  }
  bool shell_open(const std::string& target) override {
    return on_desktop<bool>([=] { return qt::open_target(target); }, false);
  }
  Rect screen_rect() override { return Rect{g_screen_x, g_screen_y, g_screen_w, g_screen_h}; }
  Rect base_units() override { return qt::base_units(); }
  int text_width(Hwnd h, int id, const std::string& text, bool bold) override {
    if (here()) return qt::text_width(h, id, text);
    // Widgets belong to the desktop thread: elsewhere the dialog font
    // answers (QFontMetrics may be used on any thread).
    return QFontMetrics(dialog_font(bold)).horizontalAdvance(qt::from_ansi(text));
  }
  void app_changed() override {
    if (here()) {
      apply_app_state();
    } else {
      (void)loop->post([this] { apply_app_state(); });  // the GUI loop has ended: nothing to apply
    }
  }
  void beep() override {
    if (here()) {
      QApplication::beep();
    } else {
      (void)loop->post([] { QApplication::beep(); });  // the GUI loop has ended: no beep
    }
  }

 private:
  // Wait cursor and minimized state as the model says (desktop thread).
  void apply_app_state() {
    const detail::AppState s = detail::app_state();
    const bool want_wait = s.wait_cursor > 0;
    if (want_wait && !wait_shown_) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!want_wait && wait_shown_) QApplication::restoreOverrideCursor();
    wait_shown_ = want_wait;
    if (s.minimized != minimized_) {
      minimized_ = s.minimized;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() && !w->isMinimized()) continue;
        if (minimized_) {
          w->showMinimized();
        } else if (w->isMinimized()) {
          w->showNormal();
        }
      }
    }
  }

  bool wait_shown_ = false;
  bool minimized_ = false;

 public:
  void reset_app_state() {
    if (wait_shown_) QApplication::restoreOverrideCursor();
    wait_shown_ = false;
    minimized_ = false;
  }
};

QtBackend* g_backend = nullptr;  // the installed backend, null when closed
// Made once and kept: another thread may still be inside one of its
// methods when the desktop closes, and a later open uses it again.
QtBackend* g_made = nullptr;
std::thread::id g_app_thread;  // where the QApplication lives

// Storage for the argument list Qt keeps when open_desktop() gets none.
int g_own_argc = 1;
char g_own_arg0[64] = "app";
char* g_own_argv[] = {g_own_arg0, nullptr};

bool make_application(int& argc, char** argv) {
  if (QApplication::instance()) return g_app_thread == std::this_thread::get_id();
  if (!choose_platform()) return false;
  AppIdentity id;
  {
    std::lock_guard<std::mutex> l(g_identity_m);
    id = g_identity;
  }
  const bool style_chosen = style_on_command_line(argc, argv) || env_set("QT_STYLE_OVERRIDE");
  // The application object lives for the rest of the process.
  new QApplication(argc, argv);
  g_app_thread = std::this_thread::get_id();
  QApplication::setQuitOnLastWindowClosed(false);
  const char* style = !id.style.empty() ? id.style.c_str() : style_chosen ? nullptr : kDefaultStyle;
  if (style && !QApplication::setStyle(QString::fromStdString(style)))
    QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(kDefaultStyle)));
  QApplication::setFont(dialog_font());
  apply_identity(id);
  return true;
}

bool open(int& argc, char** argv) {
  if (g_backend) return g_backend->here();
  if (!make_application(argc, argv)) return false;
  measure_font();
  measure_screen();
  if (!g_made) g_made = new QtBackend;
  QtBackend* b = g_made;
  b->thread = std::this_thread::get_id();
  b->loop = EventLoop::current().handle();
  qt::attach_loop();
  g_backend = b;
  detail::set_backend(b);
  return true;
}

}  // namespace

namespace qt {
Rect base_units() { return Rect{0, 0, g_unit_w, g_unit_h}; }
bool on_desktop_thread() { return g_backend && g_backend->here(); }
}  // namespace qt

void set_app_identity(const AppIdentity& id) {
  {
    std::lock_guard<std::mutex> l(g_identity_m);
    g_identity = id;
  }
  if (qt::on_desktop_thread()) apply_identity(id);
}

bool open_desktop() {
  if (!g_backend && !QApplication::instance()) {
    std::string name;
    {
      std::lock_guard<std::mutex> l(g_identity_m);
      name = g_identity.name;
    }
    if (name.empty()) {
      std::ifstream comm("/proc/self/comm");
      std::getline(comm, name);
    }
    if (!name.empty()) {
      std::strncpy(g_own_arg0, name.c_str(), sizeof g_own_arg0 - 1);
      g_own_arg0[sizeof g_own_arg0 - 1] = '\0';
    }
  }
  return open(g_own_argc, g_own_argv);
}

bool open_desktop(int& argc, char** argv) {
  if (argc < 1 || !argv || !argv[0]) return open_desktop();
  return open(argc, argv);
}

bool desktop_active() { return g_backend != nullptr; }

void close_desktop() {
  if (!g_backend || !g_backend->here()) return;
  detail::set_backend(nullptr);
  qt::forget_all();
  qt::detach_loop();
  g_backend->reset_app_state();
  g_backend = nullptr;
}

bool screenshot(Hwnd dlg, const std::string& png_path) {
  if (!qt::on_desktop_thread()) return false;
  return qt::grab(dlg, png_path);
}

}  // namespace plat::ui
