// submitpad's four forms and the program that holds them.
//
// TForm1 is the tool window: a narrow always-on-top window with a row per
// engine (the engine's button opens its add-URL page, "hp" its home page),
// a column of copy buttons that put one field of the site data on the
// clipboard, the profile commands, and a compact mode of copy buttons
// only. TForm2 holds the site data, TForm3 is the about box, TForm4 edits
// the engine list. All four are made at start, in that order, and live
// until the program ends; only TForm1 is shown at start, the others are
// shown and hidden, never destroyed, so what they hold survives.
//
//   SubmitPad pad(".", {.ended = [&] { loop.quit(0); }});
//   if (!pad.Create()) return 1;   // "spde.ini" unreadable: said, no window
//   loop.run();                    // "exit" or closing TForm1 ends it
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/ui/ui.h"
#include "submitpad/engine/engine_list.h"
#include "submitpad/engine/profile.h"
#include "submitpad/ui/display_url.h"

namespace submitpad {

// The application title: TForm1's caption and every message box's.
inline constexpr const char* kTitle = "submitpad 1.0";
inline constexpr const char* kCompactCaption = "copy to clipboard:";
inline constexpr const char* kForm2Caption = "submitpad - Site informations";
inline constexpr const char* kForm3Caption = "submitpad - program informations";
inline constexpr const char* kForm4Caption = "spde.ini editing";
// The maker's page behind the about box's link. The original maker's site
// is gone; the program's page is named in the reserved example domain.
inline constexpr const char* kMakerPage = "http://www.example.org/submitpad/";
inline constexpr const char* kMakerPageShown = "www.example.org/submitpad";

// Tops above this edge are where the full window fits on the screen; "fm"
// moves a lower window up to it.
inline constexpr int kFullModeTop = 60;
// The tool window's outer sizes, frame included, in each mode; the frame of
// a tool window adds this much to the client area.
inline constexpr int kToolFrameWidth = 8;
inline constexpr int kToolFrameHeight = 21;
inline constexpr int kFullOuterWidth = 156;
inline constexpr int kFullOuterHeight = 384;
inline constexpr int kCompactOuterWidth = 250;
inline constexpr int kCompactOuterHeight = 56;

class SubmitPad;

enum class Mode { Full, Compact };

// The tool window.
class TForm1 {
 public:
  explicit TForm1(SubmitPad& pad) : pad_(pad) {}
  // Reads the engine list (and writes its backup), then makes the window,
  // hidden. False, with the error shown, when a file failed.
  bool Create();
  plat::Hwnd hwnd() const { return hwnd_; }
  static plat::ui::Template MakeTemplate();

  // ButtonNClick opens DisplayUrlN; the first slot's buttons are crossed
  // (Button1 runs Button2Click, Button2 runs Button1Click).
  void PageClick(int n);
  void CopyClick(int field_control);  // the name ... description buttons but "http://+url "
  void Button35Click();               // "http://+url "
  void Button19Click();               // "minimize"
  void Button20Click();               // "configure"
  void Button21Click();               // "open"
  void Button22Click();               // "save"
  void Button23Click();               // "save as"
  void Button28Click();               // "about"
  void Button29Click();               // "exit"
  void Button30Click();               // "less buttons"
  void Button31Click();               // "fm"

  Mode mode() const { return mode_; }
  const ProfileSession& session() const { return session_; }

  // DisplayUrl1 .. DisplayUrl18: home page and add-URL page of each slot.
  std::array<TDisplayUrl, 2 * kSlotCount> DisplayUrl;

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  bool Click(int id);  // true: handled
  void FormCreate();
  void ShowProfile(const SiteProfile& p);

  SubmitPad& pad_;
  plat::Hwnd hwnd_ = 0;
  EngineList list_;
  ProfileSession session_;
  std::string open_dialog_name_;  // the open dialog proposes the latest choice
  Mode mode_ = Mode::Full;
};

// The site-information dialog.
class TForm2 {
 public:
  explicit TForm2(SubmitPad& pad) : pad_(pad) {}
  bool Create();  // hidden; false when the window could not be made
  plat::Hwnd hwnd() const { return hwnd_; }
  static plat::ui::Template MakeTemplate();

  SiteProfile Fields() const;
  void SetFields(const SiteProfile& p);
  void SetFileLabel(const std::string& path);
  void Show();

  void Button1Click();  // "READY"
  void Button2Click();  // "clear all"
  void Button3Click();  // "edit spde.ini"

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  SubmitPad& pad_;
  plat::Hwnd hwnd_ = 0;
};

// The about box.
class TForm3 {
 public:
  bool Create();  // hidden and disabled
  plat::Hwnd hwnd() const { return hwnd_; }
  static plat::ui::Template MakeTemplate();

  void Show();          // shown and enabled
  void Button1Click();  // "OK": hidden and disabled
  // The link effect: the underlined address while the pointer is on the
  // picture or the address, the plain one elsewhere.
  void ShowLink();
  void ShowPlain();
  void LinkClick();  // the picture or the underlined address

  TDisplayUrl DisplayUrl1;

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  bool Pointer(int id, std::uint16_t code);  // true: a link effect event
  plat::Hwnd hwnd_ = 0;
};

// The engine-list editor.
class TForm4 {
 public:
  explicit TForm4(SubmitPad& pad) : pad_(pad) {}
  // Loads "spde.ini" into the editor, hidden. False, with the error shown,
  // when it cannot be read.
  bool Create();
  plat::Hwnd hwnd() const { return hwnd_; }
  static plat::ui::Template MakeTemplate();

  void Show();
  void Button1Click();  // "Save changes"
  void Button2Click();  // "Close"
  void Button3Click();  // "Load backup"

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  SubmitPad& pad_;
  plat::Hwnd hwnd_ = 0;
  std::string text_;  // what FormCreate loaded
};

struct PadHooks {
  std::function<void()> ended;  // the program ended ("exit", or TForm1 closed)
};

class SubmitPad {
 public:
  // `folder`: where "spde.ini" and "spdebk.ini" are ("." at a desktop).
  explicit SubmitPad(std::string folder, PadHooks hooks = {});
  ~SubmitPad();
  SubmitPad(const SubmitPad&) = delete;
  SubmitPad& operator=(const SubmitPad&) = delete;

  // Makes TForm1 .. TForm4 in order and shows TForm1 (in full mode, at 14,
  // 60). False when a data file failed: its message was shown and no
  // window is left.
  bool Create();
  // Ends the program at once: every form goes, nothing is saved.
  void End();

  const std::string& folder() const { return folder_; }
  TForm1& form1() { return form1_; }
  TForm2& form2() { return form2_; }
  TForm3& form3() { return form3_; }
  TForm4& form4() { return form4_; }

  // The standard message boxes: a message, an error naming a file.
  void Message(const std::string& text) const;
  void Error(const std::string& text) const;

 private:
  friend class TForm1;
  void Destroy();
  std::string folder_;
  PadHooks hooks_;
  TForm1 form1_{*this};
  TForm2 form2_{*this};
  TForm3 form3_;
  TForm4 form4_{*this};
};

}  // namespace submitpad
