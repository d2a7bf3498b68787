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
#include "queryhound/engine/search.h"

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
