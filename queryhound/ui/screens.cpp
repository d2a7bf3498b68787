#include "queryhound/ui/screens.h"

#include <memory>
#include <string>
#include <tuple>

#include "platform/names.h"
#include "queryhound/ui/controls.h"
#include "queryhound/ui/main_window.h"

namespace queryhound {

namespace ui = plat::ui;

namespace {

constexpr const char* kDemoEngines[] = {"Infoseek",     "HotBot",      "AltaVista", "Yahoo",
                                        "WebCrawler",   "Excite",      "Lycos",     "Magellan",
                                        "PlanetSearch", "What-U-Seek", "EuroSeek",  "Lycos A2Z"};

// The main window as it looks after a hunt for "red car".
std::shared_ptr<MainWindow> DemoWindow() {
  MainWindowSetup setup;
  setup.names = std::make_shared<plat::TableNameService>();
  setup.load_files = false;
  setup.settings.deffile = "";
  setup.settings.version = 202;
  int profile = 1;
  for (const char* name : kDemoEngines) {
    EngineRecord e;
    e.name = name;
    e.profile = profile;
    e.selected = profile <= 6;
    e.rules = profile == 2 ? SITE | LINK : profile == 3 ? URL | TITLE : 0u;
    ++profile;
    setup.engines.push_back(e);
  }
  for (auto [code, name, on] : {std::tuple{"uk", "United Kingdom", true},
                                {"de", "Germany", true},
                                {"fr", "France", false},
                                {"com", "Commercial", false}}) {
    DomainRecord d;
    d.code = code;
    d.name = name;
    d.selected = on;
    setup.domains.push_back(d);
  }
  auto window = std::make_shared<MainWindow>(std::move(setup));
  if (!window->Create()) return nullptr;
  window->settings().deffile = "cars.src";
  const struct {
    const char* title;
    const char* url;
    const char* size;
    int profile;
  } hits[] = {
      {"Red Car Club of Great Britain", "http://www.redcar.co.uk/", "12K", 1},
      {"Classic red cars for sale", "http://www.classic-cars.de/red/", "8K", 2},
      {"Red car paint: a buyer's guide", "http://paint.example.co.uk/red.htm", "", 3},
      {"Why are fire engines red?", "http://www.firefacts.co.uk/", "4K", 5},
  };
  for (const auto& h : hits) {
    ResultRecord r;
    r.title = h.title;
    r.url = h.url;
    r.size = h.size;
    r.profile = h.profile;
    r.type = WEB;
    r.visible = true;
    window->hunt().results.push_raw(r);
  }
  window->project().query = "red car";
  window->project().history[0] = "red car";
  window->project().history[1] = "vintage sports cars";
  window->FillWindow();
  window->ReadControls();
  window->FillResultList();
  ui::set_text(window->hwnd(), ids::kStatus, " Hunt Complete");
  return window;
}

}  // namespace

std::vector<ui::Screen> Screens() {
  // The windows live as long as the list; each screen's window is closed by the caller.
  auto windows = std::make_shared<std::vector<std::shared_ptr<MainWindow>>>();
  auto open = [windows](int which) -> plat::Hwnd {
    std::shared_ptr<MainWindow> w = DemoWindow();
    if (!w) return 0;
    windows->push_back(w);
    if (which == 1) return w->OpenAbout(false);
    if (which == 2) return w->OpenStatusWindow(false);
    return w->hwnd();
  };
  return {{"main", [open] { return open(0); }}, {"about", [open] { return open(1); }}, {"status", [open] {
                                                                                          return open(2);
                                                                                        }}};
}

}  // namespace queryhound
