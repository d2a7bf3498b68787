// The about box's picture, drawn here rather than shipped as a file: a
// clipboard with a ruled note pinned to it, beside a browser page whose
// form lines wait for the note's text.
#pragma once

#include "platform/ui/ui.h"

namespace submitpad {

inline constexpr int kPictureWidth = 105;
inline constexpr int kPictureHeight = 73;

// A 105 x 73 picture; empty only if the picture reader refused it.
plat::ui::Picture AboutPicture();

}  // namespace submitpad
