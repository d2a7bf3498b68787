/*
 * Builds the screens for screenshots. Each entry pairs a name with a callback that makes a new
 * TNetSurfer, fills it with a fixed mid-scan state and, for three of the four, calls one handler
 * to open an overlay before handing back the window handle. Every form made is appended to one
 * vector shared by all the callbacks, so a form stays alive as long as any callback copy does. A
 * form whose Create fails gives handle 0 and is not kept.
 */
#include "rangeprobe/ui/screens.h"

#include <memory>

#include "platform/names.h"
#include "rangeprobe/ui/netsurfer.h"

namespace rangeprobe {

namespace ui = plat::ui;

namespace {

// A window as it looks after a while of scanning 192.168.1.x.
std::shared_ptr<TNetSurfer> DemoWindow() {
  NetSurferSettings settings;
  // The settings' name service is replaced with a TableNameService made here; nothing is added to
  // it.
  settings.names = std::make_shared<plat::TableNameService>();
  auto form = std::make_shared<TNetSurfer>(settings);
  // A window that could not be created yields nullptr, which open turns into handle 0.
  if (!form->Create()) return nullptr;
  const plat::Hwnd h = form->hwnd();
  // The four fields, filled from Start4Address down to Start1Address, read as the start address
  // 192.168.1.30.
  const std::pair<int, const char*> start[4] = {
      {ids::Start4Address, "192"}, {ids::Start3Address, "168"}, {ids::Start2Address, "1"}, {ids::Start1Address, "30"}};
  for (const auto& [field, part] : start) ui::set_text(h, field, part);
  ui::set_text(h, ids::NumberTrys, "29");
  ui::set_text(h, ids::NumberHits, "3");
  ui::set_text(h, ids::TotalTrys, "29");
  ui::set_text(h, ids::TotalHits, "3");
  // Slot k shows 192.168.1.(29 + k), so slot 1 shows .30, the start address, and the slots
  // continue from there.
  for (int k = 1; k <= ids::kSlots; ++k) ui::set_text(h, ids::Search(k), "192.168.1." + std::to_string(29 + k));
  // Only slots 3 and 7 get a colour; the others keep whatever TNetSurfer gave them.
  ui::set_color(h, ids::Shape(3), kGreen);
  ui::set_color(h, ids::Shape(7), kRed);
  for (const char* hit : {"192.168.1.1          gateway.example.net", "192.168.1.12         printer.example.net",
                          "192.168.1.20         router.example.net"})
    ui::list_add(h, ids::ListBox2, hit);
  ui::set_text(h, ids::LookForHost, "www.example.net");
  ui::set_text(h, ids::LookForAddress, "192.0.2.80");
  return form;
}

}  // namespace

std::vector<ui::Screen> Screens() {
  // The forms live as long as the list: each screen's window is closed by
  // the caller, and a form outlives its window safely.
  auto forms = std::make_shared<std::vector<std::shared_ptr<TNetSurfer>>>();
  enum class Overlay { None, Options, Help, Splash };
  // Each call builds a fresh form, so taking the same screen twice makes two windows.
  auto open = [forms](Overlay overlay) -> plat::Hwnd {
    std::shared_ptr<TNetSurfer> f = DemoWindow();
    if (!f) return 0;
    switch (overlay) {
      case Overlay::None: break;
      case Overlay::Options: f->CrlClick(); break;
      case Overlay::Help: f->InfoGoClick(); break;
      case Overlay::Splash: f->FormActivate(); break;
    }
    // Storing the form keeps it alive after open returns; without this the last shared_ptr would
    // drop at the end of the lambda while its window is still shown.
    forms->push_back(f);
    return f->hwnd();
  };
  // Each entry captures its own copy of open, and with it the shared vector.
  return {{"main", [open] { return open(Overlay::None); }},
          {"options", [open] { return open(Overlay::Options); }},
          {"help", [open] { return open(Overlay::Help); }},
          {"splash", [open] { return open(Overlay::Splash); }}};
}

}  // namespace rangeprobe
