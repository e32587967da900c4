/*
 * Checks that MemoryTrimmer waits for the preview signals to go quiet before it trims, and that a
 * burst without a pause still gets its trim.
 */
#include "../model/ModelTestSupport.h"

#include "Norvane/window/MemoryTrimmer.h"

#include <QTest>

#include <chrono>

namespace norvane {
namespace {

    using namespace std::chrono_literals;

    class MemoryTrimmerTest : public test::ModelTest { };

    bool waitForTrims(const MemoryTrimmer& trimmer, std::size_t count)
    {
        // Polls for up to about 30 s (3000 waits of 10 ms); qWait keeps the event loop running
        // meanwhile.
        for (int i = 0; i < 3000 && trimmer.trimCount() < count; ++i)
            QTest::qWait(10);
        return trimmer.trimCount() >= count;
    }

    TEST_F(MemoryTrimmerTest, TrimsOnceAfterTheQuietTimeAndDuringALongBurst)
    {
        makeModel();
        MemoryTrimmer trimmer(model.get(), 200ms, 600ms);
        emit model->previewBaseImageChanged();
        emit model->previewImageChanged();
        EXPECT_EQ(trimmer.trimCount(), 0u) << "not while the preview is changing";
        ASSERT_TRUE(waitForTrims(trimmer, 1));
        QTest::qWait(300);
        EXPECT_EQ(trimmer.trimCount(), 1u) << "one trim for one burst";

        // Changes closer together than the quiet time still get a trim before they stop.
        const auto burstEnd = std::chrono::steady_clock::now() + 3s;
        // Changes 10 ms apart never leave the 200 ms quiet time, so this trim has to come from the
        // 600 ms limit. The 3 s deadline ends the loop if none comes.
        while (trimmer.trimCount() < 2 && std::chrono::steady_clock::now() < burstEnd) {
            emit model->previewImageChanged();
            QTest::qWait(10);
        }
        EXPECT_EQ(trimmer.trimCount(), 2u);
    }

} // namespace
} // namespace norvane
