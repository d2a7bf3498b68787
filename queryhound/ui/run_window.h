// The main window's controls that a search run reads and writes, as a
// window model template, and the RunView that connects a run to them.
//
// The main window (dialog 101) is a later piece of work; this template holds
// its search controls with their ids and texts so that a run's effects on
// them are real: the query, match and hits boxes, Start and Cancel, the
// status and count boxes, the three tab pages with the engine boxes, the
// "Limit to Domain:" box and the six type boxes. The status window (127)
// holds the twenty slot boxes 1065..1084 and the count box.
#pragma once

#include <string>

#include "platform/ui/ui.h"
#include "queryhound/engine/engines.h"
#include "queryhound/engine/hunt.h"
#include "queryhound/engine/report.h"
#include "queryhound/engine/search.h"

namespace queryhound {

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

plat::ui::Template MainWindowTemplate();
plat::ui::Template StatusWindowTemplate();

// Labels and ticks the engine boxes 1320..1331 from the first twelve
// engines (boxes without an engine stay blank and disabled).
void FillEngineBoxes(plat::Hwnd dlg, const EngineList& engines);
// Reads the engine boxes back into the engines' selected flags.
void ReadEngineBoxes(plat::Hwnd dlg, EngineList& engines);
// Fills the "Limit to Domain:" box.
void FillDomainBox(plat::Hwnd dlg, const DomainList& domains);
// Puts settings into the query, match, hits and type controls.
void WriteRunSettings(plat::Hwnd dlg, const RunSettings& settings);
// The sort radios, "Bold Kewords", "No Duplicates" and "Titles Only".
void WriteReportOptions(plat::Hwnd dlg, const ReportSettings& report);
void ReadReportOptions(plat::Hwnd dlg, ReportSettings& report);
// "Full >" and "Brief>": reads the window's settings into the run and the
// session, writes the report with "Titles Only" off (Full) or on (Brief)
// for this writing only, and opens it. False for any other control.
bool HandleReportButton(plat::Hwnd dlg, HuntSession& hunt, int id);
// Makes the result list (1286) follow the session's results: its columns
// "Page Title:" and "Size:", a row for every listable hit as it arrives
// (the row's data is the record's index), emptied when a run starts.
void ConnectResultList(plat::Hwnd dlg, HuntSession& hunt);

class DialogRunView : public RunView {
 public:
  explicit DialogRunView(plat::Hwnd main) : main_(main) {}
  void set_main(plat::Hwnd main) { main_ = main; }
  // The open status window, or 0.
  void set_status_window(plat::Hwnd status) { status_ = status; }

  RunSettings ReadSettings() override;
  void SetText(int id, const std::string& text) override;
  void Enable(int id, bool on) override;
  void SetStatusWindowBox(int id, const std::string& text) override;
  void ScrollDomainBox(int first_line) override { domain_first_line_ = first_line; }
  void SetWaitCursor(bool on) override { wait_cursor_ = on; }

  // The window model has no scroll position or cursor; they are kept here.
  int domain_first_line() const { return domain_first_line_; }
  bool wait_cursor() const { return wait_cursor_; }

 private:
  plat::Hwnd main_ = 0;
  plat::Hwnd status_ = 0;
  int domain_first_line_ = 0;
  bool wait_cursor_ = false;
};

}  // namespace queryhound
