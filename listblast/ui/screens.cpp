/*
 * Builds the demo windows drawn by the screens mode. Each named screen calls a shared factory that
 * makes a fresh demo form, filled with two sites and a list of engines, and returns the window to
 * draw. That window is either the form itself or a sheet, about box, loading or status window
 * opened over it. The factory keeps every form in a vector that all the screen lambdas share, so a
 * form stays alive after its raw pointer is handed out. If a form cannot be created, its screen
 * gets window handle 0.
 */
#include "listblast/ui/screens.h"

#include <memory>
#include <string>

#include "listblast/ui/formview.h"
#include "listblast/ui/frame.h"
#include "listblast/ui/sheets.h"

namespace listblast {

namespace ui = plat::ui;

namespace {

// Each name fills both the form's engine table and its all-engines list.
constexpr const char* kDemoEngines[] = {"AltaVista",      "Excite",     "HotBot",      "Infoseek",
                                        "LinkStar",       "Lycos",      "Magellan",    "NetCreations",
                                        "Starting Point", "WebCrawler", "What-U-Seek", "Yahoo! Listings"};

// A form with two sites and a few engines chosen; no engine file is read.
std::shared_ptr<FORMVIEW> DemoForm() {
  auto form = std::make_shared<FORMVIEW>();
  // A failed Create gives null, which every screen turns into window handle 0.
  if (!form->Create()) return nullptr;
  const plat::Hwnd h = form->hwnd();
  for (const char* name : kDemoEngines) {
    form->engines.Append(name, "", "", "", "http://www." + std::string(name) + ".example/add.html", "");
    ui::list_add(h, IDC_ALL_ENGINES, name);
  }
  // This runs after the loop, so each chosen name is already in the table and the list.
  for (const char* name : {"HotBot", "Lycos", "WebCrawler"}) form->ChooseEngine(name);
  form->pers = PersProp::NewProject();
  form->pers.first = "Ann";
  form->pers.last = "Lee";
  form->pers.company = "Lee Garden Supplies";
  form->pers.email = "ann@lee-garden.example";
  form->sheets[0].prop.url = "http://www.lee-garden.example/";
  form->sheets[0].prop.title = "Lee Garden Supplies";
  // The list has ten entries, three filled and the rest empty.
  form->sheets[0].prop.keywords = {"seeds", "garden tools", "compost", "", "", "", "", "", "", ""};
  form->sheets[0].desc.description = "Seeds, tools and compost for the home garden.";
  form->sheets[1].prop.url = "http://www.lee-garden.example/ann/";
  // The second slot has only a URL and the personal category.
  form->sheets[1].desc.category = kPersonalCategory;
  // Both slots are filled before they are added, and FirstShow comes last.
  form->AddSite(0);
  form->AddSite(1);
  form->FirstShow();
  return form;
}

}  // namespace

std::vector<ui::Screen> Screens() {
  // The forms live as long as the list: each screen's window is closed by
  // the caller, and a form outlives its window safely.
  auto forms = std::make_shared<std::vector<std::shared_ptr<FORMVIEW>>>();
  // Every call builds a new form, so each screen starts from the same demo state, independent of
  // the others.
  auto form = [forms]() -> FORMVIEW* {
    std::shared_ptr<FORMVIEW> f = DemoForm();
    if (!f) return nullptr;
    forms->push_back(f);
    return f.get();
  };
  return {
      {"main",
       [form] {
         FORMVIEW* f = form();
         return f ? f->hwnd() : 0;
       }},
      {"personal",
       [form] {
         FORMVIEW* f = form();
         return f ? ShowPersonalSheet(f->hwnd(), f->pers) : 0;
       }},
      {"url-details",
       [form] {
         FORMVIEW* f = form();
         // Page 0 is "URL Details"; the next screen opens page 1, "Description".
         return f ? ShowSiteSheet(f->hwnd(), f->sheets[0], 0) : 0;
       }},
      {"description",
       [form] {
         FORMVIEW* f = form();
         return f ? ShowSiteSheet(f->hwnd(), f->sheets[0], 1) : 0;
       }},
      {"about",
       [form] {
         FORMVIEW* f = form();
         return f ? ShowAbout(f->hwnd()) : 0;
       }},
      {"loading",
       [form] {
         FORMVIEW* f = form();
         return f ? f->ShowLoadingWindow("Yahoo! Listings", 12) : 0;
       }},
      {"status",
       [form] {
         FORMVIEW* f = form();
         if (!f) return plat::Hwnd{0};
         // The status window for slot 0 is opened with three chosen engine names and slot 0's URL.
         PropSheet& w = f->StatusWindow(0);
         const std::vector<std::string> chosen = {"HotBot", "Lycos", "WebCrawler"};
         if (!w.Open(*f, 0, chosen, f->sheets[0].prop.url)) return plat::Hwnd{0};
         const plat::Hwnd h = w.hwnd();
         // Rows 0 and 1 get results, and the counters show one each. Progress 2 matches two of the
         // three engines finished.
         ui::list_set_text(h, IDC_STATUS_LIST, 0, kStatusColumnStatus, "Success");
         ui::list_set_text(h, IDC_STATUS_LIST, 1, kStatusColumnStatus, "URL not found");
         ui::set_int(h, IDC_WAITING, 1);
         ui::set_int(h, IDC_PASSED, 1);
         ui::set_int(h, IDC_FAILED, 1);
         ui::progress_set_pos(h, IDC_PROGRESS, 2);
         return h;
       }},
  };
}

}  // namespace listblast
