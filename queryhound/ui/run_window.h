// The main window's controls that a search run reads and writes, as a
// window model template, and the RunView that connects a run to them
// (the control ids are in controls.h).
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
#include "queryhound/ui/controls.h"

namespace queryhound {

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
  void ShowStatus(const std::string& line) override;
  void ShowCount(const std::string& count) override;
  void ShowRunning(bool running) override;
  void EnableInputs(bool on, unsigned available_types) override;
  void ShowSlotStatus(int slot, const std::string& line) override;
  void ShowStatusWindowCount(const std::string& count) override;
  void ScrollDomainBox(int first_line) override { domain_first_line_ = first_line; }
  void SetWaitCursor(bool on) override { wait_cursor_ = on; }

  // The window model has no scroll position or cursor; they are kept here.
  int domain_first_line() const { return domain_first_line_; }
  bool wait_cursor() const { return wait_cursor_; }

 private:
  // The status window's box `id`, filled and enabled (only while it is open).
  void SetStatusWindowBox(int id, const std::string& text);

  plat::Hwnd main_ = 0;
  plat::Hwnd status_ = 0;
  int domain_first_line_ = 0;
  bool wait_cursor_ = false;
};

}  // namespace queryhound
