// The modal property sheets: "listblast" with its one page "Personal Info",
// and a site slot's "URL Details" with the pages "URL Details" and
// "Description". Each sheet is a tab control with its pages and OK /
// Cancel; OK stores the values and tells whether a confirmed page changed
// one (which marks the project modified).
//
//   SheetOutcome o = EditPersonal(form_hwnd, pers);
//   if (o.changed) SetModified();
//   SheetOutcome s = EditSite(form_hwnd, sheets[slot]);   // "Warning: ..." boxes on OK
#pragma once

#include "listblast/engine/site_data.h"
#include "platform/ui/ui.h"

namespace listblast {

struct SheetOutcome {
  bool ok = false;       // confirmed with OK
  bool changed = false;  // a confirmed page changed a value
};

SheetOutcome EditPersonal(plat::Hwnd owner, PersProp& pers);
SheetOutcome EditSite(plat::Hwnd owner, CURLSheet& site);

// The same sheets opened without waiting, for the screens; the values are
// copied in, nothing is stored. 0 on failure.
plat::Hwnd ShowPersonalSheet(plat::Hwnd owner, const PersProp& pers);
plat::Hwnd ShowSiteSheet(plat::Hwnd owner, const CURLSheet& site, int page);

}  // namespace listblast
