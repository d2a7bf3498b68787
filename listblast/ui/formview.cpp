/*
 * Builds the main form and its status windows from templates held in code, and relays a submission
 * run's progress to them. FORMVIEW owns the engine table, the site sheets, one PropSheet per
 * status window and run_. StartSubmission reads a plan from the three lists, opens one status
 * window per listed site, disables the form and starts run_. The run's threads then write rows,
 * counters and progress into those windows directly, but engine-not-found and run-ended are posted
 * as messages, so the form handles them in its own Proc. LoadEngineFile must come first, because
 * it starts the supervisor that StartSubmission checks for.
 */
#include "listblast/ui/formview.h"

#include <algorithm>

#include "listblast/ui/form_names.h"
#include "listblast/ui/frame.h"
#include "platform/loop.h"

namespace listblast {

namespace ui = plat::ui;
using plat::Hwnd;
using plat::LParam;
using plat::WParam;

namespace {

// Columns start this wide and grow with their texts.
constexpr int kListColumnWidth = 130;
constexpr int kUrlColumnWidth = 260;
constexpr int kStatusEngineWidth = 200;
constexpr int kStatusTextWidth = 240;
// Window i is placed i * 24 px right of and below the screen's corner, so the third window sits at
// 48, 48.
constexpr int kCascadeStep = 24;
// The four counters share the list's width (456 px from x 12) evenly:
// each a label and its number field.
constexpr int kCounterSpacing = 114;
constexpr int kCounterLabelWidth = 60;
constexpr int kCounterEditWidth = 48;
// Counter k starts at 12 + k * 114; for k = 2 that is 240, with its label from 240 to 300 and its
// field from 300 to 348, which leaves 6 px before the next counter.
constexpr int CounterX(int k) { return 12 + k * kCounterSpacing; }

// A small read-only window that shows the engine being read and the running count while the file
// loads; its labels take id -1 because nothing addresses them.
ui::Template LoadingTemplate() {
  ui::Template t;
  t.caption = "LBL - Loading Engines";
  t.width = 260;
  t.height = 70;
  t.controls = {
      ui::static_text(-1, "Engine", {8, 10, 50, 16}),
      ui::edit(IDC_LOAD_ENGINE, "", {60, 8, 190, 20}, ui::kReadOnly),
      ui::static_text(-1, "Count", {8, 38, 50, 16}),
      ui::edit(IDC_LOAD_COUNT, "", {60, 36, 60, 20}, ui::kReadOnly),
  };
  return t;
}

ui::Template StatusTemplate(const std::string& caption) {
  ui::Template t;
  t.caption = caption;
  t.width = 480;
  t.height = 380;
  // Left uncentred, because CascadeStatusWindows places each window after the run starts.
  t.centered = false;
  t.controls = {
      ui::group_box(-1, "URL Submission Status", {4, 4, 472, 372}),
      ui::list_view(IDC_STATUS_LIST, {12, 24, 456, 230}),
      ui::static_text(-1, kCounterWaiting, {CounterX(0), 262, kCounterLabelWidth, 16}),
      ui::edit(IDC_WAITING, "0", {CounterX(0) + kCounterLabelWidth, 260, kCounterEditWidth, 20}, ui::kReadOnly),
      ui::static_text(-1, kCounterPassed, {CounterX(1), 262, kCounterLabelWidth, 16}),
      ui::edit(IDC_PASSED, "0", {CounterX(1) + kCounterLabelWidth, 260, kCounterEditWidth, 20}, ui::kReadOnly),
      ui::static_text(-1, kCounterFailed, {CounterX(2), 262, kCounterLabelWidth, 16}),
      ui::edit(IDC_FAILED, "0", {CounterX(2) + kCounterLabelWidth, 260, kCounterEditWidth, 20}, ui::kReadOnly),
      ui::static_text(-1, kCounterSkipped, {CounterX(3), 262, kCounterLabelWidth, 16}),
      ui::edit(IDC_SKIPPED, "0", {CounterX(3) + kCounterLabelWidth, 260, kCounterEditWidth, 20}, ui::kReadOnly),
      ui::progress(IDC_PROGRESS, {12, 292, 456, 18}),
      ui::button(IDC_SAVEAS, "&SaveAs", {12, 330, 90, 26}, ui::kDisabled),
      ui::button(IDC_CLOSE, "&Close", {378, 330, 90, 26}, ui::kDisabled | ui::kDefault),
  };
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Status windows.

bool PropSheet::Open(FORMVIEW& form, int index, const std::vector<std::string>& engines, const std::string& caption) {
  // These are set before Destroy, so the WM_DESTROY of a previous window, which this same object
  // handles, tells the run to close the new index.
  form_ = &form;
  index_ = index;
  Destroy();
  Hwnd h = ui::create_dialog(
      StatusTemplate(caption), [this](Hwnd hw, unsigned msg, WParam wp, LParam lp) { return Proc(hw, msg, wp, lp); },
      form.hwnd());
  // A failed creation returns false, and StartSubmission records that as the site's listed flag.
  if (h == 0) return false;
  (void)ui::name_window(h, StatusWindowNames());  // just made: it exists
  ui::list_add_column(h, IDC_STATUS_LIST, "Engine", kStatusEngineWidth);
  ui::list_add_column(h, IDC_STATUS_LIST, "Status", kStatusTextWidth);
  for (const std::string& name : engines) ui::list_add(h, IDC_STATUS_LIST, name);
  // With 6 engines, the bar runs from 0 to 6 in steps of 1 and Waiting starts at 6, so each
  // finished engine moves the bar one step.
  int e = static_cast<int>(engines.size());
  ui::progress_set_range(h, IDC_PROGRESS, 0, e);
  ui::progress_set_pos(h, IDC_PROGRESS, 0);
  ui::progress_set_step(h, IDC_PROGRESS, 1);
  ui::set_int(h, IDC_WAITING, e);
  ui::set_int(h, IDC_PASSED, 0);
  ui::set_int(h, IDC_FAILED, 0);
  ui::set_int(h, IDC_SKIPPED, 0);
  // The handle is published only after the list and counters are filled; every other member reads
  // it through load.
  hwnd_.store(h);
  return true;
}

// False for a sheet never opened for a form; otherwise the run decides whether this window's index
// is still at work.
bool PropSheet::busy() const { return form_ != nullptr && form_->run_.Busy(index_); }

// The stored handle outlives the window, so is_dialog decides whether the window is still there.
bool PropSheet::Exists() const {
  Hwnd h = hwnd_.load();
  return h != 0 && ui::is_dialog(h);
}

void PropSheet::SetBusy(bool on) {
  Hwnd h = hwnd_.load();
  ui::enable(h, IDC_SAVEAS, !on);
  ui::enable(h, IDC_CLOSE, !on);
}

void PropSheet::Destroy() {
  Hwnd h = hwnd_.load();
  if (h != 0 && ui::is_dialog(h)) plat::destroy_window(h);
}

// Reads back each row's engine and status text; these rows are what the CSV file gets.
StatusRows PropSheet::Rows() const {
  StatusRows rows;
  Hwnd h = hwnd_.load();
  int n = ui::list_count(h, IDC_STATUS_LIST);
  for (int i = 0; i < n; ++i)
    rows.emplace_back(ui::list_get_text(h, IDC_STATUS_LIST, i, kStatusColumnEngine),
                      ui::list_get_text(h, IDC_STATUS_LIST, i, kStatusColumnStatus));
  return rows;
}

long PropSheet::Counter(int id) const {
  auto v = ui::get_int(hwnd_.load(), id);
  // -1 when the field holds no number, for instance once the window is gone.
  return v ? *v : -1;
}

void PropSheet::OnCloseRequest() {
  // While the run is busy for this index the window stays open and the user is told to wait.
  if (busy()) {
    ui::message_box(hwnd_.load(), kMsgWaitForSubmission, kAppCaption, ui::MB_OK | ui::MB_SYSTEMMODAL);
    return;
  }
  Destroy();
}

void PropSheet::OnCloseButton() {
  // The run is signalled and the form raised after the request, whether or not the window was
  // destroyed.
  OnCloseRequest();
  if (form_) {
    form_->run_.SignalSheetClosed();
    ui::bring_to_front(form_->hwnd());
  }
}

void PropSheet::SaveStatusCsv() {
  Hwnd h = hwnd_.load();
  ui::FileDialog d;
  d.save = true;
  d.filter = kCsvFilter;
  d.default_ext = kCsvDefaultExt;
  d.overwrite_prompt = true;
  // Cancelling the file dialog writes nothing; the window's caption, the site's URL, goes into the
  // file together with the rows.
  std::optional<std::string> path = ui::file_dialog(h, d);
  if (!path) return;
  if (!WriteStatusCsv(*path, ui::get_caption(h), Rows()))
    ui::message_box(h, kMsgCsvOpenFailed, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
}

LParam PropSheet::Proc(Hwnd, unsigned msg, WParam wp, LParam) {
  switch (msg) {
    case plat::WM_COMMAND:
      // Only button clicks are handled; WM_CLOSE takes the same busy check as the Close button,
      // and WM_DESTROY releases the site in the run.
      if (plat::hiword(static_cast<LParam>(wp)) != ui::BN_CLICKED) return 0;
      if (plat::loword(static_cast<LParam>(wp)) == IDC_CLOSE) {
        OnCloseButton();
        return 1;
      }
      if (plat::loword(static_cast<LParam>(wp)) == IDC_SAVEAS) {
        SaveStatusCsv();
        return 1;
      }
      return 0;
    case plat::WM_CLOSE: OnCloseRequest(); return 1;
    case plat::WM_DESTROY:
      if (form_) {
        form_->run_.CloseSite(index_);
        ui::bring_to_front(form_->hwnd());
      }
      return 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// The form.

FORMVIEW::FORMVIEW(SubmitSettings settings) : run_(engines, *this, std::move(settings)) {}

FORMVIEW::~FORMVIEW() {
  // The run is shut down before any window goes, then the status windows, then the form itself.
  Shutdown();
  for (PropSheet& s : status_) s.Destroy();
  if (hwnd_ != 0 && ui::is_dialog(hwnd_)) plat::destroy_window(hwnd_);
  // The run goes first (declared last): it joins any worker it forgot.
}

bool FORMVIEW::Create(bool visible) {
  // Two thirds of the screen's width and half its height, at least
  // 550 x 350; FirstShow fits it to the "ENGINES" group.
  const ui::Rect screen = ui::screen_rect();
  // The template holds the fitted form whatever the screen's size.
  const int width = std::max({screen.w * 2 / 3, kMinFrameWidth, FittedFrameWidth()});
  const int height = std::max({screen.h / 2, kMinFrameHeight, FittedFrameHeight()});
  ui::Template t = FrameTemplate(width, height);
  t.x = screen.x + (screen.w - width) / 2;
  t.y = screen.y + (screen.h - height) / 3;
  hwnd_ = ui::create_dialog(
      t, [this](Hwnd h, unsigned msg, WParam wp, LParam lp) { return Proc(h, msg, wp, lp); }, 0, visible);
  if (hwnd_ == 0) return false;
  ui::list_add_column(hwnd_, IDC_URL_LIST, "URLS To Submit", kUrlColumnWidth);
  ui::list_add_column(hwnd_, IDC_ALL_ENGINES, "All Engines", kListColumnWidth);
  ui::list_add_column(hwnd_, IDC_SUBMIT_ENGINES, "Submit Engines", kListColumnWidth);
  // The first pane has no width of its own and carries the "Ready" text set below.
  ui::status_set_panes(
      hwnd_, IDC_STATUSBAR,
      {ui::StatusPane{}, ui::StatusPane{0, "CAP"}, ui::StatusPane{0, "NUM"}, ui::StatusPane{0, "SCRL"}});
  ui::status_set_pane_text(hwnd_, IDC_STATUSBAR, 0, "Ready");
  return true;
}

LParam FORMVIEW::Proc(Hwnd, unsigned msg, WParam wp, LParam lp) {
  // The run's threads post these two messages, so they are handled here on the form's own thread.
  if (msg == WM_LBL_ENABLE_FORM) {
    EnableForm();
    return 1;
  }
  if (msg == WM_LBL_ENGINE_NOT_FOUND) {
    ui::message_box(hwnd_, kMsgEngineNotFound, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
    return 1;
  }
  if (msg == plat::WM_CLOSE) {
    (void)OnClose();  // a cancelled close leaves the window open
    return 1;
  }
  if (msg == plat::WM_COMMAND)
    return OnCommand(plat::loword(static_cast<LParam>(wp)), plat::hiword(static_cast<LParam>(wp)), lp) ? 1 : 0;
  return 0;
}

Hwnd FORMVIEW::ShowLoadingWindow(const std::string& name, int count) {
  Hwnd loading = ui::create_dialog(
      LoadingTemplate(), [](Hwnd, unsigned, WParam, LParam) -> LParam { return 0; }, hwnd_);
  ui::set_text(loading, IDC_LOAD_ENGINE, name);
  ui::set_int(loading, IDC_LOAD_COUNT, count);
  return loading;
}

bool FORMVIEW::LoadEngineFile(const std::string& path) {
  Hwnd loading = ui::create_dialog(
      LoadingTemplate(), [](Hwnd, unsigned, WParam, LParam) -> LParam { return 0; }, hwnd_);
  // The callback is called as engines are read and updates the loading window's name and count; on
  // success every engine is listed and its column widened to fit.
  bool ok = listblast::LoadEngineFile(path, engines, [&](const std::string& name, int count) {
    ui::set_text(loading, IDC_LOAD_ENGINE, name);
    ui::set_int(loading, IDC_LOAD_COUNT, count);
  });
  if (!ok) {
    ui::message_box(hwnd_, kMsgEngineFileMissing, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
  } else {
    for (int i = 0; i < engines.size(); ++i) {
      ui::list_add(hwnd_, IDC_ALL_ENGINES, engines.Name(i));
      WidenColumn(IDC_ALL_ENGINES, engines.Name(i));
    }
    ShowTotals();
  }
  // The loading window is destroyed only when it was created.
  if (loading != 0) plat::destroy_window(loading);

  // Events and supervisor exist whatever the file did, so the form's end
  // is the same in every case.
  run_.StartSupervisor();
  return ok;
}

void FORMVIEW::ShowTotals() {
  ui::set_int(hwnd_, IDC_TOTAL_ALL, ui::list_count(hwnd_, IDC_ALL_ENGINES));
  ui::set_int(hwnd_, IDC_TOTAL_SUBMIT, ui::list_count(hwnd_, IDC_SUBMIT_ENGINES));
}

int FORMVIEW::AddSite(int slot) {
  // Returns -1 for an out-of-range slot or one that some row already carries in its data, so no
  // slot is ever listed twice.
  if (slot < 0 || slot >= kSiteSlots) return -1;
  int n = ui::list_count(hwnd_, IDC_URL_LIST);
  for (int i = 0; i < n; ++i)
    if (ui::list_get_data(hwnd_, IDC_URL_LIST, i) == slot) return -1;
  CURLSheet& sheet = sheets[static_cast<std::size_t>(slot)];
  sheet.in_use = true;
  int row = ui::list_add(hwnd_, IDC_URL_LIST, sheet.prop.url);
  ui::list_set_data(hwnd_, IDC_URL_LIST, row, slot);
  return row;
}

bool FORMVIEW::ChooseEngine(const std::string& name) {
  int row = ui::list_find(hwnd_, IDC_ALL_ENGINES, name, true);
  // list_find ignores case; take the row whose text matches exactly.
  while (row >= 0 && ui::list_get_text(hwnd_, IDC_ALL_ENGINES, row) != name)
    row = ui::list_find(hwnd_, IDC_ALL_ENGINES, name, true, row);
  if (row < 0) return false;
  // The name is added to the Submit list before it leaves the All list, so a failed add loses no
  // engine.
  if (ui::list_add(hwnd_, IDC_SUBMIT_ENGINES, name) < 0) return false;
  ui::list_delete(hwnd_, IDC_ALL_ENGINES, row);
  ShowTotals();
  return true;
}

void FORMVIEW::ChooseAllEngines() {
  int n = ui::list_count(hwnd_, IDC_ALL_ENGINES);
  // Unlike OnAddAllEngines, this neither widens the column nor checks whether an add failed.
  for (int i = 0; i < n; ++i) ui::list_add(hwnd_, IDC_SUBMIT_ENGINES, ui::list_get_text(hwnd_, IDC_ALL_ENGINES, i));
  ui::list_clear(hwnd_, IDC_ALL_ENGINES);
  ShowTotals();
}

SubmitPlan FORMVIEW::Plan() const {
  SubmitPlan plan;
  int e = ui::list_count(hwnd_, IDC_SUBMIT_ENGINES);
  for (int i = 0; i < e; ++i) plan.engines.push_back(ui::list_get_text(hwnd_, IDC_SUBMIT_ENGINES, i));
  // At most kSiteSlots sites are taken; each URL comes from the row's text and its slot from the
  // row's data.
  int s = std::min(ui::list_count(hwnd_, IDC_URL_LIST), kSiteSlots);
  for (int i = 0; i < s; ++i) {
    SubmitPlan::Site site;
    site.url = ui::list_get_text(hwnd_, IDC_URL_LIST, i);
    site.slot = static_cast<int>(ui::list_get_data(hwnd_, IDC_URL_LIST, i));
    plan.sites.push_back(site);
  }
  return plan;
}

bool FORMVIEW::StartSubmission(bool ask) {
  // Refuses in this order: the user says no, CheckStart objects to the plan, no supervisor is
  // running, or a submission is already under way.
  if (ask && ui::message_box(hwnd_, kMsgConfirmStart, kAppCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return false;
  SubmitPlan plan = Plan();
  StartRefusal refusal = CheckStart(pers, plan);
  if (refusal != StartRefusal::kNone) {
    ui::message_box(hwnd_, RefusalText(refusal), kAppCaption, ui::MB_OK | ui::MB_ICONWARNING);
    return false;
  }
  if (!run_.Supervising()) return false;  // no engine file loaded: nothing can run
  if (Submitting()) return false;         // the running submission's jobs stay

  for (int id : kEditingButtons) ui::enable(hwnd_, id, false);
  disabled_.store(true);
  ui::enable_window(hwnd_, false);
  // Status windows are indexed by the site's row position in the plan, not by its sheet slot, and
  // the run reports back by that same index.
  int s = static_cast<int>(plan.sites.size());
  for (int i = 0; i < s; ++i) {
    SubmitPlan::Site& site = plan.sites[static_cast<std::size_t>(i)];
    // The window caption is the URL cut to kUrlMaxLength characters.
    std::string caption = site.url.substr(0, kUrlMaxLength);
    site.listed = status_[static_cast<std::size_t>(i)].Open(*this, i, plan.engines, caption);
  }
  // A run that does not start gives the form and its buttons back at once.
  if (!run_.Start(pers, sheets, plan)) {
    EnableForm();
    return false;
  }
  CascadeStatusWindows(s);
  return true;
}

// Cascades the windows over the screen, in URL order.
void FORMVIEW::CascadeStatusWindows(int count) {
  ui::Rect screen = ui::screen_rect();
  for (int i = 0; i < count; ++i) {
    Hwnd h = status_[static_cast<std::size_t>(i)].hwnd();
    ui::Rect r = ui::get_window_rect(h);
    ui::set_window_rect(h, {screen.x + i * kCascadeStep, screen.y + i * kCascadeStep, r.w, r.h});
  }
}

void FORMVIEW::EnableForm() {
  // Nothing happens once the form window is gone.
  if (hwnd_ == 0 || !ui::is_dialog(hwnd_)) return;
  // A window that is busy now keeps the form disabled.
  for (const PropSheet& sheet : status_)
    if (sheet.busy() && sheet.Exists()) return;
  ui::enable_window(hwnd_, true);
  for (int id : kEditingButtons) ui::enable(hwnd_, id, true);
  disabled_.store(false);
}

// ---------------------------------------------------------------------------
// The run's changes, from its threads.

void FORMVIEW::ShowRowStatus(int site, int row, const std::string& text) {
  // Called from the run's threads; the site index is the status window's plan position.
  ui::list_set_text(status_[static_cast<std::size_t>(site)].hwnd(), IDC_STATUS_LIST, row, kStatusColumnStatus, text);
}

void FORMVIEW::ShowCounters(int site, const SiteCounters& c) {
  Hwnd h = status_[static_cast<std::size_t>(site)].hwnd();
  ui::set_int(h, IDC_WAITING, c.waiting);
  ui::set_int(h, IDC_PASSED, c.passed);
  ui::set_int(h, IDC_FAILED, c.failed);
  ui::set_int(h, IDC_SKIPPED, c.skipped);
}

void FORMVIEW::ShowProgress(int site, int position) {
  ui::progress_set_pos(status_[static_cast<std::size_t>(site)].hwnd(), IDC_PROGRESS, position);
}

// Posted to the form itself, which outlives the run that tells it.
void FORMVIEW::EngineNotFound(const std::string&) { (void)plat::post_message(hwnd_, WM_LBL_ENGINE_NOT_FOUND, 0, 0); }

// The site's work is over, so its window's SaveAs and Close buttons are enabled.
void FORMVIEW::SiteIdle(int site) { status_[static_cast<std::size_t>(site)].SetBusy(false); }

void FORMVIEW::RunEnded() { (void)plat::post_message(hwnd_, WM_LBL_ENABLE_FORM, 0, 0); }  // to the form itself

}  // namespace listblast
