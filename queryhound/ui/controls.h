// Control ids of queryhound's main window and status window.
//
// The windows and their handlers name controls by these ids, as the
// program's dialogs number them; the search engine never does: a run
// reports through RunView (queryhound/engine/search.h) in its own terms,
// and DialogRunView (run_window.h) puts that on these controls.
//
//   ui::set_text(dlg, ids::kStatus, " Hunt Complete");
//   for (const TypeBox& box : kTypeBoxes) ui::check(dlg, box.id, (types & box.bit) != 0);
#pragma once

#include <array>

#include "queryhound/engine/engines.h"

namespace queryhound {

// Controls of the main window that a run reads or writes, and the status
// window's boxes.
namespace ids {
constexpr int kStart = 1008;  // "Search" / "Status"
constexpr int kCancel = 130;
constexpr int kStatus = 1065;       // main window: the latest status of any slot
constexpr int kStatusFirst = 1065;  // status window: boxes 1065..1084, slot j at 1065 + j
constexpr int kCount = 1308;
constexpr int kQuery = 1014;
constexpr int kMatch = 1272;
constexpr int kHits = 1058;
constexpr int kDomainBox = 1056;   // "Limit to Domain:"
constexpr int kDomainEdit = 1230;  // "Edit >" of the Engines page
constexpr int kDomainClear = 1231;
constexpr int kWebPages = 1284;
constexpr int kUsenet = 1281;
constexpr int kSiteNames = 1260;
constexpr int kLinks = 1261;
constexpr int kPageUrls = 1279;
constexpr int kTitles = 1285;
constexpr int kFirstEngineBox = 1320;  // 1320..1331
}  // namespace ids

// The "Report" page's controls.
namespace report_ids {
constexpr int kGroup = 1031;
constexpr int kByDomain = 1032;
constexpr int kByEngine = 1033;
constexpr int kBold = 1287;
constexpr int kNoDuplicates = 1264;
constexpr int kTitlesOnly = 1263;
constexpr int kFull = 1310;   // "Full >"
constexpr int kBrief = 1311;  // "Brief>"
}  // namespace report_ids

// The main window's result list: a row (title, size) per visible hit.
constexpr int kResultList = 1286;
// The tab control with the pages "Report", "Engines", "Search".
constexpr int kTabs = 1309;
constexpr int kReportEdit = 1312;  // "Edit >" of the Report page: the result window
constexpr int kBanner = 150;       // the banner bitmap

// Menu commands (menu 100).
namespace menu_ids {
constexpr int kNew = 174;
constexpr int kOpen = 170;
constexpr int kSave = 171;
constexpr int kSaveAs = 172;
constexpr int kDelete = 173;
constexpr int kQuit = 1003;
constexpr int kStatus = 120;
constexpr int kEngines = 175;
constexpr int kLastResults = 152;
constexpr int kPreferences = 108;
constexpr int kAbout = 1002;
constexpr int kFaq = 165;
constexpr int kHomePage = 166;
}  // namespace menu_ids

// The type check boxes and their bits.
struct TypeBox {
  int id;
  unsigned bit;
  const char* label;
};
inline constexpr std::array<TypeBox, 6> kTypeBoxes = {{{ids::kWebPages, WEB, "Web Pages"},
                                                       {ids::kUsenet, USENET, "Usenet"},
                                                       {ids::kSiteNames, SITE, "Site Names"},
                                                       {ids::kLinks, LINK, "External URL Links"},
                                                       {ids::kPageUrls, URL, "Page URLs"},
                                                       {ids::kTitles, TITLE, "Web Page Titles"}}};

}  // namespace queryhound
