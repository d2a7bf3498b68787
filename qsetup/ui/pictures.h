// The installer's pictures, drawn here rather than shipped as files: the
// program icon "MAINICON", the folder chooser's folder icons (1001 to 1003)
// and drive icons (1101 to 1105), and the file-copy animation the progress
// window plays while the payload is unpacked.
//
// Each is a GIF made in memory: a 16-colour palette, index 0 clear for the
// icons, and for the animation one frame per step of a sheet of paper flying
// from one folder to the other, repeated for ever.
//
//   plat::ui::Picture p = qsetup::Icon(qsetup::ids::kIconFixed);   // 16 x 16
//   plat::ui::Picture a = qsetup::FileCopyAnimation();             // kAnimationWidth x kAnimationHeight
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace qsetup {

// A small icon by its resource number (1001..1003, 1101..1105); empty for
// another number.
plat::ui::Picture Icon(int resource);
// "MAINICON": 32 x 32.
plat::ui::Picture MainIcon();

// The file-copy animation: a sheet leaves the left folder, arcs over and
// drops into the right one.
inline constexpr int kAnimationWidth = 272;
inline constexpr int kAnimationHeight = 60;
inline constexpr int kAnimationFrames = 12;
plat::ui::Picture FileCopyAnimation();

// Palette images written as a GIF89a file: every frame `width` x `height`
// palette indices (0..15), `delay` hundredths of a second each, looping
// when there is more than one. `clear_index` -1: no transparent colour.
// Empty when a frame has the wrong size.
std::string GifFile(int width, int height, const std::vector<long>& palette,
                    const std::vector<std::vector<std::uint8_t>>& frames, int delay, int clear_index);

}  // namespace qsetup
