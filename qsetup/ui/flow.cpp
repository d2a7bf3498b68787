// The installer's flow from start to exit: the background window, the
// welcome dialog, the progress window with its animation, the unpacking,
// post-setup, the corruption message and the end.
#include <string>

#include "platform/ui/names.h"
#include "qsetup/engine/archive.h"
#include "qsetup/ui/ids.h"
#include "qsetup/ui/pictures.h"
#include "qsetup/ui/setup.h"

namespace qsetup {

namespace {

namespace ui = plat::ui;
using namespace ids;

// The background window's navy, RGB(0, 0, 128).
constexpr long kNavy = 0x000080;

// A pump call dispatches what is waiting, and no more rounds than this:
// something that posts itself again at once cannot hold the unpacking up.
constexpr int kPumpRounds = 1000;

// How often a scripted run looks whether its script has run out while a
// dialog waits for the user.
constexpr unsigned kScriptTimer = 1;
constexpr unsigned kScriptPollMs = 50;

std::function<bool()> g_script_done;

// With a script that has run out, the dialog waiting for the user closes
// as the user would close it.
void CloseDialogIfScriptDone() {
  if (!g_script_done || !g_script_done()) return;
  const plat::Hwnd top = ui::top_dialog();
  if (top != 0 && ui::is_modal(top)) (void)ui::user::close(top);  // it may already be going
}

plat::LParam BackgroundProc(plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam) {
  if (msg == plat::WM_TIMER && wp == kScriptTimer) {
    CloseDialogIfScriptDone();
    return 1;
  }
  if (msg == plat::WM_DESTROY && State().background == h) State().background = 0;
  return 0;
}

// The progress window answers nothing but its creation: it has no
// controls and no close box, so closing it does nothing.
plat::LParam ProgressProc(plat::Hwnd h, unsigned msg, plat::WParam, plat::LParam) {
  if (msg == ui::WM_INITDIALOG || msg == plat::WM_CLOSE) return 1;
  if (msg == plat::WM_DESTROY && State().progress == h) State().progress = 0;
  return 0;
}

// Post-setup's message boxes, pump and foreground, through the windows.
class WindowPostSetupUi final : public PostSetupUi {
 public:
  void Pump(bool close_progress) override { PumpMessages(close_progress); }

  MessageAnswer ShowMessage(const std::string& caption, const std::string& text, MessageStyle style) override {
    unsigned type = ui::MB_OK | ui::MB_ICONERROR;
    if (style == MessageStyle::Information) type = ui::MB_OK | ui::MB_ICONINFORMATION;
    if (style == MessageStyle::Question) type = ui::MB_YESNO | ui::MB_ICONQUESTION;
    const int answer = ui::message_box(State().background, text, caption, type);
    if (style != MessageStyle::Question) return MessageAnswer::Ok;
    return answer == ui::IDYES ? MessageAnswer::Yes : MessageAnswer::No;
  }

  void BringToForeground() override {
    if (State().background != 0) ui::bring_to_front(State().background);
  }
};

// Unpacks the payload into the install folder (a Windows path without a
// trailing "\"); false when the prefix refuses the folder or unpacking
// fails.
bool Unpack(const SetupOptions& options, const std::string& install_folder) {
  const std::optional<std::string> host = State().host->HostPath(install_folder);
  if (!host) return false;
  if (options.installer_path.empty()) return ExtractPayload(host->c_str(), PumpMessages);
  return ExtractPayloadFrom(options.installer_path.c_str(), host->c_str(), PumpMessages);
}

void CloseBackgroundWindow() {
  const plat::Hwnd bg = State().background;
  if (bg == 0) return;
  (void)plat::send_message(bg, plat::WM_CLOSE, 0, 0);  // its answer says nothing
  if (ui::is_dialog(bg)) ui::end_dialog(bg, 0);
  State().background = 0;
}

}  // namespace

SetupState& State() {
  static SetupState state;
  return state;
}

void PumpMessages(bool close_progress) {
  plat::EventLoop& loop = plat::EventLoop::current();
  for (int i = 0; i < kPumpRounds && loop.pump(false); ++i) {
  }
  SetupState& s = State();
  if (close_progress && s.progress != 0) {
    const plat::Hwnd p = s.progress;
    s.progress = 0;
    ui::end_dialog(p, 0);
  }
}

ui::Template BackgroundTemplate() {
  ui::Template t;
  t.caption = setup_text::kWindowTitle;
  t.frame = ui::Frame::Background;
  const ui::Rect screen = ui::screen_rect();
  t.width = screen.w;
  t.height = screen.h;
  t.controls = {ui::panel(IDC_BACKGROUND, ui::Rect{0, 0, screen.w, screen.h}, {})};
  return t;
}

plat::Hwnd CreateBackgroundWindow() {
  const plat::Hwnd h = ui::create_dialog(BackgroundTemplate(), BackgroundProc, 0, false);
  if (h == 0) return 0;
  ui::set_color(h, IDC_BACKGROUND, kNavy);
  ui::enable_window(h, false);
  (void)ui::name_window(h, {"QsetupWnd", 0, {}});  // the window was just made
  ui::show_window(h, true);
  return h;
}

ui::Template ProgressTemplate() {
  ui::Template t;
  t.frame = ui::Frame::NoSystemMenu;  // a caption without system menu or close box
  t.caption = setup_text::kProgressCaption;
  const ui::Rect size = ui::dlu(0, 0, 225, 55);
  t.width = size.w;
  t.height = size.h;
  // The animation plays centred in the client area.
  const ui::Rect at{(t.width - kAnimationWidth) / 2, (t.height - kAnimationHeight) / 2, kAnimationWidth,
                    kAnimationHeight};
  t.controls = {ui::animation(IDC_ANIMATION, at, FileCopyAnimation())};
  return t;
}

plat::Hwnd CreateProgressWindow(plat::Hwnd owner) {
  const plat::Hwnd h = ui::create_dialog(ProgressTemplate(), ProgressProc, owner);
  if (h == 0) return 0;
  (void)ui::name_window(h, {"", kProgressTemplate, {{"QsetupA32", IDC_ANIMATION}}});  // the window was just made
  ui::animation_play(h, IDC_ANIMATION, true);
  return h;
}

int RunSetup(SetupHost& host, const SetupOptions& options) {
  if (host.prefix() == nullptr) return 1;
  SetupState& s = State();
  s = SetupState{};
  s.host = &host;
  s.post.programs_folder = DetermineProgramsFolder(*host.prefix());
  g_script_done = options.script_done;

  s.background = CreateBackgroundWindow();
  if (g_script_done && s.background != 0) (void)plat::set_timer(s.background, kScriptTimer, kScriptPollMs);
  const int welcome = ui::do_modal(WelcomeTemplate(), WelcomeProc, s.background);
  if (s.background != 0) {
    ui::enable_window(s.background, false);  // the modal dialog gave it its input back
    plat::kill_timer(s.background, kScriptTimer);
  }
  if (welcome == 1) {
    s.progress = CreateProgressWindow(s.background);  // without it setup runs all the same
    std::string folder = s.install_folder;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    s.install_folder = folder;
    bool ok = Unpack(options, folder);
    if (ok) {
      WindowPostSetupUi post_ui;
      ok = RunPostSetup(*host.prefix(), folder, post_ui, s.post);
    }
    if (s.progress != 0) {
      ui::end_dialog(s.progress, 0);
      s.progress = 0;
    }
    if (!ok) ui::message_box(s.background, CorruptedMessage(), setup_text::kCaption, ui::MB_OK | ui::MB_ICONERROR);
  }
  CloseBackgroundWindow();
  g_script_done = nullptr;
  s.host = nullptr;
  return 0;
}

}  // namespace qsetup
