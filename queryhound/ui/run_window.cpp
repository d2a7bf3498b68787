#include "queryhound/ui/run_window.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace queryhound {

namespace ui = plat::ui;

namespace {
constexpr int kTab = 1309;
constexpr int kTitleColumnWidth = 201;
constexpr int kSizeColumnWidth = 80;
constexpr int kQueryLimit = 1024;
constexpr int kHitsLimit = 10;
constexpr long kDefaultHits = 10;
}  // namespace

ui::Template MainWindowTemplate() {
  ui::Template t;
  t.caption = "queryhound - [default.src]";
  t.width = 560;
  t.height = 420;

  std::vector<ui::Control> report = {
      ui::radio(report_ids::kGroup, "Group", {20, 150, 120, 20}, ui::kGroup),
      ui::radio(report_ids::kByDomain, "By Domain", {20, 175, 120, 20}),
      ui::radio(report_ids::kByEngine, "By Engine", {20, 200, 120, 20}),
      ui::check_box(report_ids::kBold, "Bold Kewords", {160, 150, 140, 20}),
      ui::check_box(report_ids::kNoDuplicates, "No Duplicates", {160, 175, 140, 20}),
      ui::check_box(report_ids::kTitlesOnly, "Titles Only", {160, 200, 140, 20}),
      ui::button(report_ids::kFull, "Full >", {320, 150, 70, 24}),
      ui::button(report_ids::kBrief, "Brief>", {320, 180, 70, 24}),
      ui::button(1312, "Edit >", {320, 210, 70, 24}),
  };
  std::vector<ui::Control> engines;
  for (int i = 0; i < kMaxEngineBoxes; ++i) {
    engines.push_back(ui::check_box(ids::kFirstEngineBox + i, "", {20 + (i / 6) * 130, 150 + (i % 6) * 20, 125, 18}));
  }
  engines.push_back(ui::static_text(-1, "Limit to Domain:", {290, 150, 120, 18}));
  engines.push_back(ui::edit(ids::kDomainBox, "", {290, 170, 180, 80}, ui::kMultiLine | ui::kReadOnly | ui::kVScroll));
  engines.push_back(ui::button(ids::kDomainEdit, "Edit >", {480, 170, 60, 24}));
  engines.push_back(ui::button(ids::kDomainClear, "Clear", {480, 200, 60, 24}));
  std::vector<ui::Control> search;
  for (std::size_t i = 0; i < kTypeBoxes.size(); ++i) {
    const TypeBox& box = kTypeBoxes[i];
    search.push_back(ui::check_box(box.id, box.label,
                                   {20 + static_cast<int>(i / 3) * 180, 150 + static_cast<int>(i % 3) * 22, 170, 20},
                                   box.bit == WEB ? 0u : ui::kDisabled));
  }

  t.controls = {
      ui::combo(ids::kQuery, {10, 60, 300, 22}),
      ui::combo(ids::kMatch, {320, 60, 130, 22}, ui::kDropDownList),
      ui::static_text(-1, "Hits:", {460, 62, 30, 18}),
      ui::edit(ids::kHits, "10", {495, 60, 50, 22}, ui::kNumber),
      ui::button(ids::kStart, "Search", {10, 90, 80, 26}, ui::kDefault | ui::kDisabled),
      ui::button(ids::kCancel, "Cancel", {100, 90, 80, 26}, ui::kDisabled),
      ui::tab(kTab, {10, 120, 540, 150}, {{"Report", report}, {"Engines", engines}, {"Search", search}}),
      ui::list_view(kResultList, {10, 280, 540, 100}),
      ui::static_text(ids::kStatus, "", {10, 390, 440, 20}, ui::kBorder),
      ui::static_text(ids::kCount, "0", {460, 390, 90, 20}, ui::kBorder | ui::kRight),
  };
  return t;
}

ui::Template StatusWindowTemplate() {
  ui::Template t;
  t.caption = "Status";
  t.width = 420;
  t.height = 520;
  for (int j = 0; j < kSlotCount; ++j) {
    t.controls.push_back(ui::static_text(-1, std::to_string(j + 1), {10, 10 + j * 23, 24, 20}));
    t.controls.push_back(
        ui::edit(ids::kStatusFirst + j, "", {40, 10 + j * 23, 370, 20}, ui::kReadOnly | ui::kDisabled));
  }
  t.controls.push_back(ui::static_text(-1, "Results", {10, 478, 60, 20}));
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
