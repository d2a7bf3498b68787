// The portal update: what the update thread does, step by step.
//
//   1. status "Updating Data";
//   2. GET base + "ad.asp?" + ID (the banner list); the update is done for
//      this period once it has returned;
//   3. an empty answer skips to step 10;
//   4. the answer is saved as "ads.dat" and read back; a first line "id~X"
//      gives the new ID;
//   5. a first ID ("none" before): "Welcome to sitedock" and the welcome
//      page opened once;
//   6. each banner line (file~key~image URL) fetches its image: more than
//      kMinBannerBytes is saved under the file's name and mapped
//      file~key; otherwise the old mapping lines for that file are kept;
//   7. mappings that contain a received line are dropped; the (sorted)
//      mapping list is saved as "ads.dat";
//   8. GET base + "links.asp?" + ID; more than kMinSiteListBytes replaces
//      "temp.dat";
//   9. stations.dat = "id~" + ID, "x##~" + base, the mappings, temp.dat's
//      lines; a missing temp.dat ends the update here;
//  10. the categories are rebuilt; 11. status "Program Updated".
//
// A request that fails ends the update where it is; files already written
// stay. Every file is replaced whole (temporary file, then rename).
//
// The update runs on its own thread and owns nothing of the window: it
// works on a copy of what it needs (UpdateInput) and reports every change
// through UpdateSink, whose owner applies it on the window thread.
//
//   UpdateResult r = RunUpdate(input, sink, stop);   // on the update thread
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "sitedock/engine/datafile.h"
#include "sitedock/engine/t_http.h"

namespace sitedock {

// A banner image of this many bytes or fewer is a failed download.
inline constexpr std::size_t kMinBannerBytes = 500;
// A site list of this many bytes or fewer is no list: temp.dat is kept.
inline constexpr std::size_t kMinSiteListBytes = 90;

// The status texts of an update.
inline constexpr const char* kStatusUpdating = "Updating Data";
inline constexpr const char* kStatusWelcome = "Welcome to sitedock";
inline constexpr const char* kStatusProgramUpdated = "Program Updated";
inline constexpr const char* kStatusDataUpdated = "Data Updated";
// Our own text for an update that ended on a failure.
inline constexpr const char* kStatusUpdateFailed = "Update Failed";

// File names in the data folder.
inline constexpr const char* kStationsFile = "stations.dat";
inline constexpr const char* kFavoritesFile = "favorites.dat";
inline constexpr const char* kAdsFile = "ads.dat";
inline constexpr const char* kTempFile = "temp.dat";

struct UpdateInput {
  std::string folder = ".";  // the data files' folder
  std::string base;          // base address, ends with "/"
  std::string id;            // the user's ID ("none" before one is given)
  Lines stations;            // the current station lines
  HttpSettings http;
};

// What an update reports, called on the update thread in this order of
// steps. The owner applies each on the window thread.
class UpdateSink {
 public:
  virtual ~UpdateSink() = default;
  virtual void Status(const std::string& text) = 0;
  virtual void UpdateDone() = 0;                         // the banner list arrived
  virtual void NewId(const std::string& id) = 0;         // line 1 of the banner list
  virtual void OpenWelcome(const std::string& url) = 0;  // the first ID was given
  virtual void NewStations(const Lines& stations) = 0;   // stations.dat was rewritten
  virtual void RebuildCategories() = 0;                  // step 10
};

enum class UpdateEnd { Updated, Failed, Stopped };

struct UpdateResult {
  UpdateEnd end = UpdateEnd::Failed;
  std::string error;  // what failed: "links.asp: The operation timed out"
};

// Runs the whole update; `stop` breaks it off at the next wait.
UpdateResult RunUpdate(const UpdateInput& input, UpdateSink& sink, const std::atomic<bool>& stop);

// A banner file name from the portal that may be written in the data
// folder: a plain name (no folder, not hidden) ending in ".gif".
bool IsBannerFileName(const std::string& name);

}  // namespace sitedock
