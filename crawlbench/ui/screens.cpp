/*
 * Lists every window of the program under a name, each with an opener returning its handle. The
 * "main" opener builds a demo frame with a small sample site. The demo is kept in a vector shared
 * by that opener's copies, because the window needs its Crawler and CMainFrame alive after the
 * opener returns.
 */
#include "crawlbench/ui/screens.h"

#include <memory>
#include <string>

#include "crawlbench/engine/document.h"
#include "crawlbench/ui/dialogs.h"
#include "crawlbench/ui/ids.h"
#include "crawlbench/ui/main_frame.h"

namespace crawlbench::ui {

namespace pu = plat::ui;

namespace {

// The main frame as it looks after exploring a small site: pages in the
// tree in each state, files in the list, the counters and the activity bar.
struct DemoFrame {
  // The crawler is declared first, so it is built before the frame that holds a reference to it
  // and destroyed after it.
  Crawler crawler;
  CMainFrame frame{crawler, FrameSettings{}};
};

// Returns 0 when the window cannot be made; the demo is then released, not kept.
plat::Hwnd OpenDemoFrame(std::vector<std::shared_ptr<DemoFrame>>& keep) {
  auto demo = std::make_shared<DemoFrame>();
  if (!demo->frame.Create()) return 0;
  CrawlerFrame& f = demo->frame.frame();
  const std::string site = "http://www.example.com";
  // The parent is stored before Add so the document places the item under it; the node it gets is
  // read back later from own_node.
  auto add = [&f](const std::string& url, NodeHandle parent) {
    auto* item = new CUrlItem(url);
    item->parent_node.store(parent);
    f.document().Add(item);
    return item;
  };
  CUrlItem* root = add(site + "/index.html", 0);
  NodeHandle top = root->own_node.load();
  f.tree().SetImage(top, 2);
  CUrlItem* news = add(site + "/news/index.html", top);
  f.tree().SetImage(news->own_node.load(), 2);
  add(site + "/news/archive.html", news->own_node.load());
  CUrlItem* docs = add(site + "/docs/", top);
  f.tree().SetImage(docs->own_node.load(), 1);
  add(site + "/about.html", top);
  add(site + "/gallery/index.html", top);
  // Each file's size grows by 9731: 21731, 31462, 41193, 50924, 60655 and 70386.
  int size = 12000;
  for (const char* file : {"/files/setup.exe", "/files/tools.zip", "/gallery/sunset.jpg", "/gallery/harbour.jpg",
                           "/media/intro.avi", "/gallery/logo.gif"}) {
    auto* item = new CUrlItem(site + file);
    item->size.store(size += 9731);
    item->size_state.store(kSizeKnown);
    f.document().Add(item);
  }
  // This path bypasses Proc, so the model's selection and the control's selection are set
  // separately.
  f.tree().selection = news->own_node.load();
  const plat::Hwnd h = demo->frame.hwnd();
  pu::tree_select(h, kSiteTreeId, demo->frame.panes().ControlNode(news->own_node.load()));
  for (NodeHandle n : {top, news->own_node.load()})
    pu::tree_expand(h, kSiteTreeId, demo->frame.panes().ControlNode(n), true);
  // Written straight into the status bar, not through the frame's status; a later refresh replaces
  // them with frame_->status().
  pu::status_set_pane_text(h, IDW_STATUS_BAR, 0, "Browsing " + site + "/docs/");
  pu::status_set_pane_text(h, IDW_STATUS_BAR, 2, "01");
  pu::status_set_pane_text(h, IDW_STATUS_BAR, 3, "0002");
  pu::status_set_meter(h, IDW_STATUS_BAR, 1, 60);
  pu::show_window(h, true);
  keep.push_back(demo);
  return h;
}

}  // namespace

std::vector<pu::Screen> Screens() {
  auto frames = std::make_shared<std::vector<std::shared_ptr<DemoFrame>>>();
  return {
      {"main", [frames] { return OpenDemoFrame(*frames); }},
      {"options", [] { return OpenOptionsForScreen(); }},
      {"addsite", [] { return OpenAddSiteForScreen(); }},
      {"findfile", [] { return OpenFindForScreen(FindTarget::kFiles); }},
      {"findsite", [] { return OpenFindForScreen(FindTarget::kSites); }},
      {"about", [] { return OpenAboutForScreen(); }},
  };
}

}  // namespace crawlbench::ui
