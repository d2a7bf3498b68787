// TDisplayUrl: one address to open in the user's web browser.
//
// Each engine page (and the about box's link) has its own holder: the
// address is set once, the button's handler asks for it to be opened.
//
//   TDisplayUrl DisplayUrl2;
//   DisplayUrl2.URL = "http://" + add_page;
//   DisplayUrl2.BrowserState = bsMaximized;
//   DisplayUrl2.Open();
//
// Opening goes through the desktop's shell "open" (xdg-open, or $BROWSER),
// which starts the browser registered for web pages. That service takes an
// address only: it has no way to ask for a window state, so BrowserState
// is kept for the callers but the browser opens its window as it always
// does. Whether the browser could be started is not looked at: a failed
// start changes nothing, as the tool window expects.
#pragma once

#include <string>

namespace submitpad {

enum TBrowserState { bsNormal, bsMinimized, bsMaximized };

class TDisplayUrl {
 public:
  std::string URL = "http://";
  TBrowserState BrowserState = bsNormal;

  // Asks the shell to open URL. Nothing is reported when it cannot.
  void Open() const;
};

}  // namespace submitpad
