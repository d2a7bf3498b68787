/*
 * Implements Portal: the form's handlers run on the window thread and change its state, and a view
 * shows that state. StartUpdate copies what an update needs into an UpdateInput and runs RunUpdate
 * on WinThread1. Sink turns each report from the update into a task that Post queues on the window
 * thread's loop. Post holds only a weak reference to self_, so a task that arrives after the
 * portal is destroyed does nothing. FormCreate must run first, because it loads the files and
 * fills the boxes that search, launch and the key handlers read.
 */
#include "sitedock/engine/portal.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace sitedock {

std::string WithWebScheme(const std::string& address) {
  auto starts = [&](const std::string& scheme) {
    if (address.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const auto c = static_cast<unsigned char>(address[i]);
      if (static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://") ? address : "http://" + address;
}

// The update's reports, each posted to the window thread.
class Portal::Sink : public UpdateSink {
 public:
  // Holds a reference only; each report copies its argument into the posted task, since the
  // caller's value may be gone by the time the task runs.
  explicit Sink(Portal& portal) : portal_(portal) {}

  void Status(const std::string& text) override {
    portal_.Post([text](Portal& p) { p.view_.SetStatus(text); });
  }
  void UpdateDone() override {
    portal_.Post([](Portal& p) { p.update_done_ = true; });
  }
  void NewId(const std::string& id) override {
    portal_.Post([id](Portal& p) { p.id_ = id; });
  }
  void OpenWelcome(const std::string& url) override {
    portal_.Post([url](Portal& p) { p.Open(url); });
  }
  void NewStations(const Lines& stations) override {
    portal_.Post([stations](Portal& p) { p.stations_ = stations; });
  }
  void RebuildCategories() override {
    portal_.Post([](Portal& p) { p.RebuildCategories(); });
  }

 private:
  Portal& portal_;
};

// The constructor takes the loop of the thread it runs on, so it must be built on the window
// thread.
Portal::Portal(PortalSettings settings, PortalView& view)
    : settings_(std::move(settings)),
      view_(view),
      loop_(plat::EventLoop::current().handle()),
      self_(std::make_shared<Portal*>(this)) {
  WinThread1.OnTerminate = [this] { WinThread1ThreadTerminate(); };
}

Portal::~Portal() {
  *self_ = nullptr;
  WinThread1.Stop();
}

void Portal::Post(std::function<void(Portal&)> task) {
  std::weak_ptr<Portal*> self = self_;
  // A loop that has ended takes nothing more; the portal is gone with it.
  (void)loop_->post([self, task = std::move(task)] {
    // The task runs only if the shared pointer still exists and has not been cleared.
    if (std::shared_ptr<Portal*> p = self.lock(); p && *p) task(**p);
  });
}

void Portal::Note(const std::string& text) {
  // Notes pile up. With both files missing the status reads the stations note, "; ", then the
  // favourites note.
  notes_ = notes_.empty() ? text : notes_ + "; " + text;
  view_.SetStatus(notes_);
}

void Portal::FormCreate() {
  update_done_ = true;
  id_ = kNoId;
  banner_ = kDefaultBanner;
  // The default banner is shown before any file is read.
  view_.ShowBanner(Path(banner_));
  ticks_ = 0;
  std::optional<Lines> stations = LoadLines(Path(kStationsFile));
  std::optional<Lines> favourites = LoadLines(Path(kFavoritesFile));
  stations_ = stations.value_or(Lines{});
  favourites_ = favourites.value_or(Lines{});
  if (!stations) Note(kStatusNoStations);
  if (!favourites) Note(kStatusNoFavorites);
  // The ID comes from the first station line; kNoId when that line lacks the ID marker.
  id_ = ReadId(stations_);
  categories_ = Categories(stations_);
  view_.FillBox(Box::Category, categories_, categories_.empty() ? "" : categories_.front());
  // A base line in stations.dat overrides the built-in portal address.
  base_ = BaseAddress(settings_.portal, stations_);
  // search reads the category box, so it must follow the FillBox above.
  search();
  stored();
}

void Portal::search() {
  // Fills the site box from whatever category text the box currently shows.
  Lines sites = SitesOf(stations_, view_.BoxText(Box::Category));
  const std::string first = sites.empty() ? "" : sites.front();
  view_.FillBox(Box::Site, sites, first);
}

void Portal::mems() { SortNoCase(favourites_); }

void Portal::stored() {
  mems();
  Lines names = FavoriteNames(favourites_);
  const std::string first = names.empty() ? "" : names.front();
  view_.FillBox(Box::Favorites, names, first);
}

void Portal::RebuildCategories() {
  // The category the user sees is kept across the refill.
  const std::string shown = view_.BoxText(Box::Category);
  categories_ = Categories(stations_);
  view_.FillBox(Box::Category, categories_, shown);
}

void Portal::Timer1Timer() {
  // The flag is cleared on every tenth tick, about every 15 minutes at 90 s a tick. It stays false
  // until the update reports UpdateDone, so each later tick starts another update once none is
  // running.
  if (++ticks_ >= kTicksPerUpdate) {
    update_done_ = false;
    ticks_ = 0;
  }
  banner_ = NextBanner(banner_, stations_);
  view_.ShowBanner(Path(banner_));
  if (!Updating() && !update_done_) StartUpdate();
}

void Portal::StartUpdate() {
  // Only one update at a time.
  if (Updating()) return;
  if (base_.empty()) {
    // portal_noted_ makes the missing-portal note appear once, however many ticks ask for an
    // update.
    if (!portal_noted_) Note(kStatusNoPortal);
    portal_noted_ = true;
    return;
  }
  UpdateInput input;
  input.folder = settings_.folder;
  input.base = base_;
  input.id = id_;
  input.stations = stations_;
  input.http = settings_.http;
  // The input is captured by value, so the thread works on its own copy of the station lines and
  // never touches stations_.
  WinThread1.ThreadProc = [this, input](const std::atomic<bool>& stop) { WinThread1ThreadProc(stop, input); };
  if (!WinThread1.Execute()) view_.SetStatus(std::string(kStatusUpdateFailed) + ": no thread");
}

// On the update thread: the update, then its end reported to the window.
void Portal::WinThread1ThreadProc(const std::atomic<bool>& stop, const UpdateInput& input) {
  // The sink lives on the update thread's stack; everything it reports reaches the portal through
  // Post.
  Sink sink(*this);
  UpdateResult result = RunUpdate(input, sink, stop);
  if (result.end == UpdateEnd::Failed) sink.Status(kStatusUpdateFailed);
  // last_ is written on the window thread, through Post, like every other change from the update.
  Post([result](Portal& p) { p.last_ = result; });
  // "Program Updated", then the thread stops itself.
  WinThread1.Stop();
}

void Portal::WinThread1ThreadTerminate() {
  // Only an update that ended Updated changes the status.
  if (last_.end == UpdateEnd::Updated) view_.SetStatus(kStatusDataUpdated);
  if (UpdateEnded) UpdateEnded(last_);
}

void Portal::FormClose() { WinThread1.Stop(); }

void Portal::Button4Click() {
  // The held key text goes to the status first; held_ is cleared only after launch.
  view_.SetStatus(held_);
  launch();
  held_ = kNone;
}

void Portal::launch() {
  const Page page = view_.CurrentPage();
  if (page == Page::Sites) {
    const std::string site = view_.BoxText(Box::Site);
    // The key is "category~site~". Every station line holding it opens one page, so two matching
    // lines open two pages.
    for (const std::string& url : LaunchUrls(stations_, view_.BoxText(Box::Category) + "~" + site + "~")) {
      view_.SetStatus("Linking to " + site + " site");
      Open(url);
    }
  } else if (page == Page::Favorites) {
    const std::string name = view_.BoxText(Box::Favorites);
    // An empty name would make the key "~", matching almost every line.
    if (name.empty()) return;
    for (const std::string& url : LaunchUrls(favourites_, name + "~")) {
      view_.SetStatus("Linking to " + name + " site");
      Open(url);
    }
  }
}

bool Portal::SaveFavorites() {
  if (SaveLines(Path(kFavoritesFile), favourites_)) return true;
  view_.SetStatus(kStatusFavoritesNotSaved);
  return false;
}

void Portal::addstore() {
  held_ = kNone;
  if (view_.CurrentPage() == Page::Favorites) return;
  std::optional<std::string> fav = FavoriteFor(stations_, view_.BoxText(Box::Category), view_.BoxText(Box::Site));
  // fav is the matching line's text after "category~", so it begins with the site name.
  if (!fav) return;  // no station line holds the site (an empty list)
  // A favourite is skipped when any existing line contains its text.
  const bool known = std::any_of(favourites_.begin(), favourites_.end(),
                                 [&](const std::string& l) { return Contains(l, *fav); });
  if (known) return;
  favourites_.push_back(*fav);
  view_.SetStatus(kStatusRecordAdded);
  stored();
  (void)SaveFavorites();  // a failure is shown in the status bar
}

void Portal::deleteitem() {
  // Deletes only while the favourites page is shown.
  if (view_.CurrentPage() != Page::Favorites) return;
  const std::string name = view_.BoxText(Box::Favorites);
  // An empty box would be contained in every line: it deletes nothing.
  if (!name.empty()) {
    // Every favourite line containing the name goes, not just the first.
    favourites_.erase(
        std::remove_if(favourites_.begin(), favourites_.end(), [&](const std::string& l) { return Contains(l, name); }),
        favourites_.end());
  }
  stored();
  // The deleted status appears only when the file was written.
  if (SaveFavorites()) view_.SetStatus(kStatusRecordDeleted);
}

void Portal::GIFImage1Click() {
  const std::string key = BannerKey(stations_, banner_);
  if (key == kNone) return;
  if (base_.empty()) {  // no portal to ask where the advertiser is
    view_.SetStatus(kStatusNoPortalPages);
    return;
  }
  view_.SetStatus(kStatusAdvertiser);
  Open(base_ + "redirect.asp?site=" + key + "&id=" + id_);
  // Drops stay-on-top; OKButtonClick turns it back on.
  view_.SetStayOnTop(false);
}

void Portal::Button5Click(const std::string& query) {
  view_.SetStatus("Searching for " + query);
  // Spaces become "+": "red cars" is appended as "red+cars".
  Open(SearchPrefix(stations_) + SearchQuery(query));
  held_ = kNone;
}

void Portal::Button6Click(const std::string& address) {
  view_.SetStatus(kStatusWelcome);
  Open(WithWebScheme(address));
}

void Portal::About1Click() {
  if (settings_.portal.empty()) {
    view_.SetStatus(kStatusNoPortalPages);
    return;
  }
  view_.SetStatus(kStatusHelp);
  // Uses the built-in address, not base_, so a base line in stations.dat does not change it.
  Open(settings_.portal + "using.asp?" + id_);
  view_.SetStayOnTop(false);
}

void Portal::Customize1Click() {
  held_ = kNone;
  if (settings_.portal.empty()) {
    view_.SetStatus(kStatusNoPortalPages);
    return;
  }
  Open(settings_.portal + "custom.asp?" + id_);
}

void Portal::OKButtonClick() { view_.SetStayOnTop(true); }

void Portal::ComboBox1Change() {
  // Ignored while a key is held, so typing in a box does not refill the site box on every
  // keystroke.
  if (held_ != kNone) return;
  const Lines names = FavoriteNames(favourites_);
  view_.SetBoxText(Box::Favorites, names.empty() ? "" : names.front());
  view_.SetStatus(view_.BoxText(Box::Category));
  search();
}

void Portal::KeyDown(Box box) {
  // Only the first key down records the text; later keys keep it until KeyUp clears it.
  if (held_ == kNone) held_ = view_.BoxText(box);
}

void Portal::KeyUp(Box box) {
  switch (box) {
    case Box::Category:
      view_.FillBox(Box::Category, categories_, held_);
      view_.SetStatus(held_);
      break;
    // The site box is refilled for the current category, with the held text shown.
    case Box::Site: view_.FillBox(Box::Site, SitesOf(stations_, view_.BoxText(Box::Category)), held_); break;
    case Box::Favorites: view_.SetBoxText(Box::Favorites, held_); break;
  }
  held_ = kNone;
}

}  // namespace sitedock
