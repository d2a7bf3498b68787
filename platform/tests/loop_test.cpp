#include "platform/loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace plat;
using namespace std::chrono_literals;

namespace {

struct Recorder {
  std::vector<std::string> seen;
  Hwnd hwnd = create_window([this](Hwnd, unsigned msg, WParam wp, LParam lp) -> LParam {
    seen.push_back(std::to_string(msg) + ":" + std::to_string(wp) + ":" + std::to_string(lp));
    return static_cast<LParam>(wp) * 2;
  });
  ~Recorder() { destroy_window(hwnd); }
};

}  // namespace

TEST(Loop, PostedMessagesArriveInOrderOnTheOwnerThread) {
  Recorder r;
  std::thread other([&] {
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(post_message(r.hwnd, WM_USER + 1, i, -i));
  });
  other.join();
  ASSERT_TRUE(EventLoop::current().spin_until([&] { return r.seen.size() == 50; }, 5s));
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(r.seen[i], std::to_string(WM_USER + 1) + ":" + std::to_string(i) + ":" + std::to_string(-i));
}

TEST(Loop, SendMessageIsDirectAndOnlyOnTheOwnerThread) {
  Recorder r;
  EXPECT_EQ(send_message(r.hwnd, WM_USER, 21, 0), 42);
  EXPECT_EQ(r.seen.size(), 1u);
  std::optional<LParam> from_other = 1;
  std::thread([&] { from_other = send_message(r.hwnd, WM_USER, 1, 0); }).join();
  EXPECT_FALSE(from_other.has_value());
}

TEST(Loop, UnknownAndDestroyedWindowsAreErrors) {
  EXPECT_FALSE(post_message(999999, WM_USER, 0, 0));
  EXPECT_FALSE(send_message(999999, WM_USER, 0, 0).has_value());
  EXPECT_FALSE(set_timer(999999, 1, 10));
  EXPECT_FALSE(kill_timer(999999, 1));
  EXPECT_FALSE(destroy_window(999999));

  int calls = 0;
  Hwnd h = create_window([&](Hwnd, unsigned msg, WParam, LParam) -> LParam {
    if (msg != WM_DESTROY) ++calls;
    return 0;
  });
  ASSERT_TRUE(post_message(h, WM_USER, 0, 0));  // queued, then the window goes
  ASSERT_TRUE(destroy_window(h));
  EXPECT_FALSE(is_window(h));
  EXPECT_FALSE(post_message(h, WM_USER, 0, 0));
  EventLoop::current().pump(false);
  EXPECT_EQ(calls, 0);
}

TEST(Loop, PostingToAWindowWhoseThreadEndedFails) {
  Hwnd h = 0;
  std::thread([&] { h = create_window([](Hwnd, unsigned, WParam, LParam) -> LParam { return 0; }); }).join();
  EXPECT_FALSE(post_message(h, WM_USER, 0, 0));
}

TEST(Loop, TimersTickChangePeriodAndStop) {
  int ticks = 0;
  Hwnd h = 0;
  h = create_window([&](Hwnd, unsigned msg, WParam wp, LParam) -> LParam {
    if (msg == WM_TIMER && wp == 1227) {
      ++ticks;
      if (ticks == 3) {
        EXPECT_TRUE(set_timer(h, 1227, 1));  // same id: new period
      }
      if (ticks == 6) kill_timer(h, 1227);
    }
    return 0;
  });
  ASSERT_TRUE(set_timer(h, 1227, 5));
  auto& loop = EventLoop::current();
  ASSERT_TRUE(loop.spin_until([&] { return ticks == 6; }, 5s));
  EXPECT_FALSE(kill_timer(h, 1227));
  EXPECT_FALSE(loop.spin_until([&] { return ticks > 6; }, 30ms));
  destroy_window(h);
}

TEST(Loop, DestroyingAWindowStopsItsTimers) {
  int ticks = 0;
  Hwnd h = create_window([&](Hwnd, unsigned msg, WParam, LParam) -> LParam {
    if (msg == WM_TIMER) ++ticks;
    return 0;
  });
  ASSERT_TRUE(set_timer(h, 7, 1));
  ASSERT_TRUE(EventLoop::current().spin_until([&] { return ticks >= 1; }, 5s));
  destroy_window(h);
  int before = ticks;
  EventLoop::current().spin_until([] { return false; }, 20ms);
  EXPECT_EQ(ticks, before);
}

TEST(Loop, NestedLoopKeepsDispatchingAndQuitEndsOnlyIt) {
  auto& loop = EventLoop::current();
  std::vector<int> order;
  Hwnd h = 0;
  h = create_window([&](Hwnd, unsigned msg, WParam wp, LParam) -> LParam {
    if (msg != WM_USER) return 0;
    order.push_back(static_cast<int>(wp));
    if (wp == 1) {
      // A modal dialog: messages posted meanwhile are handled inside it.
      EXPECT_TRUE(post_message(h, WM_USER, 2, 0));
      EXPECT_TRUE(post_message(h, WM_USER, 3, 0));
      EXPECT_TRUE(loop.run_until([&] { return order.size() == 3; }, 5s));
      order.push_back(100);
      EXPECT_TRUE(post_message(h, WM_USER, 4, 0));
    }
    if (wp == 4) loop.quit(7);
    return 0;
  });
  // The deadline for run(): another window's timer ends it with -1.
  Hwnd guard = create_window([&](Hwnd, unsigned msg, WParam, LParam) -> LParam {
    if (msg == WM_TIMER) loop.quit(-1);
    return 0;
  });
  EXPECT_TRUE(set_timer(guard, 1, 5000));
  EXPECT_TRUE(post_message(h, WM_USER, 1, 0));
  EXPECT_EQ(loop.run(), 7);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 100, 4}));
  destroy_window(h);
  destroy_window(guard);
}

TEST(Loop, SpinUntilGivesUpAtItsDeadline) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(EventLoop::current().spin_until([] { return false; }, 30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(Loop, TasksPostedFromAnotherThreadRunHereAndFailAfterTheLoopEnds) {
  auto& loop = EventLoop::current();
  std::thread::id ran_on;
  auto handle = loop.handle();
  std::thread([&] { EXPECT_TRUE(handle->post([&] { ran_on = std::this_thread::get_id(); })); }).join();
  ASSERT_TRUE(loop.spin_until([&] { return ran_on != std::thread::id(); }, 5s));
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  std::shared_ptr<EventLoop::Handle> gone;
  std::thread([&] { gone = EventLoop::current().handle(); }).join();
  EXPECT_FALSE(gone->post([] {}));
}

TEST(Loop, FdWatchFiresPausesAndIsRemoved) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  auto& loop = EventLoop::current();
  int fired = 0;
  int id = loop.watch_fd(p[0], kFdRead, [&](short revents) {
    EXPECT_TRUE(revents & kFdRead);
    ++fired;
  });
  ASSERT_GT(id, 0);
  EXPECT_FALSE(loop.spin_until([&] { return fired > 0; }, 10ms));
  ASSERT_EQ(write(p[1], "x", 1), 1);
  ASSERT_TRUE(loop.spin_until([&] { return fired > 0; }, 5s));
  // Paused: the byte is still unread, yet no callback.
  ASSERT_TRUE(loop.set_fd_events(id, 0));
  int paused_at = fired;
  loop.spin_until([] { return false; }, 10ms);
  EXPECT_EQ(fired, paused_at);
  ASSERT_TRUE(loop.unwatch_fd(id));
  EXPECT_FALSE(loop.unwatch_fd(id));
  EXPECT_FALSE(loop.set_fd_events(id, kFdRead));
  EXPECT_EQ(loop.watch_fd(-1, kFdRead, [](short) {}), 0);
  close(p[0]);
  close(p[1]);

  // An fd closed behind the watch's back is reported once, not in a spin.
  ASSERT_EQ(pipe(p), 0);
  int invalid = 0;
  id = loop.watch_fd(p[0], kFdRead, [&](short revents) {
    if (revents & kFdInvalid) ++invalid;
  });
  close(p[0]);
  close(p[1]);
  loop.spin_until([] { return false; }, 20ms);
  EXPECT_EQ(invalid, 1);
  EXPECT_TRUE(loop.unwatch_fd(id));
}

TEST(Loop, LparamHalves) {
  LParam lp = make_lparam(16, 10061);
  EXPECT_EQ(loword(lp), 16);
  EXPECT_EQ(hiword(lp), 10061);
}

// Handlers that tear things down while the loop is dispatching: a window
// destroyed from its own WM_DESTROY or timer tick, a timer killed by the tick
// of another, a nested loop run from a timer tick and from an fd callback.
TEST(Loop, HandlersMayDestroyKillAndNestWhileBeingDispatched) {
  auto& loop = EventLoop::current();
  // `other` ticks first in a pass (lower handle): its timer 1 kills timer 2,
  // due in the same pass, and runs a modal loop in which `self` ticks and
  // destroys itself, from its tick and again from its own WM_DESTROY.
  Hwnd self = 0;
  std::map<WParam, int> other_ticks;
  Hwnd other = create_window([&](Hwnd h, unsigned msg, WParam wp, LParam) -> LParam {
    if (msg != WM_TIMER) return 0;
    ++other_ticks[wp];
    if (wp == 1) {
      kill_timer(h, 1);
      kill_timer(h, 2);
      EXPECT_TRUE(loop.run_until([&] { return !is_window(self); }, 5s));
    }
    return 0;
  });
  int destroys = 0;
  self = create_window([&](Hwnd h, unsigned msg, WParam, LParam) -> LParam {
    if (msg == WM_DESTROY) {
      ++destroys;
      EXPECT_FALSE(destroy_window(h)) << "already being destroyed";
    }
    if (msg == WM_TIMER) destroy_window(h);
    return 0;
  });
  ASSERT_TRUE(set_timer(other, 1, 1));
  ASSERT_TRUE(set_timer(other, 2, 1));
  ASSERT_TRUE(set_timer(self, 1, 1));
  ASSERT_TRUE(loop.spin_until([&] { return !is_window(self) && other_ticks[1] > 0; }, 5s));
  loop.spin_until([] { return false; }, 10ms);
  EXPECT_EQ(destroys, 1);
  EXPECT_EQ(other_ticks[1], 1);
  EXPECT_EQ(other_ticks[2], 0) << "killed while due";

  // Two fds ready in the same wake-up; the first one's callback runs a
  // nested loop in which the second is drained. Back in the outer dispatch
  // the second must not be called again on its stale readiness.
  int a[2], b[2];
  ASSERT_EQ(pipe2(a, O_NONBLOCK), 0);
  ASSERT_EQ(pipe2(b, O_NONBLOCK), 0);
  int b_reads = 0, b_empty = 0;
  int wa = loop.watch_fd(a[0], kFdRead, [&](short) {
    char c;
    EXPECT_EQ(read(a[0], &c, 1), 1);
    EXPECT_TRUE(loop.run_until([&] { return b_reads > 0; }, 5s));
  });
  int wb = loop.watch_fd(b[0], kFdRead, [&](short) {
    char c;
    if (read(b[0], &c, 1) == 1)
      ++b_reads;
    else
      ++b_empty;
  });
  ASSERT_EQ(write(a[1], "x", 1), 1);
  ASSERT_EQ(write(b[1], "y", 1), 1);
  ASSERT_TRUE(loop.spin_until([&] { return b_reads > 0; }, 5s));
  loop.spin_until([] { return false; }, 10ms);
  EXPECT_EQ(b_reads, 1);
  EXPECT_EQ(b_empty, 0) << "called without anything to read";
  loop.unwatch_fd(wa);
  loop.unwatch_fd(wb);
  destroy_window(other);
  for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}
