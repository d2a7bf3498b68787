#include "qsetup/ui/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "qsetup/ui/ids.h"

namespace qsetup {

namespace {

namespace ui = plat::ui;

// The palette every picture uses; index 0 is the clear colour of icons.
enum Colour : std::uint8_t {
  kClear,
  kBlack,
  kGrey,
  kSilver,
  kWhite,
  kFolder,
  kFolderEdge,
  kNavy,
  kBlue,
  kGreen,
  kRed,
  kSky,
  kTeal,
  kPaper,
  kFlap,
  kBoard,
};
const std::vector<long> kPalette = {0xFF00FF, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0xF4CC48, 0xA07810, 0x000080,
                                    0x2060D0, 0x00B000, 0xD00000, 0xB8D8F8, 0x008080, 0xFFFDF0, 0xFCE49C, 0x1E6A32};

// LZW codes of a 16-colour image: the minimum code size gives 4-bit
// literals, so codes start 5 bits wide. A clear code after every 12
// literals keeps the decoder's table below 32 entries and the codes at 5
// bits: no compression, and no table to keep on this side.
constexpr int kMinCodeSize = 4;
constexpr unsigned kClearCode = 1u << kMinCodeSize;
constexpr unsigned kEndCode = kClearCode + 1;
constexpr int kCodeBits = kMinCodeSize + 1;
constexpr int kLiteralsPerClear = 12;
constexpr std::size_t kSubBlockMax = 255;  // a GIF data sub-block's largest size

constexpr int kIconSide = 16;
constexpr int kMainIconSide = 32;
constexpr int kAnimationDelay = 8;  // hundredths of a second a frame

// A palette image with the few shapes the pictures are made of.
class Canvas {
 public:
  Canvas(int w, int h, std::uint8_t fill = kClear)
      : w_(w), h_(h), px_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  void Dot(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_)
      px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)] = c;
  }
  // A filled rectangle, corners included; `edge` outlines it unless kClear.
  void Box(int x0, int y0, int x1, int y1, std::uint8_t fill, std::uint8_t edge = kClear) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const bool border = x == x0 || x == x1 || y == y0 || y == y1;
        Dot(x, y, border && edge != kClear ? edge : fill);
      }
    }
  }
  void Line(int x0, int y0, int x1, int y1, std::uint8_t c) {
    const int n = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= n; ++i) {
      Dot(static_cast<int>(std::lround(x0 + (x1 - x0) * static_cast<double>(i) / n)),
          static_cast<int>(std::lround(y0 + (y1 - y0) * static_cast<double>(i) / n)), c);
    }
  }
  // A disc of radius r around (cx, cy) with a one-pixel rim.
  void Disc(double cx, double cy, double r, std::uint8_t fill, std::uint8_t rim) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= r) Dot(x, y, d > r - 1 ? rim : fill);
      }
    }
  }
  const std::vector<std::uint8_t>& Pixels() const { return px_; }

 private:
  int w_, h_;
  std::vector<std::uint8_t> px_;
};

// Codes packed least significant bit first, then cut into sub-blocks.
class CodeWriter {
 public:
  void Put(unsigned code) {
    bits_ |= code << count_;
    count_ += kCodeBits;
    while (count_ >= 8) {
      bytes_ += static_cast<char>(bits_ & 0xFF);
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  std::string Finish() {
    if (count_ > 0) bytes_ += static_cast<char>(bits_ & 0xFF);
    std::string out;
    for (std::size_t at = 0; at < bytes_.size(); at += kSubBlockMax) {
      const std::size_t n = std::min(kSubBlockMax, bytes_.size() - at);
      out += static_cast<char>(n);
      out.append(bytes_, at, n);
    }
    out += '\0';
    return out;
  }

 private:
  unsigned bits_ = 0;
  int count_ = 0;
  std::string bytes_;
};

void Put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

std::string ImageData(const std::vector<std::uint8_t>& px) {
  CodeWriter w;
  int run = 0;
  w.Put(kClearCode);
  for (std::uint8_t p : px) {
    if (run == kLiteralsPerClear) {
      w.Put(kClearCode);
      run = 0;
    }
    w.Put(p & 0x0F);
    ++run;
  }
  w.Put(kEndCode);
  return static_cast<char>(kMinCodeSize) + w.Finish();
}

ui::Picture FromCanvas(int w, int h, const Canvas& c, int clear_index) {
  return ui::picture_from_data(GifFile(w, h, kPalette, {c.Pixels()}, 0, clear_index)).value_or(ui::Picture{});
}

// ---- folders ----

void ClosedFolder(Canvas& c) {
  c.Box(1, 2, 6, 4, kFolder, kFolderEdge);
  c.Box(1, 4, 14, 13, kFolder, kFolderEdge);
  c.Line(2, 5, 13, 5, kFlap);
}

// Whether an open folder shows a page standing inside it (the current
// folder) or is empty (the levels above it).
enum class Sheet { Inside, None };

// An open folder: the back with its tab, the front flap tipped forward.
void OpenFolder(Canvas& c, Sheet sheet) {
  c.Box(0, 2, 5, 4, kFolder, kFolderEdge);
  c.Box(0, 4, 12, 13, kFolder, kFolderEdge);
  if (sheet == Sheet::Inside) {
    c.Box(3, 3, 10, 9, kWhite, kGrey);
    c.Line(5, 5, 8, 5, kBlue);
    c.Line(5, 7, 8, 7, kBlue);
  }
  for (int y = 8; y <= 13; ++y) {
    const int shift = (13 - y) * 3 / 5;
    const int x0 = 1 + shift, x1 = 12 + shift;
    const bool rim = y == 8 || y == 13;
    for (int x = x0; x <= x1; ++x) c.Dot(x, y, rim || x == x0 || x == x1 ? kFolderEdge : kFlap);
  }
}

// ---- drives ----

// The grey case of a disk drive with its busy lamp.
void DriveCase(Canvas& c, std::uint8_t lamp) {
  c.Box(1, 6, 14, 12, kSilver, kGrey);
  c.Line(2, 11, 13, 11, kGrey);
  c.Line(1, 12, 14, 12, kBlack);
  c.Box(11, 9, 12, 9, lamp);
}

Canvas DriveIcon(int resource) {
  Canvas c(kIconSide, kIconSide);
  switch (resource) {
    case ids::kIconCdRom:
      c.Disc(7.5, 7.5, 7.5, kSky, kGrey);
      c.Disc(7.5, 7.5, 3.5, kWhite, kSilver);
      c.Disc(7.5, 7.5, 1.5, kClear, kGrey);
      c.Line(9, 2, 12, 4, kWhite);
      break;
    case ids::kIconRemovable:
      DriveCase(c, kGreen);
      c.Line(3, 8, 9, 8, kBlack);  // the slot
      c.Box(4, 3, 8, 7, kNavy);    // a diskette going in
      c.Box(5, 3, 7, 4, kSilver);
      break;
    case ids::kIconFixed: DriveCase(c, kGreen); break;
    case ids::kIconNetwork:
      c.Box(1, 2, 14, 8, kSilver, kGrey);
      c.Line(1, 8, 14, 8, kBlack);
      c.Box(11, 5, 12, 5, kGreen);
      c.Line(7, 9, 7, 13, kBlack);  // the cable to the network
      c.Line(1, 14, 14, 14, kTeal);
      c.Line(1, 15, 14, 15, kTeal);
      break;
    case ids::kIconRamDisk:
      c.Box(0, 4, 15, 11, kBoard, kBlack);
      for (int x : {2, 6, 10}) c.Box(x, 6, x + 2, 8, kBlack);
      for (int x = 1; x <= 14; x += 2) c.Dot(x, 12, kFolder);  // contacts
      break;
    default: break;
  }
  return c;
}

// ---- the file-copy animation ----

// A folder of the animation, open at the top, with its left edge at x.
void BigFolder(Canvas& c, int x, int y) {
  c.Box(x, y, x + 14, y + 5, kFolder, kFolderEdge);
  c.Box(x, y + 5, x + 44, y + 34, kFolder, kFolderEdge);
  c.Box(x + 4, y + 8, x + 40, y + 12, kFlap);
  c.Line(x + 1, y + 33, x + 43, y + 33, kFolderEdge);
}

// A sheet of paper whose top left corner is at (x, y).
void Sheet(Canvas& c, int x, int y) {
  c.Box(x, y, x + 13, y + 17, kPaper, kGrey);
  for (int k = 0; k < 4; ++k) c.Line(x + 3, y + 4 + 3 * k, x + 10, y + 4 + 3 * k, kBlue);
  c.Line(x + 1, y + 17, x + 13, y + 17, kBlack);  // its shadow edge
}

constexpr int kLeftFolderX = 16;
constexpr int kRightFolderX = kAnimationWidth - 16 - 45;
constexpr int kFolderTop = 20;
constexpr double kArcHeight = 26;  // how far above the folders the sheet flies
constexpr double kPi = 3.14159265358979323846;

std::vector<std::uint8_t> AnimationFrame(int k) {
  Canvas c(kAnimationWidth, kAnimationHeight, kClear);  // the window's face shows through
  BigFolder(c, kLeftFolderX, kFolderTop);
  BigFolder(c, kRightFolderX, kFolderTop);
  const double t = (k + 0.5) / kAnimationFrames;
  const double x0 = kLeftFolderX + 16, x1 = kRightFolderX + 16;
  const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
  const int y = static_cast<int>(
      std::lround(kFolderTop - 4 - kArcHeight * std::sin(kPi * t) + 12 * (1 - std::sin(kPi * t))));
  Sheet(c, x, std::max(0, y));
  return c.Pixels();
}

}  // namespace

std::string GifFile(int width, int height, const std::vector<long>& palette,
                    const std::vector<std::vector<std::uint8_t>>& frames, int delay, int clear_index) {
  constexpr std::uint8_t kGlobalTable16 = 0xF3;  // global table of 16 colours, 8-bit resolution
  constexpr std::size_t kTableSize = 16;
  for (const auto& f : frames) {
    if (f.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return {};
  }
  std::string s = "GIF89a";
  Put16(s, width);
  Put16(s, height);
  s += static_cast<char>(kGlobalTable16);
  s += '\0';  // background colour index
  s += '\0';  // aspect ratio
  for (std::size_t i = 0; i < kTableSize; ++i) {
    const long rgb = i < palette.size() ? palette[i] : 0;
    s += static_cast<char>((rgb >> 16) & 0xFF);
    s += static_cast<char>((rgb >> 8) & 0xFF);
    s += static_cast<char>(rgb & 0xFF);
  }
  if (frames.size() > 1) s += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
  for (const auto& f : frames) {
    // Graphic control: the frame's delay and clear colour.
    s += std::string("\x21\xF9\x04", 3);
    // Disposal: a frame with clear pixels is wiped before the next one
    // (2), a solid one stays under it (1).
    s += static_cast<char>(clear_index >= 0 ? 0x09 : 0x04);
    Put16(s, delay);
    s += static_cast<char>(clear_index >= 0 ? clear_index : 0);
    s += '\0';
    s += '\x2C';
    Put16(s, 0);
    Put16(s, 0);
    Put16(s, width);
    Put16(s, height);
    s += '\0';  // no local table, not interlaced
    s += ImageData(f);
  }
  s += '\x3B';
  return s;
}

ui::Picture Icon(int resource) {
  switch (resource) {
    case ids::kIconSubfolder: {
      Canvas c(kIconSide, kIconSide);
      ClosedFolder(c);
      return FromCanvas(kIconSide, kIconSide, c, kClear);
    }
    case ids::kIconCurrentFolder:
    case ids::kIconParentFolder: {
      Canvas c(kIconSide, kIconSide);
      OpenFolder(c, resource == ids::kIconCurrentFolder ? Sheet::Inside : Sheet::None);
      return FromCanvas(kIconSide, kIconSide, c, kClear);
    }
    case ids::kIconCdRom:
    case ids::kIconRemovable:
    case ids::kIconFixed:
    case ids::kIconNetwork:
    case ids::kIconRamDisk: return FromCanvas(kIconSide, kIconSide, DriveIcon(resource), kClear);
    default: return {};
  }
}

ui::Picture MainIcon() {
  // A monitor with a disk dropping into it: software going onto the computer.
  Canvas c(kMainIconSide, kMainIconSide);
  c.Box(3, 9, 28, 26, kSilver, kBlack);
  c.Box(6, 12, 25, 23, kNavy, kBlack);
  c.Box(12, 27, 19, 28, kGrey);
  c.Box(7, 29, 24, 30, kSilver, kBlack);
  c.Box(11, 1, 20, 10, kBlue, kBlack);  // the diskette
  c.Box(13, 1, 18, 4, kSilver);
  c.Box(13, 7, 18, 10, kWhite);
  for (int k = 0; k < 4; ++k) c.Line(14 - k, 15 + k, 17 + k, 15 + k, kFolder);  // the arrow into the screen
  c.Box(15, 13, 16, 14, kFolder);
  return FromCanvas(kMainIconSide, kMainIconSide, c, kClear);
}

ui::Picture FileCopyAnimation() {
  static const ui::Picture kAnimation = [] {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int k = 0; k < kAnimationFrames; ++k) frames.push_back(AnimationFrame(k));
    return ui::picture_from_data(GifFile(kAnimationWidth, kAnimationHeight, kPalette, frames, kAnimationDelay, kClear))
        .value_or(ui::Picture{});
  }();
  return kAnimation;
}

}  // namespace qsetup
