// The desktop's questions and services as Qt widgets: message boxes, the
// file and folder dialogs, popup menus, the clipboard and shell "open".
//
// Every question is shown without QDialog::exec(): the widget is shown
// (window-modal over its owner, application-modal without one) and the
// thread's EventLoop runs a nested run_until until it is answered, so the
// program's timers, sockets and posted messages keep running meanwhile.
// The widget is deleted after the nested loop returns, when none of its
// handlers is on the stack any more; a QPointer notices when its owner
// window took it along first (the owner was destroyed meanwhile).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <cstdlib>
#include <map>

#include "platform/ui/backend.h"
#include "platform/ui/qt/parts.h"

namespace plat::ui::qt {

namespace {

QWidget* owner_widget(Hwnd owner) { return owner ? widget_of(owner) : nullptr; }

// Shows `w` over `parent` and runs the loop until `done` holds or the
// widget is gone.
template <class Done>
void run_shown(QWidget* w, QWidget* parent, Done done) {
  QPointer<QWidget> alive(w);
  w->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  w->show();
  // The offscreen platform (tests, screens) has no stacking to change.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    w->raise();
    w->activateWindow();
  }
  EventLoop::current().run_until([&] { return alive.isNull() || done(); });
}

template <class T>
void dispose(QPointer<T>& w) {
  if (w.isNull()) return;
  QObject::disconnect(w.data(), nullptr, nullptr, nullptr);
  delete w.data();
}

QMessageBox::StandardButton standard_button(int id) {
  switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon icon_for(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// Paths are the file system's bytes (not Windows-1252): the name the user
// picks must open as it is.
QString path_in(const std::string& p) { return QFile::decodeName(QByteArray::fromStdString(p)); }
std::string path_out(const QString& p) { return QFile::encodeName(p).toStdString(); }

bool exists(const QString& path) { return QFileInfo::exists(path); }

// What the user would see for each refused name; the dialog comes back.
constexpr const char* kNotFound = "\nFile not found.\nCheck the file name and try again.";
constexpr const char* kReplace = " already exists.\nDo you want to replace it?";

// One showing of the file dialog: the chosen path or nullopt.
std::optional<QString> show_file_dialog(QWidget* parent, const FileDialog& d, const QString& title, const QString& dir,
                                        const QString& name) {
  QPointer<QFileDialog> dlg = new QFileDialog(parent, title, dir);
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  // Both checks are ours (asked as our own message boxes), since Qt's
  // would run their own exec() loop.
  dlg->setOption(QFileDialog::DontConfirmOverwrite);
  dlg->setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg->setFileMode(QFileDialog::AnyFile);
  const QStringList filters = name_filters(d.filter);
  if (!filters.isEmpty()) dlg->setNameFilters(filters);
  if (!d.default_ext.empty()) {
    std::string ext = d.default_ext;
    if (ext[0] == '.') ext.erase(0, 1);
    dlg->setDefaultSuffix(path_in(ext));
  }
  if (!name.isEmpty()) dlg->selectFile(name);
  bool finished = false;
  QObject::connect(dlg.data(), &QDialog::finished, [&finished] { finished = true; });
  run_shown(dlg.data(), parent, [&] { return finished; });
  std::optional<QString> chosen;
  if (!dlg.isNull() && dlg->result() == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
    chosen = dlg->selectedFiles().first();
  dispose(dlg);
  return chosen;
}

void add_items(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& i : items) {
    if (i.text.empty() && i.id == 0 && i.children.empty()) {
      menu->addSeparator();
      continue;
    }
    if (!i.children.empty()) {
      QMenu* sub = menu->addMenu(label(i.text));
      sub->setEnabled(!i.disabled);
      add_items(sub, i.children);
      continue;
    }
    QAction* a = menu->addAction(label(i.text));
    a->setData(i.id);
    a->setCheckable(i.checked);
    a->setChecked(i.checked);
    a->setEnabled(!i.disabled);
  }
}

}  // namespace

QStringList name_filters(const std::string& filter) {
  // Split at '|'; an empty name (the "||" at the end) stops the list.
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  QStringList out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString name = from_ansi(parts[i]).trimmed();
    if (name.isEmpty()) break;
    // The name's own "(*.lbl)" goes: Qt reads the patterns from the last
    // parentheses, and the ones after the '|' are what the program means.
    if (name.endsWith(QLatin1Char(')'))) {
      const qsizetype open = name.lastIndexOf(QLatin1Char('('));
      if (open > 0) name = name.left(open).trimmed();
    }
    QStringList patterns;
    for (QString p : from_ansi(parts[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      p = p.trimmed();
      if (p.isEmpty()) continue;
      // "*.*" matches every file there, names without a dot included.
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
      if (!patterns.contains(p)) patterns << p;
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

int ask_message(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) {
  QWidget* parent = owner_widget(owner);
  QPointer<QMessageBox> box = new QMessageBox(parent);
  box->setWindowTitle(from_ansi(caption));
  box->setTextFormat(Qt::PlainText);
  box->setText(from_ansi(text));
  box->setIcon(icon_for(type));
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  const int close_answer = detail::message_close_answer(type);
  const int def = detail::message_default(type);
  std::map<QAbstractButton*, int> ids;
  for (int b : detail::message_buttons(type)) {
    QPushButton* pb = box->addButton(standard_button(b));
    ids[pb] = b;
    if (b == def) box->setDefaultButton(pb);
    // Escape and the title bar's close box press this one.
    if (b == close_answer) box->setEscapeButton(pb);
  }
  // A button click and closing the box (Escape, the title bar) both finish
  // it; closing does not report a click, so the answer is read afterwards.
  bool finished = false;
  QObject::connect(box.data(), &QDialog::finished, [&finished] { finished = true; });
  run_shown(box.data(), parent, [&] { return finished || !box->isVisible(); });
  int answer = close_answer;
  if (!box.isNull())
    if (auto it = ids.find(box->clickedButton()); it != ids.end()) answer = it->second;
  dispose(box);
  return answer;
}

std::optional<std::string> ask_file(Hwnd owner, const FileDialog& d) {
  QWidget* parent = owner_widget(owner);
  const QString title = from_ansi(d.title.empty() ? (d.save ? "Save As" : "Open") : d.title);
  QString dir = path_in(d.initial_dir);
  QString name = path_in(d.initial_name);
  for (;;) {
    std::optional<QString> chosen = show_file_dialog(parent, d, title, dir, name);
    if (!chosen) return std::nullopt;
    const std::string shown = to_ansi(QDir::toNativeSeparators(*chosen));
    if (!d.save && d.must_exist && !exists(*chosen)) {
      ask_message(owner, shown + kNotFound, to_ansi(title), MB_OK | MB_ICONWARNING);
    } else if (d.save && d.overwrite_prompt && exists(*chosen) &&
               ask_message(owner, shown + kReplace, to_ansi(title), MB_YESNO | MB_ICONWARNING) != IDYES) {
      // asked again below
    } else {
      return path_out(*chosen);
    }
    const QFileInfo fi(*chosen);
    dir = fi.absolutePath();
    name = fi.fileName();
  }
}

std::optional<std::string> ask_folder(Hwnd owner, const std::string& title, const std::string& start) {
  QWidget* parent = owner_widget(owner);
  QPointer<QFileDialog> dlg = new QFileDialog(parent, from_ansi(title.empty() ? "Choose Folder" : title),
                                              path_in(start));
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  dlg->setOption(QFileDialog::ShowDirsOnly);
  dlg->setFileMode(QFileDialog::Directory);
  bool finished = false;
  QObject::connect(dlg.data(), &QDialog::finished, [&finished] { finished = true; });
  run_shown(dlg.data(), parent, [&] { return finished; });
  std::optional<std::string> r;
  if (!dlg.isNull() && dlg->result() == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
    r = path_out(dlg->selectedFiles().first());
  dispose(dlg);
  return r;
}

int ask_popup(Hwnd owner, const std::vector<MenuItem>& items) {
  QPointer<QMenu> menu = new QMenu(owner_widget(owner));
  add_items(menu.data(), items);
  if (menu->isEmpty()) {
    dispose(menu);
    return 0;
  }
  int chosen = 0;
  bool hidden = false;
  // A chosen item hides the menu, then triggers, within one event: both
  // have happened when the nested loop looks again.
  QObject::connect(menu.data(), &QMenu::triggered, [&chosen](QAction* a) { chosen = a->data().toInt(); });
  QObject::connect(menu.data(), &QMenu::aboutToHide, [&hidden] { hidden = true; });
  menu->popup(QCursor::pos());
  QPointer<QMenu> alive(menu);
  EventLoop::current().run_until([&] { return alive.isNull() || hidden; });
  dispose(menu);
  return chosen;
}

bool put_clipboard(const std::string& text) {
  QClipboard* c = QGuiApplication::clipboard();
  if (!c) return false;
  c->setText(from_ansi(text));
  return true;
}

std::optional<std::string> read_clipboard() {
  QClipboard* c = QGuiApplication::clipboard();
  const QMimeData* m = c ? c->mimeData() : nullptr;
  if (!m || !m->hasText()) return std::nullopt;
  return to_ansi(m->text());
}

bool open_target(const std::string& target) {
  if (target.empty()) return false;
  const char* browser = std::getenv("BROWSER");
  if (browser && *browser) return detail::launch_browser(target);
  const QUrl url = QUrl::fromUserInput(from_ansi(target), QDir::currentPath(), QUrl::AssumeLocalFile);
  if (url.isValid() && QDesktopServices::openUrl(url)) return true;
  return detail::launch_browser(target);
}

}  // namespace plat::ui::qt
