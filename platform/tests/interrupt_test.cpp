#include "platform/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/loop.h"

namespace {

using namespace std::chrono_literals;

// Signals sent to the process from another thread are handled by the
// watching thread's loop, one call each; a second watch is refused.
TEST(Interrupts, ArriveOnTheLoopThreadThatWatches) {
  std::vector<int> got;
  std::vector<std::thread::id> where;
  ASSERT_TRUE(plat::watch_interrupts([&](int signo) {
    got.push_back(signo);
    where.push_back(std::this_thread::get_id());
  }));
  std::thread([] { ::kill(::getpid(), SIGINT); }).join();
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return got.size() == 1; }, 5s));
  std::thread([] { ::kill(::getpid(), SIGTERM); }).join();
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return got.size() == 2; }, 5s));
  EXPECT_EQ(got, (std::vector<int>{SIGINT, SIGTERM}));
  EXPECT_EQ(where[0], std::this_thread::get_id());
  EXPECT_EQ(where[1], std::this_thread::get_id());

  EXPECT_FALSE(plat::watch_interrupts([](int) {}));
  EXPECT_EQ(errno, EBUSY);
}

}  // namespace
