#include "sitedock/ui/screens.h"

#include <memory>

#include "sitedock/ui/form1.h"
#include "sitedock/ui/ids.h"

namespace sitedock {

namespace ui = plat::ui;

std::vector<ui::Screen> Screens(const std::string& data) {
  // The forms live as long as the list: each screen's window is closed by
  // the caller, and a form outlives its window safely.
  auto forms = std::make_shared<std::vector<std::shared_ptr<TForm1>>>();
  auto open = [forms, data](int page) -> plat::Hwnd {
    PortalSettings settings;
    settings.folder = data;  // no portal: nothing is fetched or written
    auto form = std::make_shared<TForm1>(settings);
    if (!form->Create()) return 0;
    ui::tab_select(form->hwnd(), ids::pagecontrol1, page);
    forms->push_back(form);
    return form->hwnd();
  };
  return {{"main", [open] { return open(0); }},
          {"favorites", [open] { return open(1); }},
          {"find", [open] { return open(2); }},
          {"url", [open] { return open(3); }},
          {"about", [] { return OpenAboutBox(); }}};
}

}  // namespace sitedock
