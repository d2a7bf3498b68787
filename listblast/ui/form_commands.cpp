// The main form's editing commands: personal information, sites, engines.
#include <algorithm>

#include "listblast/ui/formview.h"
#include "listblast/ui/sheets.h"

namespace listblast {

namespace ui = plat::ui;

namespace {
// A column grows to the text's width plus this margin.
constexpr int kColumnMargin = 10;
}  // namespace

// Grows column 0 only when the measured text is wider than the column now is, and never shrinks
// it: a 130 px column and 150 px of text give 160 px, while 120 px of text leaves it at 130.
void FORMVIEW::WidenColumn(int list, const std::string& text) {
  const int width = ui::text_width(hwnd_, list, text);
  if (width > ui::list_column_width(hwnd_, list, 0)) ui::list_set_column_width(hwnd_, list, 0, width + kColumnMargin);
}

// A negative row from list_add means the list refused the name; the user is told and -1 comes
// back, so callers that move rows leave the source row where it was.
int FORMVIEW::InsertEngine(int list, const std::string& name, bool widen) {
  const int row = ui::list_add(hwnd_, list, name);
  if (row < 0) {
    ui::message_box(hwnd_, kMsgCantAddItem, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
    return -1;
  }
  if (widen) WidenColumn(list, name);
  return row;
}

// Only a sheet that reports a change marks the form modified; a cancelled or unchanged edit leaves
// the flag as it is.
void FORMVIEW::OnPersonal() {
  if (EditPersonal(hwnd_, pers).changed) SetModified();
}

// The slot indexes sheets with no range check, so callers must pass 0 to kSiteSlots-1; ok and
// changed are separate, and callers use ok to decide whether the edit counts.
bool FORMVIEW::EditSlot(int slot) {
  SheetOutcome o = EditSite(hwnd_, sheets[static_cast<std::size_t>(slot)]);
  if (o.changed) SetModified();
  return o.ok;
}

void FORMVIEW::OnAddUrl() {
  // The row count is checked first; the free-slot search below still guards against in_use flags
  // that disagree with the list.
  if (ui::list_count(hwnd_, IDC_URL_LIST) >= kSiteSlots) {
    ui::message_box(hwnd_, kMsgMaxUrls, kAppCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
    return;
  }
  int slot = -1;
  // Takes the lowest slot whose sheet is not in use; the loop stops as soon as one is found.
  for (int i = 0; i < kSiteSlots && slot < 0; ++i)
    if (!sheets[static_cast<std::size_t>(i)].in_use) slot = i;
  if (slot < 0) {
    ui::message_box(hwnd_, kMsgNoFreeSheets, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
    return;
  }
  if (!EditSlot(slot)) return;  // cancelled: the slot stays free
  SetModified();
  // AddSite marks the slot in use and stores the slot number as the row's data, which the
  // double-click, delete and Plan paths read back; without it the same sheet would be handed out
  // again.
  AddSite(slot);
  WidenColumn(IDC_URL_LIST, sheets[static_cast<std::size_t>(slot)].prop.url);
}

void FORMVIEW::OnUrlDoubleClick() {
  // Only the selected row is used, and its slot comes from the row's data, range-checked before it
  // indexes sheets.
  const int row = ui::list_selection(hwnd_, IDC_URL_LIST);
  if (row < 0) return;
  const auto slot = static_cast<int>(ui::list_get_data(hwnd_, IDC_URL_LIST, row));
  if (slot < 0 || slot >= kSiteSlots) return;
  (void)EditSlot(slot);  // whatever the outcome, the row shows the slot's URL
  const std::string& url = sheets[static_cast<std::size_t>(slot)].prop.url;
  // The row text is rewritten because Plan reads each site's URL from the row, not from the sheet.
  ui::list_set_text(hwnd_, IDC_URL_LIST, row, 0, url);
  WidenColumn(IDC_URL_LIST, url);
}

void FORMVIEW::OnEditUrl() {
  // Each selected row's site is found by its text; the row keeps its text.
  for (int row : ui::list_selected(hwnd_, IDC_URL_LIST)) {
    const std::string text = ui::list_get_text(hwnd_, IDC_URL_LIST, row);
    // With two slots holding the same URL, the lowest slot is the one edited.
    for (int slot = 0; slot < kSiteSlots; ++slot) {
      if (sheets[static_cast<std::size_t>(slot)].prop.url != text) continue;
      (void)EditSlot(slot);
      break;
    }
  }
}

void FORMVIEW::OnDeleteUrl() {
  std::vector<int> rows = ui::list_selected(hwnd_, IDC_URL_LIST);
  std::sort(rows.rbegin(), rows.rend());  // from the bottom, so the rest keep their numbers
  for (int row : rows) {
    // Each row's sheet is freed through the slot stored in its data before the row goes.
    const auto slot = static_cast<int>(ui::list_get_data(hwnd_, IDC_URL_LIST, row));
    if (slot >= 0 && slot < kSiteSlots) sheets[static_cast<std::size_t>(slot)].Free();
    ui::list_delete(hwnd_, IDC_URL_LIST, row);
  }
  SetModified();
}

void FORMVIEW::OnEraseAllUrls() { ClearSites(); }

// Every sheet is freed, not just the ones listed, so after this any slot can be handed out by
// OnAddUrl.
void FORMVIEW::ClearSites() {
  ui::list_clear(hwnd_, IDC_URL_LIST);
  for (CURLSheet& s : sheets) s.Free();
}

void FORMVIEW::OnAddEngine() {
  // Selected rows move bottom first, so deleting one does not renumber those still to come; a row
  // whose insertion fails stays in the All list.
  std::vector<int> rows = ui::list_selected(hwnd_, IDC_ALL_ENGINES);
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows)
    if (InsertEngine(IDC_SUBMIT_ENGINES, ui::list_get_text(hwnd_, IDC_ALL_ENGINES, row), false) >= 0)
      ui::list_delete(hwnd_, IDC_ALL_ENGINES, row);
  ShowTotals();
}

void FORMVIEW::OnAddAllEngines() {
  const int n = ui::list_count(hwnd_, IDC_ALL_ENGINES);
  // Rows are copied in order by index while the source is left untouched, and only then is it
  // cleared in one step.
  for (int i = 0; i < n; ++i)
    (void)InsertEngine(IDC_SUBMIT_ENGINES, ui::list_get_text(hwnd_, IDC_ALL_ENGINES, i), true);
  ui::list_clear(hwnd_, IDC_ALL_ENGINES);  // emptied even when an insertion failed
  ShowTotals();
}

void FORMVIEW::OnRemoveEngine() {
  // Mirrors OnAddEngine in the other direction: selected chosen engines go back to the All list,
  // bottom first, with no column widening.
  std::vector<int> rows = ui::list_selected(hwnd_, IDC_SUBMIT_ENGINES);
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows)
    if (InsertEngine(IDC_ALL_ENGINES, ui::list_get_text(hwnd_, IDC_SUBMIT_ENGINES, row), false) >= 0)
      ui::list_delete(hwnd_, IDC_SUBMIT_ENGINES, row);
  ShowTotals();
}

void FORMVIEW::OnRemoveAllEngines() {
  const int n = ui::list_count(hwnd_, IDC_SUBMIT_ENGINES);
  for (int i = 0; i < n; ++i)
    (void)InsertEngine(IDC_ALL_ENGINES, ui::list_get_text(hwnd_, IDC_SUBMIT_ENGINES, i), false);
  ui::list_clear(hwnd_, IDC_SUBMIT_ENGINES);
  ShowTotals();
}

// Every chosen engine goes back to the All list, leaving none to submit.
void FORMVIEW::ResetEngines() { OnRemoveAllEngines(); }

void FORMVIEW::OnEngineDoubleClick(int list) {
  for (int row : ui::list_selected(hwnd_, list)) {
    // Each selected row's name is looked up in the loaded engine table, and that engine's submit
    // page is opened in the shell.
    const int n = engines.FindEngine(ui::list_get_text(hwnd_, list, row));
    if (n < 0) continue;                          // not in the table: passed over
    (void)ui::shell_open(engines.SubmitPage(n));  // a browser that does not start shows nothing either
  }
}

bool FORMVIEW::OnCommand(int id, int code, plat::LParam) {
  // Double-clicks are claimed only for the three lists; other notifications that are not button
  // clicks return false, and unknown button ids fall through to the frame's handler.
  if (code == ui::NM_DBLCLK) {
    if (id == IDC_URL_LIST) OnUrlDoubleClick();
    if (id == IDC_ALL_ENGINES || id == IDC_SUBMIT_ENGINES) OnEngineDoubleClick(id);
    return id == IDC_URL_LIST || id == IDC_ALL_ENGINES || id == IDC_SUBMIT_ENGINES;
  }
  if (code != ui::BN_CLICKED) return false;
  switch (id) {
    case IDC_SUBMIT: StartSubmission(true); return true;
    case IDC_PERSONAL: OnPersonal(); return true;
    case IDC_ADD_URL: OnAddUrl(); return true;
    case IDC_DELETE_URL: OnDeleteUrl(); return true;
    case IDC_EDIT_URL: OnEditUrl(); return true;
    case IDC_ERASE_ALL_URLS: OnEraseAllUrls(); return true;
    case IDC_ADD_ENGINE: OnAddEngine(); return true;
    case IDC_ADD_ALL_ENGINES: OnAddAllEngines(); return true;
    case IDC_REMOVE_ENGINE: OnRemoveEngine(); return true;
    case IDC_REMOVE_ALL_ENGINES: OnRemoveAllEngines(); return true;
    default: return OnFrameCommand(id);
  }
}

}  // namespace listblast
