#include "submitpad/ui/picture.h"

#include <cstdint>
#include <string>

namespace submitpad {

namespace {

constexpr long kSilver = 0xC0C0C0;
constexpr long kBoard = 0x9C6B30;  // the clipboard's hardboard
constexpr long kClip = 0x707070;
constexpr long kPaper = 0xFFFFFF;
constexpr long kRule = 0x7FA7D9;
constexpr long kNavy = 0x000080;
constexpr long kField = 0xF4F4F4;
constexpr long kFrame = 0x404040;
constexpr long kArrow = 0xD02020;

bool In(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

// The clipboard on the left: board, clip, ruled note.
long ClipboardAt(int x, int y) {
  if (In(x, y, 16, 3, 28, 8)) return kClip;
  if (In(x, y, 6, 10, 38, 14) || In(x, y, 8, 60, 36, 62)) return kBoard;
  if (In(x, y, 9, 13, 35, 59)) return (y - 19) % 6 == 0 && y > 16 && x > 11 && x < 33 ? kRule : kPaper;
  if (In(x, y, 4, 6, 40, 66)) return kBoard;
  return -1;
}

// The browser page on the right: title bar, three form fields.
long BrowserAt(int x, int y) {
  if (!In(x, y, 58, 8, 101, 64)) return -1;
  if (x == 58 || x == 101 || y == 8 || y == 64) return kFrame;
  if (y <= 15) return kNavy;
  for (int top : {22, 35, 48})
    if (In(x, y, 63, top, 96, top + 7)) return x == 63 || x == 96 || y == top || y == top + 7 ? kFrame : kField;
  return kPaper;
}

// The red arrow from the note to the page.
long ArrowAt(int x, int y) {
  const int mid = 36;
  if (In(x, y, 42, mid - 1, 50, mid + 1)) return kArrow;
  const int d = x - 50;
  if (d >= 0 && d <= 5 && y >= mid - (5 - d) && y <= mid + (5 - d)) return kArrow;
  return -1;
}

long ColourAt(int x, int y) {
  for (long c : {ClipboardAt(x, y), BrowserAt(x, y), ArrowAt(x, y)})
    if (c >= 0) return c;
  return kSilver;
}

}  // namespace

plat::ui::Picture AboutPicture() { return plat::ui::picture_from_pixels(kPictureWidth, kPictureHeight, ColourAt); }

}  // namespace submitpad
