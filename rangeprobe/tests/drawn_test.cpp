// The scanner window as Qt draws it (offscreen): the lamps' colours read
// back from the picture, and the splash over the window, then gone. Built
// only where the Qt backend is (not in the thread-sanitizer build).
#ifdef RANGEPROBE_DESKTOP
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/loop.h"
#include "platform/names.h"
#include "platform/ui/app.h"
#include "platform/ui/desktop_test.h"
#include "platform/ui/ui.h"
#include "rangeprobe/ui/netsurfer.h"

#ifdef RANGEPROBE_QTEST
#include <QTest>
#endif
#ifdef RANGEPROBE_LSAN_SUPP
#include "lsan_supp.h"  // Qt's and the font libraries' allocations kept until exit
#endif

namespace rangeprobe {
namespace {

namespace ui = plat::ui;
using namespace std::chrono_literals;

class Drawn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    desktop_ = ui::open_desktop();
  }
  static void TearDownTestSuite() {
    if (desktop_) ui::close_desktop();
  }

  void SetUp() override {
    if (!desktop_) GTEST_SKIP() << "the desktop could not be opened";
    NetSurferSettings settings;
    settings.names = std::make_shared<plat::TableNameService>();
    form = std::make_unique<TNetSurfer>(settings);
    ASSERT_TRUE(form->Create());
    h = form->hwnd();
  }
  void TearDown() override { form.reset(); }

  // The colour (0xRRGGBB) drawn at (x, y) of the window; -2 when none.
  long PixelAt(int x, int y) {
    ui::desktop_test::flush();
    int width = 0, height = 0;
    std::vector<unsigned char> rgb = ui::desktop_test::pixels(h, width, height);
    if (rgb.empty() || x >= width || y >= height) return -2;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
    return (long{rgb[at]} << 16) | (long{rgb[at + 1]} << 8) | rgb[at + 2];
  }
  // The colour drawn at the centre of control `id`.
  long CentreColour(int id) {
    int x = 0, y = 0, w = 0, hh = 0;
    if (!ui::desktop_test::widget_rect(h, id, x, y, w, hh)) return -2;
    return PixelAt(x + w / 2, y + hh / 2);
  }

  static inline bool desktop_ = false;
  std::unique_ptr<TNetSurfer> form;
  plat::Hwnd h = 0;
};

TEST_F(Drawn, EachLampStateIsDrawnInItsColour) {
  const long window = CentreColour(ids::Shape(ids::kNameSlot));  // Shape11 starts white
  EXPECT_EQ(window, kWhite);
  struct Case {
    int lamp;
    long colour;
  } cases[] = {{1, kGreen}, {2, kRed}, {3, kNavy}, {4, kWhite}};
  for (const Case& c : cases) ui::set_color(h, ids::Shape(c.lamp), c.colour);
  for (const Case& c : cases) EXPECT_EQ(CentreColour(ids::Shape(c.lamp)), c.colour) << c.lamp;
  // Shape11 back to the window's colour: the disc shows the dialog face.
  ui::set_color(h, ids::Shape(ids::kNameSlot), kWindowColour);
  const long face = CentreColour(ids::Shape(ids::kNameSlot));
  EXPECT_NE(face, kWhite);
  EXPECT_EQ(face, PixelAt(100, 390)) << "the colour of the window's empty corner";
}

TEST_F(Drawn, TheSplashIsDrawnOverTheWindowThenGone) {
  const long before = CentreColour(ids::ListBox2);
  form->FormActivate();
  EXPECT_EQ(CentreColour(ids::ListBox2), kNavy) << "the splash's navy covers the hit list";
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return !form->SplashShown(); }, 10s));
  EXPECT_EQ(CentreColour(ids::ListBox2), before);
}

#ifdef RANGEPROBE_QTEST
// A real double click on the address box reaches MoveToStart.
TEST_F(Drawn, ADoubleClickOnTheAddressBoxMovesTheAddress) {
  ui::check(h, ids::AutoReset, false);
  ui::set_text(h, ids::LookForAddress, "172.16.5.9");
  ui::desktop_test::flush();
  QWidget* box = ui::desktop_test::widget(h, ids::LookForAddress);
  ASSERT_NE(box, nullptr);
  QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return ui::get_text(h, ids::Start4Address) == "172"; }, 5s));
  EXPECT_EQ(ui::get_text(h, ids::Start3Address), "16");
  EXPECT_EQ(ui::get_text(h, ids::Start2Address), "5");
  EXPECT_EQ(ui::get_text(h, ids::Start1Address), "9");
}
#endif

}  // namespace
}  // namespace rangeprobe

#endif  // RANGEPROBE_DESKTOP
