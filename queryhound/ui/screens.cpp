#include "queryhound/ui/screens.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/names.h"
#include "queryhound/ui/controls.h"
#include "queryhound/ui/dialogs.h"
#include "queryhound/ui/main_window.h"

namespace queryhound {

namespace ui = plat::ui;

namespace {

constexpr const char* kDemoEngines[] = {"Infoseek",     "HotBot",      "AltaVista", "Yahoo",
                                        "WebCrawler",   "Excite",      "Lycos",     "Magellan",
                                        "PlanetSearch", "What-U-Seek", "EuroSeek",  "Lycos A2Z"};

struct DemoDomain {
  const char* code;
  const char* name;
  bool selected;
};
constexpr DemoDomain kDemoDomains[] = {
    {"uk", "United Kingdom", true},  {"de", "Germany", true},
    {"fr", "France", false},         {"com", "Commercial", false},
    {"at", "Austria", false},        {"au", "Australia", false},
    {"be", "Belgium", false},        {"br", "Brazil", false},
    {"ca", "Canada", true},          {"ch", "Switzerland", false},
    {"cz", "Czech Republic", false}, {"dk", "Denmark", false},
    {"edu", "Educational", false},   {"es", "Spain", false},
    {"fi", "Finland", false},        {"gov", "Government", false},
    {"gr", "Greece", false},         {"hu", "Hungary", false},
    {"ie", "Ireland", true},         {"il", "Israel", false},
    {"in", "India", false},          {"it", "Italy", false},
    {"jp", "Japan", false},          {"kr", "Korea (South)", false},
    {"mil", "US Military", false},   {"mx", "Mexico", false},
    {"net", "Network", false},       {"nl", "Netherlands", false},
    {"no", "Norway", false},         {"nz", "New Zealand", false},
    {"org", "Organization", false},  {"pl", "Poland", false},
    {"pt", "Portugal", false},       {"ru", "Russian Federation", false},
    {"se", "Sweden", false},         {"sg", "Singapore", false},
    {"tw", "Taiwan", false},         {"us", "United States", false},
    {"za", "South Africa", false},
};

// The main window as it looks after a hunt for "red car".
std::shared_ptr<MainWindow> DemoWindow() {
  MainWindowSetup setup;
  setup.names = std::make_shared<plat::TableNameService>();
  setup.load_files = false;
  setup.discover_browser = false;
  setup.settings.deffile = "";
  setup.settings.version = 202;
  setup.settings.browser = "/usr/bin/firefox";
  setup.settings.proxy = "proxy.example.com";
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
  for (auto [code, name, on] : kDemoDomains) {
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
      {"Red cars and the people who love them", "http://www.redcarlovers.com/", "22K", 6},
  };
  for (const auto& h : hits) {
    ResultRecord r;
    r.title = h.title;
    r.url = h.url;
    r.size = h.size;
    r.profile = h.profile;
    r.type = WEB;
    r.visible = true;
    r.abstract = std::string("All about ") + h.title + ": clubs, pictures, sales and a forum.";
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
  using Opener = std::function<plat::Hwnd(MainWindow&)>;
  auto screen = [windows](const char* name, const Opener& open) {
    return ui::Screen{name, [windows, open] {
                        std::shared_ptr<MainWindow> w = DemoWindow();
                        if (!w) return plat::Hwnd{0};
                        windows->push_back(w);
                        return open(*w);
                      }};
  };
  return {
      screen("main", [](MainWindow& w) { return w.hwnd(); }),
      screen("about", [](MainWindow& w) { return w.OpenAbout(false); }),
      screen("status", [](MainWindow& w) { return w.OpenStatusWindow(false); }),
      screen("preferences", [](MainWindow& w) { return w.OpenPreferences(false); }),
      screen("engines", [](MainWindow& w) { return w.OpenEngines(false); }),
      screen("region", [](MainWindow& w) { return w.OpenRegion(false); }),
      screen("detail", [](MainWindow& w) { return w.OpenDetail(0); }),
      screen("results",
             [](MainWindow& w) {
               const plat::Hwnd h = w.OpenResultWindow(false);
               (void)ui::user::select(h, detail_ids::kList, 0);
               return h;
             }),
  };
}

}  // namespace queryhound
