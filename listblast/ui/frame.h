// The main window's template (dialog 131 inside the frame: menus, toolbar,
// status bar), its names for scripts, the toolbar's icons and the about
// box.
#pragma once

#include "platform/ui/names.h"
#include "platform/ui/ui.h"

namespace listblast {

// Frame sizes, pixels.
inline constexpr int kToolBarHeight = 28;
inline constexpr int kStatusBarHeight = 20;
// The form's width and height inside the frame before FirstShow sizes it.
inline constexpr int kMinFrameWidth = 550;
inline constexpr int kMinFrameHeight = 350;

// The client size that FirstShow gives the frame: fitted to the
// "ENGINES" group.
int FittedFrameWidth();
int FittedFrameHeight();

// The main window at `width` x `height` (client area).
plat::ui::Template FrameTemplate(int width, int height);
// Script names of the main window's controls and commands.
plat::ui::FormNames FrameNames();
// The program's icon, 32 x 32, drawn here.
plat::ui::Picture ProgramIcon();

// "About LBL": "LBL Version 1.0" and OK. Modal; ShowAbout opens it
// without waiting (screens).
void AboutBox(plat::Hwnd owner);
plat::Hwnd ShowAbout(plat::Hwnd owner);

}  // namespace listblast
