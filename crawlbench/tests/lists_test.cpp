// The shared lists: the visited set and CUrlItemArray under several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crawlbench/engine/item_array.h"
#include "crawlbench/engine/visited.h"

namespace crawlbench {
namespace {

TEST(SharedLists, VisitedSetReadsAreSafeAgainstConcurrentAdds) {
  CVisitedSet set;
  std::atomic<int> seen{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&set, &seen, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string url = "http://host/" + std::to_string(t) + "/" + std::to_string(i);
        set.Add(url);
        // A thread's own Add must be visible to its next Contains, so seen can only reach 8000 if
        // every such read succeeds.
        if (set.Contains(url)) ++seen;
        // The result is ignored on purpose: thread (t+1)%4 may or may not have added this URL yet,
        // so the lookup only races with that thread's Add.
        set.Contains("http://host/" + std::to_string((t + 1) % 4) + "/" + std::to_string(i));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(seen.load(), 8000);
  // All URLs are distinct, so a Count of 8000 means no concurrent Add was lost or counted twice.
  EXPECT_EQ(set.Count(), 8000u);
}

TEST(SharedLists, ItemArrayKeepsOrderRefusesTwinsAndPopsFromTheEnd) {
  CUrlItemArray list;
  // No delete of a or b follows in this test; once listed, they are left to DeleteAll.
  auto* a = new CUrlItem("http://h/a.zip");
  auto* b = new CUrlItem("http://h/b.zip");
  CUrlItem twin("http://h/a.zip");
  EXPECT_TRUE(list.Add(a));
  EXPECT_TRUE(list.Add(b));
  // twin is a different object with a's url, so Add matches entries by url, not by pointer.
  EXPECT_FALSE(list.Add(&twin));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetAt(0), a);
  // An index past the end gives nullptr rather than failing.
  EXPECT_EQ(list.GetAt(5), nullptr);
  CUrlItem* out = nullptr;
  // PopLast takes the most recently added entry, b.
  ASSERT_TRUE(list.PopLast(out));
  EXPECT_EQ(out, b);
  EXPECT_TRUE(list.Add(b));  // its url can be queued again once taken off
  list.DeleteAll();
  EXPECT_EQ(list.GetCount(), 0u);
  // PopLast on an empty list returns false.
  EXPECT_FALSE(list.PopLast(out));
}

// Popping takes entries out of the middle of runs of full slots; the
// entries after them must still be found, over several growths.
TEST(SharedLists, ItemArrayFindsEveryUrlAfterPopsAndRegrowth) {
  // The unique_ptrs own the items, so this list only borrows them and DeleteAll is never called.
  std::vector<std::unique_ptr<CUrlItem>> items;
  for (int i = 0; i < 5000; ++i) items.push_back(std::make_unique<CUrlItem>("http://h/f" + std::to_string(i) + ".zip"));
  CUrlItemArray list;
  for (auto& it : items) ASSERT_TRUE(list.Add(it.get()));
  CUrlItem* out = nullptr;
  // The upper half is popped back to front, and each pop must return the latest entry still
  // listed.
  for (int i = 4999; i >= 2500; --i) {
    ASSERT_TRUE(list.PopLast(out));
    ASSERT_EQ(out, items[static_cast<std::size_t>(i)].get());
  }
  // Contains is true exactly for the 2500 entries still listed; popped urls are no longer found.
  for (int i = 0; i < 5000; ++i) EXPECT_EQ(list.Contains(items[static_cast<std::size_t>(i)]->url), i < 2500) << i;
  // Popped urls no longer count as twins, so re-adding each of them succeeds.
  for (int i = 2500; i < 5000; ++i) ASSERT_TRUE(list.Add(items[static_cast<std::size_t>(i)].get()));
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(list.Contains(items[static_cast<std::size_t>(i)]->url)) << i;
  // After re-adding 2500..4999 in order, index 4999 again holds items[4999].
  EXPECT_EQ(list.GetAt(4999), items[4999].get());
}

// The visited set keeps a URL longer than its blocks of text, and the
// URLs around it.
TEST(SharedLists, VisitedSetKeepsAnOversizedUrl) {
  CVisitedSet set;
  const std::string huge = "http://host/" + std::string(400000, 'x');
  std::vector<std::string> small;
  for (int i = 0; i < 20000; ++i) small.push_back("http://host/p" + std::to_string(i));
  for (int i = 0; i < 10000; ++i) set.Add(small[static_cast<std::size_t>(i)]);
  // The huge URL is added between the two halves of the small ones, so entries both before and
  // after it are checked.
  set.Add(huge);
  for (int i = 10000; i < 20000; ++i) set.Add(small[static_cast<std::size_t>(i)]);
  EXPECT_TRUE(set.Contains(huge));
  // The same text one character short must not match, so the whole length is compared.
  EXPECT_FALSE(set.Contains(huge.substr(0, huge.size() - 1)));
  for (const std::string& u : small) EXPECT_TRUE(set.Contains(u)) << u;
  // 20000 small URLs plus the huge one gives 20001.
  EXPECT_EQ(set.Count(), 20001u);
}

TEST(SharedLists, ItemArrayUnderConcurrentAddAndPop) {
  CUrlItemArray queue;
  std::vector<CUrlItem*> items;
  for (int i = 0; i < 1000; ++i) items.push_back(new CUrlItem("http://h/f" + std::to_string(i) + ".zip"));
  std::atomic<int> popped{0};
  std::thread producer([&] {
    // Each of the 1000 distinct items is added exactly once.
    for (CUrlItem* it : items) queue.Add(it);
  });
  std::thread consumer([&] {
    CUrlItem* out = nullptr;
    // A failed PopLast on a momentarily empty queue just retries, so the loop ends only once all
    // 1000 adds have been popped; a lost add would keep it spinning.
    while (popped.load() < 1000) {
      if (queue.PopLast(out)) ++popped;
    }
  });
  producer.join();
  consumer.join();
  EXPECT_EQ(popped.load(), 1000);
  // The test owns the items and deletes them only after both threads have joined.
  for (CUrlItem* it : items) delete it;
}

}  // namespace
}  // namespace crawlbench
