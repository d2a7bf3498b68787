#include "platform/ui/names.h"

#include <map>
#include <mutex>

namespace plat::ui {

namespace {

struct Registry {
  std::mutex m;
  std::map<Hwnd, std::shared_ptr<const FormNames>> by_window;
};

Registry& registry() {
  static Registry* r = new Registry;  // used until the process ends
  return *r;
}

// Drops the names of windows that are gone (handles are never reused, so a
// stale entry only costs memory). Call with the registry's lock held.
void forget_closed_locked(Registry& r) {
  for (auto it = r.by_window.begin(); it != r.by_window.end();) {
    if (is_dialog(it->first))
      ++it;
    else
      it = r.by_window.erase(it);
  }
}

}  // namespace

bool name_window(Hwnd dlg, FormNames names) {
  if (!is_dialog(dlg)) return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> l(r.m);
  forget_closed_locked(r);
  r.by_window[dlg] = std::make_shared<const FormNames>(std::move(names));
  return true;
}

std::shared_ptr<const FormNames> window_names(Hwnd dlg) {
  Registry& r = registry();
  std::shared_ptr<const FormNames> n;
  {
    std::lock_guard<std::mutex> l(r.m);
    auto it = r.by_window.find(dlg);
    if (it != r.by_window.end()) n = it->second;
  }
  if (n && !is_dialog(dlg)) return nullptr;
  return n;
}

std::optional<int> id_by_name(Hwnd dlg, const std::string& name) {
  std::shared_ptr<const FormNames> n = window_names(dlg);
  if (!n) return std::nullopt;
  for (const auto& [text, id] : n->ids)
    if (text == name) return id;
  return std::nullopt;
}

std::string name_of_id(Hwnd dlg, int id) {
  std::shared_ptr<const FormNames> n = window_names(dlg);
  if (!n) return "";
  for (const auto& [text, named] : n->ids)
    if (named == id) return text;
  return "";
}

}  // namespace plat::ui
