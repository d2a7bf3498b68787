// The build without a desktop backend: programs always run headless.
#include "platform/ui/app.h"

namespace plat::ui {

bool open_desktop() { return false; }
bool desktop_active() { return false; }
void close_desktop() {}
bool screenshot(Hwnd, const std::string&) { return false; }

}  // namespace plat::ui
