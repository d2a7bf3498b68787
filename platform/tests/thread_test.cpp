#include "platform/thread.h"

#include <gtest/gtest.h>

#include <memory>

using namespace plat;
using namespace std::chrono_literals;

TEST(Threads, JoinForTimesOutWhileTheThreadRunsThenJoins) {
  Event go;
  Thread t([&] { EXPECT_TRUE(go.wait(5s)); });  // a limit, so a failing test cannot hang in ~Thread
  EXPECT_TRUE(t.running());
  EXPECT_FALSE(t.join_for(20ms));
  go.set();
  EXPECT_TRUE(t.join_for(5s));
  EXPECT_FALSE(t.running());
  EXPECT_TRUE(t.join_for(0ms));  // nothing left to join
  EXPECT_TRUE(t.start([] {}));   // a joined thread object can start again
}

// A detached thread runs on without its object, on what it holds itself.
TEST(Threads, ADetachedThreadRunsOnByItself) {
  auto go = std::make_shared<Event>(true);
  auto done = std::make_shared<Event>(true);
  {
    Thread t([go, done] {
      if (go->wait(5s)) done->set();
    });
    t.detach();
    EXPECT_FALSE(t.running());
    EXPECT_TRUE(t.join_for(0ms)) << "nothing is waited for any more";
  }
  go->set();
  EXPECT_TRUE(done->wait(5s));
}

TEST(Threads, NamedEventsAreSharedByName) {
  auto a = Event::open_named("LBLTerminate-test");
  auto b = Event::open_named("LBLTerminate-test");
  auto c = Event::open_named("LBLSheetClosed-test");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
}

TEST(Threads, AutoResetReleasesOneWaitAndManualStaysSet) {
  Event autoe;
  autoe.set();
  EXPECT_TRUE(autoe.wait(0ms));
  EXPECT_FALSE(autoe.wait(10ms));

  Event manual(true);
  manual.set();
  EXPECT_TRUE(manual.wait(0ms));
  EXPECT_TRUE(manual.wait(0ms));
  manual.reset();
  EXPECT_FALSE(manual.wait(0ms));

  Event x, y;
  y.set();
  EXPECT_EQ(Event::wait_any({&x, &y}, 0ms), 1);
  EXPECT_EQ(Event::wait_any({&x, &y}, 10ms), -1);
}

// Two threads hand a counter back and forth through auto-reset events while
// a third keeps taking the mutex with timed waits; runs under tsan.
TEST(Threads, PingPongThroughEventsAndTimedMutex) {
  auto ping = Event::open_named("ping-test");
  auto pong = Event::open_named("pong-test");
  Mutex m;
  long shared = 0;
  AtomicCounter timed_out{0};
  constexpr int kRounds = 200;

  Thread a([&] {
    for (int i = 0; i < kRounds; ++i) {
      {
        TimedLock lock(m, 1000ms);
        ASSERT_TRUE(lock.owns());
        ++shared;
      }
      ping->set();
      ASSERT_TRUE(pong->wait(5000ms));
    }
  });
  Thread b([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(ping->wait(5000ms));
      {
        TimedLock lock(m, 1000ms);
        ASSERT_TRUE(lock.owns());
        ++shared;
      }
      pong->set();
    }
  });
  Thread c([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!m.lock_for(1000ms)) {
        ++timed_out;
        continue;
      }
      m.unlock();
    }
  });
  EXPECT_TRUE(a.join_for(10s));
  EXPECT_TRUE(b.join_for(10s));
  EXPECT_TRUE(c.join_for(10s));
  EXPECT_EQ(shared, 2 * kRounds);
  EXPECT_EQ(timed_out, 0);
}

TEST(Threads, MutexLockForFailsWhileHeldElsewhere) {
  Mutex m;
  Event held, release;
  Thread owner([&] {
    m.lock();
    held.set();
    EXPECT_TRUE(release.wait(5s));
    m.unlock();
  });
  ASSERT_TRUE(held.wait(5s));
  EXPECT_FALSE(m.lock_for(20ms));
  release.set();
  EXPECT_TRUE(m.lock_for(5s));
  m.unlock();
}
