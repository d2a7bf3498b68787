// Portal: the behaviour of sitedock's form, without the window. It holds
// the form's state (station and favourite lines, base address, ID, banner,
// tick count, update done, categories, held-key text), runs the update
// thread and carries out every handler; the window (sitedock/ui) and the
// command line are views of it through PortalView.
//
//   Portal portal(settings, view);       // on the window thread
//   portal.FormCreate();                 // load the files, fill the boxes
//   portal.FormActivate();               // first update (when a portal is set)
//   ... every 90 s: portal.Timer1Timer();  user actions: Button4Click(), ...
//   portal.FormClose();                  // stops a running update
//
// Threads: every method is called on the window thread. The update runs on
// TWinThread's thread with a copy of what it needs; each change it makes to
// the state (ID, update done, station lines, categories, status text) is
// posted to the window thread and applied there. One update at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sitedock/engine/datafile.h"
#include "sitedock/engine/stations.h"
#include "sitedock/engine/t_http.h"
#include "sitedock/engine/update.h"
#include "sitedock/engine/winthread.h"

namespace sitedock {

// The banner timer's period: 90 s; every tenth tick an update is due.
inline constexpr unsigned kTimer1Interval = 90000;
inline constexpr int kTicksPerUpdate = 10;

// The selection boxes and pages of the window.
enum class Box { Category, Site, Favorites };  // ComboBox1, ComboBox2, ComboBox3
enum class Page { Sites, Favorites, Find, Url };

// Status texts of the window's actions.
inline constexpr const char* kStatusRecordAdded = "Record Added";
inline constexpr const char* kStatusRecordDeleted = "Record Deleted";
inline constexpr const char* kStatusAdvertiser = "Linking to advertiser";
inline constexpr const char* kStatusHelp = "Opening sitedock Help File";
// Our own texts: what the start-up and the actions could not do.
inline constexpr const char* kStatusNoStations = "No stations.dat: no sites yet";
inline constexpr const char* kStatusNoFavorites = "No favorites.dat: no favourites yet";
inline constexpr const char* kStatusNoPortal = "No portal address: updates are off";
inline constexpr const char* kStatusNoPortalPages = "No portal address: no portal pages";
inline constexpr const char* kStatusFavoritesNotSaved = "Could not save favorites.dat";

// What the portal shows and asks of its window (or of the command line).
class PortalView {
 public:
  virtual ~PortalView() = default;
  virtual void SetStatus(const std::string& text) = 0;
  // Replaces the box's items and shows `text` in it.
  virtual void FillBox(Box box, const Lines& items, const std::string& text) = 0;
  virtual void SetBoxText(Box box, const std::string& text) = 0;
  virtual std::string BoxText(Box box) const = 0;
  // Loads the banner file (a path) into all four banners, animated.
  virtual void ShowBanner(const std::string& path) = 0;
  // The shell's "open" of a URL; nothing is reported when it fails.
  virtual void OpenUrl(const std::string& url) = 0;
  virtual void SetStayOnTop(bool on) = 0;
  virtual Page CurrentPage() const = 0;
};

// The address the URL page's Go opens: "http://" + what was typed, or
// what was typed when it already begins with "http://" or "https://" (in
// any case), which would otherwise open as "http://https://...".
std::string WithWebScheme(const std::string& address);

struct PortalSettings {
  std::string folder = ".";  // the data files' folder
  std::string portal;        // the built-in portal address; empty: no updates
  HttpSettings http;
};

class Portal {
 public:
  Portal(PortalSettings settings, PortalView& view);
  ~Portal();  // stops a running update
  Portal(const Portal&) = delete;
  Portal& operator=(const Portal&) = delete;

  // Start-up, updates and the timer.
  void FormCreate();
  void FormActivate() { StartUpdate(); }
  void UpdateNow1Click() { StartUpdate(); }
  void Timer1Timer();
  void FormClose();  // Exit1Click too: stops a running update

  // The lists.
  void search();  // the site box from the current category
  void mems();    // sorts the favourite lines
  void stored();  // mems, then the favourites box

  // The window's actions.
  void Button4Click();  // Go on "Sites" and "Favorites"
  void launch();
  void addstore();    // Add1Click, Button1Click
  void deleteitem();  // DeleteItem1Click, Button3Click
  void GIFImage1Click();
  void Button5Click(const std::string& query);    // Find, with Edit1's text
  void Button6Click(const std::string& address);  // URL Go, with Edit2's text
  void About1Click();                             // Help
  void Customize1Click();
  void OKButtonClick();  // the about box's OK: stay on top
  void ComboBox1Change();
  void KeyDown(Box box);  // ComboBox1KeyDown, ComboBox2KeyDown, ComboBox3KeyDown
  void KeyUp(Box box);    // ComboBox1KeyUp, ComboBox2KeyUp, ComboBox3KeyUp

  // State.
  const Lines& StationLines() const { return stations_; }
  const Lines& FavoriteLines() const { return favourites_; }
  const Lines& CategoryList() const { return categories_; }
  const std::string& BaseAddressNow() const { return base_; }
  const std::string& Id() const { return id_; }
  const std::string& Banner() const { return banner_; }
  const std::string& Held() const { return held_; }
  int TickCount() const { return ticks_; }
  bool UpdateDone() const { return update_done_; }
  bool Updating() const { return WinThread1.ThreadsRunning() > 0; }
  std::string Path(const std::string& name) const { return settings_.folder + "/" + name; }

  // Heard after an update ended (after "Data Updated" when it updated):
  // how it ended and, when it failed, why.
  std::function<void(const UpdateResult&)> UpdateEnded;

 private:
  class Sink;
  void StartUpdate();
  void WinThread1ThreadProc(const std::atomic<bool>& stop, const UpdateInput& input);
  void WinThread1ThreadTerminate();
  void RebuildCategories();
  // Runs `task` on the window thread while the portal lives.
  void Post(std::function<void(Portal&)> task);
  void Note(const std::string& text);  // a start-up note in the status bar
  bool SaveFavorites();
  void Open(const std::string& url) { view_.OpenUrl(url); }

  PortalSettings settings_;
  PortalView& view_;
  Lines stations_, favourites_, categories_;
  std::string base_;
  std::string id_ = kNoId;
  std::string banner_ = kDefaultBanner;
  std::string held_ = kNone;
  int ticks_ = 0;
  bool update_done_ = true;
  bool portal_noted_ = false;
  std::string notes_;
  UpdateResult last_;
  std::shared_ptr<plat::EventLoop::Handle> loop_;
  // Cleared when the portal goes: tasks posted by the update find it gone.
  std::shared_ptr<Portal*> self_;
  TWinThread WinThread1;
};

}  // namespace sitedock
