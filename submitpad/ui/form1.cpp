// TForm1, the tool window: engine rows, copy column, setup buttons, the
// profile commands and the two modes.
#include <array>
#include <optional>

#include "platform/ui/names.h"
#include "submitpad/ui/form_names.h"
#include "submitpad/ui/forms.h"
#include "submitpad/ui/ids.h"

namespace submitpad {

namespace ui = plat::ui;
using ids::form1::Button;

namespace {

constexpr long kRed = 0xFF0000;
constexpr long kBlack = 0x000000;
// The copy buttons and "fm" were drawn in a bitmap sans serif narrower than
// the dialog font: "description" and "fm" fit their 57 and 16 pixels only
// a point smaller.
constexpr int kNarrowPoints = 7;

// Client area and where the window first stands (left, top of its frame).
constexpr int kWidth = kFullOuterWidth - kToolFrameWidth;     // 148
constexpr int kHeight = kFullOuterHeight - kToolFrameHeight;  // 363
constexpr int kLeft = 14;
constexpr int kTop = kFullModeTop;

// Engine rows: slot k's row starts at kRowTop + kRowStep * (k - 1).
constexpr int kRowTop = 72;
constexpr int kRowStep = 32;
constexpr ui::Rect kEngineButton{32, 0, 49, 25};  // y from the row
constexpr ui::Rect kHomeButton{0, 0, 25, 25};

// One row's buttons: the engine's button and "hp", by their form numbers.
struct SlotButtons {
  int engine;
  int home;
};
constexpr std::array<SlotButtons, kSlotCount> kSlots{
    {{1, 2}, {4, 3}, {6, 5}, {8, 7}, {10, 9}, {12, 11}, {14, 13}, {16, 15}, {18, 17}}};

// Which ButtonNClick each page button runs (ButtonNClick opens DisplayUrlN):
// the first slot's two are crossed, so its engine button still opens the
// add-URL page.
constexpr int HandlerOf(int button) {
  if (button == 1) return 2;
  if (button == 2) return 1;
  return button;
}

// The copy column (x 88, 57 x 17), and where each button goes in the
// compact window's two rows of four.
constexpr int kCopyX = 88;
constexpr int kCopyWidth = 57;
constexpr int kCopyHeight = 17;
struct CopyButton {
  int id;
  const char* caption;
  int top;        // full mode, at x 88
  int compact_x;  // compact mode
  int compact_y;
  int copies;  // TForm2's control; 0: "http://" + Edit2
};
constexpr std::array<CopyButton, 8> kCopyButtons{{
    {ids::form1::Button34, "name", 16, 0, 0, ids::form2::Edit4},
    {ids::form1::Button33, "surname", 40, 57, 0, ids::form2::Edit5},
    {ids::form1::Button32, "e-mail", 64, 113, 0, ids::form2::Edit3},
    {ids::form1::Button24, "title", 88, 170, 0, ids::form2::Edit1},
    {ids::form1::Button25, "url", 112, 0, 17, ids::form2::Edit2},
    {ids::form1::Button35, "http://+url ", 136, 57, 17, 0},
    {ids::form1::Button26, "keywords", 160, 113, 17, ids::form2::Memo1},
    {ids::form1::Button27, "description", 184, 170, 17, ids::form2::Memo2},
}};

struct SetupButton {
  int id;
  const char* caption;
  ui::Rect rect;
};
constexpr std::array<SetupButton, 8> kSetupButtons{{
    {ids::form1::Button20, "configure", {88, 224, 57, 17}},
    {ids::form1::Button21, "open", {88, 248, 57, 17}},
    {ids::form1::Button22, "save", {88, 272, 57, 17}},
    {ids::form1::Button23, "save as", {88, 296, 57, 17}},
    {ids::form1::Button28, "about", {88, 320, 57, 17}},
    {ids::form1::Button29, "exit", {88, 344, 57, 17}},
    {ids::form1::Button19, "minimize", {8, 8, 65, 17}},
    {ids::form1::Button30, "less buttons", {8, 32, 65, 17}},
}};

// "fm": hidden in full mode, at the right end of the compact window.
constexpr ui::Rect kFmRect{113, 0, 16, 34};
constexpr ui::Rect kFmCompactRect{227, 0, 16, 34};
constexpr ui::Rect kFmBackRect{112, 0, 16, 34};

// The template's area holds every place a control takes in either mode
// (the compact row reaches x 243 with "fm"); the window itself is sized
// per mode, 148 x 363 at start.
constexpr int kTemplateWidth = kFmCompactRect.x + kFmCompactRect.w;

// The buttons compact mode disables: engines, configure .. save as, about, exit.
bool DisabledWhenCompact(int id) {
  const int n = id - ids::form1::kButtonBase;
  return (n >= 1 && n <= 18) || (n >= 20 && n <= 23) || n == 28 || n == 29;
}

ui::Rect RowRect(ui::Rect r, int slot) { return {r.x, kRowTop + kRowStep * slot, r.w, r.h}; }

// A window's frame position with a client area for the given outer size.
ui::Rect Outer(ui::Rect at, int outer_width, int outer_height) {
  return {at.x, at.y, outer_width - kToolFrameWidth, outer_height - kToolFrameHeight};
}

}  // namespace

ui::Template TForm1::MakeTemplate() {
  ui::Template t;
  t.caption = kTitle;
  t.width = kTemplateWidth;
  t.height = kHeight;
  t.frame = ui::Frame::Tool;
  t.topmost = true;
  t.centered = false;
  t.x = kLeft;
  t.y = kTop;
  t.controls = {
      ui::static_text(ids::form1::Label1, "add page", {32, 56, 49, 13}),
      ui::static_text(ids::form1::Label2, "copy", {104, 0, 30, 13}),
      ui::static_text(ids::form1::Label3, "setup", {104, 208, 36, 13}),
  };
  const std::array<EngineEntry, kSlotCount> first = DefaultEntries();
  for (std::size_t k = 0; k < kSlots.size(); ++k) {
    const int slot = static_cast<int>(k);
    t.controls.push_back(
        ui::button(Button(kSlots[k].engine), first[k].name, RowRect(kEngineButton, slot), ui::kNoPrefix));
    t.controls.push_back(ui::button(Button(kSlots[k].home), "hp", RowRect(kHomeButton, slot)));
  }
  for (const CopyButton& c : kCopyButtons)
    t.controls.push_back(ui::button(c.id, c.caption, {kCopyX, c.top, kCopyWidth, kCopyHeight}, ui::kNoPrefix));
  for (const SetupButton& s : kSetupButtons) t.controls.push_back(ui::button(s.id, s.caption, s.rect));
  t.controls.push_back(ui::button(ids::form1::Button31, "fm", kFmRect, ui::kHidden));
  // The engine-list and profile buffers: never shown.
  t.controls.push_back(ui::edit(ids::form1::Memo1, "", {0, 0, 10, 10}, ui::kMultiLine | ui::kHidden));
  t.controls.push_back(ui::edit(ids::form1::Memo2, "", {0, 0, 10, 10}, ui::kMultiLine | ui::kHidden));
  return t;
}

bool TForm1::Create() {
  std::string error;
  std::optional<EngineList> list = LoadEngineList(pad_.folder(), error);
  if (!list) {
    pad_.Error(error);
    return false;
  }
  list_ = std::move(*list);
  return CreateNamedForm(MakeTemplate(), Form1Names(), hwnd_,
                         [this](unsigned msg, plat::WParam wp, plat::LParam lp) { return Proc(msg, wp, lp); });
}

void TForm1::FormCreate() {
  for (int id : {ids::form1::Label1, ids::form1::Label2, ids::form1::Label3}) ui::set_text_color(hwnd_, id, kRed);
  for (const CopyButton& c : kCopyButtons) {
    ui::set_font(hwnd_, c.id, ui::Font{"", kNarrowPoints, false, true});
    ui::set_text_color(hwnd_, c.id, kBlack);
  }
  ui::set_font(hwnd_, ids::form1::Button31, ui::Font{"", kNarrowPoints, false, false});
  ui::set_window_rect(hwnd_, {kLeft, kTop, kWidth, kHeight});
  ui::set_text(hwnd_, ids::form1::Memo1, list_.text);
  for (std::size_t k = 0; k < kSlots.size(); ++k) {
    const EngineEntry& e = list_.entries[k];
    ui::set_text(hwnd_, Button(kSlots[k].engine), e.name);
    DisplayUrl[2 * k].URL = e.home_url;
    DisplayUrl[2 * k + 1].URL = e.add_url;
  }
  for (TDisplayUrl& d : DisplayUrl) d.BrowserState = bsMaximized;
}

plat::LParam TForm1::Proc(unsigned msg, plat::WParam wp, plat::LParam) {
  switch (msg) {
    case ui::WM_INITDIALOG: FormCreate(); return 1;
    case plat::WM_COMMAND:
      // Clicks only: focus and key notifications come as WM_COMMAND too.
      if (plat::hiword(static_cast<plat::LParam>(wp)) != ui::BN_CLICKED) return 0;
      return Click(plat::loword(static_cast<plat::LParam>(wp))) ? 1 : 0;
    case plat::WM_CLOSE: pad_.End(); return 1;
    case plat::WM_DESTROY:
      if (pad_.hooks_.ended) pad_.hooks_.ended();
      return 1;
    default: return 0;
  }
}

bool TForm1::Click(int id) {
  const int n = id - ids::form1::kButtonBase;
  if (n >= 1 && n <= 2 * kSlotCount) {
    PageClick(HandlerOf(n));
    return true;
  }
  for (const CopyButton& c : kCopyButtons)
    if (c.id == id) {
      if (c.copies == 0)
        Button35Click();
      else
        CopyClick(c.copies);
      return true;
    }
  switch (id) {
    case ids::form1::Button19: Button19Click(); return true;
    case ids::form1::Button20: Button20Click(); return true;
    case ids::form1::Button21: Button21Click(); return true;
    case ids::form1::Button22: Button22Click(); return true;
    case ids::form1::Button23: Button23Click(); return true;
    case ids::form1::Button28: Button28Click(); return true;
    case ids::form1::Button29: Button29Click(); return true;
    case ids::form1::Button30: Button30Click(); return true;
    case ids::form1::Button31: Button31Click(); return true;
    default: return false;
  }
}

void TForm1::PageClick(int n) { DisplayUrl.at(static_cast<std::size_t>(n - 1)).Open(); }

void TForm1::CopyClick(int field_control) { (void)ui::edit_copy_all(pad_.form2().hwnd(), field_control); }

void TForm1::Button35Click() {
  const plat::Hwnd form2 = pad_.form2().hwnd();
  ui::set_text(form2, ids::form2::Memo3, kScheme + ui::get_text(form2, ids::form2::Edit2));
  (void)ui::edit_copy_all(form2, ids::form2::Memo3);
}

void TForm1::Button19Click() { (void)ui::minimize_app(); }

void TForm1::Button20Click() { pad_.form2().Show(); }

void TForm1::ShowProfile(const SiteProfile& p) {
  pad_.form2().SetFileLabel(session_.file_label());
  pad_.form2().Show();
  pad_.form2().SetFields(p);
}

void TForm1::Button21Click() {
  ui::show_window(hwnd_, false);
  ui::FileDialog d;
  d.filter = kOpenFilter;
  d.default_ext = kProfileExtension;
  d.initial_name = open_dialog_name_;
  if (std::optional<std::string> path = ui::file_dialog(hwnd_, d)) {
    open_dialog_name_ = *path;
    std::string error;
    std::optional<SiteProfile> p = session_.Open(*path, error);
    if (p) {
      ui::set_text(hwnd_, ids::form1::Memo2, session_.buffer());
      ShowProfile(*p);
    } else {
      pad_.Error(error);
    }
  }
  ui::show_window(hwnd_, true);
}

void TForm1::Button22Click() {
  std::string error;
  switch (session_.Save(pad_.form2().Fields(), error)) {
    case ProfileSession::SaveResult::NoFileOpened: pad_.Message(kNoFileOpened); return;
    case ProfileSession::SaveResult::Saved:
      ui::set_text(hwnd_, ids::form1::Memo2, session_.buffer());
      pad_.Message(kFileSaved);
      return;
    case ProfileSession::SaveResult::Failed: pad_.Error(error); return;
  }
}

void TForm1::Button23Click() {
  ui::show_window(hwnd_, false);
  const SiteProfile fields = pad_.form2().Fields();
  ui::FileDialog d;
  d.save = true;
  d.filter = kSaveFilter;
  d.default_ext = kProfileExtension;
  d.initial_name = session_.save_dialog_name();
  if (std::optional<std::string> path = ui::file_dialog(hwnd_, d)) {
    std::string error;
    std::optional<SiteProfile> back = session_.SaveAs(*path, fields, error);
    ui::set_text(hwnd_, ids::form1::Memo2, session_.buffer());
    if (back)
      ShowProfile(*back);
    else
      pad_.Error(error);
  }
  ui::show_window(hwnd_, true);
}

void TForm1::Button28Click() { pad_.form3().Show(); }

void TForm1::Button29Click() { pad_.End(); }

void TForm1::Button30Click() {
  mode_ = Mode::Compact;
  ui::set_caption(hwnd_, kCompactCaption);
  for (int id : {ids::form1::Button30, ids::form1::Button19, ids::form1::Label1, ids::form1::Label2})
    ui::show(hwnd_, id, false);
  for (int n = 1; n <= ids::form1::Button31 - ids::form1::kButtonBase; ++n)
    if (DisabledWhenCompact(Button(n))) ui::enable(hwnd_, Button(n), false);
  ui::set_control_rect(hwnd_, ids::form1::Button31, kFmCompactRect);
  ui::show(hwnd_, ids::form1::Button31, true);
  ui::set_window_rect(hwnd_, Outer(ui::get_window_rect(hwnd_), kCompactOuterWidth, kCompactOuterHeight));
  for (const CopyButton& c : kCopyButtons)
    ui::set_control_rect(hwnd_, c.id, {c.compact_x, c.compact_y, kCopyWidth, kCopyHeight});
}

void TForm1::Button31Click() {
  mode_ = Mode::Full;
  ui::set_caption(hwnd_, kTitle);
  for (int id : {ids::form1::Button30, ids::form1::Button19, ids::form1::Label1, ids::form1::Label2})
    ui::show(hwnd_, id, true);
  for (int n = 1; n <= ids::form1::Button31 - ids::form1::kButtonBase; ++n)
    if (DisabledWhenCompact(Button(n))) ui::enable(hwnd_, Button(n), true);
  ui::show(hwnd_, ids::form1::Button31, false);
  ui::set_control_rect(hwnd_, ids::form1::Button31, kFmBackRect);
  ui::Rect r = Outer(ui::get_window_rect(hwnd_), kFullOuterWidth, kFullOuterHeight);
  for (const CopyButton& c : kCopyButtons) ui::set_control_rect(hwnd_, c.id, {kCopyX, c.top, kCopyWidth, kCopyHeight});
  if (r.y > kFullModeTop) r.y = kFullModeTop;
  ui::set_window_rect(hwnd_, r);
}

}  // namespace submitpad
