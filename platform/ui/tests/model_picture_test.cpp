// Picture headers (PNG, GIF, BMP) as load_picture and picture_from_data
// read them, with damaged and cut-off files; and the key names of scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/ui/ui.h"
#include "testing/temp_dir.h"

namespace plat::ui {
namespace {

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A PNG's signature and IHDR chunk (the pixels do not matter here).
std::string png(std::uint32_t w, std::uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
         std::string("\x08\x06\0\0\0", 5) + be32(0);
}
// A GIF89a with a 2-colour global table and `frames` 1x1 frames, each with
// a graphic control extension.
std::string gif(int w, int h, int frames, bool trailer = true) {
  std::string s = "GIF89a" + le16(w) + le16(h) + std::string("\x80\0\0", 3) + std::string(6, '\0');
  for (int i = 0; i < frames; ++i) {
    s += std::string("\x21\xF9\x04\x04\x0A\0\0\0", 8);  // delay 10, end of sub-blocks
    s += std::string("\x2C", 1) + le16(0) + le16(0) + le16(1) + le16(1) + std::string("\0", 1);
    s += std::string("\x02\x02\x44\x01\0", 5);  // LZW size 2, one sub-block
  }
  if (trailer) s += "\x3B";
  return s;
}
// A 24-bit BMP with a BITMAPINFOHEADER; `height` negative: top-down.
std::string bmp(int w, int height) {
  const int rows = height < 0 ? -height : height;
  const std::uint32_t row = static_cast<std::uint32_t>((w * 24 + 31) / 32 * 4);
  const std::uint32_t pixels = row * static_cast<std::uint32_t>(rows);
  std::string s = "BM" + le32(54 + pixels) + le32(0) + le32(54);
  s += le32(40) + le32(static_cast<std::uint32_t>(w)) + le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(24) +
       le32(0) + le32(pixels) + le32(2835) + le32(2835) + le32(0) + le32(0);
  return s + std::string(pixels, '\x7F');
}

TEST(UiPicture, HeadersGiveSizeAndFrames) {
  struct Case {
    const char* what;
    std::string bytes;
    int w, h, frames;
  } cases[] = {
      {"png", png(16, 15), 16, 15, 1},
      {"gif still", gif(32, 8, 1), 32, 8, 1},
      {"gif animated", gif(100, 40, 5), 100, 40, 5},
      {"gif cut after whole frames", gif(10, 10, 2, false), 10, 10, 2},
      {"bmp bottom-up", bmp(3, 2), 3, 2, 1},
      {"bmp top-down", bmp(5, -4), 5, 4, 1},
  };
  for (const Case& c : cases) {
    std::optional<Picture> p = picture_from_data(c.bytes);
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(p->width, c.w) << c.what;
    EXPECT_EQ(p->height, c.h) << c.what;
    EXPECT_EQ(p->frames, c.frames) << c.what;
    EXPECT_EQ(p->data, c.bytes) << c.what;
  }
}

TEST(UiPicture, DamagedOrUnknownBytesAreRefused) {
  std::string bad_chunk = png(16, 16);
  bad_chunk[12] = 'X';  // not IHDR first
  std::string bad_gif_block = gif(4, 4, 1);
  bad_gif_block[13 + 6] = '\x99';  // an unknown block where the first frame starts
  std::string bad_bmp_header = bmp(2, 2);
  bad_bmp_header[14] = 20;  // an info header size no BMP has
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "hello, world"},
      {"png of width 0", png(0, 16)},
      {"png wider than an int", png(0x80000000u, 1)},
      {"png without IHDR", bad_chunk},
      {"gif of 0 x 0", gif(0, 0, 1)},
      {"gif without frames", gif(4, 4, 0)},
      {"gif with an unknown block", bad_gif_block},
      {"bmp with a strange header", bad_bmp_header},
      {"bmp with missing rows", bmp(4, 4).substr(0, 54 + 10)},
      {"bmp with the lowest height", "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(1) + le32(0x80000000u) +
                                         le16(1) + le16(24) + le32(0) + std::string(20, '\0')},
  };
  for (const Case& c : cases) EXPECT_FALSE(picture_from_data(c.bytes)) << c.what;
}

TEST(UiPicture, EveryCutOffHeaderIsRefusedWithoutReadingPastTheEnd) {
  // AddressSanitizer watches the reads: each prefix is its own allocation.
  for (const std::string& whole : {png(8, 8), gif(8, 8, 3), bmp(7, 3)}) {
    const std::size_t header = whole.substr(0, 3) == "GIF" ? 13 + 6 : whole.size();
    for (std::size_t n = 0; n < header; ++n) {
      const std::string cut(whole.data(), n);
      EXPECT_FALSE(picture_from_data(cut)) << whole.substr(0, 3) << " cut at " << n;
    }
  }
  // A GIF cut inside a frame is damaged; one cut between frames shows them.
  const std::string three = gif(8, 8, 3, false);
  const std::size_t frame = (three.size() - 19) / 3;
  EXPECT_FALSE(picture_from_data(three.substr(0, 19 + frame + 5)));
  EXPECT_EQ(picture_from_data(three.substr(0, 19 + 2 * frame))->frames, 2);
}

TEST(UiPicture, FilesAreReadWholeAndMissingOrEmptyFilesGiveNothing) {
  fixture::TempDir dir("ui-picture");
  const std::string good = dir.file("banner.gif");
  std::ofstream(good, std::ios::binary) << gif(468, 60, 4);
  const std::string empty = dir.file("empty.gif");
  std::ofstream(empty, std::ios::binary).flush();
  std::optional<Picture> p = load_picture(good);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->frames, 4);
  EXPECT_EQ(p->width, 468);
  EXPECT_FALSE(load_picture(empty));
  EXPECT_FALSE(load_picture(dir.file("missing.png")));
  EXPECT_FALSE(load_picture(dir.path()));  // a folder
}

// A picture drawn in code: its size read back, rows padded, the pixel at
// the top left stored last-row-first as BMP keeps its rows; sizes out of
// range give nothing.
TEST(UiPicture, PicturesDrawnInCodeAreBmpsOfTheirSize) {
  const Picture p = picture_from_pixels(3, 2, [](int x, int y) { return x == 0 && y == 0 ? 0x123456L : 0xFFFFFFL; });
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.data.size(), 54u + 2 * 12);  // 9 bytes a row, padded to 12
  // The top row comes last; its first pixel is blue, green, red.
  EXPECT_EQ(p.data.substr(54 + 12, 3), "\x56\x34\x12");
  for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{4097, 1}}) {
    EXPECT_TRUE(picture_from_pixels(w, h, [](int, int) { return 0L; }).empty()) << w << "x" << h;
  }
}

TEST(UiKeys, NamesAndNumbersMatchIgnoringCase) {
  struct Case {
    const char* name;
    int vk;
    const char* canonical;
  } cases[] = {
      {"Return", VK_RETURN, "Return"},
      {"escape", VK_ESCAPE, "Escape"},
      {"TAB", VK_TAB, "Tab"},
      {"Space", VK_SPACE, "Space"},
      {"back", VK_BACK, "Back"},
      {"Delete", VK_DELETE, "Delete"},
      {"Up", VK_UP, "Up"},
      {"down", VK_DOWN, "Down"},
      {"Left", VK_LEFT, "Left"},
      {"Right", VK_RIGHT, "Right"},
      {"home", VK_HOME, "Home"},
      {"End", VK_END, "End"},
      {"PageUp", VK_PRIOR, "PageUp"},
      {"pagedown", VK_NEXT, "PageDown"},
      {"F1", 0x70, "F1"},
      {"f12", 0x7B, "F12"},
      {"a", 'A', "A"},
      {"Z", 'Z', "Z"},
      {"0", '0', "0"},
      {"9", '9', "9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_from_name(c.name), c.vk) << c.name;
    EXPECT_EQ(key_name(c.vk), c.canonical) << c.name;
  }
  for (const char* bad : {"", "F0", "F13", "F01", "Enterr", "?", "é", "AA"}) EXPECT_EQ(key_from_name(bad), -1) << bad;
  EXPECT_EQ(key_name(0), "");
  EXPECT_EQ(key_name(0x7C), "");  // F13 is not named
}

}  // namespace
}  // namespace plat::ui
