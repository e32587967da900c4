#include "ModelTestSupport.h"

#include "Norvane/model/QtModelRuntime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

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
