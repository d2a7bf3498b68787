// TForm2, the site-information dialog: the seven fields of the site data,
// the profile's file, READY, "clear all" and "edit spde.ini".
#include <array>

#include "platform/ui/names.h"
#include "submitpad/ui/form_names.h"
#include "submitpad/ui/forms.h"
#include "submitpad/ui/ids.h"

namespace submitpad {

namespace ui = plat::ui;
namespace f2 = ids::form2;

namespace {

constexpr long kRed = 0xFF0000;
constexpr long kBlack = 0x000000;
constexpr int kLabelPoints = 10;  // the field labels: red bold, a size above the dialog's

// The fields' controls in the profile's order.
constexpr std::array<int, kFieldCount> kFieldControls{f2::Edit4, f2::Edit5, f2::Edit3, f2::Edit1,
                                                      f2::Edit2, f2::Memo1, f2::Memo2};

// The red bold labels, each ending where its field begins.
struct FieldLabel {
  int id;
  const char* text;
  ui::Rect rect;
};
constexpr std::array<FieldLabel, 8> kLabels{{
    {f2::Label1, "NAME:", {26, 34, 52, 16}},
    {f2::Label2, "SURNAME:", {218, 34, 84, 16}},
    {f2::Label3, "E-MAIL:", {60, 66, 58, 16}},
    {f2::Label4, "TITLE:", {67, 98, 51, 16}},
    {f2::Label5, "URL:", {40, 130, 38, 16}},
    {f2::Label6, "KEYWORDS:", {24, 160, 94, 16}},
    {f2::Label7, "DESCRIPTION:", {8, 240, 110, 16}},
    {f2::Label9, "USING FILE:", {24, 8, 94, 16}},
}};

// Used by the keywords and description memos only; the hidden Memo3 buffer gets plain multi-line
// instead, with no scroll bar or wrapping.
constexpr unsigned kMemoStyle = ui::kMultiLine | ui::kVScroll | ui::kWordWrap | ui::kNoReturn;

}  // namespace

// Position and size are fixed: the dialog stands at 181, 60 with a 443 x 360 area, and every
// control has a fixed rectangle. Label8 starts with kNoFileLabel until SetFileLabel replaces it.
ui::Template TForm2::MakeTemplate() {
  ui::Template t;
  t.caption = kForm2Caption;
  t.width = 443;
  t.height = 360;
  t.frame = ui::Frame::Dialog;
  t.centered = false;
  t.x = 181;
  t.y = 60;
  for (const FieldLabel& l : kLabels) t.controls.push_back(ui::static_text(l.id, l.text, l.rect));
  t.controls.push_back(ui::static_text(f2::Label8, kNoFileLabel, {120, 9, 313, 14}, ui::kNoPrefix));
  t.controls.push_back(ui::static_text(f2::Label10, "(separated by a comma)", {0, 176, 119, 28}));
  t.controls.push_back(ui::static_text(f2::Label11, "http://", {80, 132, 40, 13}));
  t.controls.push_back(ui::edit(f2::Edit4, "", {80, 32, 121, 21}));
  t.controls.push_back(ui::edit(f2::Edit5, "", {304, 32, 129, 21}));
  t.controls.push_back(ui::edit(f2::Edit3, "", {120, 64, 225, 21}));
  t.controls.push_back(ui::edit(f2::Edit1, "", {120, 96, 313, 21}));
  t.controls.push_back(ui::edit(f2::Edit2, "", {120, 128, 313, 21}));
  t.controls.push_back(ui::edit(f2::Memo1, "", {120, 160, 313, 65}, kMemoStyle));
  t.controls.push_back(ui::edit(f2::Memo2, "", {120, 240, 313, 113}, kMemoStyle));
  // Hidden 9 x 9 scratch buffer: TForm1's Button35Click writes kScheme plus Edit2 into it and
  // copies it from here.
  t.controls.push_back(ui::edit(f2::Memo3, "", {16, 136, 9, 9}, ui::kMultiLine | ui::kHidden));
  t.controls.push_back(ui::button(f2::Button1, "READY", {16, 288, 81, 33}));
  t.controls.push_back(ui::button(f2::Button2, "clear all", {24, 264, 65, 17}));
  t.controls.push_back(ui::button(f2::Button3, "edit spde.ini", {24, 328, 65, 17}));
  return t;
}

// Fonts and colours are not part of the template; they are applied in Proc when WM_INITDIALOG
// arrives.
bool TForm2::Create() {
  return CreateNamedForm(MakeTemplate(), Form2Names(), hwnd_,
                         [this](unsigned msg, plat::WParam wp, plat::LParam lp) { return Proc(msg, wp, lp); });
}

plat::LParam TForm2::Proc(unsigned msg, plat::WParam wp, plat::LParam) {
  switch (msg) {
    case ui::WM_INITDIALOG:
      for (const FieldLabel& l : kLabels) {
        ui::set_font(hwnd_, l.id, ui::Font{"", kLabelPoints, true, false});
        ui::set_text_color(hwnd_, l.id, kRed);
      }
      ui::set_font(hwnd_, f2::Label11, ui::Font{"", 0, true, false});
      ui::set_text_color(hwnd_, f2::Label11, kBlack);
      return 1;
    case plat::WM_COMMAND: {
      // Only button clicks are handled; other notifications that arrive as WM_COMMAND fall through
      // with 0.
      if (plat::hiword(static_cast<plat::LParam>(wp)) != ui::BN_CLICKED) return 0;
      switch (plat::loword(static_cast<plat::LParam>(wp))) {
        case f2::Button1: Button1Click(); return 1;
        case f2::Button2: Button2Click(); return 1;
        case f2::Button3: Button3Click(); return 1;
        default: return 0;
      }
    }
    case plat::WM_CLOSE: ui::show_window(hwnd_, false); return 1;  // hidden, never destroyed
    default: return 0;
  }
}

SiteProfile TForm2::Fields() const {
  SiteProfile p;
  for (std::size_t i = 0; i < kFieldCount; ++i) p.fields[i] = ui::get_text(hwnd_, kFieldControls[i]);
  return p;
}

// Same order as Fields, so a profile read back and written again lands in the same controls.
void TForm2::SetFields(const SiteProfile& p) {
  for (std::size_t i = 0; i < kFieldCount; ++i) ui::set_text(hwnd_, kFieldControls[i], p.fields[i]);
}

void TForm2::SetFileLabel(const std::string& path) { ui::set_text(hwnd_, f2::Label8, path); }

// Shows and raises the window; whether raising succeeded is ignored.
void TForm2::Show() {
  ui::show_window(hwnd_, true);
  (void)ui::bring_to_front(hwnd_);
}

// READY only hides the dialog: the field text stays in the controls, where TForm1's copy buttons
// still read it.
void TForm2::Button1Click() { ui::show_window(hwnd_, false); }

// A default SiteProfile empties all seven fields, then the tool window is shown again in case it
// was left hidden.
void TForm2::Button2Click() {
  SetFields(SiteProfile{});
  ui::show_window(pad_.form1().hwnd(), true);
}

void TForm2::Button3Click() { pad_.form4().Show(); }

}  // namespace submitpad
