#include "listblast/ui/formview.h"

#include <algorithm>

#include "platform/loop.h"

namespace listblast {

namespace ui = plat::ui;
using plat::Hwnd;
using plat::LParam;
using plat::WParam;

namespace {

constexpr int kListColumnWidth = 180;
constexpr int kStatusEngineWidth = 200;
constexpr int kStatusTextWidth = 240;
constexpr int kCascadeStep = 24;

ui::Template FormTemplate() {
  ui::Template t;
  t.caption = "LBL Project - [Untitled.lbl]";
  t.width = 620;
  t.height = 400;
  t.centered = true;
  t.controls = {
      ui::group_box(IDC_URL_GROUP, "URLS - Double click on URL to edit", {8, 8, 290, 380}),
      ui::list_view(IDC_URL_LIST, {16, 28, 274, 280}),
      ui::button(IDC_PERSONAL, "&Personal", {16, 316, 64, 24}),
      ui::button(IDC_ADD_URL, "&Add ", {86, 316, 64, 24}),
      ui::button(IDC_DELETE_URL, "&Delete", {156, 316, 64, 24}),
      ui::button(IDC_EDIT_URL, "E&dit", {226, 316, 64, 24}),
      ui::button(IDC_ERASE_ALL_URLS, "&Erase All", {16, 348, 80, 24}),
      ui::button(IDC_SUBMIT, "&Submit", {210, 348, 80, 24}, ui::kDefault),
      ui::group_box(IDC_ENGINE_GROUP, "ENGINES - Double click on engine to go to site", {306, 8, 306, 380}),
      ui::list_view(IDC_ALL_ENGINES, {314, 28, 140, 280}, ui::kSort | ui::kMultiSel),
      ui::list_view(IDC_SUBMIT_ENGINES, {464, 28, 140, 280}, ui::kSort | ui::kMultiSel),
      ui::static_text(-1, "Total:", {314, 312, 40, 16}),
      ui::static_text(IDC_TOTAL_ALL, "", {356, 312, 60, 16}),
      ui::static_text(-1, "Total:", {464, 312, 40, 16}),
      ui::static_text(IDC_TOTAL_SUBMIT, "", {506, 312, 60, 16}),
      ui::button(IDC_ADD_ENGINE, "&Add-->", {314, 332, 90, 22}),
      ui::button(IDC_ADD_ALL_ENGINES, "&Add All-->", {314, 358, 90, 22}),
      ui::button(IDC_REMOVE_ENGINE, "<--&Delete", {464, 332, 90, 22}),
      ui::button(IDC_REMOVE_ALL_ENGINES, "<--&Erase All", {464, 358, 90, 22}),
  };
  return t;
}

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
  t.centered = false;
  t.controls = {
      ui::group_box(-1, "URL Submission Status", {4, 4, 472, 372}),
      ui::list_view(IDC_STATUS_LIST, {12, 24, 456, 230}),
      ui::static_text(-1, kCounterWaiting, {12, 262, 60, 16}),
      ui::edit(IDC_WAITING, "0", {74, 260, 50, 20}, ui::kReadOnly),
      ui::static_text(-1, kCounterPassed, {132, 262, 60, 16}),
      ui::edit(IDC_PASSED, "0", {194, 260, 50, 20}, ui::kReadOnly),
      ui::static_text(-1, kCounterFailed, {252, 262, 60, 16}),
      ui::edit(IDC_FAILED, "0", {314, 260, 50, 20}, ui::kReadOnly),
      ui::static_text(-1, kCounterSkipped, {372, 262, 60, 16}),
      ui::edit(IDC_SKIPPED, "0", {418, 260, 50, 20}, ui::kReadOnly),
      ui::progress(IDC_PROGRESS, {12, 292, 456, 18}),
      ui::button(IDC_SAVEAS, "&SaveAs", {12, 330, 90, 26}, ui::kDisabled),
      ui::button(IDC_CLOSE, "&Close", {378, 330, 90, 26}, ui::kDisabled | ui::kDefault),
  };
  return t;
}

std::atomic<long> g_next_job_id{1};

std::string WithoutTrailingLineBreak(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Status windows.

bool PropSheet::Open(FORMVIEW& form, int index, const std::vector<std::string>& engines,
                     const std::string& caption) {
  form_ = &form;
  index_ = index;
  Destroy();
  Hwnd h = ui::create_dialog(
      StatusTemplate(caption),
      [this](Hwnd hw, unsigned msg, WParam wp, LParam lp) { return Proc(hw, msg, wp, lp); },
      form.hwnd());
  if (h == 0) return false;
  ui::list_add_column(h, IDC_STATUS_LIST, "Engine", kStatusEngineWidth);
  ui::list_add_column(h, IDC_STATUS_LIST, "Status", kStatusTextWidth);
  for (const std::string& name : engines) ui::list_add(h, IDC_STATUS_LIST, name);
  int e = static_cast<int>(engines.size());
  ui::progress_set_range(h, IDC_PROGRESS, 0, e);
  ui::progress_set_pos(h, IDC_PROGRESS, 0);
  ui::progress_set_step(h, IDC_PROGRESS, 1);
  ui::set_int(h, IDC_WAITING, e);
  ui::set_int(h, IDC_PASSED, 0);
  ui::set_int(h, IDC_FAILED, 0);
  ui::set_int(h, IDC_SKIPPED, 0);
  hwnd_.store(h);
  return true;
}

bool PropSheet::Exists() const {
  Hwnd h = hwnd_.load();
  return h != 0 && ui::is_dialog(h);
}

void PropSheet::SetBusy(bool on) {
  busy_.store(on);
  Hwnd h = hwnd_.load();
  ui::enable(h, IDC_SAVEAS, !on);
  ui::enable(h, IDC_CLOSE, !on);
}

void PropSheet::Destroy() {
  Hwnd h = hwnd_.load();
  if (h != 0 && ui::is_dialog(h)) plat::destroy_window(h);
}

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
  return v ? *v : -1;
}

void PropSheet::OnCloseRequest() {
  if (busy()) {
    ui::message_box(hwnd_.load(), kMsgWaitForSubmission, kAppCaption, ui::MB_OK | ui::MB_SYSTEMMODAL);
    return;
  }
  Destroy();
}

void PropSheet::OnCloseButton() {
  OnCloseRequest();
  if (form_) {
    form_->SignalSheetClosed();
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
  std::optional<std::string> path = ui::file_dialog(h, d);
  if (!path) return;
  if (!WriteStatusCsv(*path, ui::get_caption(h), Rows()))
    ui::message_box(h, kMsgCsvOpenFailed, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
}

LParam PropSheet::Proc(Hwnd, unsigned msg, WParam wp, LParam) {
  switch (msg) {
    case plat::WM_COMMAND:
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
    case plat::WM_CLOSE:
      OnCloseRequest();
      return 1;
    case plat::WM_DESTROY:
      if (form_) {
        form_->SignalSheetClosed();
        ui::bring_to_front(form_->hwnd());
      }
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// The form.

FORMVIEW::FORMVIEW(SubmitSettings settings) : settings_(std::move(settings)) {}

FORMVIEW::~FORMVIEW() {
  Shutdown();
  for (PropSheet& s : status_) s.Destroy();
  if (hwnd_ != 0 && ui::is_dialog(hwnd_)) plat::destroy_window(hwnd_);
  std::lock_guard<std::mutex> lock(jobs_mu_);
  forgotten_.clear();     // joined: every one was told to stop
  retired_jobs_.clear();  // only now no thread reads them any more
  jobs_.clear();
}

bool FORMVIEW::Create(bool visible) {
  hwnd_ = ui::create_dialog(
      FormTemplate(), [this](Hwnd h, unsigned msg, WParam wp, LParam lp) { return Proc(h, msg, wp, lp); },
      0, visible);
  if (hwnd_ == 0) return false;
  ui::list_add_column(hwnd_, IDC_URL_LIST, "URLS To Submit", 270);
  ui::list_add_column(hwnd_, IDC_ALL_ENGINES, "All Engines", kListColumnWidth);
  ui::list_add_column(hwnd_, IDC_SUBMIT_ENGINES, "Submit Engines", kListColumnWidth);
  return true;
}

LParam FORMVIEW::Proc(Hwnd, unsigned msg, WParam wp, LParam) {
  if (msg == WM_LBL_ENABLE_FORM) {
    EnableForm();
    return 1;
  }
  if (msg == WM_LBL_ENGINE_NOT_FOUND) {
    ui::message_box(hwnd_, kMsgEngineNotFound, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
    return 1;
  }
  if (msg == plat::WM_COMMAND && plat::hiword(static_cast<LParam>(wp)) == ui::BN_CLICKED &&
      plat::loword(static_cast<LParam>(wp)) == IDC_SUBMIT) {
    StartSubmission(true);
    return 1;
  }
  return 0;
}

bool FORMVIEW::LoadEngineFile(const std::string& path) {
  Hwnd loading = ui::create_dialog(LoadingTemplate(), [](Hwnd, unsigned, WParam, LParam) -> LParam { return 0; },
                                   hwnd_);
  bool ok = listblast::LoadEngineFile(path, engines, [&](const std::string& name, int count) {
    ui::set_text(loading, IDC_LOAD_ENGINE, name);
    ui::set_int(loading, IDC_LOAD_COUNT, count);
  });
  if (!ok) {
    ui::message_box(hwnd_, kMsgEngineFileMissing, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
  } else {
    for (int i = 0; i < engines.size(); ++i) ui::list_add(hwnd_, IDC_ALL_ENGINES, engines.Name(i));
    ShowTotals();
  }
  if (loading != 0) plat::destroy_window(loading);

  // Events and supervisor exist whatever the file did, so the form's end
  // is the same in every case.
  if (!supervising_) {
    terminate_ = plat::Event::open_named(kEventTerminate);
    sheet_closed_ = plat::Event::open_named(kEventSheetClosed);
    terminate_->reset();
    sheet_closed_->reset();
    supervising_ = supervisor_.start([this] { SubmitSupervisor(this); });
  }
  return ok;
}

void FORMVIEW::ShowTotals() {
  ui::set_int(hwnd_, IDC_TOTAL_ALL, ui::list_count(hwnd_, IDC_ALL_ENGINES));
  ui::set_int(hwnd_, IDC_TOTAL_SUBMIT, ui::list_count(hwnd_, IDC_SUBMIT_ENGINES));
}

int FORMVIEW::AddSite(int slot) {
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
  if (ui::list_add(hwnd_, IDC_SUBMIT_ENGINES, name) < 0) return false;
  ui::list_delete(hwnd_, IDC_ALL_ENGINES, row);
  ShowTotals();
  return true;
}

void FORMVIEW::ChooseAllEngines() {
  int n = ui::list_count(hwnd_, IDC_ALL_ENGINES);
  for (int i = 0; i < n; ++i) ui::list_add(hwnd_, IDC_SUBMIT_ENGINES, ui::list_get_text(hwnd_, IDC_ALL_ENGINES, i));
  ui::list_clear(hwnd_, IDC_ALL_ENGINES);
  ShowTotals();
}

std::size_t FORMVIEW::JobCount() {
  std::lock_guard<std::mutex> lock(jobs_mu_);
  return jobs_.size();
}

bool FORMVIEW::StartSubmission(bool ask) {
  if (ask && ui::message_box(hwnd_, kMsgConfirmStart, kAppCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return false;
  if (pers.email.empty()) {
    ui::message_box(hwnd_, kMsgNoEmail, kAppCaption, ui::MB_OK | ui::MB_ICONWARNING);
    return false;
  }
  int e = ui::list_count(hwnd_, IDC_SUBMIT_ENGINES);
  if (e <= 0) {
    ui::message_box(hwnd_, kMsgNoEngines, kAppCaption, ui::MB_OK | ui::MB_ICONWARNING);
    return false;
  }
  int s = std::min(ui::list_count(hwnd_, IDC_URL_LIST), kSiteSlots);
  if (s <= 0) {
    ui::message_box(hwnd_, kMsgNoUrls, kAppCaption, ui::MB_OK | ui::MB_ICONWARNING);
    return false;
  }
  if (!supervising_) return false;  // no engine file loaded: nothing can run
  if (Submitting()) return false;    // the running submission's jobs stay
  int workers = ThreadsPerSite(s, e);
  std::vector<WorkSlice> slices = DivideWork(e, workers);

  for (int id : kEditingButtons) ui::enable(hwnd_, id, false);
  disabled_.store(true);
  ui::enable_window(hwnd_, false);

  std::vector<std::string> names;
  for (int i = 0; i < e; ++i) names.push_back(ui::list_get_text(hwnd_, IDC_SUBMIT_ENGINES, i));

  std::lock_guard<std::mutex> lock(jobs_mu_);
  // A job whose worker was forgotten is still read by that worker.
  for (auto& job : jobs_)
    if (job->forgotten) retired_jobs_.push_back(std::move(job));
  jobs_.clear();
  for (int i = 0; i < s; ++i) {
    PropSheet& sheet = status_[static_cast<std::size_t>(i)];
    std::string caption = ui::list_get_text(hwnd_, IDC_URL_LIST, i).substr(0, kUrlMaxLength);
    if (!sheet.Open(*this, i, names, caption)) continue;
    long slot = static_cast<long>(ui::list_get_data(hwnd_, IDC_URL_LIST, i));
    if (slot < 0 || slot >= kSiteSlots) continue;  // not a site row: its window stays idle
    sheet.SetBusy(true);
    for (const WorkSlice& slice : slices) {
      auto job = std::make_unique<SubmitJob>();
      job->form = this;
      job->id = g_next_job_id.fetch_add(1);
      job->first = slice.first;
      job->count.store(slice.count);
      job->url_row = i;
      job->site_slot = static_cast<int>(slot);
      job->status_slot.store(i);
      job->thread = std::make_unique<plat::Thread>();
      SubmitJob* raw = job.get();
      jobs_.push_back(std::move(job));
      raw->thread->start([raw] { SubmitWorker(raw); });
    }
  }
  // Cascade the windows over the screen, in URL order.
  ui::Rect screen = ui::screen_rect();
  for (int i = 0; i < s; ++i) {
    Hwnd h = status_[static_cast<std::size_t>(i)].hwnd();
    ui::Rect r = ui::get_window_rect(h);
    ui::set_window_rect(h, {screen.x + i * kCascadeStep, screen.y + i * kCascadeStep, r.w, r.h});
  }
  return true;
}

void FORMVIEW::EnableForm() {
  if (hwnd_ == 0 || !ui::is_dialog(hwnd_)) return;
  // The supervisor's message may be older than the submission started
  // since: a window that is busy now keeps the form disabled.
  for (const PropSheet& sheet : status_)
    if (sheet.busy() && sheet.Exists()) return;
  ui::enable_window(hwnd_, true);
  for (int id : kEditingButtons) ui::enable(hwnd_, id, true);
  disabled_.store(false);
}

void FORMVIEW::SignalSheetClosed() {
  if (sheet_closed_) sheet_closed_->set();
}

void FORMVIEW::Shutdown() {
  if (!supervising_) return;
  terminate_->set();
  supervisor_.join();
  supervising_ = false;
}

void FORMVIEW::Reap(SubmitJob& job) {
  job.count.store(0);
  if (job.thread) {
    if (!job.thread->join_for(settings_.reap_wait)) {
      forgotten_.push_back(std::move(job.thread));
      job.forgotten = true;
    }
    job.thread.reset();
  }
  job.status_slot.store(-1);
}

bool FORMVIEW::BumpCounters(SubmitJob& job, Hwnd status, std::initializer_list<std::pair<int, int>> changes) {
  plat::Mutex& m = counter_locks_[static_cast<std::size_t>(job.site_slot)];
  std::lock_guard<plat::Mutex> lock(m);
  for (const auto& [id, delta] : changes) {
    if (!ui::is_dialog(status)) return false;
    if (!ui::set_text(status, id, BumpCounterText(ui::get_text(status, id), delta))) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Threads.

int SubmitWorker(SubmitJob* job) {
  FORMVIEW& form = *job->form;
  int slot = job->status_slot.load();
  if (slot < 0 || slot >= kSiteSlots) return 0;
  Hwnd status = form.status_[static_cast<std::size_t>(slot)].hwnd();
  plat::http::Session session(std::to_string(job->id), form.settings_.names);
  if (!ui::is_dialog(status)) return 0;

  for (int current = job->first; current >= job->first && current < job->first + job->count.load(); ++current) {
    // This engine's copy of the data.
    PersProp pers = form.pers;
    CURLSheet site = form.sheets[static_cast<std::size_t>(job->site_slot)];
    std::string url = ui::list_get_text(form.hwnd_, IDC_URL_LIST, job->url_row);
    if (!ui::is_dialog(status)) return 0;
    std::string name = ui::list_get_text(status, IDC_STATUS_LIST, current, kStatusColumnEngine);
    if (!ui::is_dialog(status)) return 0;

    int n = form.engines.FindEngine(name);
    if (n < 0) {
      plat::post_message(form.hwnd_, WM_LBL_ENGINE_NOT_FOUND, 0, 0);
      return 0;
    }
    EngineRow engine = form.engines.Row(n);
    if (FlagsNeedCompany(engine.flags) && (pers.company.empty() || site.desc.category == kPersonalCategory)) {
      if (!form.BumpCounters(*job, status, {{IDC_WAITING, -1}, {IDC_SKIPPED, +1}})) return 0;
      continue;
    }

    SubmitRequest req = ExpandTemplate(engine, pers, site, url);
    session.set_timeouts(form.settings_.timeouts);
    plat::http::Connection conn = session.connect(req.host, req.port);
    plat::http::RequestFlags flags;
    flags.follow_redirects = false;
    flags.no_cache = true;
    plat::http::Request request =
        conn.open_request(VerbName(req.verb), req.object, req.referer.value_or(""), flags);
    int code;
    if (request.send(req.headers, req.verb == Verb::kPost ? req.body : std::string())) {
      code = request.status_code();  // the body is never read
    } else {
      const plat::http::Error& err = request.error();
      std::string text = WithoutTrailingLineBreak(err.message.empty() ? plat::http::error_message(err.code) : err.message);
      if (text.empty()) text = "Error " + std::to_string(err.code);
      if (!ui::list_set_text(status, IDC_STATUS_LIST, current, kStatusColumnStatus, text)) return 0;
      if (!form.BumpCounters(*job, status, {{IDC_FAILED, +1}})) return 0;
      code = kTransportErrorStatus;
    }
    request.close();

    if (!form.BumpCounters(*job, status, {{IDC_WAITING, -1}})) return 0;
    Classification c = ClassifyStatus(code);
    if (c.text && !ui::list_set_text(status, IDC_STATUS_LIST, current, kStatusColumnStatus, c.text)) return 0;
    if (c.outcome == Outcome::kPassed && !form.BumpCounters(*job, status, {{IDC_PASSED, +1}})) return 0;
    if (c.outcome == Outcome::kFailed && !form.BumpCounters(*job, status, {{IDC_FAILED, +1}})) return 0;
    if (!ui::progress_step(status, IDC_PROGRESS)) return 0;
  }
  return 0;
}

int SubmitSupervisor(FORMVIEW* form) {
  FORMVIEW& f = *form;
  std::vector<plat::Event*> events = {f.terminate_.get(), f.sheet_closed_.get()};
  for (;;) {
    int which = plat::Event::wait_any(events, f.settings_.poll);
    std::lock_guard<std::mutex> lock(f.jobs_mu_);
    if (which == 0) {  // "LBLTerminate"
      // Every worker is told to stop before any is waited for, so none
      // starts another request while the supervisor waits for the others.
      for (auto& job : f.jobs_) job->count.store(0);
      for (auto& job : f.jobs_) f.Reap(*job);
      return 0;
    }
    if (which == 1) {  // "LBLSheetClosed"
      bool any = false;
      for (int i = 0; i < kSiteSlots; ++i) {
        if (f.status_[static_cast<std::size_t>(i)].Exists()) {
          any = true;
          continue;
        }
        for (auto& job : f.jobs_)
          if (job->status_slot.load() == i) job->count.store(0);
        for (auto& job : f.jobs_)
          if (job->status_slot.load() == i) f.Reap(*job);
      }
      if (!any && f.disabled_.load()) plat::post_message(f.hwnd_, WM_LBL_ENABLE_FORM, 0, 0);
      continue;
    }
    // Time-out: windows whose workers have all ended become idle.
    bool busy_left = false;
    for (int i = 0; i < kSiteSlots; ++i) {
      PropSheet& sheet = f.status_[static_cast<std::size_t>(i)];
      if (!sheet.busy() || !sheet.Exists()) continue;
      bool running = false;
      for (auto& job : f.jobs_)
        if (job->status_slot.load() == i && job->thread && job->thread->running()) running = true;
      if (!running && !f.jobs_.empty()) {
        sheet.SetBusy(false);
      } else {
        busy_left = true;
      }
    }
    if (!busy_left && f.disabled_.load()) plat::post_message(f.hwnd_, WM_LBL_ENABLE_FORM, 0, 0);
  }
}

}  // namespace listblast
