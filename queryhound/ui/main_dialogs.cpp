// The main window's dialogs: Preferences, Search Engines, Select Region,
// the detail window and the result window.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>

#include "queryhound/ui/controls.h"
#include "queryhound/ui/dialogs.h"
#include "queryhound/ui/main_window.h"

namespace queryhound {

namespace ui = plat::ui;

namespace {

// In a WM_COMMAND the low word of wParam carries the control id and the high word the notification
// code.
int CommandId(plat::WParam wp) { return plat::loword(static_cast<plat::LParam>(wp)); }
int CommandCode(plat::WParam wp) { return plat::hiword(static_cast<plat::LParam>(wp)); }

// The engine boxes share the ids kFirstEngineBox .. kFirstEngineBox + kMaxEngineBoxes - 1 on every
// dialog that has them.
bool IsEngineBox(int id) { return id >= ids::kFirstEngineBox && id < ids::kFirstEngineBox + kMaxEngineBoxes; }
bool IsHomeButton(int id) { return id >= engine_ids::kFirstHome && id < engine_ids::kFirstHome + kMaxEngineBoxes; }

// Opens a dialog modally, or leaves it open and returns it.
plat::Hwnd OpenDialog(const ui::Template& t, plat::WindowProc proc, plat::Hwnd owner, bool modal) {
  // A modeless dialog stays open and its handle is returned. A modal one has already been closed
  // when do_modal returns, so 0 is returned.
  if (!modal) return ui::create_dialog(t, std::move(proc), owner);
  ui::do_modal(t, std::move(proc), owner);
  return 0;
}

std::string RegionBoxText(const DomainRecord& d, bool by_code) {
  // By code, a record with code "de" and name "Germany" shows "de (Germany)".
  return by_code ? d.code + " (" + d.name + ")" : d.name;
}

}  // namespace

// ---------------------------------------------------------------------------
// The engine boxes and their ">>" buttons, on any of the three dialogs.

bool MainWindow::HandleEngineControl(plat::Hwnd h, int id, int clear_id) {
  // Returns true when the id was one of the shared engine controls, so the dialog procedure stops
  // there. Changes go straight into hunt_->engines, not into a copy.
  EngineList& engines = hunt_->engines;
  if (IsHomeButton(id)) {
    const auto i = static_cast<std::size_t>(id - engine_ids::kFirstHome);
    // The dialogs have a fixed number of boxes, which can exceed the engine list, so the index is
    // checked; an engine without a home page does nothing.
    if (i < engines.size() && !engines[i].home_page.empty()) ShowInBrowser(engines[i].home_page);
    return true;
  }
  // clear_id differs by dialog (kClear, or kRegionClear where 1040 means "Clear All"). Every
  // engine is set and the boxes are redrawn from the list.
  if (id == engine_ids::kSelectAll || id == clear_id) {
    for (EngineRecord& e : engines) e.selected = id == engine_ids::kSelectAll;
    FillEngineBoxes(h, engines);
    EnginesChanged();
    return true;
  }
  if (!IsEngineBox(id)) return false;
  // One box changed, but all of them are read back into the list.
  ReadEngineBoxes(h, engines);
  EnginesChanged();
  return true;
}

void MainWindow::EnginesChanged() {
  // Called after any change to the engine ticks: record visibility is recomputed first, so the
  // lists refilled below show the new choice.
  ApplyVisibility(hunt_->results, hunt_->engines);
  FillResultList();
  if (result_window_ != 0) {
    // A locked filter keeps the user's text. Otherwise the filter is rebuilt from the records as
    // they now stand.
    if (!filter_locked_) {
      filter_ = FilterFromRecords(hunt_->results);
      ui::set_text(result_window_, detail_ids::kFilter, filter_);
    }
    FillResultWindowList();
  }
  // Inputs are re-enabled only between runs; WEB is always added to the selected engines' rules.
  if (!hunt_->run->running()) view_->EnableInputs(true, SelectedRules(hunt_->engines) | WEB);
}

// ---------------------------------------------------------------------------
// Preferences (103).

plat::Hwnd MainWindow::OpenPreferences(bool modal) {
  return OpenDialog(
      PreferencesTemplate(),
      [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam) { return PreferencesProc(h, msg, wp); }, dlg_,
      modal);
}

plat::LParam MainWindow::PreferencesProc(plat::Hwnd h, unsigned msg, plat::WParam wp) {
  if (msg == ui::WM_INITDIALOG) {
    (void)ui::name_window(h, DialogNames(dialog_numbers::kPreferences));
    ui::set_text(h, pref_ids::kBrowser, settings_.browser);
    // The combo offers the configured, desktop-default and $BROWSER browsers, skipping empty ones
    // and any already listed (combo_find < 0 means absent).
    for (const std::string& b : {settings_.browser, candidates_.desktop_default, candidates_.environment}) {
      if (!b.empty() && ui::combo_find(h, pref_ids::kBrowser, b) < 0) ui::combo_add(h, pref_ids::kBrowser, b);
    }
    ui::set_text(h, pref_ids::kProxy, settings_.proxy);
    ui::set_int(h, pref_ids::kPort, settings_.port);
    // The port only means something with a proxy, so it is disabled while the proxy is empty.
    ui::enable(h, pref_ids::kPort, !settings_.proxy.empty());
    ui::set_int(h, pref_ids::kTimeout, settings_.timeout);
    ui::set_int(h, pref_ids::kConnections, settings_.packcount);
    // newwin 1 checks "New Window"; any other value checks "Use Existing".
    ui::check(h, settings_.newwin == 1 ? pref_ids::kNewWindow : pref_ids::kUseExisting, true);
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  switch (CommandId(wp)) {
    // Any command from the proxy edit, such as each keystroke, keeps the port's enabled state in
    // step with it.
    case pref_ids::kProxy: ui::enable(h, pref_ids::kPort, !ui::get_text(h, pref_ids::kProxy).empty()); return 1;
    case pref_ids::kHelp: ShowInBrowser(kHelpFile); return 1;
    case ui::IDOK:
      // Settings change only on OK, so Cancel leaves them as they were.
      StorePreferences(h);
      ui::end_dialog(h, ui::IDOK);
      return 1;
    case ui::IDCANCEL: ui::end_dialog(h, ui::IDCANCEL); return 1;
    default: return 0;
  }
}

void MainWindow::StorePreferences(plat::Hwnd h) {
  settings_.browser = ui::get_text(h, pref_ids::kBrowser);
  settings_.proxy = ui::get_text(h, pref_ids::kProxy);
  // get_int gives no value for unreadable text, and the current setting is kept then.
  settings_.port = static_cast<int>(ui::get_int(h, pref_ids::kPort).value_or(settings_.port));
  settings_.timeout = ui::get_int(h, pref_ids::kTimeout).value_or(settings_.timeout);
  // Fewer than one connection would leave every slot unused: 1 is the least.
  const long count = ui::get_int(h, pref_ids::kConnections).value_or(settings_.packcount);
  // The count is clamped into [kMinPackCount, kMaxPackCount]: a 0 typed in is raised to the least.
  settings_.packcount = static_cast<int>(std::clamp<long>(count, kMinPackCount, kMaxPackCount));
  settings_.newwin = ui::is_checked(h, pref_ids::kNewWindow) ? 1 : 0;
  FetchOptions fetch = hunt_->run->options();
  // A timeout of 0 or less falls back to kDefaultHeartbeatMs.
  fetch.heartbeat_ms = settings_.timeout > 0 ? static_cast<unsigned>(settings_.timeout) : kDefaultHeartbeatMs;
  fetch.concurrency = settings_.packcount;
  fetch.proxy = settings_.proxy;
  fetch.proxy_port = settings_.port;
  hunt_->run->set_options(fetch);
  // Called after the new options are set, with the new connection count.
  hunt_->run->DropSlotsFrom(settings_.packcount);
}

// ---------------------------------------------------------------------------
// Search Engines (165).

plat::Hwnd MainWindow::OpenEngines(bool modal) {
  return OpenDialog(
      EnginesTemplate(),
      [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam) { return EnginesProc(h, msg, wp); }, dlg_,
      modal);
}

plat::LParam MainWindow::EnginesProc(plat::Hwnd h, unsigned msg, plat::WParam wp) {
  if (msg == ui::WM_INITDIALOG) {
    (void)ui::name_window(h, DialogNames(dialog_numbers::kEngines));
    FillEngineBoxes(h, hunt_->engines);
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  const int id = CommandId(wp);
  if (HandleEngineControl(h, id, engine_ids::kClear)) return 1;
  if (id == ui::IDOK) {
    // The ticks are already in hunt_->engines, so OK only copies the list onto the main window's
    // boxes.
    FillEngineBoxes(dlg_, hunt_->engines);
    ui::end_dialog(h, ui::IDOK);
    return 1;
  }
  if (id == ui::IDCANCEL) {
    ui::end_dialog(h, ui::IDCANCEL);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Select Region (157).

plat::Hwnd MainWindow::OpenRegion(bool modal) {
  return OpenDialog(
      RegionTemplate(),
      [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam) { return RegionProc(h, msg, wp); }, dlg_,
      modal);
}

void MainWindow::ShowRegionPage(plat::Hwnd h) {
  const DomainList& domains = hunt_->domains;
  // RegionPageAt clamps the start, and it is stored back, so "Next >" past the end or a stale
  // start lands on a page that exists.
  const RegionPage page = RegionPageAt(domains.size(), region_first_);
  region_first_ = page.first;
  for (int i = 0; i < kRegionBoxes; ++i) {
    const int id = region_ids::kFirstDomain + i;
    const bool present = i < page.shown;
    const DomainRecord* d = present ? &domains[page.first + static_cast<std::size_t>(i)] : nullptr;
    ui::set_text(h, id, d != nullptr ? RegionBoxText(*d, region_by_code_) : "");
    ui::check(h, id, d != nullptr && d->selected);
    // Boxes past the end of the list are emptied, unticked and hidden, so a short last page shows
    // no stale domains.
    ui::show(h, id, present);
  }
  ui::enable(h, region_ids::kPrev, page.prev);
  ui::enable(h, region_ids::kNext, page.next);
}

// Writes the visible ticks back to the domains from region_first_. It must run before
// region_first_ changes or the list is re-sorted, or the ticks would land on the wrong records.
void MainWindow::SaveRegionTicks(plat::Hwnd h) {
  DomainList& domains = hunt_->domains;
  for (int i = 0; i < kRegionBoxes; ++i) {
    const std::size_t at = region_first_ + static_cast<std::size_t>(i);
    if (at >= domains.size()) break;
    domains[at].selected = ui::is_checked(h, region_ids::kFirstDomain + i);
  }
}

void MainWindow::RegionJumpToLetter(plat::Hwnd h, char letter) {
  // The first domain whose key (the name, or the code when shown by code)
  // starts at or after the letter; the page stays when there is none.
  const DomainList& domains = hunt_->domains;
  for (std::size_t i = 0; i < domains.size(); ++i) {
    const std::string& key = region_by_code_ ? domains[i].code : domains[i].name;
    // The test is >= rather than ==, so a letter no key starts with jumps to the next key after
    // it. With the list sorted by that key, 'M' finds the first key from "M" on.
    if (!key.empty() && std::toupper(static_cast<unsigned char>(key[0])) >= static_cast<unsigned char>(letter)) {
      region_first_ = i;
      break;
    }
  }
  ShowRegionPage(h);
}

plat::LParam MainWindow::RegionProc(plat::Hwnd h, unsigned msg, plat::WParam wp) {
  if (msg == ui::WM_INITDIALOG) {
    (void)ui::name_window(h, DialogNames(dialog_numbers::kRegion));
    FillEngineBoxes(h, hunt_->engines);
    ShowRegionPage(h);
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  const int id = CommandId(wp);
  if (HandleEngineControl(h, id, engine_ids::kRegionClear)) return 1;
  // The letter buttons are a range of ids, so they are tested before the switch.
  if (id >= region_ids::kFirstLetter && id < region_ids::kFirstLetter + kLetterButtons) {
    SaveRegionTicks(h);
    RegionJumpToLetter(h, LetterOfButton(id - region_ids::kFirstLetter));
    return 1;
  }
  switch (id) {
    case region_ids::kPrev:
    case region_ids::kNext:
      SaveRegionTicks(h);
      // Next adds a page and ShowRegionPage clamps it. Prev subtracts at most region_first_, so
      // the start stops at 0 instead of wrapping.
      region_first_ = id == region_ids::kNext ? region_first_ + kRegionBoxes
                                              : region_first_ - std::min<std::size_t>(region_first_, kRegionBoxes);
      ShowRegionPage(h);
      return 1;
    case region_ids::kCode:
      SaveRegionTicks(h);
      region_by_code_ = !region_by_code_;
      // The sort reorders the domains, so the ticks were saved first and the page starts again at
      // 0.
      SortDomains(hunt_->domains, region_by_code_);
      region_first_ = 0;
      ShowRegionPage(h);
      return 1;
    case region_ids::kClearAll:
      // No save is needed: every domain is cleared and the page redrawn from the list.
      for (DomainRecord& d : hunt_->domains) d.selected = false;
      ShowRegionPage(h);
      return 1;
    case ui::IDOK:
      SaveRegionTicks(h);
      // After the last page's ticks are saved, the main window's engine boxes and domain box are
      // refreshed from the lists.
      FillEngineBoxes(dlg_, hunt_->engines);
      FillDomainBox(dlg_, hunt_->domains);
      ui::end_dialog(h, ui::IDOK);
      return 1;
    case ui::IDCANCEL: ui::end_dialog(h, ui::IDCANCEL); return 1;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// The detail window (162) and the result window (167) show one record.

void MainWindow::ShowRecord(plat::Hwnd h, std::size_t record) {
  const std::vector<ResultRecord>& records = hunt_->results.records;
  const ResultRecord empty;
  // An index past the end shows a blank record; callers pass records.size() on purpose to clear
  // the view.
  const ResultRecord& r = record < records.size() ? records[record] : empty;
  if (h == detail_) ui::set_caption(h, r.title);
  ui::set_text(h, detail_ids::kTitle, r.title);
  ui::set_text(h, detail_ids::kAbstract, r.abstract);
  ui::set_text(h, detail_ids::kUrl, r.url);
  ui::set_text(h, detail_ids::kSize, SizeToFirstSpace(r.size));
  // Delete is available only between runs and when a real record is shown.
  ui::enable(h, detail_ids::kDelete, !hunt_->run->running() && record < records.size());
}

plat::Hwnd MainWindow::OpenDetail(std::size_t record) {
  detail_record_ = record;
  // The detail window is modeless and reused. detail_ is cleared on WM_DESTROY, so a closed window
  // is created again here.
  if (detail_ == 0) {
    detail_ = ui::create_dialog(
        DetailTemplate(),
        [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp) { return DetailProc(h, msg, wp, lp); },
        dlg_);
  }
  if (detail_ != 0) ShowRecord(detail_, detail_record_);
  return detail_;
}

plat::LParam MainWindow::DetailProc(plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam) {
  if (msg == ui::WM_INITDIALOG) {
    detail_ = h;
    (void)ui::name_window(h, DialogNames(dialog_numbers::kDetail));
    return 1;
  }
  if (msg == plat::WM_DESTROY) {
    detail_ = 0;
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  const int id = CommandId(wp);
  // A right click, OK or Cancel all close the detail window.
  if (CommandCode(wp) == ui::NM_RCLICK || id == ui::IDOK || id == ui::IDCANCEL) {
    ui::end_dialog(h, ui::IDOK);
    return 1;
  }
  if (id == detail_ids::kOpenUrl) {
    const std::string url = ui::get_text(h, detail_ids::kUrl);
    if (!url.empty()) ShowInBrowser(url);
    return 1;
  }
  if (id == detail_ids::kDelete) {
    std::vector<std::size_t> chosen;
    // The main list's row data holds record indices, so the selected rows map back to records.
    for (int row : ui::list_selected(dlg_, kResultList)) {
      chosen.push_back(static_cast<std::size_t>(ui::list_get_data(dlg_, kResultList, row)));
    }
    // With nothing selected in the main list, the record shown here is deleted.
    if (chosen.empty()) chosen.push_back(detail_record_);
    DeleteRecords(chosen);
    return 1;
  }
  return 0;
}

void MainWindow::DeleteRecords(std::vector<std::size_t> records) {
  // Records are never removed while a run is going.
  if (hunt_->run->running()) return;
  // From the back, so the indices ahead stay right.
  std::sort(records.begin(), records.end(), std::greater<>());
  // Duplicates are removed after the sort, so {3, 7, 3} becomes {7, 3}: erasing 7 first leaves
  // index 3 pointing at the same record.
  records.erase(std::unique(records.begin(), records.end()), records.end());
  for (std::size_t index : records) hunt_->results.erase(index);
  // Points past the end, so the open windows show a blank record after the deletion.
  detail_record_ = hunt_->results.records.size();
  if (detail_ != 0) ShowRecord(detail_, detail_record_);
  if (result_window_ != 0) {
    ShowRecord(result_window_, detail_record_);
    FillResultWindowList();
  }
  FillResultList();
  ui::set_text(dlg_, ids::kCount, std::to_string(hunt_->results.hits));
}

// ---------------------------------------------------------------------------
// The result window (167).

plat::Hwnd MainWindow::OpenResultWindow(bool modal) {
  // Only one result window exists; a second open returns the first.
  if (result_window_ != 0) return result_window_;
  return OpenDialog(
      ResultWindowTemplate(),
      [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp) { return ResultWindowProc(h, msg, wp, lp); },
      dlg_, modal);
}

void MainWindow::FillResultWindowList() {
  const plat::Hwnd h = result_window_;
  ui::list_clear(h, detail_ids::kList);
  const std::vector<ResultRecord>& records = hunt_->results.records;
  int rows = 0;
  // The list stops at kResultWindowRows rows, however many records match.
  for (std::size_t i = 0; i < records.size() && rows < kResultWindowRows; ++i) {
    const ResultRecord& r = records[i];
    // Records that are not listable, have no URL or fail the domain filter are skipped, so row
    // numbers differ from record indices.
    if (!r.listable() || r.url.empty() || !DomainMatch(r.url, filter_)) continue;
    const int row = ui::list_add(h, detail_ids::kList, r.title);
    ui::list_set_text(h, detail_ids::kList, row, 1, r.size);
    // Each row stores its record index, which selection, delete and ShowRecord read back.
    ui::list_set_data(h, detail_ids::kList, row, static_cast<std::intptr_t>(i));
    ++rows;
  }
}

void MainWindow::CloseResultWindow(plat::Hwnd h) {
  // Closing copies this window's engine ticks into the list and onto the main window, then
  // re-reads the main window's controls before refilling its list.
  ReadEngineBoxes(h, hunt_->engines);
  FillEngineBoxes(dlg_, hunt_->engines);
  ReadControls();
  FillResultList();
  // The filter is only used while this window is open.
  filter_.clear();
  ui::end_dialog(h, ui::IDOK);
}

plat::LParam MainWindow::ResultWindowProc(plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp) {
  constexpr int kTitleWidth = 426;
  constexpr int kSizeWidth = 80;
  if (msg == ui::WM_INITDIALOG) {
    result_window_ = h;
    (void)ui::name_window(h, DialogNames(dialog_numbers::kResults));
    // 426 + 80 = 506 fits inside the list's width of 530.
    ui::list_add_column(h, detail_ids::kList, "Page Title:", kTitleWidth);
    ui::list_add_column(h, detail_ids::kList, "Size:", kSizeWidth);
    FillEngineBoxes(h, hunt_->engines);
    // Opening always derives the filter from the records, even when it is locked; the lock only
    // disables the edit.
    filter_ = FilterFromRecords(hunt_->results);
    ui::set_text(h, detail_ids::kFilter, filter_);
    ui::enable(h, detail_ids::kFilter, !filter_locked_);
    FillResultWindowList();
    ShowRecord(h, hunt_->results.records.size());
    return 1;
  }
  if (msg == plat::WM_DESTROY) {
    result_window_ = 0;
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  const int id = CommandId(wp);
  const int code = CommandCode(wp);
  // Close is tested first, so the engine ticks are read while the window still exists.
  if (code == ui::NM_RCLICK || id == ui::IDOK || id == ui::IDCANCEL) {
    CloseResultWindow(h);
    return 1;
  }
  if (HandleEngineControl(h, id, engine_ids::kClear)) return 1;
  switch (id) {
    case detail_ids::kList:
      // lp carries the changed row; a negative row is ignored.
      if (code == ui::LVN_ITEMCHANGED && lp >= 0) {
        ShowRecord(h, static_cast<std::size_t>(ui::list_get_data(h, detail_ids::kList, static_cast<int>(lp))));
      }
      return 1;
    case detail_ids::kFilter:
      if (code == ui::EN_CHANGE) {
        // The filter follows the edit as the user types.
        filter_ = ui::get_text(h, detail_ids::kFilter);
        FillResultWindowList();
      }
      return 1;
    case detail_ids::kFilterFromDomains: {
      std::string codes;
      for (const DomainRecord& d : hunt_->domains) {
        // The selected domains' codes become the filter, for example "de,fr"; with none selected
        // the filter is empty.
        if (d.selected) codes += (codes.empty() ? "" : ",") + d.code;
      }
      filter_ = codes;
      ui::set_text(h, detail_ids::kFilter, filter_);
      FillResultWindowList();
      return 1;
    }
    case detail_ids::kFilterLock:
      // While locked, EnginesChanged leaves the filter text as it is.
      filter_locked_ = !filter_locked_;
      ui::enable(h, detail_ids::kFilter, !filter_locked_);
      return 1;
    case detail_ids::kOpenUrl: {
      const std::string url = ui::get_text(h, detail_ids::kUrl);
      if (!url.empty()) ShowInBrowser(url);
      return 1;
    }
    case detail_ids::kDelete: {
      std::vector<std::size_t> chosen;
      for (int row : ui::list_selected(h, detail_ids::kList)) {
        chosen.push_back(static_cast<std::size_t>(ui::list_get_data(h, detail_ids::kList, row)));
      }
      // Unlike the detail window there is no fallback: with no rows selected nothing is deleted,
      // and the views are only refreshed.
      DeleteRecords(chosen);
      return 1;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// The main list's notices: a selection or a right click shows the detail
// window, a column click opens the result window.

void MainWindow::OnResultListNotice(int code, plat::LParam lp) {
  auto record_of = [this](int row) { return static_cast<std::size_t>(ui::list_get_data(dlg_, kResultList, row)); };
  if (code == ui::LVN_COLUMNCLICK) {
    OpenResultWindow();
    return;
  }
  // The row comes from lp when it names an existing row; otherwise the current selection is used.
  const int row = lp >= 0 && lp < ui::list_count(dlg_, kResultList) ? static_cast<int>(lp)
                                                                    : ui::list_selection(dlg_, kResultList);
  if (code == ui::NM_DBLCLK) {
    // The row's stored index is checked against the records before its URL is shown.
    if (row >= 0 && record_of(row) < hunt_->results.records.size()) {
      ShowInBrowser(hunt_->results.records[record_of(row)].url);
    }
    return;
  }
  // A selection change or a right click on a row opens, or reuses, the detail window for that
  // record.
  if ((code == ui::LVN_ITEMCHANGED || code == ui::NM_RCLICK) && row >= 0) OpenDetail(record_of(row));
}

}  // namespace queryhound
