// The Qt backend draws what the model holds: pictures (PNG, GIF, BMP;
// animated GIFs play; damaged or empty ones draw nothing), panels over
// other controls, per-control fonts and colours and the way back to the
// defaults, hints, labels with mnemonics, group-box captions, and the
// window frames.
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <set>

#include "platform/ui/qt/parts.h"
#include "platform/ui/tests/qt_windows_fixture.h"

namespace plat::ui {
namespace {

using qt_test::QtWindows;
using qt_test::solid_picture;
using qt_test::two_frame_gif_bytes;

// A window captioned "Look", w by h, holding the single control c. Tests push further controls
// onto its list.
Template one(Control c, int w = 200, int h = 120) {
  Template t;
  t.caption = "Look";
  t.width = w;
  t.height = h;
  t.controls.push_back(std::move(c));
  return t;
}

TEST_F(QtWindows, PicturesInEveryFormatAreDrawnAndBadOnesDrawNothing) {
  enum { kImg = 10 };
  struct Case {
    const char* what;
    Picture pic;
    QColor expect;  // invalid: nothing drawn
  } const cases[] = {
      {"PNG", solid_picture(QColor(250, 10, 10), 16, 16, "PNG"), QColor(250, 10, 10)},
      {"BMP", solid_picture(QColor(10, 10, 250), 16, 16, "BMP"), QColor(10, 10, 250)},
      {"GIF", picture_from_data(two_frame_gif_bytes()).value_or(Picture{}), QColor(255, 0, 0)},
  };
  // The image starts empty and stretched, so each 16 by 16 picture fills the 16 by 16 control, and
  // 8, 8 is its middle. face is what an empty image shows there.
  Hwnd h = open(one(image(kImg, {20, 20, 16, 16}, {}, kStretch)));
  const QColor face = pixel(h, kImg, {8, 8});
  for (const Case& c : cases) {
    ASSERT_FALSE(c.pic.empty()) << c.what;
    ASSERT_TRUE(set_picture(h, kImg, c.pic)) << c.what;
    const QColor got = pixel(h, kImg, {8, 8});
    // The GIF plays: its first frame is red, its second blue.
    EXPECT_TRUE(got == c.expect || (c.pic.frames > 1 && got == QColor(0, 0, 255))) << c.what;
  }
  // A GIF of 0 bytes is refused by the model; a damaged picture that got
  // through (a PNG header and nothing after) draws nothing, and clearing
  // shows the face again.
  EXPECT_FALSE(picture_from_data(std::string()).has_value());
  Picture damaged = solid_picture(QColor(0, 255, 0), 16, 16);
  // Only the first 40 bytes of the encoded PNG are kept. The Picture is not empty, but no image
  // can be decoded from it.
  damaged.data.resize(40);
  set_picture(h, kImg, damaged);
  settle();
  EXPECT_EQ(desktop_test::widget_text(h, kImg), "");
  EXPECT_EQ(pixel(h, kImg, {8, 8}), face);
  // A good picture is drawn first, so that clearing with an empty Picture has something to remove.
  set_picture(h, kImg, cases[0].pic);
  set_picture(h, kImg, Picture{});
  EXPECT_EQ(pixel(h, kImg, {8, 8}), face);
}

TEST_F(QtWindows, AnimatedGifsPlayInImagesAndInAnimationsWhilePlaying) {
  enum { kImg = 10, kAnim = 11 };
  const Picture gif = picture_from_data(two_frame_gif_bytes()).value();
  ASSERT_EQ(gif.frames, 2);
  Template t = one(image(kImg, {10, 10, 16, 16}, gif));
  t.controls.push_back(animation(kAnim, {40, 10, 16, 16}, gif));
  Hwnd h = open(t);
  auto* img = widget<QLabel>(h, kImg);
  auto* anim = widget<QLabel>(h, kAnim);
  ASSERT_NE(img->movie(), nullptr);
  ASSERT_NE(anim->movie(), nullptr);
  // The image plays by itself: both frames come round.
  std::set<int> seen;
  // The set gathers the frame number at each poll. With two 20 ms frames looping, both 0 and 1
  // should be seen well inside the deadline.
  EXPECT_TRUE(spin([&] {
    seen.insert(img->movie()->currentFrameNumber());
    return seen.contains(0) && seen.contains(1);
  }));
  // Unlike the image, the animation control does not start by itself.
  EXPECT_NE(anim->movie()->state(), QMovie::Running);
  ASSERT_TRUE(animation_play(h, kAnim, true));
  EXPECT_TRUE(spin([&] { return anim->movie()->state() == QMovie::Running; }));
  ASSERT_TRUE(animation_play(h, kAnim, false));
  EXPECT_TRUE(spin([&] { return anim->movie()->state() != QMovie::Running; }));
}

TEST_F(QtWindows, PanelsLieOverControlsCarryTheirOwnAndShowAndHideThem) {
  enum { kUnder = 10, kPanel = 11, kOn = 12 };
  Template t = one(button(kUnder, "Under", {10, 10, 100, 30}), 240, 140);
  // The panel is listed after the button and spans 0, 0 to 240, 100, so it lies over the button at
  // 10, 10. The button's middle at 50, 15 is therefore covered.
  t.controls.push_back(panel(kPanel, {0, 0, 240, 100}, {static_text(kOn, "On the panel", {20, 60, 120, 20})}));
  // Colours are 0xRRGGBB: 0x3060A0 is expected as red 0x30, green 0x60, blue 0xA0.
  Hwnd h = open(t, [](Hwnd w) { set_color(w, kPanel, 0x3060A0); });
  // The button is covered: its middle shows the panel's colour.
  EXPECT_EQ(pixel(h, kUnder, {50, 15}), QColor(0x30, 0x60, 0xA0));
  EXPECT_TRUE(widget(h, kOn)->isVisible());
  show(h, kPanel, false);
  settle();
  EXPECT_FALSE(widget(h, kOn)->isVisible());
  // Hiding the panel hides its children with it and uncovers the button.
  EXPECT_NE(pixel(h, kUnder, {50, 15}), QColor(0x30, 0x60, 0xA0));
  // A child sits at its rectangle in window coordinates.
  show(h, kPanel, true);
  settle();
  // The panel sits at 0, 0, so mapping into its parent gives the template's 20, 60 unchanged.
  EXPECT_EQ(widget(h, kOn)->mapTo(widget(h, kPanel)->parentWidget(), QPoint(0, 0)), QPoint(20, 60));
}

TEST_F(QtWindows, FontAndColoursPerControlAndBackToTheDefault) {
  enum { kLabel = 10 };
  Hwnd h = open(one(static_text(kLabel, "Colours and fonts", {10, 10, 150, 40})));
  QWidget* w = widget(h, kLabel);
  // 140, 30 lies near the lower right of the 150 by 40 label, where the background rather than
  // text is expected.
  const QColor face = pixel(h, kLabel, {140, 30});
  const QFont plain = w->font();
  const int plain_width = text_width(h, kLabel, "Colours and fonts");

  ASSERT_TRUE(set_color(h, kLabel, 0xFFFF00));
  ASSERT_TRUE(set_text_color(h, kLabel, 0x0000FF));
  // The two flags are checked below as bold and underline.
  ASSERT_TRUE(set_font(h, kLabel, Font{"Liberation Serif", 14, true, true}));
  EXPECT_EQ(pixel(h, kLabel, {140, 30}), QColor(255, 255, 0));
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(w->font().family(), "Liberation Serif");
  EXPECT_EQ(w->font().pointSize(), 14);
  EXPECT_TRUE(w->font().bold());
  EXPECT_TRUE(w->font().underline());
  EXPECT_GT(text_width(h, kLabel, "Colours and fonts"), plain_width);

  // Back to the defaults: drawn again, not left as they were.
  ASSERT_TRUE(set_color(h, kLabel, -1));
  ASSERT_TRUE(set_text_color(h, kLabel, -1));
  ASSERT_TRUE(set_font(h, kLabel, Font{}));
  EXPECT_EQ(pixel(h, kLabel, {140, 30}), face);
  EXPECT_EQ(w->palette().color(QPalette::WindowText), w->parentWidget()->palette().color(QPalette::WindowText));
  EXPECT_EQ(w->font(), plain);
  EXPECT_EQ(text_width(h, kLabel, "Colours and fonts"), plain_width);
}

TEST_F(QtWindows, HintsAreToolTips) {
  Control b = button(10, "Go", {10, 10, 60, 24});
  b.hint = "Start the search";
  Hwnd h = open(one(b));
  EXPECT_EQ(widget(h, 10)->toolTip(), "Start the search");
  // "\xE9" on its own is not valid UTF-8. It is expected to come out as U+00E9, as a Latin-1 byte
  // would.
  set_hint(h, 10, "Caf\xE9");
  settle();
  EXPECT_EQ(widget(h, 10)->toolTip(), QString::fromUtf8("Caf\u00e9"));
  set_hint(h, 10, "");
  settle();
  EXPECT_TRUE(widget(h, 10)->toolTip().isEmpty());
}

// The rightmost column of `img` that is not the background colour.
int right_edge(const QImage& img) {
  // The background is read from the top-right pixel. Columns are scanned from the right, and the
  // first with any differing pixel is returned, or -1 if all match. A 150-wide grab whose text
  // ends at column 60 gives 60.
  const QColor bg = img.pixelColor(img.width() - 1, 0);
  for (int x = img.width() - 1; x >= 0; --x)
    for (int y = 0; y < img.height(); ++y)
      if (img.pixelColor(x, y) != bg) return x;
  return -1;
}

TEST_F(QtWindows, AnAmpersandMarksAMnemonicAndIsNeverDrawn) {
  enum { kMarked = 10, kPlain = 11, kLiteral = 12 };
  Template t = one(static_text(kMarked, "Save &As", {10, 10, 150, 20}));
  t.controls.push_back(static_text(kPlain, "Save As", {10, 40, 150, 20}));
  // kNoPrefix keeps the ampersand as a drawn character.
  t.controls.push_back(static_text(kLiteral, "Save &As", {10, 70, 150, 20}, kNoPrefix));
  Hwnd h = open(t);
  settle();
  // grab() renders each label on its own, so the columns are relative to that label.
  const int marked = right_edge(widget(h, kMarked)->grab().toImage());
  const int plain = right_edge(widget(h, kPlain)->grab().toImage());
  const int literal = right_edge(widget(h, kLiteral)->grab().toImage());
  // "&" is not drawn (the underline may shift a glyph by a pixel); with
  // kNoPrefix it is, and the text is wider by about its width.
  EXPECT_NEAR(marked, plain, 2);
  // The literal ampersand must add more than 3 pixels.
  EXPECT_GT(literal, plain + 3);
  // The model's text for a marked label drops the marker.
  EXPECT_EQ(desktop_test::widget_text(h, kMarked), "Save As");
}

TEST_F(QtWindows, AGroupBoxCaptionIsNotCutByTheControlsInIt) {
  enum { kGroup = 10, kFirst = 11 };
  Template t = one(group_box(kGroup, "Options", {10, 10, 180, 80}), 200, 100);
  t.controls.push_back(check_box(kFirst, "First option", {20, 26, 150, 20}));
  Hwnd h = open(t);
  auto* box = widget<QGroupBox>(h, kGroup);
  // The option is filled as the group box would fill it, so the style reports where it draws the
  // caption. Moving it by the box's position puts it in the parent's coordinates, like the check
  // box's geometry.
  QStyleOptionGroupBox opt;
  opt.initFrom(box);
  opt.text = box->title();
  opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  const QRect caption =
      box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box).translated(box->pos());
  EXPECT_GT(caption.width(), 0);
  EXPECT_FALSE(caption.intersects(widget(h, kFirst)->geometry())) << "caption cut by the first control";
  // The box lies under the controls it frames.
  const QObjectList& kids = box->parentWidget()->children();
  // In Qt the order of children is the stacking order. The box coming first means it is drawn
  // beneath the check box.
  EXPECT_LT(kids.indexOf(box), kids.indexOf(widget(h, kFirst)));
}

TEST_F(QtWindows, WindowFramesAndStyles) {
  // Each case gives a Frame, the window type expected, whether the size is fixed (minimum equals
  // maximum), and the flags that must be set and must be clear.
  struct Case {
    Frame frame;
    bool topmost;
    Qt::WindowType type;
    bool fixed;
    Qt::WindowFlags must, must_not;
  } const cases[] = {
      {Frame::Dialog, false, Qt::Window, true, Qt::WindowCloseButtonHint,
       Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint},
      {Frame::Resizable, false, Qt::Window, false, Qt::WindowMinMaxButtonsHint, Qt::WindowStaysOnTopHint},
      {Frame::MinimizeBox, false, Qt::Window, true, Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
       Qt::WindowMaximizeButtonHint},
      {Frame::Tool, true, Qt::Tool, true, Qt::WindowStaysOnTopHint, {}},
      {Frame::NoSystemMenu, false, Qt::Window, true, Qt::WindowTitleHint,
       Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint},
      {Frame::Background, false, Qt::Window, false,
       Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowStaysOnBottomHint, Qt::WindowStaysOnTopHint},
  };
  for (const Case& c : cases) {
    Template t = one(static_text(-1, "Framed", {10, 10, 100, 20}));
    t.frame = c.frame;
    t.topmost = c.topmost;
    Hwnd h = open(t);
    QWidget* top = widget(h, 0);
    // The frame's number labels any failure with its case.
    const int k = static_cast<int>(c.frame);
    EXPECT_EQ(top->windowType(), c.type) << k;
    EXPECT_EQ((top->windowFlags() & c.must), c.must) << k;
    EXPECT_EQ((top->windowFlags() & c.must_not), Qt::WindowFlags()) << k;
    EXPECT_EQ(top->minimumSize() == top->maximumSize(), c.fixed) << k;
    if (c.frame == Frame::Background) {
      // A Background window covers the whole screen and lets the mouse pass through.
      EXPECT_EQ(top->geometry(), top->screen()->geometry());
      EXPECT_TRUE(top->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // Each window is destroyed inside the loop. TearDown then skips it, because is_window is
    // false.
    destroy_window(h);
  }
}

TEST_F(QtWindows, PositionIconTopmostEnableAndFront) {
  Template t = one(static_text(-1, "Placed", {10, 10, 100, 20}));
  // With centering off, the template's x and y are used as the position.
  t.centered = false;
  t.x = 40;
  t.y = 30;
  t.icon = solid_picture(Qt::red, 16, 16);
  Hwnd h = open(t);
  QWidget* top = widget(h, 0);
  EXPECT_EQ(top->pos(), QPoint(40, 30));
  EXPECT_FALSE(top->windowIcon().isNull());
  EXPECT_EQ(top->windowTitle(), "Look");

  set_topmost(h, true);
  settle();
  EXPECT_TRUE(top->windowFlags() & Qt::WindowStaysOnTopHint);
  // Changing a widget's window flags hides it in Qt, so the window must be shown again.
  EXPECT_TRUE(spin([&] { return top->isVisible(); }));  // shown again after the flags changed
  set_topmost(h, false);
  settle();
  EXPECT_FALSE(top->windowFlags() & Qt::WindowStaysOnTopHint);

  enable_window(h, false);
  settle();
  EXPECT_FALSE(top->isEnabled());
  enable_window(h, true);
  settle();
  EXPECT_TRUE(top->isEnabled());

  Hwnd other = open(one(static_text(-1, "Other", {10, 10, 100, 20})));
  // A newly opened window takes the activation; bring_to_front must win it back for h.
  EXPECT_TRUE(spin([&] { return QApplication::activeWindow() == widget(other, 0); }));
  bring_to_front(h);
  EXPECT_TRUE(spin([&] { return QApplication::activeWindow() == top; }));
  // As with hints, the lone 0xE9 byte is expected to arrive as U+00E9.
  set_caption(h, "Renamed \xE9");
  settle();
  EXPECT_EQ(top->windowTitle(), QString::fromUtf8("Renamed \u00e9"));

  // A hidden window has no screenshot.
  show_window(h, false);
  settle();
  EXPECT_FALSE(top->isVisible());
  // screenshot is expected to fail for a hidden window, rather than write a file.
  EXPECT_FALSE(screenshot(h, std::string(WS_UI_BUILD_DIR) + "/ui_hidden.png"));
}

TEST_F(QtWindows, HugeTextsAndControlsOutsideTheWindowAreDrawnWithoutHarm) {
  enum { kLabel = 10, kEdit = 11, kList = 12, kOutside = 13, kEmpty = 14 };
  // 1 << 20 gives 1,048,576 'x' characters.
  const std::string mb(1 << 20, 'x');
  Template t = one(static_text(kLabel, "", {10, 10, 180, 20}));
  t.controls.push_back(edit(kEdit, "", {10, 40, 180, 22}));
  t.controls.push_back(list_box(kList, {10, 70, 180, 40}));
  // At 5000, -300 the button lies wholly outside the 200 by 120 window; the next control has no
  // size at all.
  t.controls.push_back(button(kOutside, "Far away", {5000, -300, 80, 24}));
  t.controls.push_back(button(kEmpty, "", {10, 10, 0, 0}));
  Hwnd h = open(t, [&](Hwnd w) {
    set_text(w, kLabel, mb);
    set_text(w, kEdit, mb);
    list_add(w, kList, mb);
  });
  EXPECT_FALSE(shot(h).isNull());
  // The edit must keep all 1,048,576 characters, in both the model and the widget.
  EXPECT_EQ(get_text(h, kEdit).size(), mb.size());
  EXPECT_EQ(desktop_test::widget_text(h, kEdit).size(), mb.size());
}

}  // namespace
}  // namespace plat::ui
