// TForm1: sitedock's window, a view of the Portal (sitedock/engine/portal.h).
//
// A fixed window with a minimize box, 296 x 199: a tab control with the
// pages "Sites" (banner, category and site boxes, Go), "Favorites"
// (banner, favourites box, Go), "Find" (banner, search field, Find) and
// "URL" (banner, a hint, address field, Go), above a one-pane status bar.
// The menu bar: File (Exit), Options (Add Favorite, Delete Favorite,
// Customize, Update Now), Help (Help, About). Timer1 rotates the banners
// every 90 s. Every handler hands over to the Portal; the window only
// shows what the Portal says and reads what the user chose.
//
//   TForm1 form(settings, hooks);
//   form.Create();            // FormCreate inside; FormActivate posted
//   ... the loop runs; user actions arrive as WM_COMMAND ...
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "sitedock/engine/portal.h"

namespace sitedock {

inline constexpr const char* kCaption = "sitedock";
inline constexpr const char* kAboutCaption = "About sitedock";
// The About box's maker lines. The maker's own site is gone; these name
// the program's home in the reserved example domain.
inline constexpr const char* kMakerMail = "sitedock@example.org";
inline constexpr const char* kMakerWeb = "http://www.example.org/sitedock/";

struct Form1Hooks {
  std::function<void()> closed;  // the window went away
  std::function<void(const UpdateResult&)> update_ended;
};

class TForm1 : private PortalView {
 public:
  // `timer_ms`: Timer1's period (tests shorten it).
  explicit TForm1(PortalSettings settings, Form1Hooks hooks = {}, unsigned timer_ms = kTimer1Interval);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Builds the window (FormCreate runs inside) and posts FormActivate.
  // False when it could not be made.
  bool Create(bool visible = true);
  plat::Hwnd hwnd() const { return hwnd_; }
  Portal& portal() { return *portal_; }

  static plat::ui::Template MakeTemplate();

  // About2Click: the about box, modal.
  void About2Click();

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  bool Command(int id, std::uint16_t code);  // true: handled
  bool Menu(int id);                         // a menu command; true: handled
  bool BoxKey(int id, std::uint16_t code);   // NM_KEYDOWN / NM_KEYUP in a box

  // PortalView.
  void SetStatus(const std::string& text) override;
  void FillBox(Box box, const Lines& items, const std::string& text) override;
  void SetBoxText(Box box, const std::string& text) override;
  std::string BoxText(Box box) const override;
  void ShowBanner(const std::string& path) override;
  void OpenUrl(const std::string& url) override;
  void SetStayOnTop(bool on) override;
  Page CurrentPage() const override;

  PortalSettings settings_;
  Form1Hooks hooks_;
  unsigned timer_ms_;
  std::unique_ptr<Portal> portal_;
  plat::Hwnd hwnd_ = 0;
  bool first_activation_ = true;  // the start's activation, served by the posted FormActivate
};

// The about box's template and its procedure, for the screens.
plat::ui::Template AboutBoxTemplate();
// Runs TAboutBox modally over `owner`; the result (IDOK from its OK).
int ShowAboutBox(plat::Hwnd owner);
// The about box opened modeless, for the screens; 0 on failure.
plat::Hwnd OpenAboutBox();

}  // namespace sitedock
