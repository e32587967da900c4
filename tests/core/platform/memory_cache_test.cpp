/*
 * Exercises a cache bounded by entry count and by total cost. Single-threaded tests follow exact
 * evictions and cost sums through inserts, replacements, removals and lowered limits. The last
 * test lets several threads compete for the same keys, then checks that limits and bookkeeping
 * still agree.
 */
#include "platform/MemoryCache.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace norvane;

TEST(MemoryCache, EvictsLeastRecentlyUsedByCount)
{
    MemoryCache<std::string, int> cache(3);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    EXPECT_EQ(cache.get("a"), 1); // a becomes the most recent; b is now the oldest
    cache.insert("d", 4);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_TRUE(cache.contains("d"));
    EXPECT_EQ(cache.count(), 3u);
    cache.setCountLimit(1);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_TRUE(cache.contains("d"));
}

TEST(MemoryCache, EvictsByTotalCostAndRefusesOverCostEntry)
{
    // A count limit of 0 sets no bound, as entries stay in this cache; the cost limit of 100 does
    // the evicting.
    MemoryCache<int, std::string> cache(0, 100);
    cache.insert(1, "one", 40);
    cache.insert(2, "two", 40);
    cache.insert(3, "three", 40); // 120 > 100: the oldest goes
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(cache.totalCost(), 80u);

    cache.insert(4, "huge", 101); // alone over the limit: not kept, nothing else evicted
    EXPECT_FALSE(cache.contains(4));
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.totalCost(), 80u);

    // 80 - 40 + 10 = 50.
    cache.insert(2, "two again", 10); // replacing an entry replaces its cost
    EXPECT_EQ(cache.totalCost(), 50u);
    EXPECT_EQ(cache.get(2), "two again");
    cache.insert(2, "too big now", 500); // a replacement over the limit drops the old value too
    EXPECT_FALSE(cache.contains(2));
    EXPECT_EQ(cache.totalCost(), 40u);

    // Key 3 alone is left and costs 40, so lowering the limit to 30 evicts it at once.
    cache.setTotalCostLimit(30);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(MemoryCache, RemoveAndRemoveAll)
{
    MemoryCache<int, int> cache;
    for (int i = 0; i < 10; ++i)
        cache.insert(i, i, 5);
    cache.remove(3);
    // Removing an absent key changes nothing: nine entries of cost 5 leave 45.
    cache.remove(99);
    EXPECT_EQ(cache.count(), 9u);
    EXPECT_EQ(cache.totalCost(), 45u);
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
    EXPECT_EQ(cache.get(1), std::nullopt);
}

TEST(MemoryCache, StaysConsistentUnderConcurrentUse)
{
    MemoryCache<int, int> cache(50, 400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                // 7 and 120 share no factor, so each thread runs through all 120 keys and collides
                // with the others.
                int key = (i * 7 + t) % 120;
                // Value and cost both follow from the key, so a hit can be verified whichever
                // thread stored it, and the total can be recomputed below.
                cache.insert(key, key, static_cast<std::size_t>(key % 13));
                if (auto value = cache.get((key + 3) % 120)) {
                    EXPECT_EQ(*value, (key + 3) % 120);
                }
                if (i % 97 == 0)
                    cache.remove(key);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(cache.count(), 50u);
    EXPECT_LE(cache.totalCost(), 400u);
    std::size_t cost = 0;
    for (int key = 0; key < 120; ++key) {
        if (cache.contains(key))
            cost += static_cast<std::size_t>(key % 13);
    }
    EXPECT_EQ(cost, cache.totalCost());
}
