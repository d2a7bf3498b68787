// TAboutBox: "About sitedock", always on top. A panel holds the program
// icon, "sitedock", "Version 2" and the maker's e-mail and web lines, both
// underlined in green; clicking them opens a new mail message and the web
// page. OK closes the box with IDOK.
#include <string>

#include "platform/ui/names.h"
#include "platform/ui/ui.h"
#include "sitedock/ui/form1.h"
#include "sitedock/ui/form_names.h"
#include "sitedock/ui/icon.h"
#include "sitedock/ui/ids.h"

namespace sitedock {

namespace ui = plat::ui;

namespace {

constexpr long kLinkGreen = 0x008000;
constexpr int kProductPoints = 12;

void TAboutBoxShow(plat::Hwnd h) {
  (void)ui::name_window(h, AboutBoxNames());  // the box was just made: it exists
  ui::set_font(h, ids::ProductName, ui::Font{"", kProductPoints, true, false});
  for (int id : {ids::Contact, ids::WebAddress}) {
    ui::set_font(h, id, ui::Font{"", 0, false, true});
    ui::set_text_color(h, id, kLinkGreen);
  }
}

plat::LParam AboutProc(plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam) {
  if (msg == ui::WM_INITDIALOG) {
    TAboutBoxShow(h);
    return 1;
  }
  // Clicks only: focus and key notifications come as WM_COMMAND too.
  if (msg != plat::WM_COMMAND || plat::hiword(static_cast<plat::LParam>(wp)) != ui::BN_CLICKED) return 0;
  switch (plat::loword(static_cast<plat::LParam>(wp))) {
    case ids::OKButton: ui::end_dialog(h, ui::IDOK); return 1;  // OKButtonClick
    case ids::Contact: (void)ui::shell_open(std::string("mailto:") + kMakerMail); return 1;
    case ids::WebAddress: (void)ui::shell_open(kMakerWeb); return 1;
    default: return 0;
  }
}

}  // namespace

ui::Template AboutBoxTemplate() {
  ui::Template t;
  t.caption = kAboutCaption;
  t.width = 280;
  t.height = 176;
  t.topmost = true;
  t.frame = ui::Frame::Dialog;
  std::vector<ui::Control> inside = {
      ui::image(ids::ProgramIcon, {20, 20, 32, 32}, ProgramIcon()),
      ui::static_text(ids::ProductName, "sitedock", {68, 18, 180, 22}),
      ui::static_text(ids::Version, "Version 2", {68, 42, 180, 16}),
      ui::static_text(ids::Contact, std::string("E-mail: ") + kMakerMail, {20, 72, 228, 16}),
      ui::static_text(ids::WebAddress, kMakerWeb, {20, 94, 228, 16}),
  };
  t.controls.push_back(ui::panel(ids::Panel1, {8, 8, 264, 120}, inside, ui::kRaised));
  t.controls.push_back(ui::button(ids::OKButton, "OK", {104, 140, 72, 25}, ui::kDefault));
  return t;
}

int ShowAboutBox(plat::Hwnd owner) { return ui::do_modal(AboutBoxTemplate(), AboutProc, owner); }

plat::Hwnd OpenAboutBox() { return ui::create_dialog(AboutBoxTemplate(), AboutProc); }

}  // namespace sitedock
