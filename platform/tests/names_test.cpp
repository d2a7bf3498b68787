/*
 * Tests the name services: a table service filled from hosts text or single entries, and a system
 * service that uses the real resolver. A lookup is started with a window handle and a message
 * number. Its completion is posted to that window with the lookup id in wparam and an error packed
 * in lparam, and the result is then fetched once with take_result. Recorder's window collects
 * those completions, and wait_for spins the current thread's event loop until enough have arrived,
 * so each test waits on the thread that made the window.
 */
#include "platform/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/loop.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using plat::LookupId;

// The message number the tests ask completions to be posted with; Recorder ignores every other
// message.
constexpr unsigned kLookupMsg = 1332;

struct Done {
  LookupId id;
  int error;
};

// Records each completion as id and error, in arrival order, so tests can check both what finished
// and in which order.
struct Recorder {
  std::vector<Done> done;
  plat::Hwnd hwnd = plat::create_window([this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) {
    if (msg == kLookupMsg) done.push_back({static_cast<LookupId>(wp), plat::lookup_error(lp)});
    return plat::LParam(0);
  });
  ~Recorder() { plat::destroy_window(hwnd); }
  // Returns false after 5 s; it uses >= so a surplus completion cannot make it miss its count.
  bool wait_for(std::size_t n) {
    return plat::EventLoop::current().spin_until([&] { return done.size() >= n; }, 5s);
  }
};

const char* kHosts =
    "# test hosts\n"
    "10.1.2.3\twww.example.test  example.test   # the web server\n"
    "\n"
    "192.168.1.20 mail.example\r\n"
    "10.1.2.4 www.example.test\n";

TEST(TableNames, ForwardAndReverseLookupsFromHostsText) {
  plat::TableNameService names;
  std::string err;
  ASSERT_TRUE(names.load_hosts(kHosts, err)) << err;
  Recorder rec;

  // Asked in mixed case, yet the result carries the lower-case name, so name matching here ignores
  // case.
  LookupId fwd = names.lookup_name("EXAMPLE.test", rec.hwnd, kLookupMsg);
  LookupId rev = names.lookup_address("192.168.1.20", rec.hwnd, kLookupMsg);
  LookupId all = names.lookup_name("www.example.test", rec.hwnd, kLookupMsg);
  // The three lookups are only started here; nothing arrives until the loop spins inside wait_for.
  EXPECT_TRUE(rec.done.empty()) << "completion is posted, never called from the start";
  ASSERT_TRUE(rec.wait_for(3));
  EXPECT_EQ(rec.done[0].id, fwd);
  EXPECT_EQ(rec.done[0].error, 0);

  plat::LookupResult r;
  ASSERT_TRUE(names.take_result(fwd, r));
  EXPECT_EQ(r.first_address(), "10.1.2.3");
  // The name returned is the first name on the matching line, not the alias that was asked for.
  EXPECT_EQ(r.name, "www.example.test");
  EXPECT_FALSE(names.take_result(fwd, r)) << "a result is taken once";

  ASSERT_TRUE(names.take_result(rev, r));
  EXPECT_EQ(r.name, "mail.example");

  ASSERT_TRUE(names.take_result(all, r));
  ASSERT_EQ(r.addresses.size(), 2u);
  EXPECT_EQ(plat::inet_ntoa(r.addresses[1]), "10.1.2.4");
  EXPECT_EQ(names.outstanding(), 0u);
}

TEST(TableNames, FailuresCarryNameServiceErrors) {
  plat::TableNameService names;
  EXPECT_TRUE(names.add("10.0.0.1", {"known.test"}));
  // Makes flaky.test fail with a chosen error instead of being unknown.
  names.add_failure("flaky.test", plat::WSATRY_AGAIN);
  Recorder rec;
  struct Case {
    bool reverse;
    const char* query;
    int error;
  } cases[] = {
      {false, "unknown.test", plat::WSAHOST_NOT_FOUND},
      {true, "10.0.0.2", plat::WSAHOST_NOT_FOUND},
      {false, "flaky.test", plat::WSATRY_AGAIN},
      {true, "10.0.0.259", plat::WSAEINVAL},
      {false, "", plat::WSAEINVAL},
      {false, "bad name", plat::WSAEINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // Cleared for each case so done[0] always belongs to the lookup just started.
    rec.done.clear();
    LookupId id = c.reverse ? names.lookup_address(c.query, rec.hwnd, kLookupMsg)
                            : names.lookup_name(c.query, rec.hwnd, kLookupMsg);
    ASSERT_TRUE(rec.wait_for(1));
    EXPECT_EQ(rec.done[0].id, id);
    EXPECT_EQ(rec.done[0].error, c.error);
    plat::LookupResult r;
    // A failed lookup still leaves a result to take, carrying the same error as its completion and
    // no addresses.
    ASSERT_TRUE(names.take_result(id, r));
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.addresses.empty());
  }
}

TEST(TableNames, BadHostsTextIsRefusedWhole) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"10.0.0.1 a.test\nnot-an-address b.test\n", "line 2"},
      {"10.0.0.1\n", "line 1"},
      {"10.0.0.1 a.test\n\n300.1.1.1 c.test\n", "line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    plat::TableNameService names;
    std::string err;
    EXPECT_FALSE(names.load_hosts(c.text, err));
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_EQ(names.resolve_name("a.test").error, plat::WSAHOST_NOT_FOUND) << "nothing was added";
  }
  plat::TableNameService names;
  std::string err;
  EXPECT_FALSE(names.load_hosts_file("/nonexistent/hosts", err));
  EXPECT_EQ(err, "cannot read /nonexistent/hosts");
  EXPECT_FALSE(names.load_hosts_file("/", err));
  EXPECT_EQ(err, "/ is not a regular file");
}

using fixture::TempDir;

// Writes raw bytes, keeping any NUL or long line exactly as given.
void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Hostile hosts files: a NUL byte is shown in the message rather than
// cutting it, a FIFO is refused at once instead of blocking for a writer,
// and an endless line ends at a limit.
TEST(TableNames, HostileHostsFilesAreRefusedClearly) {
  TempDir dir;
  const std::string nul = dir / "nul";
  // The explicit length 34 keeps the embedded NUL: 16 bytes for the first line, 8 for the address,
  // 1 for the NUL and 9 for the rest.
  write_file(nul, std::string("10.0.0.1 a.test\n10.0.0.2\0x b.test\n", 34));
  const std::string fifo = dir / "fifo";
  // A FIFO that nobody writes to; opening it for reading would wait for a writer, so it must be
  // refused before it is read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string longline = dir / "long";
  // One line of 100 009 bytes, well past the 65536-byte limit that the error names.
  write_file(longline, "10.0.0.1 " + std::string(100000, 'a') + "\n");
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {nul, "line 2: \"10.0.0.2\\x00x\" is not an IPv4 address"},
      {fifo, fifo + " is not a regular file"},
      {longline, "line 1: longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    plat::TableNameService names;
    std::string err;
    EXPECT_FALSE(names.load_hosts_file(c.path, err));
    EXPECT_EQ(err, c.error);
    EXPECT_EQ(names.resolve_name("a.test").error, plat::WSAHOST_NOT_FOUND) << "nothing was added";
  }
}

TEST(TableNames, HeldLookupsCompleteInReleaseOrderAndCancelSilences) {
  // Ten reverse lookups at once, answered in an order the test picks.
  plat::TableNameService names;
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(names.add("10.0.0." + std::to_string(i), {"h" + std::to_string(i) + ".test"}));
  // While held, lookups wait until release() is called for their id, so the test decides the
  // completion order.
  names.set_held(true);
  Recorder rec;
  std::vector<LookupId> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(names.lookup_address("10.0.0." + std::to_string(i), rec.hwnd, kLookupMsg));
  EXPECT_EQ(names.held().size(), 10u);
  // The second cancel of the same id fails: a lookup is cancelled once.
  EXPECT_TRUE(names.cancel(ids[4]));
  EXPECT_FALSE(names.cancel(ids[4]));
  // Releases from ids[9] down to ids[0]; release is expected to succeed for all ten, the cancelled
  // one included.
  for (int i = 9; i >= 0; --i) EXPECT_TRUE(names.release(ids[static_cast<std::size_t>(i)]));
  ASSERT_TRUE(rec.wait_for(9));
  // A further 20 ms of spinning gives a late tenth completion time to arrive before the count is
  // checked.
  plat::EventLoop::current().spin_until([] { return false; }, 20ms);
  ASSERT_EQ(rec.done.size(), 9u);
  EXPECT_EQ(rec.done.front().id, ids[9]);
  EXPECT_EQ(rec.done.back().id, ids[0]);
  for (const Done& d : rec.done) EXPECT_NE(d.id, ids[4]);
  plat::LookupResult r;
  // A cancelled lookup leaves no result, just as it posts no completion.
  EXPECT_FALSE(names.take_result(ids[4], r));
  ASSERT_TRUE(names.take_result(ids[7], r));
  EXPECT_EQ(r.name, "h7.test");
}

TEST(TableNames, CompletionForAWindowThatIsGoneIsDropped) {
  plat::TableNameService names;
  EXPECT_TRUE(names.add("10.0.0.1", {"a.test"}));
  plat::Hwnd gone = plat::create_window(
      [](plat::Hwnd, unsigned, plat::WParam, plat::LParam) { return plat::LParam(0); });
  plat::destroy_window(gone);
  // The window is already destroyed, so the completion has nowhere to go.
  LookupId id = names.lookup_name("a.test", gone, kLookupMsg);
  plat::LookupResult r;
  // There is no loop spin before take_result, so the test expects an unheld table lookup's result
  // as soon as lookup_name returns.
  EXPECT_TRUE(names.take_result(id, r));  // the result is still there to take
  EXPECT_EQ(r.first_address(), "10.0.0.1");
}

// Only "localhost" goes to the system resolver in tests: any other name, and
// any reverse lookup, could be sent to a DNS server.
TEST(SystemNames, Localhost) {
  plat::SystemNameService names;
  Recorder rec;
  LookupId fwd = names.lookup_name("localhost", rec.hwnd, kLookupMsg);
  ASSERT_TRUE(rec.wait_for(1));
  plat::LookupResult r;
  ASSERT_TRUE(names.take_result(fwd, r));
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.first_address(), "127.0.0.1");
  // A numeric address needs no resolver at all.
  EXPECT_EQ(names.resolve_name("10.9.8.7").first_address(), "10.9.8.7");
}

// A system service whose lookups wait until `want` of them are running at
// the same moment: it proves that lookups run in parallel, not one by one.
class GatedNames : public plat::SystemNameService {
 public:
  // want is how many lookups must be inside resolve_address at once before any of them succeeds.
  explicit GatedNames(int want) : want_(want) {}
  // Each call counts itself in and wakes the others, then waits up to 5 s, with the lock released,
  // until want_ calls have entered. With want 10, the tenth call raises inside_ to 10 and its
  // notify_all frees the nine waiting before it. Run one at a time, each call would time out and
  // report WSATRY_AGAIN instead.
  plat::LookupResult resolve_address(const std::string& dotted) override {
    std::unique_lock<std::mutex> lock(m_);
    ++inside_;
    cv_.notify_all();
    bool all = cv_.wait_for(lock, 5s, [&] { return inside_ >= want_; });
    plat::LookupResult r;
    r.error = all ? 0 : plat::WSATRY_AGAIN;
    r.name = "gated-" + dotted;
    return r;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  // Counts calls that have entered; it is never lowered, so it reaches want_ only if that many
  // calls overlap.
  int inside_ = 0;
  int want_;
};

TEST(SystemNames, TenLookupsRunAtOnce) {
  GatedNames names(10);
  Recorder rec;
  // All ten are started before any can finish, because each blocks in resolve_address until the
  // tenth is inside.
  for (int i = 0; i < 10; ++i) names.lookup_address("10.0.0." + std::to_string(i), rec.hwnd, kLookupMsg);
  ASSERT_TRUE(rec.wait_for(10));
  for (const Done& d : rec.done) EXPECT_EQ(d.error, 0) << "lookups ran one after another";
  // The base service's own concurrency count must agree with what the gate saw.
  EXPECT_GE(names.peak_concurrency(), 10u);
}

}  // namespace
