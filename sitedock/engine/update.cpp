#include "sitedock/engine/update.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "sitedock/engine/stations.h"

namespace sitedock {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One banner line of the received list: file~key~image URL.
struct BannerLine {
  std::string name, key, url;
};

BannerLine SplitBannerLine(const std::string& line) {
  BannerLine b;
  const std::size_t first = line.find('~');
  b.name = line.substr(0, first);
  const std::string rest = line.substr(first + 1);
  const std::size_t second = rest.find('~');
  b.key = rest.substr(0, second);
  if (second != std::string::npos) b.url = rest.substr(second + 1);
  return b;
}

// The steps of one update, sharing its state.
class Update {
 public:
  Update(const UpdateInput& in, UpdateSink& sink, const std::atomic<bool>& stop)
      : in_(in), sink_(sink), stop_(stop), id_(in.id) {}

  UpdateResult Run() {
    sink_.Status(kStatusUpdating);
    T_HTTP http = Get("ad.asp?" + id_);
    if (!http.Action()) {
      (void)FailRequest("ad.asp", http);
      return result_;
    }
    sink_.UpdateDone();
    if (http.Size() > 0) {
      if (!TakeBannerList(http)) return result_;
      if (!FetchBanners()) return result_;
      if (!SaveMapping()) return result_;
      if (!FetchSiteList()) return result_;
      if (!RewriteStations()) return result_;
    }
    sink_.RebuildCategories();
    sink_.Status(kStatusProgramUpdated);
    return {UpdateEnd::Updated, ""};
  }

 private:
  std::string Path(const std::string& name) const { return in_.folder + "/" + name; }

  // The component set up for base + `page`, no-cache on.
  T_HTTP Get(const std::string& page) const {
    T_HTTP http(in_.http, &stop_);
    http.URL = in_.base + page;
    http.NoCache = true;
    return http;
  }

  // A failed request ends the update: false, with the result set.
  bool FailRequest(const std::string& what, const T_HTTP& http) { return Fail(what + ": " + http.ErrorText()); }
  bool Fail(const std::string& why) {
    result_ = {stop_.load() ? UpdateEnd::Stopped : UpdateEnd::Failed, why};
    return false;
  }

  // Steps 4 and 5: ads.dat, the ID, the welcome page.
  bool TakeBannerList(const T_HTTP& http) {
    if (!http.SaveToFile(Path(kAdsFile))) return Fail("cannot write ads.dat");
    std::optional<Lines> list = LoadLines(Path(kAdsFile));
    if (!list) return Fail("cannot read ads.dat");
    received_ = std::move(*list);
    const std::string old_id = id_;
    if (!received_.empty() && Contains(received_.front(), kIdMarker)) {
      id_ = After(received_.front(), kIdMarker);
      sink_.NewId(id_);
    }
    if (old_id == kNoId && id_ != kNoId) {
      sink_.Status(kStatusWelcome);
      sink_.OpenWelcome(in_.base + "welcome.asp?" + id_);
    }
    return true;
  }

  // The old mapping of banner `name`: every station line after the first
  // that contains it.
  void KeepOldMapping(const std::string& name) {
    for (std::size_t i = 1; i < in_.stations.size(); ++i)
      if (Contains(in_.stations[i], name)) mapping_.push_back(in_.stations[i]);
  }

  // Step 6: each banner's image, or its old mapping.
  bool FetchBanners() {
    for (std::size_t i = 1; i < received_.size(); ++i) {
      if (!Contains(received_[i], "~")) continue;
      const BannerLine b = SplitBannerLine(received_[i]);
      // A name that is not a plain .gif name, or a line without an image
      // address, is taken as a failed download: nothing is fetched or written.
      if (!IsBannerFileName(b.name) || b.url.empty()) {
        KeepOldMapping(b.name);
        continue;
      }
      T_HTTP http(in_.http, &stop_);
      http.URL = b.url;
      http.NoCache = true;
      if (!http.Action()) return FailRequest(b.name, http);
      if (http.Size() > kMinBannerBytes) {
        if (!http.SaveToFile(Path(b.name))) return Fail("cannot write " + b.name);
        mapping_.push_back(b.name + "~" + b.key);
      } else {
        KeepOldMapping(b.name);
      }
    }
    SortNoCase(mapping_);
    return true;
  }

  // Step 7: drop the mappings that contain a received line, save ads.dat.
  // An empty received line is contained in every text; it removes nothing.
  bool SaveMapping() {
    auto contains_received = [&](const std::string& entry) {
      return std::any_of(received_.begin(), received_.end(),
                         [&](const std::string& r) { return !r.empty() && Contains(entry, r); });
    };
    mapping_.erase(std::remove_if(mapping_.begin(), mapping_.end(), contains_received), mapping_.end());
    if (!SaveLines(Path(kAdsFile), mapping_)) return Fail("cannot write ads.dat");
    return true;
  }

  // Step 8: the site list into temp.dat when it is long enough.
  bool FetchSiteList() {
    T_HTTP http = Get("links.asp?" + id_);
    if (!http.Action()) return FailRequest("links.asp", http);
    if (http.Size() > kMinSiteListBytes && !http.SaveToFile(Path(kTempFile))) return Fail("cannot write temp.dat");
    return true;
  }

  // Step 9: the new station list.
  bool RewriteStations() {
    std::optional<Lines> sites = LoadLines(Path(kTempFile));
    if (!sites) return Fail("temp.dat is missing");
    Lines stations;
    stations.push_back(kIdMarker + id_);
    stations.push_back(kBaseMarker + in_.base);
    stations.insert(stations.end(), mapping_.begin(), mapping_.end());
    stations.insert(stations.end(), sites->begin(), sites->end());
    if (!SaveLines(Path(kStationsFile), stations)) return Fail("cannot write stations.dat");
    sink_.NewStations(stations);
    return true;
  }

  const UpdateInput& in_;
  UpdateSink& sink_;
  const std::atomic<bool>& stop_;
  std::string id_;
  Lines received_;
  Lines mapping_;
  UpdateResult result_;
};

}  // namespace

bool IsBannerFileName(const std::string& name) {
  constexpr std::size_t kExtLength = 4;  // ".gif"
  if (name.size() <= kExtLength || name[0] == '.') return false;
  if (name.find_first_of("/\\:") != std::string::npos) return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  std::string ext = name.substr(name.size() - kExtLength);
  std::transform(ext.begin(), ext.end(), ext.begin(), LowerAscii);
  return ext == ".gif";
}

UpdateResult RunUpdate(const UpdateInput& input, UpdateSink& sink, const std::atomic<bool>& stop) {
  return Update(input, sink, stop).Run();
}

}  // namespace sitedock
