// The live crop session with a fake renderer and a fake clock: renders run on the session's real
// worker threads (so ThreadSanitizer sees the hand-offs), while render times and pauses are
// counted on the fake clock and cost no real time.

#include "Norvane/editor/CropLiveSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace norvane {
namespace {

    using namespace std::chrono_literals;

    // Runs the event loop until the condition holds or ten seconds of real time have passed. The
    // condition is read once more at the end, so the result is its final state. Queued steps and
    // signals run inside processEvents(), which a plain sleep would block.
    bool runUntil(const std::function<bool()>& condition)
    {
        QElapsedTimer bound;
        bound.start();
        while (!condition() && bound.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }

    CropAdjustment cropWithRotation(double rotation)
    {
        CropAdjustment crop;
        crop.rotation = rotation;
        return crop;
    }

    /// Renders on the worker: each frame advances the fake clock by `cost` and is remembered
    /// with the crop it shows. A closed gate holds renders until the test opens it.
    class FakeCropRenderer {
    public:
        // The callbacks capture this, so the renderer must outlive the session and any render
        // still running on a worker. The tests declare it before the session for that reason.
        CropLiveSession::Engine engine()
        {
            CropLiveSession::Engine engine;
            engine.render
                = [this](const Image&, const CropAdjustment& crop) -> std::optional<Image> {
                {
                    std::unique_lock lock(mutex);
                    // Counted before the gate, so awaitStarted() can return while the render is
                    // still held there.
                    ++started;
                    startedChanged.notify_all();
                    // The wait gives up the mutex while it blocks, and the lock ends with this
                    // block. The test can therefore close or open the gate and read counts while a
                    // frame is being made.
                    opened.wait(lock, [this] { return gateOpen; });
                }
                // A little real time too, so that crops pile up while a frame renders.
                std::this_thread::sleep_for(2ms);
                clock.fetch_add(cost.count());
                std::lock_guard lock(mutex);
                // Failed renders count as well, which lets the failure test notice endless
                // retries.
                ++renders;
                if (failRotation && crop.rotation == *failRotation)
                    return std::nullopt;
                Image frame = Image::fromPixels(1, 1, std::vector<uint8_t>(4, 200));
                // Frames are told apart by the address of their pixels. If a released frame's
                // address is used again, the entry is overwritten with the newer crop, so a lookup
                // for a living frame stays right.
                cropOf[frame.data().get()] = crop;
                return frame;
            };
            // The raw count goes into the clock's duration without conversion, so this relies on
            // that duration ticking in nanoseconds.
            engine.now = [this] {
                return CropLiveSession::Clock::time_point(
                    CropLiveSession::Clock::duration(clock.load()));
            };
            engine.wait = [this](QObject* context, CropLiveSession::Clock::duration delay,
                              std::function<void()> step) {
                // The delay is added to the fake clock at once and the step runs on a later turn
                // of the event loop, so a pause takes no real time but still counts towards the
                // frame rate.
                clock.fetch_add(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count());
                ++waits;
                // With a context object, Qt does not run the step once that object has been
                // destroyed.
                QTimer::singleShot(0, context, std::move(step));
            };
            return engine;
        }

        void close()
        {
            std::lock_guard lock(mutex);
            gateOpen = false;
        }
        void open()
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
            opened.notify_all();
        }
        /// Waits until `count` renders have started on the worker.
        void awaitStarted(int count)
        {
            std::unique_lock lock(mutex);
            // Returns after ten seconds at the latest, whether or not the renders have started.
            startedChanged.wait_for(lock, 10s, [&] { return started >= count; });
        }
        std::optional<CropAdjustment> cropShownBy(const Image& frame)
        {
            std::lock_guard lock(mutex);
            auto it = cropOf.find(frame.data().get());
            // A frame this renderer did not make gives nullopt, which never equals a crop in the
            // comparisons of the tests.
            if (it == cropOf.end())
                return std::nullopt;
            return it->second;
        }
        int renderCount()
        {
            std::lock_guard lock(mutex);
            return renders;
        }
        double seconds() const
        {
            return std::chrono::duration<double>(std::chrono::nanoseconds(clock.load())).count();
        }

        // This and failRotation are plain fields read on the worker thread, so set them before the
        // session begins to render.
        std::chrono::nanoseconds cost = 30ms;
        std::optional<double> failRotation;
        std::atomic<int64_t> clock { 1'000'000'000 };
        std::atomic<int> waits { 0 };

    private:
        // Guards the gate, both counters and the map. The clock and the number of waits are atomic
        // and are read without it.
        std::mutex mutex;
        std::condition_variable opened;
        std::condition_variable startedChanged;
        bool gateOpen = true;
        int started = 0;
        int renders = 0;
        std::map<const void*, CropAdjustment> cropOf;
    };

    // Four by four pixels with four bytes each make the 64 bytes.
    Image base() { return Image::fromPixels(4, 4, std::vector<uint8_t>(64, 90)); }

    /// Waits until no frame is under way, by letting queued steps run.
    void drain(FakeCropRenderer& renderer)
    {
        // No count can be -1, so the loop body runs at least once.
        int before = -1;
        // Ends after a stretch of 60 ms in which no render finished. A render held at the gate is
        // not counted yet, so the tests open the gate before they drain.
        while (before != renderer.renderCount()) {
            before = renderer.renderCount();
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < 60)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    TEST(CropLiveSession, AFloodRendersTheLatestCropAtMostSixtyTimesASecond)
    {
        // One cost lies below the interval of about 16.7 ms that sixty frames a second allow, the
        // other above it. The first case has to wait between frames, the second never does.
        for (auto cost : { 5ms, 30ms }) {
            SCOPED_TRACE(cost.count());
            FakeCropRenderer renderer;
            renderer.cost = cost;
            CropLiveSession session(renderer.engine());
            std::vector<Image> shown;
            QObject::connect(&session, &CropLiveSession::imageChanged,
                [&] { shown.push_back(session.image()); });
            const double start = renderer.seconds();
            session.begin(base(), cropWithRotation(0));
            constexpr int crops = 300;
            // Each pass sleeps about 0.2 ms while a render takes at least 2 ms of real time, so
            // several crops arrive per frame and the ones in between should be skipped.
            for (int i = 1; i <= crops; ++i) {
                session.update(cropWithRotation(i * 0.1));
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(200us);
            }
            drain(renderer);
            const double elapsed = renderer.seconds() - start;

            ASSERT_FALSE(session.image().isNull());
            // The last crop sent was made from the same product, 300 * 0.1, so the two doubles are
            // identical and may be compared exactly.
            EXPECT_EQ(renderer.cropShownBy(session.image()), cropWithRotation(crops * 0.1));
            // Measured in fake time: one second allows 61 frames, the extra one being the frame
            // published at the very start.
            EXPECT_LE(double(session.publishedFrames()), elapsed * 60 + 1);
            EXPECT_LT(session.publishedFrames(), crops / 2) << "every crop was rendered";
            if (cost < 16ms) {
                EXPECT_GT(renderer.waits.load(), 0) << "fast frames must wait out the interval";
            } else {
                EXPECT_EQ(renderer.waits.load(), 0) << "slow frames follow one another at once";
            }
        }
    }

    TEST(CropLiveSession, ANewBeginOrAnEndDropsTheFrameUnderWay)
    {
        // begin(): the old session's frame never shows; invalidate(): nothing shows at all.
        for (bool restart : { true, false }) {
            SCOPED_TRACE(restart ? "begin" : "invalidate");
            FakeCropRenderer renderer;
            CropLiveSession session(renderer.engine());
            std::vector<Image> shown;
            QObject::connect(&session, &CropLiveSession::imageChanged,
                [&] { shown.push_back(session.image()); });
            // Closed before begin(), so the first render stops at the gate and is certain to be
            // under way when the session is restarted or ended.
            renderer.close();
            session.begin(base(), cropWithRotation(1));
            renderer.awaitStarted(1);
            const int64_t generation = session.generation();
            if (restart)
                session.begin(base(), cropWithRotation(2));
            else
                session.invalidate();
            // Both ways out raise the generation by exactly one, even though the old render is
            // still blocked.
            EXPECT_EQ(session.generation(), generation + 1);
            renderer.open();
            drain(renderer);

            for (const Image& frame : shown) {
                // The signal may also report an empty image, which shows no crop and is skipped.
                if (!frame.isNull()) {
                    EXPECT_NE(renderer.cropShownBy(frame), cropWithRotation(1));
                }
            }
            if (restart) {
                ASSERT_FALSE(session.image().isNull());
                EXPECT_EQ(renderer.cropShownBy(session.image()), cropWithRotation(2));
            } else {
                EXPECT_TRUE(session.image().isNull());
                EXPECT_EQ(session.currentCrop(), CropAdjustment());
                EXPECT_FALSE(session.isActive());
            }
        }
    }

    TEST(CropLiveSession, AnIdleUpdateChangesNothing)
    {
        FakeCropRenderer renderer;
        CropLiveSession session(renderer.engine());
        // Without a begin() there is no base to render from, so the update must neither store the
        // crop nor start a render.
        session.update(cropWithRotation(5));
        drain(renderer);
        EXPECT_EQ(session.currentCrop(), CropAdjustment());
        EXPECT_EQ(renderer.renderCount(), 0);
        EXPECT_EQ(session.generation(), 0);
    }

    TEST(CropLiveSession, AFailedRenderKeepsTheLastFrameAndTheLoopStops)
    {
        FakeCropRenderer renderer;
        renderer.failRotation = 7;
        CropLiveSession session(renderer.engine());
        session.begin(base(), cropWithRotation(1));
        // Makes sure that a good frame is on show before the failure, since otherwise there would
        // be nothing to keep.
        ASSERT_TRUE(runUntil([&] { return !session.image().isNull(); }));
        const Image first = session.image();
        drain(renderer);

        session.update(cropWithRotation(7));
        drain(renderer);
        // Compares identity and not pixels: the fake's frames all look alike, so equal contents
        // would prove nothing.
        EXPECT_TRUE(session.image().isSameAs(first));
        const int renders = renderer.renderCount();
        // Gives the loop another quiet period; a retry would raise the count taken just before.
        drain(renderer);
        EXPECT_EQ(renderer.renderCount(), renders) << "a failure must not retry for ever";

        // The loop ended cleanly: the next crop starts it again.
        session.update(cropWithRotation(3));
        ASSERT_TRUE(runUntil([&] { return !session.image().isSameAs(first); }));
        EXPECT_EQ(renderer.cropShownBy(session.image()), cropWithRotation(3));
    }

    TEST(CropLiveSession, KeepAliveOutlivesAnEndNotedBeforeIt)
    {
        FakeCropRenderer renderer;
        CropLiveSession session(renderer.engine());
        session.begin(base(), cropWithRotation(4));
        ASSERT_TRUE(runUntil([&] { return !session.image().isNull(); }));
        // Stands for the generation a delayed end would have noted. keepAlive() changes the
        // number, so such an end can tell that it is out of date, while the image, the crop and
        // the active state stay as they were.
        const int64_t noted = session.generation();
        session.keepAlive();
        EXPECT_NE(session.generation(), noted);
        EXPECT_TRUE(session.isActive());
        EXPECT_FALSE(session.image().isNull());
        EXPECT_EQ(session.currentCrop(), cropWithRotation(4));
        session.update(cropWithRotation(6));
        ASSERT_TRUE(
            runUntil([&] { return renderer.cropShownBy(session.image()) == cropWithRotation(6); }));
    }

    TEST(CropLiveSession, FramesAreRenderedFromABaseReducedOnceToTheFrameLimit)
    {
        std::mutex mutex;
        std::vector<QSize> sizes;
        std::set<const void*> bases;
        CropLiveSession::Engine engine;
        // Only render is replaced here; now and wait keep whatever Engine gives them by default.
        // The lock is needed because this runs on a worker while the vectors belong to the test.
        engine.render = [&](const Image& colorBase, const CropAdjustment&) -> std::optional<Image> {
            std::lock_guard lock(mutex);
            sizes.emplace_back(colorBase.width(), colorBase.height());
            bases.insert(colorBase.data().get());
            return Image::fromPixels(1, 1, std::vector<uint8_t>(4, 1));
        };
        CropLiveSession session(engine);
        session.setFrameLimit(QSize(50, 50));
        // Fitting 200 by 100 into 50 by 50 keeps the proportions: the width sets the factor of a
        // quarter, so the reduced base is 50 by 25.
        const Image large = Image::fromPixels(200, 100, std::vector<uint8_t>(200 * 100 * 4, 77));
        session.begin(large, cropWithRotation(1));
        for (int i = 2; i < 6; ++i) {
            // Waits for the previous frame before sending the next crop, so no crop is skipped:
            // the first one and four updates make five frames.
            ASSERT_TRUE(runUntil([&] { return session.publishedFrames() >= i - 1; }));
            session.update(cropWithRotation(i));
        }
        ASSERT_TRUE(runUntil([&] { return session.publishedFrames() >= 5; }));
        session.invalidate();
        // The renderer's state lives on this stack: let the last render end first.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::lock_guard lock(mutex);
        EXPECT_GE(sizes.size(), 2u);
        for (QSize size : sizes)
            EXPECT_EQ(size, QSize(50, 25));
        // The set holds the addresses of the pixel data the renders were given; a single entry
        // means that they all shared one reduced copy.
        EXPECT_EQ(bases.size(), 1u) << "the base is reduced once per session";
    }

    TEST(CropLiveSession, ASessionDestroyedMidRenderLeavesTheOthersAlone)
    {
        FakeCropRenderer renderer;
        FakeCropRenderer other;
        auto doomed = std::make_unique<CropLiveSession>(renderer.engine());
        CropLiveSession survivor(other.engine());
        int survivorFrames = 0;
        QObject::connect(&survivor, &CropLiveSession::imageChanged, [&] { ++survivorFrames; });
        renderer.close();
        doomed->begin(base(), cropWithRotation(1));
        renderer.awaitStarted(1);
        // The render is still held at the gate and is let go only afterwards, so the destructor
        // must return without waiting for it, or the test would hang here.
        doomed.reset();
        renderer.open();
        // Gives the late result of the destroyed session time to arrive, so the checks on the
        // survivor are not made too early.
        drain(renderer);
        EXPECT_EQ(survivorFrames, 0);
        EXPECT_TRUE(survivor.image().isNull());
    }

} // namespace
} // namespace norvane
