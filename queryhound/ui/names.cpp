#include <string>

#include "queryhound/ui/controls.h"
#include "queryhound/ui/dialogs.h"

namespace queryhound {

namespace {

using Names = std::vector<std::pair<std::string, int>>;

// "Engine1" .. "Engine12" and, where the window has them, "Home1" ..
// "Home12" (the ">>" buttons).
void AddEngineNames(Names& names, bool home_buttons) {
  for (int i = 0; i < kMaxEngineBoxes; ++i) {
    names.emplace_back("Engine" + std::to_string(i + 1), ids::kFirstEngineBox + i);
    if (home_buttons) names.emplace_back("Home" + std::to_string(i + 1), engine_ids::kFirstHome + i);
  }
}

Names RegionNames() {
  Names n = {{"Prev", region_ids::kPrev},
             {"Next", region_ids::kNext},
             {"Code", region_ids::kCode},
             {"ClearAll", region_ids::kClearAll},
             {"SelectAll", engine_ids::kSelectAll},
             {"Clear", engine_ids::kRegionClear},
             {"OK", plat::ui::IDOK},
             {"Cancel", plat::ui::IDCANCEL}};
  for (int i = 0; i < kRegionBoxes; ++i) n.emplace_back("Domain" + std::to_string(i + 1), region_ids::kFirstDomain + i);
  for (int i = 0; i < 26; ++i) n.emplace_back(std::string("Letter") + LetterOfButton(i), region_ids::kFirstLetter + i);
  AddEngineNames(n, true);
  return n;
}

Names RecordNames() {
  return {{"Title", detail_ids::kTitle},
          {"Abstract", detail_ids::kAbstract},
          {"Url", detail_ids::kUrl},
          {"OpenUrl", detail_ids::kOpenUrl},
          {"Size", detail_ids::kSize},
          {"Delete", detail_ids::kDelete},
          {"Results", detail_ids::kList},
          {"Filter", detail_ids::kFilter},
          {"FilterFromDomains", detail_ids::kFilterFromDomains},
          {"FilterLock", detail_ids::kFilterLock},
          {"OK", plat::ui::IDOK},
          {"Cancel", plat::ui::IDCANCEL}};
}

}  // namespace

plat::ui::FormNames MainWindowNames() {
  plat::ui::FormNames n;
  n.number = dialog_numbers::kMain;
  n.ids = {{"Query", ids::kQuery},
           {"Match", ids::kMatch},
           {"Hits", ids::kHits},
           {"Start", ids::kStart},
           {"Cancel", ids::kCancel},
           {"Tabs", kTabs},
           {"Results", kResultList},
           {"Status", ids::kStatus},
           {"Count", ids::kCount},
           {"Group", report_ids::kGroup},
           {"ByDomain", report_ids::kByDomain},
           {"ByEngine", report_ids::kByEngine},
           {"Bold", report_ids::kBold},
           {"NoDuplicates", report_ids::kNoDuplicates},
           {"TitlesOnly", report_ids::kTitlesOnly},
           {"Full", report_ids::kFull},
           {"Brief", report_ids::kBrief},
           {"ResultWindow", kReportEdit},
           {"Domains", ids::kDomainBox},
           {"RegionEdit", ids::kDomainEdit},
           {"RegionClear", ids::kDomainClear},
           {"WebPages", ids::kWebPages},
           {"Usenet", ids::kUsenet},
           {"SiteNames", ids::kSiteNames},
           {"Links", ids::kLinks},
           {"PageUrls", ids::kPageUrls},
           {"Titles", ids::kTitles},
           // Menu commands.
           {"New", menu_ids::kNew},
           {"Open", menu_ids::kOpen},
           {"Save", menu_ids::kSave},
           {"SaveAs", menu_ids::kSaveAs},
           {"Delete", menu_ids::kDelete},
           {"Quit", menu_ids::kQuit},
           {"StatusWindow", menu_ids::kStatus},
           {"Engines", menu_ids::kEngines},
           {"LastResults", menu_ids::kLastResults},
           {"Preferences", menu_ids::kPreferences},
           {"About", menu_ids::kAbout},
           {"Faq", menu_ids::kFaq},
           {"HomePage", menu_ids::kHomePage}};
  AddEngineNames(n.ids, false);
  return n;
}

plat::ui::FormNames DialogNames(int number) {
  plat::ui::FormNames n;
  n.number = number;
  switch (number) {
    case dialog_numbers::kPreferences:
      n.ids = {{"Browser", pref_ids::kBrowser},
               {"Proxy", pref_ids::kProxy},
               {"Port", pref_ids::kPort},
               {"Timeout", pref_ids::kTimeout},
               {"Connections", pref_ids::kConnections},
               {"UseExisting", pref_ids::kUseExisting},
               {"NewWindow", pref_ids::kNewWindow},
               {"Help", pref_ids::kHelp},
               {"OK", plat::ui::IDOK},
               {"Cancel", plat::ui::IDCANCEL}};
      break;
    case dialog_numbers::kEngines:
      n.ids = {{"SelectAll", engine_ids::kSelectAll},
               {"Clear", engine_ids::kClear},
               {"OK", plat::ui::IDOK},
               {"Cancel", plat::ui::IDCANCEL}};
      AddEngineNames(n.ids, true);
      break;
    case dialog_numbers::kRegion: n.ids = RegionNames(); break;
    case dialog_numbers::kDetail: n.ids = RecordNames(); break;
    case dialog_numbers::kResults:
      n.ids = RecordNames();
      AddEngineNames(n.ids, true);
      break;
    default: break;
  }
  return n;
}

}  // namespace queryhound
