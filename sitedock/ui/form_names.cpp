/*
 * Builds the name-to-id tables for TForm1 and TAboutBox, pairing each string a script may use with
 * its numeric id from ids.h. Each call returns a fresh FormNames whose form field holds the form's
 * class name.
 */
#include "sitedock/ui/form_names.h"

#include "sitedock/ui/ids.h"

namespace sitedock {

plat::ui::FormNames Form1Names() {
  plat::ui::FormNames n;
  n.form = "TForm1";
  // Covers the tab control, the status bar, the four pages' controls and every menu command, N1
  // included. The strings keep the identifiers' exact spelling, so "pagecontrol1" and "GIFimage1"
  // stay lowercase there.
  n.ids = {{"pagecontrol1", ids::pagecontrol1},
           {"StatusBar1", ids::StatusBar1},
           {"GIFImage2", ids::GIFImage2},
           {"ComboBox1", ids::ComboBox1},
           {"ComboBox2", ids::ComboBox2},
           {"Button2", ids::Button2},
           {"Button1", ids::Button1},
           {"GIFimage1", ids::GIFimage1},
           {"ComboBox3", ids::ComboBox3},
           {"Button4", ids::Button4},
           {"Button3", ids::Button3},
           {"GIFImage3", ids::GIFImage3},
           {"Edit1", ids::Edit1},
           {"Button5", ids::Button5},
           {"GIFImage4", ids::GIFImage4},
           {"Label1", ids::Label1},
           {"Edit2", ids::Edit2},
           {"Button6", ids::Button6},
           {"Exit1", ids::Exit1},
           {"Add1", ids::Add1},
           {"DeleteItem1", ids::DeleteItem1},
           {"N1", ids::N1},
           {"Customize1", ids::Customize1},
           {"UpdateNow1", ids::UpdateNow1},
           {"About1", ids::About1},
           {"About2", ids::About2}};
  return n;
}

plat::ui::FormNames AboutBoxNames() {
  plat::ui::FormNames n;
  n.form = "TAboutBox";
  // OKButton resolves to 1, the IDOK value.
  n.ids = {{"Panel1", ids::Panel1},    {"ProgramIcon", ids::ProgramIcon}, {"ProductName", ids::ProductName},
           {"Version", ids::Version},  {"Contact", ids::Contact},         {"WebAddress", ids::WebAddress},
           {"OKButton", ids::OKButton}};
  return n;
}

}  // namespace sitedock
