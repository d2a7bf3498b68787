// The lookup component on its own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop.h"
#include "platform/names.h"
#include "platform/socket.h"
#include "rangeprobe/engine/ipinfo.h"

namespace rangeprobe {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

// Completions are posted to the calling thread's loop, so each test spins this loop until its
// events have arrived.
plat::EventLoop& Loop() { return plat::EventLoop::current(); }

// One Recorder can be attached to several components; its counters then add up the events of all
// of them.
struct Recorder {
  int completes = 0, errors = 0, last_error = 0;
  void Attach(TipwIPInfo& ipw) {
    ipw.OnRequestComplete = [this](TipwIPInfo&, const TipwIPInfo::RequestCompleteArgs&) { ++completes; };
    ipw.OnError = [this](TipwIPInfo&, const TipwIPInfo::ErrorArgs& e) {
      ++errors;
      last_error = e.ErrorCode;
    };
  }
};

TEST(IPInfo, ReverseAndForwardLookups) {
  auto table = std::make_shared<plat::TableNameService>();
  EXPECT_TRUE(table->add("10.1.2.3", {"host.example", "alias.example"}));
  TipwIPInfo ipw(table);
  Recorder rec;
  rec.Attach(ipw);
  struct Case {
    bool reverse;
    std::string query, address, name;
  } cases[] = {
      {true, "10.1.2.3", "10.1.2.3", "host.example"},
      {true, "10.1.2.4", "10.1.2.4", ""},
      {false, "ALIAS.example", "10.1.2.3", "ALIAS.example"},
      {false, "nothing.example", "0.0.0.0", "nothing.example"},
  };
  for (const Case& c : cases) {
    int before = rec.completes;
    if (c.reverse)
      ipw.HostAddress(c.query);
    else
      ipw.HostName(c.query);
    // The request loads the socket layer and marks the component busy at once, before any answer.
    EXPECT_TRUE(ipw.WinsockLoaded());
    EXPECT_TRUE(ipw.Busy());
    EXPECT_EQ(rec.completes, before) << "completion comes later, by message";
    // Busy ends only when the completion is delivered.
    ASSERT_TRUE(Loop().spin_until([&] { return rec.completes == before + 1; }, 5s)) << c.query;
    EXPECT_FALSE(ipw.Busy());
    EXPECT_EQ(ipw.HostAddress(), c.address) << c.query;
    EXPECT_EQ(ipw.HostName(), c.name) << c.query;
  }
  EXPECT_EQ(rec.errors, 0);
}

// While the table is held, requests that reach it are kept and counted by outstanding(), which
// shows whether an address was asked.
TEST(IPInfo, AddressWithAPartAbove255HasNoNameAndIsNotAsked) {
  auto table = std::make_shared<plat::TableNameService>();
  table->set_held(true);
  TipwIPInfo ipw(table);
  Recorder rec;
  rec.Attach(ipw);
  // A part above 255 is never sent to the table, yet the request still completes, with an empty
  // name and the address as given.
  ipw.HostAddress("10.0.0.256");
  EXPECT_EQ(table->outstanding(), 0u);
  ASSERT_TRUE(Loop().spin_until([&] { return rec.completes == 1; }, 5s));
  EXPECT_EQ(ipw.HostName(), "");
  EXPECT_EQ(ipw.HostAddress(), "10.0.0.256");
  // 255 is an address like any other.
  ipw.HostAddress("10.0.0.255");
  EXPECT_EQ(table->outstanding(), 1u);
}

// WSAHOST_NOT_FOUND and WSANO_DATA mean "no name" and complete normally; every other failure
// raises OnError with its code instead of a completion.
TEST(IPInfo, FailuresOtherThanNoNameFireOnError) {
  auto table = std::make_shared<plat::TableNameService>();
  struct Case {
    int error;
    bool is_error;
  } cases[] = {{plat::WSAHOST_NOT_FOUND, false}, {plat::WSANO_DATA, false}, {plat::WSATRY_AGAIN, true},
               {plat::WSANO_RECOVERY, true},     {plat::WSAEINVAL, true},   {plat::WSAENOBUFS, true}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case registers its failure on its own address in the shared table and uses a new
    // component and Recorder, so its counts start at zero.
    std::string address = "10.9.9." + std::to_string(++n);
    table->add_failure(address, c.error);
    TipwIPInfo ipw(table);
    Recorder rec;
    rec.Attach(ipw);
    ipw.HostAddress(address);
    // Exactly one of the two events is expected.
    ASSERT_TRUE(Loop().spin_until([&] { return rec.completes + rec.errors == 1; }, 5s));
    EXPECT_EQ(rec.errors, c.is_error ? 1 : 0) << c.error;
    if (c.is_error) {
      EXPECT_EQ(rec.last_error, c.error);
    }
  }
}

TEST(IPInfo, ANewRequestDropsTheOldOne) {
  auto table = std::make_shared<plat::TableNameService>();
  EXPECT_TRUE(table->add("10.0.0.1", {"one.example"}));
  EXPECT_TRUE(table->add("10.0.0.2", {"two.example"}));
  table->set_held(true);
  TipwIPInfo ipw(table);
  Recorder rec;
  rec.Attach(ipw);
  ipw.HostAddress("10.0.0.1");
  ipw.HostAddress("10.0.0.2");
  // The second request replaces the first in the table, so only one lookup is outstanding.
  EXPECT_EQ(table->outstanding(), 1u);
  table->set_held(false);
  ASSERT_TRUE(Loop().spin_until([&] { return rec.completes >= 1; }, 5s));
  // The 20 ms spin gives a stray second completion time to arrive before the count is checked.
  Loop().spin_until([] { return false; }, 20ms);
  EXPECT_EQ(rec.completes, 1);
  EXPECT_EQ(ipw.HostName(), "two.example");
  // Unloading drops a lookup still out without an event.
  table->set_held(true);
  ipw.HostAddress("10.0.0.1");
  // Setting WinsockLoaded to false removes the outstanding lookup from the table, so the release
  // that follows has nothing to deliver.
  ipw.WinsockLoaded(false);
  EXPECT_EQ(table->outstanding(), 0u);
  table->set_held(false);
  Loop().spin_until([] { return false; }, 20ms);
  EXPECT_EQ(rec.completes, 1);
}

// Against a held table the lookup never answers, so only the timeout can end it.
TEST(IPInfo, TimeoutFiresOnErrorOnce) {
  auto table = std::make_shared<plat::TableNameService>();
  table->set_held(true);
  TipwIPInfo ipw(table);
  ipw.Timeout(20);
  Recorder rec;
  rec.Attach(ipw);
  ipw.HostAddress("10.0.0.1");
  ASSERT_TRUE(Loop().spin_until([&] { return rec.errors == 1; }, 5s));
  EXPECT_EQ(rec.last_error, plat::WSAETIMEDOUT);
  EXPECT_EQ(table->outstanding(), 0u);
  // The 60 ms wait is long enough for a second timeout to arrive if the lookup were still armed.
  Loop().spin_until([] { return false; }, 60ms);
  EXPECT_EQ(rec.errors, 1);
  EXPECT_EQ(rec.completes, 0);
}

// A table whose every lookup runs on a thread of its own and answers only
// once `want` lookups are running at the same moment, or fails with
// WSANO_RECOVERY after a few seconds: lookups made one after another would
// all fail.
class GatedTable : public plat::TableNameService {
 public:
  // want is the number of lookups that must be running at once before any of them answers.
  explicit GatedTable(int want) : want_(want) {}
  ~GatedTable() override {
    for (std::thread& t : threads_) t.join();
  }
  // Each lookup counts itself in and wakes the others, then waits up to 5 s for want_ to be
  // reached; the count never goes down, so once the gate opens every later lookup passes it at
  // once.
  plat::LookupResult resolve_address(const std::string& dotted) override {
    bool all;
    {
      std::unique_lock<std::mutex> lock(gate_mu_);
      ++inside_;
      gate_.notify_all();
      all = gate_.wait_for(lock, 5s, [&] { return inside_ >= want_; });
    }
    // The gate was not reached in time: the lookup fails with WSANO_RECOVERY, which the component
    // reports through OnError, so the test counts it as an error.
    if (!all) {
      plat::LookupResult r;
      r.error = plat::WSANO_RECOVERY;
      return r;
    }
    return TableNameService::resolve_address(dotted);
  }

 protected:
  // Each lookup gets a thread of its own instead of the table's usual dispatch; the destructor
  // joins them all.
  void dispatch(plat::LookupId id) override {
    threads_.emplace_back([this, id] { run_lookup(id); });
  }

 private:
  std::mutex gate_mu_;
  std::condition_variable gate_;
  int inside_ = 0;
  int want_;
  std::vector<std::thread> threads_;  // started on the test's thread only
};

// Ten components with a lookup out at the same time: they really run at
// once, and each answer reaches its own component on the creating thread.
TEST(IPInfo, TenLookupsRunAtOnce) {
  // Ten lookups must be inside resolve_address at the same moment before any is answered.
  auto table = std::make_shared<GatedTable>(10);
  for (int k = 0; k < 10; ++k)
    EXPECT_TRUE(table->add("10.0.0." + std::to_string(k), {"h" + std::to_string(k) + ".example"}));
  std::vector<std::unique_ptr<TipwIPInfo>> slots;
  Recorder rec;
  for (int k = 0; k < 10; ++k) {
    slots.push_back(std::make_unique<TipwIPInfo>(table));
    rec.Attach(*slots.back());
    slots.back()->HostAddress("10.0.0." + std::to_string(k));
  }
  // The 30 s limit leaves room for the gate's 5 s wait.
  ASSERT_TRUE(Loop().spin_until([&] { return rec.completes + rec.errors == 10; }, 30s));
  EXPECT_EQ(rec.errors, 0) << "the lookups ran one after another";
  // Each component holds the name of its own address, so no answer reached the wrong one.
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(slots[static_cast<std::size_t>(k)]->HostName(), "h" + std::to_string(k) + ".example");
}

}  // namespace
}  // namespace rangeprobe
