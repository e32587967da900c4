/*
 * Checks that the pool runs each index exactly once under concurrent callers, hands a task's
 * exception to the caller only when no task is still running, and joins its workers on
 * destruction. The first two tests share one pool, while the last owns its pool and counts the
 * threads of the process.
 */
#include "render/RenderThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace norvane;

TEST(RenderThreadPool, RunsEveryTaskOnceFromManyCallersAtOnce)
{
    auto& pool = RenderThreadPool::shared();
    ASSERT_GE(pool.concurrency(), 1);
    std::vector<std::thread> callers;
    std::atomic<bool> ok { true };
    for (int c = 0; c < 6; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round) {
                // Fresh counters each round, 97 to 102 of them depending on the caller: a skipped
                // index leaves 0, a repeated one 2. They are read right after run(), so it must
                // not return before its last task.
                std::vector<std::atomic<int>> hits(97 + c);
                pool.run(static_cast<int>(hits.size()), c % 3 == 0 ? 1 : 0,
                    [&](int i) { hits[i].fetch_add(1); });
                for (auto& h : hits)
                    if (h.load() != 1)
                        ok = false;
            }
        });
    for (auto& t : callers)
        t.join();
    EXPECT_TRUE(ok);
    pool.run(0, 0, [](int) { FAIL(); });
}

TEST(RenderThreadPool, RethrowsTheFirstFailureAfterEveryTaskHasStopped)
{
    std::atomic<int> running { 0 };
    EXPECT_THROW(RenderThreadPool::shared().run(200, 0,
                     [&](int i) {
                         ++running;
                         // This task leaves early, so it takes back its own increment before
                         // throwing; otherwise the counter would end at 1.
                         if (i == 3) {
                             --running;
                             throw std::runtime_error("band failed");
                         }
                         --running;
                     }),
        std::runtime_error);
    EXPECT_EQ(running.load(), 0);
}

namespace {

std::size_t liveThreads()
{
    // Linux lists one entry here per thread of the process.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
        std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace

TEST(RenderThreadPool, AnOwnedPoolJoinsItsWorkersWhenDestroyed)
{
    RenderThreadPool::shared(); // its workers are there before the count
    const std::size_t before = liveThreads();
    {
        RenderThreadPool pool(3);
        // The calling thread counts towards concurrency: 3 workers and the caller make 4, yet only
        // 3 threads are new.
        EXPECT_EQ(pool.concurrency(), 4);
        EXPECT_EQ(liveThreads(), before + 3);
        std::vector<std::atomic<int>> hits(64);
        pool.run(static_cast<int>(hits.size()), 0, [&](int i) { hits[i].fetch_add(1); });
        for (auto& hit : hits)
            EXPECT_EQ(hit.load(), 1);
    }
    EXPECT_EQ(liveThreads(), before);
}
