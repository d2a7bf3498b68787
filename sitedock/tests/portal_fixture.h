// What the portal tests share: a view that records what the window would
// show, a loopback portal on the fixture server, and a data folder.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "sitedock/engine/datafile.h"
#include "sitedock/engine/portal.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace sitedock::test {

// Long enough for any loopback exchange; a test that waits this long fails.
inline constexpr plat::Millis kDeadline{10000};

// A banner body of `n` bytes that starts like a GIF.
inline std::string GifBytes(std::size_t n) {
  std::string s = "GIF89a";
  s.resize(n, 'x');
  return s;
}

class RecordingView : public PortalView {
 public:
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void FillBox(Box box, const Lines& items, const std::string& text) override {
    lists[box] = items;
    texts[box] = text;
  }
  void SetBoxText(Box box, const std::string& text) override { texts[box] = text; }
  std::string BoxText(Box box) const override {
    auto it = texts.find(box);
    return it == texts.end() ? "" : it->second;
  }
  void ShowBanner(const std::string& path) override { banners.push_back(path); }
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  void SetStayOnTop(bool on) override { on_top = on; }
  Page CurrentPage() const override { return page; }

  std::string Status() const { return statuses.empty() ? "" : statuses.back(); }

  std::vector<std::string> statuses, banners, opened;
  std::map<Box, Lines> lists;
  std::map<Box, std::string> texts;
  bool on_top = true;
  Page page = Page::Sites;
};

// A portal at /portal/ of a fixture server: a banner list that assigns
// "u7" to a first visitor, two banner images, a site list.
struct LoopbackPortal {
  LoopbackPortal() {
    web.on("/portal/ad.asp?none", fixture::Response::text(BannerList("u7")));
    web.on("/portal/ad.asp",
           [this](const fixture::Request& r) { return fixture::Response::text(BannerList(r.query)); });
    web.on("/img/ad_1.gif", fixture::Response::text(GifBytes(800), "image/gif"));
    web.on("/img/ad_2.gif", fixture::Response::text(GifBytes(900), "image/gif"));
    web.on("/portal/links.asp", fixture::Response::text(SiteList()));
  }
  std::string Base() const { return web.url("/portal/"); }
  std::string BannerList(const std::string& id) const {
    return "id~" + id + "\r\nad_1.gif~space~" + web.url("/img/ad_1.gif") + "\r\nad_2.gif~books~" +
           web.url("/img/ad_2.gif") + "\r\n";
  }
  static std::string SiteList() {
    return "main~Space\r\nmain~Books\r\ns##~http://find.example/?q=\r\nSpace~Orbit~http://orbit.example/\r\n"
           "Books~Shelf~http://shelf.example/\r\n";
  }
  // The targets asked for, in order, "HEAD /portal/ad.asp?none" and so on.
  std::vector<std::string> Asked() const {
    std::vector<std::string> out;
    for (const fixture::Request& r : web.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }

  fixture::FixtureServer web;
};

// A data folder with the given files.
struct DataFolder {
  explicit DataFolder(const std::map<std::string, Lines>& files) {
    for (const auto& [name, lines] : files) (void)SaveLines(dir.file(name), lines);
  }
  std::string Text(const std::string& name) const { return LoadBytes(dir.file(name)).value_or("<missing>"); }
  Lines Read(const std::string& name) const { return LoadLines(dir.file(name)).value_or(Lines{"<missing>"}); }
  fixture::TempDir dir{"sitedock"};
};

// A portal on a data folder, with its view and the ends of its updates.
struct Harness {
  Harness(const std::map<std::string, Lines>& files, const std::string& portal_address) : data(files) {
    PortalSettings settings;
    settings.folder = data.dir.path();
    settings.portal = portal_address;
    settings.http.timeout = kDeadline;
    portal = std::make_unique<Portal>(settings, view);
    portal->UpdateEnded = [this](const UpdateResult& r) { results.push_back(r); };
  }
  // Runs `start` (an update starter) and the loop until an update has
  // ended; false when none ended within the deadline.
  template <class F>
  bool Update(F start) {
    const std::size_t before = results.size();
    start();
    return plat::EventLoop::current().spin_until([&] { return results.size() > before && !portal->Updating(); },
                                                 kDeadline);
  }
  UpdateEnd LastEnd() const { return results.empty() ? UpdateEnd::Stopped : results.back().end; }

  DataFolder data;
  RecordingView view;
  std::unique_ptr<Portal> portal;
  std::vector<UpdateResult> results;
};

}  // namespace sitedock::test
