// What the Qt window tests share: the offscreen desktop, a window whose
// procedure notes every notification, synthetic input through QtTest, and
// pictures made on the spot.
//
//   TEST_F(QtWindows, Something) {
//     Hwnd h = open(tmpl);                      // drawn, procedure noting
//     QTest::mouseClick(widget<QPushButton>(h, kOk), Qt::LeftButton);
//     EXPECT_TRUE(spin([&] { return noted(kOk, BN_CLICKED); }));
//   }
#pragma once

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/desktop_test.h"
#include "platform/ui/ui.h"

namespace plat::ui::qt_test {

using namespace std::chrono_literals;

inline constexpr Millis kDeadline = 5s;  // for what takes milliseconds

struct Note {
  int id;
  std::uint16_t code;
  LParam lp;
};

// A picture of `w` x `h` pixels in one colour, written by Qt in `format`
// ("PNG" or "BMP").
inline Picture solid_picture(QColor c, int w, int h, const char* format = "PNG") {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return picture_from_data(bytes.toStdString()).value_or(Picture{});
}

// A 1 x 1 GIF of two frames (red, then blue) shown 20 ms each, looping:
// Qt writes no GIFs, so its bytes are spelled out.
inline std::string two_frame_gif_bytes() {
  const unsigned char head[] = {
      'G',  'I',  'F', '8', '9', 'a',  1,   0,   1,   0,   0x80, 0,   0,  // 1 x 1, a 2-colour table
      0xFF, 0,    0,   0,   0,   0xFF,                                    // red, blue
      0x21, 0xFF, 11,  'N', 'E', 'T',  'S', 'C', 'A', 'P', 'E',  '2', '.', '0', 3, 1, 0, 0, 0,  // loop for ever
  };
  std::string g(reinterpret_cast<const char*>(head), sizeof head);
  for (unsigned char first_code : {0x44, 0x4C}) {  // LZW: clear, colour 0 or 1, end (3 bits each)
    const unsigned char frame[] = {0x21, 0xF9, 4,          0,    2, 0, 0, 0,        // 20 ms
                                   0x2C, 0,    0,          0,    0, 1, 0, 1, 0, 0,  // the image: 1 x 1 at 0, 0
                                   2,    2,    first_code, 0x01, 0};                // code size 2, one block
    g.append(reinterpret_cast<const char*>(frame), sizeof frame);
  }
  g += '\x3B';
  return g;
}

class QtWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // a child run under Xvfb sets xcb
    ::unsetenv("QT_STYLE_OVERRIDE");
    ASSERT_TRUE(open_desktop());
  }
  void TearDown() override {
    for (Hwnd h : opened_)
      if (is_window(h)) destroy_window(h);
  }

  using Extra = std::function<LParam(Hwnd, unsigned, WParam, LParam)>;

  // Creates the window from `t`, runs `init` in WM_INITDIALOG, and waits
  // until it has been drawn. Every WM_COMMAND is noted; `extra` sees every
  // message first and may answer it.
  Hwnd open(const Template& t, const std::function<void(Hwnd)>& init = {}, const Extra& extra = {}) {
    Hwnd h = create_dialog(t, [this, init, extra](Hwnd w, unsigned m, WParam wp, LParam lp) -> LParam {
      if (m == WM_INITDIALOG && init) init(w);
      if (m == WM_COMMAND) notes_.push_back({loword(static_cast<LParam>(wp)), hiword(static_cast<LParam>(wp)), lp});
      if (m == WM_CLOSE) ++closes_;
      return extra ? extra(w, m, wp, lp) : 0;
    });
    EXPECT_NE(h, 0u);
    opened_.push_back(h);
    QWidget* top = desktop_test::widget(h, 0);
    EXPECT_NE(top, nullptr);
    if (top) {
      EXPECT_TRUE(spin([&] { return top->isVisible(); }));
    }
    return h;
  }

  bool spin(const std::function<bool()>& cond, Millis d = kDeadline) {
    return EventLoop::current().spin_until(cond, d);
  }
  // Lets the posted refresh run.
  void settle() { desktop_test::flush(); }

  bool noted(int id, std::uint16_t code) const { return note(id, code).has_value(); }
  std::optional<LParam> note(int id, std::uint16_t code) const {
    for (const Note& n : notes_)
      if (n.id == id && n.code == code) return n.lp;
    return std::nullopt;
  }

  template <class T = QWidget>
  T* widget(Hwnd h, int id) {
    return qobject_cast<T*>(desktop_test::widget(h, id));
  }

  // The window as drawn now.
  QImage shot(Hwnd h) {
    int w = 0, hh = 0;
    std::vector<unsigned char> px = desktop_test::pixels(h, w, hh);
    if (px.empty()) return {};
    QImage img(w, hh, QImage::Format_RGB888);
    for (int y = 0; y < hh; ++y)
      std::copy_n(px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3, w * 3, img.scanLine(y));
    return img;
  }
  // The drawn colour at `at` inside control id.
  QColor pixel(Hwnd h, int id, QPoint at) {
    int x = 0, y = 0, w = 0, hh = 0;
    if (!desktop_test::widget_rect(h, id, x, y, w, hh)) return {};
    QImage img = shot(h);
    if (img.isNull()) return {};
    return img.pixelColor(x + at.x(), y + at.y());
  }

  // Makes the window the active one, as a click on it would.
  bool activate(Hwnd h) {
    QWidget* top = desktop_test::widget(h, 0);
    if (!top) return false;
    top->activateWindow();
    return spin([&] { return QApplication::activeWindow() == top; });
  }

  std::vector<Note> notes_;
  int closes_ = 0;
  std::vector<Hwnd> opened_;
};

}  // namespace plat::ui::qt_test
