/*
 * Builds, for each form, a table from the control names a script uses to the form's control ids,
 * and makes a form's window with that table attached. Form1Names generates its button names in a
 * loop, while the other three list their controls by hand. CreateNamedForm wraps the form's
 * procedure so that the caller's window handle is filled in by the first message, before the
 * form's own code runs. Only then are the names attached to the finished window.
 */
#include "submitpad/ui/form_names.h"

#include <string>
#include <utility>

#include "submitpad/ui/ids.h"

namespace submitpad {

plat::ui::FormNames Form1Names() {
  plat::ui::FormNames n;
  n.form = "TForm1";
  // Each name follows the id formula, so "Button35" maps to Button(35), which is 100 + 35 = 135.
  for (int i = 1; i <= 35; ++i) n.ids.emplace_back("Button" + std::to_string(i), ids::form1::Button(i));
  n.ids.insert(n.ids.end(), {{"Label1", ids::form1::Label1},
                             {"Label2", ids::form1::Label2},
                             {"Label3", ids::form1::Label3},
                             {"Memo1", ids::form1::Memo1},
                             {"Memo2", ids::form1::Memo2}});
  return n;
}

plat::ui::FormNames Form2Names() {
  namespace f2 = ids::form2;
  plat::ui::FormNames n;
  n.form = "TForm2";
  n.ids = {{"Edit1", f2::Edit1},     {"Edit2", f2::Edit2},     {"Edit3", f2::Edit3},     {"Edit4", f2::Edit4},
           {"Edit5", f2::Edit5},     {"Memo1", f2::Memo1},     {"Memo2", f2::Memo2},     {"Memo3", f2::Memo3},
           {"Button1", f2::Button1}, {"Button2", f2::Button2}, {"Button3", f2::Button3}, {"Label1", f2::Label1},
           {"Label2", f2::Label2},   {"Label3", f2::Label3},   {"Label4", f2::Label4},   {"Label5", f2::Label5},
           {"Label6", f2::Label6},   {"Label7", f2::Label7},   {"Label8", f2::Label8},   {"Label9", f2::Label9},
           {"Label10", f2::Label10}, {"Label11", f2::Label11}};
  return n;
}

plat::ui::FormNames Form3Names() {
  namespace f3 = ids::form3;
  plat::ui::FormNames n;
  n.form = "TForm3";
  n.ids = {{"Image1", f3::Image1},   {"Label1", f3::Label1}, {"Label2", f3::Label2}, {"Label3", f3::Label3},
           {"Button1", f3::Button1}, {"Memo1", f3::Memo1},   {"Panel1", f3::Panel1}};
  return n;
}

plat::ui::FormNames Form4Names() {
  namespace f4 = ids::form4;
  plat::ui::FormNames n;
  n.form = "TForm4";
  n.ids = {{"Memo1", f4::Memo1},   {"Label1", f4::Label1},   {"Label2", f4::Label2},   {"Label3", f4::Label3},
           {"Label4", f4::Label4}, {"Button1", f4::Button1}, {"Button2", f4::Button2}, {"Button3", f4::Button3}};
  return n;
}

// `hwnd` is captured by reference and is expected to be 0 on entry. The wrapper fills it only
// while it is still 0.
bool CreateNamedForm(const plat::ui::Template& t, const plat::ui::FormNames& names, plat::Hwnd& hwnd, FormProc proc) {
  hwnd = plat::ui::create_dialog(
      t,
      [&hwnd, proc = std::move(proc)](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp) {
        // Lets the form's procedure use its handle even during WM_INITDIALOG, which comes before
        // create_dialog returns.
        if (hwnd == 0) hwnd = h;
        return proc(msg, wp, lp);
      },
      0, false);
  // When the window could not be made, this returns false and no names are attached.
  if (hwnd == 0) return false;
  (void)plat::ui::name_window(hwnd, names);  // the window was just made: it exists
  return true;
}

}  // namespace submitpad
