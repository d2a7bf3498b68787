#include "queryhound/ui/run_window.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "queryhound/ui/art.h"

namespace queryhound {

namespace ui = plat::ui;

namespace {
constexpr int kTitleColumnWidth = 201;
constexpr int kSizeColumnWidth = 80;
constexpr int kQueryLimit = 1024;
constexpr int kHitsLimit = 10;
constexpr long kDefaultHits = 10;
// The main window's client area: the banner, two rows of search inputs,
// the tab pages, the result list and the status line.
constexpr int kMainWidth = 560;
constexpr int kMainHeight = 496;
}  // namespace

ui::Template MainWindowTemplate() {
  ui::Template t;
  t.caption = "queryhound - [default.src]";
  t.width = kMainWidth;
  t.height = kMainHeight;
  t.menu = {
      ui::menu_popup("&File",
                     {ui::menu_command("&New", menu_ids::kNew), ui::menu_command("&Open", menu_ids::kOpen),
                      ui::menu_command("&Save", menu_ids::kSave), ui::menu_command("Save &As", menu_ids::kSaveAs),
                      ui::menu_command("&Delete", menu_ids::kDelete), ui::menu_separator(),
                      ui::menu_command("&Quit", menu_ids::kQuit)}),
      ui::menu_popup("&View",
                     {ui::menu_command("&Status", menu_ids::kStatus), ui::menu_command("&Engines", menu_ids::kEngines),
                      ui::menu_command("&Last Search Results", menu_ids::kLastResults)}),
      ui::menu_popup("&Options", {ui::menu_command("&Preferences", menu_ids::kPreferences)}),
      ui::menu_popup("&Help",
                     {ui::menu_command("&About...", menu_ids::kAbout), ui::menu_command("&FAQ", menu_ids::kFaq),
                      ui::menu_command("&Home Page", menu_ids::kHomePage)}),
  };

  // Each page: three groups side by side under the tabs.
  constexpr int kPageTop = 170;
  constexpr int kGroupHeight = 110;
  std::vector<ui::Control> report = {
      ui::group_box(-1, "Arrange", {24, kPageTop, 140, kGroupHeight}),
      ui::radio(report_ids::kGroup, "Group", {36, kPageTop + 22, 116, 20}, ui::kGroup),
      ui::radio(report_ids::kByDomain, "By Domain", {36, kPageTop + 46, 116, 20}),
      ui::radio(report_ids::kByEngine, "By Engine", {36, kPageTop + 70, 116, 20}),
      ui::group_box(-1, "Show", {176, kPageTop, 170, kGroupHeight}),
      ui::check_box(report_ids::kBold, "Bold Kewords", {188, kPageTop + 22, 146, 20}),
      ui::check_box(report_ids::kNoDuplicates, "No Duplicates", {188, kPageTop + 46, 146, 20}),
      ui::check_box(report_ids::kTitlesOnly, "Titles Only", {188, kPageTop + 70, 146, 20}),
      ui::group_box(-1, "Results", {358, kPageTop, 178, kGroupHeight}),
      ui::button(report_ids::kFull, "Full >", {372, kPageTop + 22, 72, 24}),
      ui::button(report_ids::kBrief, "Brief>", {452, kPageTop + 22, 72, 24}),
      ui::button(kReportEdit, "Edit >", {372, kPageTop + 56, 72, 24}),
  };
  std::vector<ui::Control> engines;
  for (int i = 0; i < kMaxEngineBoxes; ++i) {
    engines.push_back(
        ui::check_box(ids::kFirstEngineBox + i, "", {24 + (i / 6) * 132, kPageTop - 2 + (i % 6) * 19, 128, 18}));
  }
  engines.push_back(ui::static_text(-1, "Limit to Domain:", {292, kPageTop, 160, 16}));
  engines.push_back(
      ui::edit(ids::kDomainBox, "", {292, kPageTop + 18, 166, 90}, ui::kMultiLine | ui::kReadOnly | ui::kVScroll));
  engines.push_back(ui::button(ids::kDomainEdit, "Edit >", {466, kPageTop + 18, 70, 24}));
  engines.push_back(ui::button(ids::kDomainClear, "Clear", {466, kPageTop + 50, 70, 24}));
  std::vector<ui::Control> search = {ui::group_box(-1, "Search for", {24, kPageTop, 512, kGroupHeight})};
  for (std::size_t i = 0; i < kTypeBoxes.size(); ++i) {
    const TypeBox& box = kTypeBoxes[i];
    search.push_back(ui::check_box(
        box.id, box.label, {40 + static_cast<int>(i / 3) * 240, kPageTop + 24 + static_cast<int>(i % 3) * 26, 220, 20},
        box.bit == WEB ? 0u : ui::kDisabled));
  }

  t.controls = {
      ui::image(kBanner, {(kMainWidth - kBannerWidth) / 2, 6, kBannerWidth, kBannerHeight}),
      ui::static_text(-1, "Keywords:", {10, 76, 62, 16}),
      ui::combo(ids::kQuery, {76, 72, 380, 22}),
      ui::button(ids::kStart, "Search", {470, 71, 80, 24}, ui::kDefault | ui::kDisabled),
      ui::static_text(-1, "Match:", {10, 106, 62, 16}),
      ui::combo(ids::kMatch, {76, 102, 150, 22}, ui::kDropDownList),
      ui::static_text(-1, "Hits:", {244, 106, 32, 16}),
      ui::edit(ids::kHits, "10", {278, 102, 60, 22}, ui::kNumber),
      ui::button(ids::kCancel, "Cancel", {470, 101, 80, 24}, ui::kDisabled),
      ui::tab(kTabs, {10, 136, 540, 156}, {{"Report", report}, {"Engines", engines}, {"Search", search}}),
      ui::list_view(kResultList, {10, 300, 540, 160}),
      ui::static_text(ids::kStatus, "", {10, 468, 440, 20}, ui::kBorder),
      ui::static_text(ids::kCount, "0", {458, 468, 92, 20}, ui::kBorder | ui::kRight),
  };
  return t;
}

ui::Template StatusWindowTemplate() {
  ui::Template t;
  t.caption = "Status";
  t.width = 420;
  t.height = 520;
  for (int j = 0; j < kSlotCount; ++j) {
    // The number beside its box, on the box's text line.
    t.controls.push_back(ui::static_text(-1, std::to_string(j + 1), {10, 13 + j * 23, 24, 16}, ui::kRight));
    t.controls.push_back(
        ui::edit(ids::kStatusFirst + j, "", {40, 10 + j * 23, 370, 20}, ui::kReadOnly | ui::kDisabled));
  }
  t.controls.push_back(ui::static_text(-1, "Results", {10, 480, 60, 16}));
  t.controls.push_back(ui::edit(ids::kCount, "0", {75, 476, 80, 22}, ui::kReadOnly));
  t.controls.push_back(ui::button(ui::IDOK, "OK", {330, 476, 80, 26}, ui::kDefault));
  return t;
}

void FillEngineBoxes(plat::Hwnd dlg, const EngineList& engines) {
  for (int i = 0; i < kMaxEngineBoxes; ++i) {
    int id = ids::kFirstEngineBox + i;
    bool present = static_cast<std::size_t>(i) < engines.size();
    ui::set_text(dlg, id, present ? engines[static_cast<std::size_t>(i)].name : "");
    ui::check(dlg, id, present && engines[static_cast<std::size_t>(i)].selected);
    ui::enable(dlg, id, present);
  }
}

void ReadEngineBoxes(plat::Hwnd dlg, EngineList& engines) {
  for (std::size_t i = 0; i < engines.size(); ++i) {
    engines[i].selected = i < static_cast<std::size_t>(kMaxEngineBoxes) &&
                          ui::is_checked(dlg, ids::kFirstEngineBox + static_cast<int>(i));
  }
}

void FillDomainBox(plat::Hwnd dlg, const DomainList& domains) {
  ui::set_text(dlg, ids::kDomainBox, SelectedDomainText(domains));
}

void WriteRunSettings(plat::Hwnd dlg, const RunSettings& settings) {
  ui::set_limit(dlg, ids::kQuery, kQueryLimit);
  ui::set_limit(dlg, ids::kHits, kHitsLimit);
  ui::set_text(dlg, ids::kQuery, settings.query);
  if (ui::combo_count(dlg, ids::kMatch) == 0) {
    for (const char* name : kMatchModeNames) ui::combo_add(dlg, ids::kMatch, name);
  }
  ui::combo_select(dlg, ids::kMatch, settings.mode);
  ui::set_int(dlg, ids::kHits, settings.hits);
  for (const TypeBox& box : kTypeBoxes) ui::check(dlg, box.id, (settings.types & box.bit) != 0);
  ui::enable(dlg, ids::kStart, !settings.query.empty());
}

void WriteReportOptions(plat::Hwnd dlg, const ReportSettings& report) {
  ui::check(dlg, report_ids::kGroup, report.sort == kSortGroup);
  ui::check(dlg, report_ids::kByDomain, report.sort == kSortByDomain);
  ui::check(dlg, report_ids::kByEngine, report.sort == kSortByEngine);
  ui::check(dlg, report_ids::kBold, report.bold);
  ui::check(dlg, report_ids::kNoDuplicates, report.no_duplicates);
  ui::check(dlg, report_ids::kTitlesOnly, report.titles_only);
}

void ReadReportOptions(plat::Hwnd dlg, ReportSettings& report) {
  report.sort = ui::is_checked(dlg, report_ids::kByDomain)   ? kSortByDomain
                : ui::is_checked(dlg, report_ids::kByEngine) ? kSortByEngine
                                                             : kSortGroup;
  report.bold = ui::is_checked(dlg, report_ids::kBold);
  report.no_duplicates = ui::is_checked(dlg, report_ids::kNoDuplicates);
  report.titles_only = ui::is_checked(dlg, report_ids::kTitlesOnly);
}

bool HandleReportButton(plat::Hwnd dlg, HuntSession& hunt, int id) {
  if (id != report_ids::kFull && id != report_ids::kBrief) return false;
  hunt.run->ReadSettings();
  ReadReportOptions(dlg, hunt.report);
  hunt.RewriteReport(id == report_ids::kBrief);
  return true;
}

void ConnectResultList(plat::Hwnd dlg, HuntSession& hunt) {
  if (ui::list_column_count(dlg, kResultList) == 0) {
    ui::list_add_column(dlg, kResultList, "Page Title:", kTitleColumnWidth);
    ui::list_add_column(dlg, kResultList, "Size:", kSizeColumnWidth);
  }
  ResultList& results = hunt.results;
  results.on_append = [dlg, &results](const ResultRecord& record, long) {
    if (!record.listable()) return;
    int row = ui::list_add(dlg, kResultList, record.title);
    if (row < 0) return;
    ui::list_set_text(dlg, kResultList, row, 1, record.size);
    ui::list_set_data(dlg, kResultList, row, static_cast<std::intptr_t>(results.records.size() - 1));
  };
  std::function<void()> reset = hunt.run->hooks().reset_results;
  hunt.run->hooks().reset_results = [dlg, reset] {
    ui::list_clear(dlg, kResultList);
    if (reset) reset();
  };
}

RunSettings DialogRunView::ReadSettings() {
  RunSettings s;
  s.query = ui::get_text(main_, ids::kQuery).substr(0, kQueryLimit);
  s.mode = MatchModeFromText(ui::get_text(main_, ids::kMatch));
  s.hits = ui::get_int(main_, ids::kHits).value_or(kDefaultHits);
  s.types = 0;
  for (const TypeBox& box : kTypeBoxes) {
    if (ui::is_checked(main_, box.id)) s.types |= box.bit;
  }
  return s;
}

void DialogRunView::ShowStatus(const std::string& line) { ui::set_text(main_, ids::kStatus, line); }

void DialogRunView::ShowCount(const std::string& count) { ui::set_text(main_, ids::kCount, count); }

void DialogRunView::ShowRunning(bool running) {
  ui::set_text(main_, ids::kStart, running ? "Status" : "Search");
  ui::enable(main_, ids::kCancel, running);
}

void DialogRunView::EnableInputs(bool on, unsigned available_types) {
  ui::enable(main_, ids::kMatch, on);
  ui::enable(main_, ids::kHits, on);
  ui::enable(main_, ids::kDomainEdit, on);
  ui::enable(main_, ids::kDomainClear, on);
  for (const TypeBox& box : kTypeBoxes) ui::enable(main_, box.id, on && (available_types & box.bit) != 0);
}

void DialogRunView::ShowSlotStatus(int slot, const std::string& line) {
  SetStatusWindowBox(ids::kStatusFirst + slot, line);
}

void DialogRunView::ShowStatusWindowCount(const std::string& count) { SetStatusWindowBox(ids::kCount, count); }

void DialogRunView::SetStatusWindowBox(int id, const std::string& text) {
  if (status_ == 0) return;
  ui::set_text(status_, id, text);
  ui::enable(status_, id, true);
}

}  // namespace queryhound
