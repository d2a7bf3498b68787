// The build without a desktop backend: programs always run headless.
#include "platform/ui/app.h"

namespace plat::ui {

void set_app_identity(const AppIdentity&) {}
bool open_desktop() { return false; }
bool open_desktop(int&, char**) { return false; }
bool desktop_active() { return false; }
void close_desktop() {}
bool screenshot(Hwnd, const std::string&) { return false; }

}  // namespace plat::ui
