#include "platform/OperationQueue.h"

#include "WithoutNewThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <system_error>
#include <vector>

using namespace norvane;

namespace {

/// A one-shot gate that operations wait on. The wait has a generous bound only so that a broken
/// queue fails the test instead of hanging it; no result depends on time.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace

TEST(OperationQueue, RunsInOrderWithOneWorker)
{
    OperationQueue queue("test.serial", 1);
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        queue.add([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    queue.waitUntilAllFinished();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    queue.waitUntilAllFinished(); // idle: returns at once
}

TEST(OperationQueue, RespectsMaximumConcurrency)
{
    constexpr int limit = 3;
    OperationQueue queue("test.parallel", limit);
    std::atomic<int> running { 0 };
    std::atomic<int> peak { 0 };
    Gate fullHouse;
    std::atomic<int> done { 0 };
    for (int i = 0; i < 30; ++i) {
        queue.add([&] {
            int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
            if (now == limit)
                fullHouse.open();
            // The first operations hold their workers until all of them run at once.
            EXPECT_TRUE(fullHouse.wait());
            std::this_thread::yield();
            --running;
            ++done;
        });
    }
    queue.waitUntilAllFinished();
    EXPECT_EQ(done.load(), 30);
    EXPECT_EQ(peak.load(), limit);
}

TEST(OperationQueue, OperationCancelledBeforeStartNeverRuns)
{
    OperationQueue queue("test.cancel", 1);
    Gate started;
    Gate release;
    std::atomic<bool> secondRan { false };
    std::atomic<bool> thirdRan { false };
    auto first = queue.add([&] {
        started.open();
        release.wait();
    });
    auto second = queue.add([&] { secondRan = true; });
    auto third = queue.add([&] { thirdRan = true; });
    ASSERT_TRUE(started.wait());
    second->cancel();
    release.open();
    queue.waitUntilAllFinished();
    EXPECT_FALSE(secondRan.load());
    EXPECT_TRUE(thirdRan.load());
    EXPECT_TRUE(first->isFinished());
    EXPECT_TRUE(second->isFinished());
    EXPECT_TRUE(second->isCancelled());
}

TEST(OperationQueue, CancelAllDropsPendingAndFlagsRunning)
{
    OperationQueue queue("test.cancelall", 1);
    Gate started;
    std::atomic<bool> sawCancel { false };
    std::atomic<int> pendingRan { 0 };
    queue.add([&](const Operation& self) {
        started.open();
        while (!self.isCancelled())
            std::this_thread::yield();
        sawCancel = true;
    });
    std::vector<std::shared_ptr<Operation>> pending;
    for (int i = 0; i < 5; ++i)
        pending.push_back(queue.add([&] { ++pendingRan; }));
    ASSERT_TRUE(started.wait());
    queue.cancelAll();
    queue.waitUntilAllFinished();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(pendingRan.load(), 0);
    for (auto& operation : pending)
        EXPECT_TRUE(operation->isFinished());
    // The queue still works afterwards.
    std::atomic<bool> later { false };
    queue.add([&] { later = true; });
    queue.waitUntilAllFinished();
    EXPECT_TRUE(later.load());
}

TEST(OperationQueue, DestructorCancelsPendingAndJoins)
{
    std::atomic<int> pendingRan { 0 };
    std::atomic<bool> runningFinished { false };
    std::shared_ptr<Operation> pending;
    {
        OperationQueue queue("test.destroy", 1);
        Gate started;
        queue.add([&](const Operation& self) {
            started.open();
            while (!self.isCancelled())
                std::this_thread::yield();
            runningFinished = true;
        });
        pending = queue.add([&] { ++pendingRan; });
        ASSERT_TRUE(started.wait());
    }
    EXPECT_TRUE(
        runningFinished.load()); // joined: the running operation ended before the destructor
    EXPECT_EQ(pendingRan.load(), 0);
    EXPECT_TRUE(pending->isCancelled());
    EXPECT_TRUE(pending->isFinished());
}

TEST(OperationQueueDeathTest, ReleasedByItsOwnOperationStopsTheProcess)
{
    // The last owner of a queue captured by one of its operations would destroy the queue on its
    // own worker, which can neither join itself nor be left running on the freed queue: a fault
    // that is reported at once instead of a thread left behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto queue = std::make_shared<OperationQueue>("test.self", 1);
            OperationQueue* raw = queue.get();
            raw->add([owner = std::move(queue)] {});
            std::this_thread::sleep_for(std::chrono::seconds(20));
        },
        "test.self: the queue was destroyed by its own operation");
}

TEST(OperationQueue, WorkThatFindsNoThreadIsNotQueued)
{
    // Thrown and not queued: a worker made later must not run it behind the caller's back, and
    // waiting for the queue must not wait for it.
    const int answer = test::withoutNewThreads([] {
        OperationQueue queue("test.nothread", 2);
        bool ran = false;
        try {
            queue.add([&] { ran = true; });
            return 1;
        } catch (const std::system_error&) {
        }
        queue.waitUntilAllFinished();
        return ran ? 2 : 0;
    });
    if (answer == test::cannotForbidThreads)
        GTEST_SKIP() << "this machine cannot forbid a process new threads";
    EXPECT_EQ(answer, 0);
}

TEST(OperationQueue, NamesItsThreadsAndSurvivesThrowingWork)
{
    OperationQueue queue("com.norvane.app.thumbnail-loader", 2);
    std::string name;
    queue.add([] { throw std::runtime_error("expected in this test"); });
    queue.add([&] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    queue.waitUntilAllFinished();
    EXPECT_EQ(name, "thumbnail-loade"); // 15 bytes, the distinguishing end of the name
    EXPECT_EQ(queue.name(), "com.norvane.app.thumbnail-loader");
    EXPECT_EQ(queue.maxConcurrency(), 2u);
}
