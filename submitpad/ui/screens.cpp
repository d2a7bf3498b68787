#include "submitpad/ui/screens.h"

#include <functional>
#include <memory>
#include <optional>

#include "submitpad/ui/forms.h"

namespace submitpad {

namespace ui = plat::ui;

namespace {

// The shipped example profile, shown in the site-information dialog.
constexpr const char* kExampleProfile = "example.spd";

}  // namespace

std::vector<ui::Screen> Screens(const std::string& data) {
  // The programs live as long as the list: the caller closes each screen's
  // window, and a program outlives its windows safely.
  auto pads = std::make_shared<std::vector<std::shared_ptr<SubmitPad>>>();
  // A fresh start of the program; `pick` shows one of its windows.
  auto open = [pads, data](const std::function<plat::Hwnd(SubmitPad&)>& pick) -> plat::Hwnd {
    auto pad = std::make_shared<SubmitPad>(data);
    if (!pad->Create()) return 0;
    pads->push_back(pad);
    return pick(*pad);
  };
  auto site = [data](SubmitPad& pad) {
    ProfileSession session;
    std::string error;
    if (std::optional<SiteProfile> p = session.Open(InFolder(data, kExampleProfile), error)) {
      pad.form2().SetFields(*p);
      pad.form2().SetFileLabel(kExampleProfile);
    }
    ui::show_window(pad.form1().hwnd(), false);
    pad.form2().Show();
    return pad.form2().hwnd();
  };
  return {{"main", [open] { return open([](SubmitPad& p) { return p.form1().hwnd(); }); }},
          {"compact",
           [open] {
             return open([](SubmitPad& p) {
               p.form1().Button30Click();
               return p.form1().hwnd();
             });
           }},
          {"siteinfo", [open, site] { return open(site); }},
          {"about",
           [open] {
             return open([](SubmitPad& p) {
               ui::show_window(p.form1().hwnd(), false);
               p.form3().Show();
               return p.form3().hwnd();
             });
           }},
          {"editor", [open] {
             return open([](SubmitPad& p) {
               ui::show_window(p.form1().hwnd(), false);
               p.form4().Show();
               return p.form4().hwnd();
             });
           }}};
}

}  // namespace submitpad
