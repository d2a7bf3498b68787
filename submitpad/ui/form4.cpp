// TForm4, the engine-list editor: the list's text beside the meaning of an
// engine's three lines, the warning, Save changes, Close, Load backup.
#include <optional>

#include "platform/ui/names.h"
#include "submitpad/ui/form_names.h"
#include "submitpad/ui/forms.h"
#include "submitpad/ui/ids.h"

namespace submitpad {

namespace ui = plat::ui;
namespace f4 = ids::form4;

namespace {

// Text and background colours of the warning label Label4, set in WM_INITDIALOG.
constexpr long kRed = 0xFF0000;
constexpr long kYellow = 0xFFFF00;

}  // namespace

// The window has a fixed place at 194, 25 rather than being centred. The memo fills the right
// side, and Label1 to Label3 step down its left edge 14 units apart, beside the memo's top.
ui::Template TForm4::MakeTemplate() {
  ui::Template t;
  t.caption = kForm4Caption;
  t.width = 397;
  t.height = 399;
  t.frame = ui::Frame::Tool;
  t.centered = false;
  t.x = 194;
  t.y = 25;
  t.controls = {
      ui::edit(f4::Memo1, "", {96, 8, 297, 377}, ui::kMultiLine | ui::kVScroll),
      ui::static_text(f4::Label1, "button name", {32, 10, 62, 13}),
      ui::static_text(f4::Label2, "home page", {38, 24, 56, 13}),
      ui::static_text(f4::Label3, "add url page", {32, 38, 62, 13}),
      ui::static_text(f4::Label4, "Warning! Don't change the rows positions", {8, 296, 81, 57}, ui::kCenter),
      ui::button(f4::Button1, "Save changes", {8, 160, 81, 25}),
      ui::button(f4::Button2, "Close", {8, 208, 81, 25}),
      ui::button(f4::Button3, "Load backup", {8, 256, 81, 25}),
  };
  return t;
}

// The file is read before the window is made, because WM_INITDIALOG arrives inside CreateNamedForm
// and must find text_ already filled. If the read fails, the error is shown and no window is made.
bool TForm4::Create() {
  std::string error;
  std::optional<std::string> text = LoadEditorText(pad_.folder(), error);
  if (!text) {
    pad_.Error(error);
    return false;
  }
  text_ = std::move(*text);
  return CreateNamedForm(MakeTemplate(), Form4Names(), hwnd_,
                         [this](unsigned msg, plat::WParam wp, plat::LParam lp) { return Proc(msg, wp, lp); });
}

// Returns 1 for a message it handled and 0 to leave the message to the default handling.
plat::LParam TForm4::Proc(unsigned msg, plat::WParam wp, plat::LParam) {
  switch (msg) {
    case ui::WM_INITDIALOG:
      ui::set_text(hwnd_, f4::Memo1, text_);
      ui::set_font(hwnd_, f4::Label4, ui::Font{"", 0, true, false});
      ui::set_text_color(hwnd_, f4::Label4, kRed);
      ui::set_color(hwnd_, f4::Label4, kYellow);
      return 1;
    case plat::WM_COMMAND:
      // Only button clicks count; any other notification from a control is left unhandled.
      if (plat::hiword(static_cast<plat::LParam>(wp)) != ui::BN_CLICKED) return 0;
      switch (plat::loword(static_cast<plat::LParam>(wp))) {
        case f4::Button1: Button1Click(); return 1;
        case f4::Button2: Button2Click(); return 1;
        case f4::Button3: Button3Click(); return 1;
        default: return 0;
      }
    case plat::WM_CLOSE: Button2Click(); return 1;  // hidden, never destroyed
    default: return 0;
  }
}

void TForm4::Show() {
  ui::show_window(hwnd_, true);
  (void)ui::bring_to_front(hwnd_);
}

// Writes the memo's text exactly as it stands, with no check of the row layout the warning asks
// for. The outcome is reported in a message box either way.
void TForm4::Button1Click() {
  std::string error;
  if (SaveEditorText(pad_.folder(), ui::get_text(hwnd_, f4::Memo1), error))
    pad_.Message(kEditorSavedMessage);
  else
    pad_.Error(error);
}

// Only hides the window, so unsaved edits in the memo are still there at the next Show.
void TForm4::Button2Click() { ui::show_window(hwnd_, false); }

// Replaces only the memo's text; nothing reaches the file until "Save changes".
void TForm4::Button3Click() {
  std::string error;
  if (std::optional<std::string> backup = LoadBackup(pad_.folder(), error))
    ui::set_text(hwnd_, f4::Memo1, *backup);
  else
    pad_.Error(error);
}

}  // namespace submitpad
