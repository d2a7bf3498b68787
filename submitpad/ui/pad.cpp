// SubmitPad: the four forms made in order, shown, and ended together.
#include <utility>

#include "submitpad/ui/forms.h"

namespace submitpad {

namespace ui = plat::ui;

SubmitPad::SubmitPad(std::string folder, PadHooks hooks) : folder_(std::move(folder)), hooks_(std::move(hooks)) {}

SubmitPad::~SubmitPad() {
  hooks_ = {};  // going away is not the program ending
  Destroy();
}

bool SubmitPad::Create() {
  if (!form1_.Create() || !form2_.Create() || !form3_.Create() || !form4_.Create()) {
    hooks_ = {};  // the program ends before its window showed
    Destroy();
    return false;
  }
  ui::show_window(form1_.hwnd(), true);
  return true;
}

void SubmitPad::Destroy() {
  for (plat::Hwnd h : {form4_.hwnd(), form3_.hwnd(), form2_.hwnd(), form1_.hwnd()})
    if (h != 0 && plat::is_window(h)) plat::destroy_window(h);
}

void SubmitPad::End() {
  // TForm1 goes last: its end tells the program.
  Destroy();
}

void SubmitPad::Message(const std::string& text) const { ui::message_box(form1_.hwnd(), text, kTitle, ui::MB_OK); }

void SubmitPad::Error(const std::string& text) const {
  ui::message_box(form1_.hwnd(), text, kTitle, ui::MB_OK | ui::MB_ICONERROR);
}

}  // namespace submitpad
