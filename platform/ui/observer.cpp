// The installed observer: one atomic pointer, read on every window event.
#include "platform/ui/observer.h"

#include <atomic>

namespace plat::ui::detail {

namespace {
std::atomic<Observer*> g_observer{nullptr};
}  // namespace

Observer* observer() { return g_observer.load(std::memory_order_acquire); }
void set_observer(Observer* o) { g_observer.store(o, std::memory_order_release); }

}  // namespace plat::ui::detail
