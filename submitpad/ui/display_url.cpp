#include "submitpad/ui/display_url.h"

#include "platform/ui/ui.h"

namespace submitpad {

void TDisplayUrl::Open() const { (void)plat::ui::shell_open(URL); }  // a browser that does not start is not reported

}  // namespace submitpad
