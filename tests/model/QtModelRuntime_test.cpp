#include "ModelTestSupport.h"

#include "Norvane/model/QtModelRuntime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace norvane::test {
namespace {

    class QtModelRuntimeTest : public ::testing::Test {
    protected:
        static void SetUpTestSuite() { ensureCoreApplication(); }
        static bool runUntil(const std::function<bool()>& condition)
        {
            return runEventLoopUntil(condition);
        }

        QtModelRuntime runtime;
    };

    TEST_F(QtModelRuntimeTest, backgroundJobsRunOffTheMainThreadAndHopBackInOrder)
    {
        QThread* main = QThread::currentThread();
        std::vector<int> arrived;
        std::atomic<int> offMain = 0;
        for (ModelRuntime::Lane lane :
            { ModelRuntime::Lane::dedicatedThread, ModelRuntime::Lane::pool }) {
            runtime.runInBackground(lane, [&, main] {
                if (QThread::currentThread() != main)
                    ++offMain;
                for (int i = 0; i < 3; ++i) {
                    runtime.postToMain([&, main, i] {
                        EXPECT_EQ(QThread::currentThread(), main);
                        arrived.push_back(i);
                    });
                }
            });
            ASSERT_TRUE(runUntil([&] { return arrived.size() == 3; }));
            EXPECT_EQ(arrived, (std::vector<int> { 0, 1, 2 }));
            arrived.clear();
        }
        EXPECT_EQ(offMain, 2);
    }

    TEST_F(QtModelRuntimeTest, savingJobsRunOneAfterAnotherOnOneThreadThatTheRuntimeJoins)
    {
        std::mutex mutex;
        std::vector<int> order;
        std::set<std::thread::id> threads;
        std::atomic<int> running = 0;
        std::atomic<bool> overlapped = false;
        {
            QtModelRuntime owner;
            for (int i = 0; i < 20; ++i) {
                owner.runInBackground(ModelRuntime::Lane::saving, [&, i] {
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    {
                        std::lock_guard lock(mutex);
                        order.push_back(i);
                        threads.insert(std::this_thread::get_id());
                    }
                    running.fetch_sub(1);
                });
            }
            ASSERT_TRUE(runUntil([&] {
                std::lock_guard lock(mutex);
                return !order.empty();
            }));
        }
        // The runtime is gone: its thread has been joined, so nothing runs any more.
        std::vector<int> done;
        {
            std::lock_guard lock(mutex);
            done = order;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mutex);
        EXPECT_EQ(order, done);
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], static_cast<int>(i));
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
        EXPECT_FALSE(overlapped);
    }

    TEST_F(QtModelRuntimeTest, aCancelledTimerNeverFires)
    {
        bool cancelledFired = false;
        bool fired = false;
        ModelRuntime::TimerID cancelled
            = runtime.startTimer(std::chrono::milliseconds(1), [&] { cancelledFired = true; });
        runtime.startTimer(std::chrono::milliseconds(5), [&] { fired = true; });
        runtime.cancelTimer(cancelled);
        runtime.cancelTimer(12345);
        ASSERT_TRUE(runUntil([&] { return fired; }));
        EXPECT_FALSE(cancelledFired);
    }

} // namespace
} // namespace norvane::test
