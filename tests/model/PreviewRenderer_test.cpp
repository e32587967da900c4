/*
 * Checks how PreviewRenderer caches colour, runs its frame loop, spaces frames and withdraws
 * loads, with counting functions in place of real rendering. A frame passes through four steps: a
 * request may start a loop, the loop takes a job, the job is rendered, and finishing decides
 * whether the image is shown and its colour cached. The loop's generation number links these
 * steps, so a reset in between makes the rest of them void. Time comes from a manual clock, and
 * images are compared by identity to tell a cached result from a new one.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/PreviewRenderer.h"

#include <stdexcept>

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    /// A renderer over a manual clock and edits the test sets, with counting render functions.
    class PreviewRendererTest : public ::testing::Test {
    public:
        // The renderer asks for edits through this lookup when it needs them, so a test changes an
        // edit simply by writing to the map. An id without an entry gets a neutral edit.
        PreviewRendererTest()
            : renderer(runtime, [this](const std::string& id) { return edits[id]; })
        {
            // The count rises before the failure check, so failed attempts count too. The flag is
            // read at each call and can be switched during a test.
            renderColor = [this](const Image&, const PhotoEdit& edit) -> std::optional<Image> {
                ++colorRenders;
                renderedEdits.push_back(edit);
                if (failColor)
                    return std::nullopt;
                lastColor = FakeEngine::newImage();
                return lastColor;
            };
            renderCrop = [this](const Image&, const CropAdjustment&) -> std::optional<Image> {
                ++cropRenders;
                if (failCrop)
                    return std::nullopt;
                return FakeEngine::newImage();
            };
        }

        /// A base of the photo, which is the selected one.
        void loadBase(const std::string& id)
        {
            // Sets selection and base together, since colour and frames need them to name the same
            // photo. Tests of a mismatch change only one of them.
            selected = id;
            renderer.setBase(FakeEngine::newImage(), id);
        }

        /// One frame of a new loop, rendered.
        std::pair<PreviewRenderer::FrameJob, PreviewRenderer::RenderedFrame> renderFrame()
        {
            const std::optional<uint64_t> loop = renderer.requestFrame(selected);
            // No number comes back while a loop is already running; the number of that loop is
            // then kept.
            generation = loop.value_or(generation);
            std::optional<PreviewRenderer::FrameJob> job
                = renderer.takeFrameJob(generation, selected);
            EXPECT_TRUE(job);
            // Rendering is a static call that gets only the job and the two functions. It has no
            // access to the manual clock, so the start time is set afterwards.
            PreviewRenderer::RenderedFrame frame
                = PreviewRenderer::render(*job, renderColor, renderCrop);
            frame.start = runtime->now();
            return { std::move(*job), std::move(frame) };
        }

        std::shared_ptr<ManualRuntime> runtime = std::make_shared<ManualRuntime>();
        std::map<std::string, PhotoEdit> edits;
        // Must stay below the runtime and the edits: members are initialised in the order of
        // declaration, and the constructor passes the runtime on.
        PreviewRenderer renderer;
        std::optional<std::string> selected;
        uint64_t generation = 0;
        PreviewRenderer::RenderColor renderColor;
        PreviewRenderer::RenderCrop renderCrop;
        int colorRenders = 0;
        int cropRenders = 0;
        std::vector<PhotoEdit> renderedEdits;
        Image lastColor;
        bool failColor = false;
        bool failCrop = false;
    };

    TEST_F(PreviewRendererTest, theColourBaseIsCachedPerPhotoAndLightAndColour)
    {
        struct Case {
            const char* change;
            std::function<void(PreviewRendererTest&)> apply;
            bool rendersAgain;
        };
        // Crop and status are not part of the cache key, so changing them must not render again. A
        // reset drops the cached colour but keeps the base; without a base the second call would
        // return a null image and count no render.
        const std::vector<Case> cases {
            { "nothing", [](PreviewRendererTest&) {}, false },
            { "the crop", [](PreviewRendererTest& t) { t.edits["a"].crop.rotation = 5; }, false },
            { "the status",
                [](PreviewRendererTest& t) { t.edits["a"].status = PhotoStatus::picked; }, false },
            { "a slider", [](PreviewRendererTest& t) { t.edits["a"].exposure = 0.7; }, true },
            { "the mixer", [](PreviewRendererTest& t) { t.edits["a"].hsl.hue[2] = 0.3; }, true },
            { "the photo", [](PreviewRendererTest& t) { t.loadBase("b"); }, true },
            { "a reset", [](PreviewRendererTest& t) { t.renderer.reset(); }, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.change);
            edits = { { "a", PhotoEdit() }, { "b", PhotoEdit() } };
            edits["a"].exposure = 0.5;
            // Drops the colour cached by the previous case, and loading the base then puts the
            // selection back on the first photo.
            renderer.reset();
            loadBase("a");
            const Image first = renderer.colorBase(selected, renderColor);
            // Makes sure the first image really came from the render function and is not the
            // fallback to the base.
            ASSERT_TRUE(first.isSameAs(lastColor));
            // From here on only the renders caused by the change are counted.
            colorRenders = 0;

            c.apply(*this);
            const Image again = renderer.colorBase(selected, renderColor);
            EXPECT_EQ(colorRenders, c.rendersAgain ? 1 : 0);
            EXPECT_EQ(again.isSameAs(first), !c.rendersAgain);
            if (c.rendersAgain) {
                // The cache is keyed by the light and colour part, but the render function
                // receives the edit with crop and status included.
                EXPECT_EQ(renderedEdits.back(), edits[*selected]) << "the whole current edit";
            }
        }
    }

    TEST_F(PreviewRendererTest, theColourBaseFallsBackWithoutCachingAFailure)
    {
        EXPECT_TRUE(renderer.colorBase(selected, renderColor).isNull()) << "no base";
        loadBase("a");
        // A null image, not the wrong photo's base, and nothing is rendered for it.
        EXPECT_TRUE(renderer.colorBase(std::string("b"), renderColor).isNull())
            << "a base of another photo";
        EXPECT_EQ(colorRenders, 0);

        failColor = true;
        // A failed render yields the uncoloured base itself, so there is still something to show.
        EXPECT_TRUE(renderer.colorBase(selected, renderColor).isSameAs(renderer.base()));
        // A render function that throws must end in the same fallback as one that returns nothing.
        renderColor = [](const Image&, const PhotoEdit&) -> std::optional<Image> {
            throw std::runtime_error("render");
        };
        EXPECT_TRUE(renderer.colorBase(selected, renderColor).isSameAs(renderer.base()));
        // The photo's edit is neutral here, so this snapshot is the key under which a failure
        // would have been stored.
        EXPECT_FALSE(renderer.cachedColor("a", PhotoEdit().presetSnapshot()));
    }

    TEST_F(PreviewRendererTest, aFrameTakesItsColourFromTheCache)
    {
        loadBase("a");
        const Image cached = renderer.colorBase(selected, renderColor);
        colorRenders = 0;
        // Turning the crop leaves the cache key as it was, so the next job can still carry the
        // cached colour.
        edits["a"].crop.rotation = 12;

        auto [job, frame] = renderFrame();
        ASSERT_TRUE(job.cachedColor);
        EXPECT_TRUE(job.cachedColor->isSameAs(cached));
        EXPECT_EQ(job.edit, edits["a"]);
        EXPECT_EQ(colorRenders, 0) << "the colour is not rendered again";
        // The crop step runs for the frame even though the colour comes from the cache.
        EXPECT_EQ(cropRenders, 1);
        EXPECT_FALSE(frame.colorRendered);

        const auto outcome = renderer.finishFrame(generation, job, frame, selected);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->show && outcome->show->isSameAs(*frame.image));
    }

    TEST_F(PreviewRendererTest, aFinishedFrameIsShownAndCachedOnlyWhileItStillFits)
    {
        struct Case {
            const char* name;
            std::function<void(PreviewRendererTest&)> meanwhile;
            bool shown;
            bool cached;
            bool paced;
        };
        // The three flags are shown, cached and paced. An image whose sliders have since moved is
        // still shown, but its colour is not cached because its snapshot is no longer current. If
        // the selection or the base has changed, it is not shown either.
        const std::vector<Case> cases {
            { "unchanged", [](PreviewRendererTest&) {}, true, true, true },
            { "cropped since", [](PreviewRendererTest& t) { t.edits["a"].crop.scale = 1.5; }, true,
                true, true },
            { "brightened since", [](PreviewRendererTest& t) { t.edits["a"].exposure = 1; }, true,
                false, true },
            { "another photo selected", [](PreviewRendererTest& t) { t.selected = "b"; }, false,
                false, true },
            { "another base loaded", [](PreviewRendererTest& t) { t.loadBase("b"); }, false, false,
                true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            edits.clear();
            // Ends the loop of the previous case and drops its colour, so this frame has to render
            // the colour itself.
            renderer.reset();
            loadBase("a");
            auto [job, frame] = renderFrame();
            ASSERT_TRUE(frame.colorRendered);
            c.meanwhile(*this);
            const auto outcome = renderer.finishFrame(generation, job, frame, selected);
            // The loop is still the current one in each case, so there is an outcome; only what it
            // allows differs.
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->show.has_value(), c.shown);
            EXPECT_EQ(renderer.cachedColor("a", job.snapshot).has_value(), c.cached);
            EXPECT_EQ(outcome->paced, c.paced);
        }
    }

    TEST_F(PreviewRendererTest, aFailedOrSupersededFrameChangesNothing)
    {
        struct Case {
            const char* name;
            bool failColor;
            bool failCrop;
            bool throws;
        };
        // The throwing case must come last, because the function it installs is not put back
        // between iterations.
        for (const Case& c : { Case { "colour", true, false, false },
                 Case { "crop", false, true, false }, Case { "thrown", false, false, true } }) {
            SCOPED_TRACE(c.name);
            renderer.reset();
            loadBase("a");
            failColor = c.failColor;
            failCrop = c.failCrop;
            if (c.throws) {
                renderCrop = [](const Image&, const CropAdjustment&) -> std::optional<Image> {
                    throw std::runtime_error("crop");
                };
            }
            auto [job, frame] = renderFrame();
            // A frame with failed colour has no image at all; it does not fall back to the base as
            // colorBase() does.
            EXPECT_FALSE(frame.image);
            const auto outcome = renderer.finishFrame(generation, job, frame, selected);
            ASSERT_TRUE(outcome);
            EXPECT_FALSE(outcome->show);
            EXPECT_FALSE(outcome->paced) << "the next request is not held up";
            // Holds for the failed crop too, where the colour itself was rendered: a frame without
            // an image leaves nothing in the cache.
            EXPECT_FALSE(renderer.cachedColor("a", job.snapshot));
        }

        failColor = failCrop = false;
        // Replaces the throwing function, so that the last part starts from a frame that succeeds.
        renderCrop = [](const Image&, const CropAdjustment&) -> std::optional<Image> {
            return FakeEngine::newImage();
        };
        renderer.reset();
        loadBase("a");
        auto [job, frame] = renderFrame();
        // The reset falls between rendering and finishing. The frame's generation is then out of
        // date and there is no outcome at all, unlike a failed frame, which gets one with nothing
        // to show.
        renderer.reset();
        EXPECT_FALSE(renderer.finishFrame(generation, job, frame, selected)) << "an old loop";
        EXPECT_FALSE(renderer.cachedColor("a", job.snapshot));
    }

    TEST_F(PreviewRendererTest, oneFrameServesEveryRequestMadeBeforeItStarted)
    {
        EXPECT_FALSE(renderer.requestFrame(std::string("a"))) << "no base, no loop";
        loadBase("a");
        const std::optional<uint64_t> loop = renderer.requestFrame(selected);
        ASSERT_TRUE(loop);
        EXPECT_FALSE(renderer.requestFrame(selected)) << "the running loop serves it";
        // Taking one job answers both requests above, since both were made before it.
        EXPECT_TRUE(renderer.takeFrameJob(*loop, selected));
        EXPECT_FALSE(renderer.takeFrameJob(*loop, selected)) << "both were served: the loop ends";

        const std::optional<uint64_t> next = renderer.requestFrame(selected);
        ASSERT_TRUE(next) << "a new loop starts";
        // A new number lets a late step of the ended loop be told from the running one.
        EXPECT_NE(*next, *loop);
        EXPECT_FALSE(renderer.takeFrameJob(*loop, selected)) << "the old loop is gone";
        // Only the selection changes, so the base still belongs to the first photo and the job is
        // refused.
        selected = "b";
        EXPECT_FALSE(renderer.takeFrameJob(*next, selected)) << "the base is no longer current";
    }

    TEST_F(PreviewRendererTest, framesStartAtMostOncePerInterval)
    {
        struct Case {
            double elapsed;
            std::optional<std::chrono::milliseconds> pause;
        };
        // The pause is the rest of the interval, rounded up to whole milliseconds: after 10 ms it
        // is 7 ms, and after 16.6 ms less than half a millisecond is left but 1 ms is waited. From
        // 17 ms on there is no pause. A clock set back by five seconds gives one full interval,
        // not five seconds more.
        for (const Case& c : { Case { 0, 17ms }, Case { 0.010, 7ms }, Case { 0.0166, 1ms },
                 Case { 0.017, std::nullopt }, Case { 0.030, std::nullopt }, Case { -5, 17ms } }) {
            SCOPED_TRACE(c.elapsed);
            const Date start { 1000 };
            EXPECT_EQ(PreviewRenderer::pauseAfterFrame(
                          start, Date { start.timeIntervalSinceReferenceDate + c.elapsed }),
                c.pause);
        }

        int frames = 0;
        renderer.scheduleNextFrame(runtime->now(), [&] { ++frames; });
        // One millisecond short of the interval, to show that the frame does not start early.
        runtime->advance(16ms);
        EXPECT_EQ(frames, 0);
        runtime->advance(1ms);
        EXPECT_EQ(frames, 1);
        const Date longAgo { runtime->now().timeIntervalSinceReferenceDate - 1 };
        // The interval is long over, so the function runs inside this call without the clock
        // moving.
        renderer.scheduleNextFrame(longAgo, [&] { ++frames; });
        EXPECT_EQ(frames, 2) << "a slow frame is followed at once";

        renderer.scheduleNextFrame(runtime->now(), [&] { ++frames; });
        renderer.reset();
        // Far beyond the interval, so a frame that was still waiting would have run by now.
        runtime->advance(1s);
        EXPECT_EQ(frames, 2) << "a reset stops the waiting frame";
    }

    TEST_F(PreviewRendererTest, aWithdrawnLoadIsCancelledOnceAndItsAnswerDropped)
    {
        int cancels = 0;
        const TaskLane::Ticket first = renderer.beginLoad();
        renderer.setLoadCancel([&] { ++cancels; });
        EXPECT_TRUE(renderer.isCurrentLoad(first.generation));
        renderer.cancelLoad();
        // The second call finds the load already withdrawn and must not run the cancel function
        // again.
        renderer.cancelLoad();
        EXPECT_EQ(cancels, 1);
        // Withdrawing works in two ways: the token tells the running work to stop, and the
        // outdated generation lets an answer that still arrives be recognised and dropped.
        EXPECT_TRUE(first.token.stop_requested());
        EXPECT_FALSE(renderer.isCurrentLoad(first.generation));

        const TaskLane::Ticket second = renderer.beginLoad();
        renderer.setLoadCancel([&] { ++cancels; });
        // Finishing gives up the cancel function, so the withdrawal that follows neither calls it
        // nor stops the token.
        renderer.finishLoad();
        renderer.cancelLoad();
        EXPECT_EQ(cancels, 1) << "an answered load is not withdrawn";
        EXPECT_FALSE(second.token.stop_requested());
    }

} // namespace
} // namespace norvane::test
