// The dialogs the main window opens, as window model templates with their
// control ids: Preferences (103), Search Engines (165), Select Region
// (157), the modeless detail window (162) and the result window (167).
// Their procedures live with the main window (main_dialogs.cpp), which owns
// the lists they change; the pure parts they share are here.
//
//   ui::do_modal(PreferencesTemplate(), proc, main);
//   RegionPage page = RegionPageAt(domains.size(), first);   // what the region dialog shows
//   std::string filter = FilterFromRecords(results);          // the result window's filter
#pragma once

#include <cstddef>
#include <string>

#include "platform/ui/names.h"
#include "platform/ui/ui.h"
#include "queryhound/engine/results.h"

namespace queryhound {

// Template numbers, for scripts (`window 157`).
namespace dialog_numbers {
constexpr int kMain = 101;
constexpr int kAbout = 102;
constexpr int kPreferences = 103;
constexpr int kStatus = 127;
constexpr int kRegion = 157;
constexpr int kDetail = 162;
constexpr int kEngines = 165;
constexpr int kResults = 167;
}  // namespace dialog_numbers

// Preferences (103).
namespace pref_ids {
constexpr int kBrowser = 1005;
constexpr int kProxy = 1006;
constexpr int kPort = 1307;
constexpr int kTimeout = 1292;
constexpr int kConnections = 1037;
constexpr int kUseExisting = 1033;
constexpr int kNewWindow = 1034;
constexpr int kHelp = 1030;
}  // namespace pref_ids

// The engine boxes with their ">>" buttons, shared by the engines, region
// and result dialogs (the boxes keep the main window's ids 1320..1331).
namespace engine_ids {
constexpr int kFirstHome = 1300;  // ">>" of engine box i: 1300 + i
constexpr int kSelectAll = 1341;
constexpr int kClear = 1040;        // engines dialog
constexpr int kRegionClear = 1261;  // region dialog ("Clear All" has 1040 there)
}  // namespace engine_ids

// Select Region (157).
namespace region_ids {
constexpr int kFirstDomain = 1161;  // 1161..1212
constexpr int kPrev = 1229;
constexpr int kCode = 1230;
constexpr int kNext = 1231;
constexpr int kFirstLetter = 1233;  // "A" .. "Z", then 1259 and 1260
constexpr int kClearAll = 1040;
}  // namespace region_ids
// Two columns of 26 boxes: one page of the domain list.
constexpr int kRegionBoxes = 52;
constexpr int kRegionRows = 26;
// "A" to "Z" and the two characters after "Z".
constexpr int kLetterButtons = 28;

// The detail window (162) and the result window (167).
namespace detail_ids {
constexpr int kTitle = 1285;  // result window only
constexpr int kAbstract = 1056;
constexpr int kUrl = 1279;
constexpr int kOpenUrl = 1315;
constexpr int kSize = 1318;
constexpr int kDelete = 1352;
constexpr int kList = 1286;  // result window: its larger list
constexpr int kFilter = 1230;
constexpr int kFilterFromDomains = 1313;  // ">"
constexpr int kFilterLock = 1312;         // "X"
}  // namespace detail_ids
// The result window's list stops after this many rows.
constexpr int kResultWindowRows = 201;

// Names of the windows and their controls for scripts (platform/ui/names.h):
// `window 101`, `type Query "red car"`, `click Start`, `menu Engines`.
plat::ui::FormNames MainWindowNames();
// The names of dialog `number` (dialog_numbers).
plat::ui::FormNames DialogNames(int number);

plat::ui::Template PreferencesTemplate();
plat::ui::Template EnginesTemplate();
plat::ui::Template RegionTemplate();
plat::ui::Template DetailTemplate();
plat::ui::Template ResultWindowTemplate();

// One page of the region dialog: the index of its first domain, how many
// boxes it fills, and whether "< Prev" and "Next >" are available.
struct RegionPage {
  std::size_t first = 0;
  int shown = 0;
  bool prev = false;
  bool next = false;
};
// The page that starts at `first` (clamped into the list).
RegionPage RegionPageAt(std::size_t domain_count, std::size_t first);
// The character letter button `index` (0 = "A") stands for.
char LetterOfButton(int index);

// The distinct top-level labels of the hosts of the listable records, in
// order of first appearance, joined by commas (numeric hosts left out).
std::string FilterFromRecords(const ResultList& results);
// The host's last label in lower case, or "" for a numeric host or none.
std::string TopLevelLabel(const std::string& url);
// The size up to its first space (the detail window's size box).
std::string SizeToFirstSpace(const std::string& size);

}  // namespace queryhound
