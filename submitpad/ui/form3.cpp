// TForm3, the about box: picture, title, the maker's address with its link
// effect, OK and the program's guide.
#include "platform/ui/names.h"
#include "submitpad/ui/form_names.h"
#include "submitpad/ui/forms.h"
#include "submitpad/ui/ids.h"
#include "submitpad/ui/picture.h"

namespace submitpad {

namespace ui = plat::ui;
namespace f3 = ids::form3;

namespace {

constexpr long kSilver = 0xC0C0C0;
constexpr long kRed = 0xFF0000;
constexpr long kLinkBlue = 0x0000FF;
constexpr int kTitlePoints = 12;

constexpr int kWidth = 443;
constexpr int kHeight = 272;
// Label2 and Label3 share this rectangle: exactly one of them is visible at a time, which gives
// the link effect.
constexpr ui::Rect kAddressRect{16, 168, 148, 14};

// Lines are split with \r\n for the read-only multi-line edit.
constexpr const char* kAboutText =
    "submitpad helps you register your web site by hand with nine search engines. "
    "It stays on top of your browser: each engine button opens the engine's page for "
    "adding a site, and the copy buttons put your site's data on the clipboard, one "
    "field at a time, ready to be pasted into the engine's form.\r\n"
    "\r\n"
    "How to use it:\r\n"
    "1. Connect to the Internet.\r\n"
    "2. Open submitpad.\r\n"
    "3. Press \"configure\" and fill in the fields with your data and your site's.\r\n"
    "4. Press an engine button: its add-URL page opens in your browser.\r\n"
    "5. Copy the fields the page asks for one by one (\"name\", \"url\", ...) and paste "
    "each into the browser's form with the context menu or CTRL-V.\r\n"
    "6. Send the form, then go on with the next engine.\r\n"
    "\r\n"
    "The other buttons:\r\n"
    "\"hp\" opens the engine's home page.\r\n"
    "\"less buttons\" shrinks the window to the copy buttons; \"fm\" brings the full "
    "window back.\r\n"
    "\"open\" loads a site profile (.spd), \"save\" writes it back to the file you "
    "opened, \"save as\" writes it to a new file.\r\n"
    "\"minimize\" puts the program on the task bar, \"exit\" ends it.\r\n"
    "\r\n"
    "The engine list (spde.ini) holds three lines for each engine: the button's "
    "name, the home page and the add page, all without \"http://\". You can change it "
    "with \"configure\" and then \"edit spde.ini\"; don't change the rows positions. "
    "\"Load backup\" brings back the list as it was when the program started.\r\n"
    "\r\n"
    "submitpad 1.0. This program is free to use and to give away unchanged. It comes "
    "with no warranty: you use it at your own risk.";

}  // namespace

ui::Template TForm3::MakeTemplate() {
  ui::Template t;
  t.caption = kForm3Caption;
  t.width = kWidth;
  t.height = kHeight;
  t.frame = ui::Frame::Dialog;
  t.centered = false;
  t.x = 181;
  t.y = 104;
  // Label2 (underlined, linked) starts hidden and disabled while Label3 (plain) shows, so the box
  // opens in its plain state.
  std::vector<ui::Control> inside = {
      ui::static_text(f3::Label1, "submitpad              ver. 1.0", {8, 40, 152, 36}),
      ui::image(f3::Image1, {32, 80, kPictureWidth, kPictureHeight}, AboutPicture()),
      ui::static_text(f3::Label2, kMakerPageShown, kAddressRect, ui::kHidden | ui::kDisabled),
      ui::static_text(f3::Label3, kMakerPageShown, kAddressRect),
      ui::button(f3::Button1, "OK", {40, 208, 89, 33}, ui::kDefault),
      ui::edit(f3::Memo1, kAboutText, {168, 8, 265, 249},
               ui::kMultiLine | ui::kReadOnly | ui::kVScroll | ui::kWordWrap),
  };
  // The panel covers the whole client area, so a pointer entering Panel1 means it is over the
  // box's empty parts.
  t.controls.push_back(ui::panel(f3::Panel1, {0, 0, kWidth, kHeight}, inside));
  return t;
}

// DisplayUrl1 is set before the window exists. The window is created disabled; Show enables it and
// Button1Click disables it again, so the two always come as a pair.
bool TForm3::Create() {
  DisplayUrl1.URL = kMakerPage;
  DisplayUrl1.BrowserState = bsMaximized;
  if (!CreateNamedForm(MakeTemplate(), Form3Names(), hwnd_,
                       [this](unsigned msg, plat::WParam wp, plat::LParam lp) { return Proc(msg, wp, lp); })) {
    return false;
  }
  ui::enable_window(hwnd_, false);
  return true;
}

// Returns true when the notification was handled, so Proc stops there. For example, the pointer
// enters Label3, ShowLink swaps in Label2, and leaving is then reported for Label2, which
// ShowPlain reverses.
bool TForm3::Pointer(int id, std::uint16_t code) {
  if (code == ui::NM_MOUSEENTER && (id == f3::Image1 || id == f3::Label3)) {
    ShowLink();
    return true;
  }
  // Off the picture or the address, onto the text or the rest of the box.
  const bool off = code == ui::NM_MOUSELEAVE && (id == f3::Image1 || id == f3::Label2);
  const bool elsewhere = code == ui::NM_MOUSEENTER && (id == f3::Memo1 || id == f3::Panel1);
  if (off || elsewhere) {
    ShowPlain();
    return true;
  }
  return false;
}

plat::LParam TForm3::Proc(unsigned msg, plat::WParam wp, plat::LParam) {
  switch (msg) {
    case ui::WM_INITDIALOG:
      ui::set_color(hwnd_, f3::Panel1, kSilver);
      ui::set_font(hwnd_, f3::Label1, ui::Font{"", kTitlePoints, true, false});
      ui::set_text_color(hwnd_, f3::Label1, kRed);
      ui::set_font(hwnd_, f3::Label2, ui::Font{"", 0, false, true});
      ui::set_text_color(hwnd_, f3::Label2, kLinkBlue);
      ui::set_text_color(hwnd_, f3::Label3, kLinkBlue);
      return 1;
    case plat::WM_COMMAND: {
      const int id = plat::loword(static_cast<plat::LParam>(wp));
      // The notification code is in the high word of wp and the control id in the low word.
      const std::uint16_t code = plat::hiword(static_cast<plat::LParam>(wp));
      if (Pointer(id, code)) return 1;
      if (code != ui::BN_CLICKED) return 0;  // STN_CLICKED is the same code
      if (id == f3::Button1) Button1Click();
      // Only the picture and the underlined Label2 open the address; a click on the plain Label3
      // does nothing.
      if (id == f3::Image1 || id == f3::Label2) LinkClick();
      return 1;
    }
    case plat::WM_CLOSE: Button1Click(); return 1;  // hidden, never destroyed
    default: return 0;
  }
}

// The window is enabled before it is shown, reversing what Create and Button1Click did.
void TForm3::Show() {
  ui::enable_window(hwnd_, true);
  ui::show_window(hwnd_, true);
  (void)ui::bring_to_front(hwnd_);
}

// Hides and disables the window; WM_CLOSE comes here too, so the window is never destroyed.
void TForm3::Button1Click() {
  ui::show_window(hwnd_, false);
  ui::enable_window(hwnd_, false);
}

// Makes the underlined label visible and usable, and takes the plain one out of sight and out of
// use.
void TForm3::ShowLink() {
  ui::show(hwnd_, f3::Label2, true);
  ui::enable(hwnd_, f3::Label2, true);
  ui::show(hwnd_, f3::Label3, false);
  ui::enable(hwnd_, f3::Label3, false);
}

void TForm3::ShowPlain() {
  // The two labels lie on each other: the underlined one goes out of sight
  // as well as out of use, so the plain one is drawn alone.
  ui::enable(hwnd_, f3::Label2, false);
  ui::show(hwnd_, f3::Label2, false);
  ui::show(hwnd_, f3::Label3, true);
  ui::enable(hwnd_, f3::Label3, true);
}

// Returns to the plain address after asking for the page, whether or not the browser started,
// since Open reports nothing.
void TForm3::LinkClick() {
  DisplayUrl1.Open();
  ShowPlain();
}

}  // namespace submitpad
