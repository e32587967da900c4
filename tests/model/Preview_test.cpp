/*
 * Checks how the model turns the current photo into a preview: a base image is loaded, a colour
 * image is rendered from it, and a crop of that is shown. The tests step the runtime by hand, with
 * settle to run queued work and advance to let a pause run out, so each frame falls at a known
 * point. They then compare what the engine recorded, such as render counts and inputs, with what
 * the model publishes. A test that replaces a service does so before start(), which makes the
 * model and opens the folder.
 */
#include "ModelTestSupport.h"

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    /// The pause between frames as the timer runs it.
    constexpr std::chrono::milliseconds frameWait { 17 };

    class PreviewTest : public ModelTest {
    protected:
        void SetUp() override { m_folder = makeFolder("V", photoFileNames(3)); }

        // On return the first photo is current. Unless the engine holds or refuses its preview,
        // one frame has been rendered and the pause after it is still running, so a test that
        // wants its next request drawn by settle alone calls nextFrame() first.
        AppModel& start()
        {
            makeModel();
            open(m_folder);
            return *model;
        }

        // Numbers count from 1: the last of the first n names is photo n, so id(2) is the path of
        // the second photo.
        std::string id(int number) const { return m_folder + "/" + photoFileNames(number).back(); }
        std::string name(int number) const { return photoFileNames(number).back(); }

        /// Lets the pause run out, then runs the frame it starts.
        void nextFrame()
        {
            runtime->advance(frameWait);
            runtime->settle();
        }

        // Edits the first photo whichever one is current, and goes through the binding as a slider
        // would.
        void slide(EditField field, double value) { model->binding(id(1), field).setValue(value); }

        std::string m_folder;
    };

    TEST_F(PreviewTest, theCurrentPhotoIsLoadedAndRendered)
    {
        AppModel& m = start();
        EXPECT_FALSE(m.isPreviewLoading());
        EXPECT_EQ(engine.previewSizes, (std::vector<int> { AppModel::previewMaxPixelSize }));
        EXPECT_TRUE(m.previewBaseImage().isSameAs(*engine.previewFor(name(1))));
        ASSERT_TRUE(m.previewMetadata());
        // The engine puts the file name into the format field, which lets a test see whose
        // metadata the model holds.
        EXPECT_EQ(m.previewMetadata()->format, name(1));
        EXPECT_EQ(engine.colorRenders, 1);
        // These checks follow the image through the steps: the base goes into the colour render,
        // its result into the crop, and the crop's result is what is shown.
        EXPECT_TRUE(engine.colorBases.back().isSameAs(m.previewBaseImage()));
        EXPECT_TRUE(engine.cropInputs.back().isSameAs(engine.lastColor));
        EXPECT_TRUE(m.previewImage().isSameAs(engine.lastCrop));

        nextFrame();
        EXPECT_EQ(engine.colorRenders, 1) << "no request, no frame";
        slide(EditField::exposure, 0.1);
        EXPECT_EQ(runtime->pendingBackground(), 1u) << "the loop had ended; a new one starts";
    }

    TEST_F(PreviewTest, anUndecodablePhotoStillShowsItsFacts)
    {
        engine.undecodable = { "p01.jpg" };
        AppModel& m = start();
        EXPECT_FALSE(m.isPreviewLoading());
        EXPECT_TRUE(m.previewBaseImage().isNull());
        EXPECT_TRUE(m.previewImage().isNull());
        ASSERT_TRUE(m.previewMetadata());
        EXPECT_EQ(engine.colorRenders, 0);
        // With no base image there is nothing to render from, so even a changed edit must not
        // reach the engine.
        slide(EditField::exposure, 0.5);
        runtime->settle();
        EXPECT_EQ(engine.colorRenders, 0);
    }

    TEST_F(PreviewTest, aLateLoadOfAnEarlierPhotoIsDropped)
    {
        // A loader that ignores cancelling and answers whenever the test says.
        std::vector<std::pair<std::string, ModelServices::PreviewCompletion>> waiting;
        services.loadPreview
            = [&](const std::string& path, int, ModelServices::PreviewCompletion done) {
                  waiting.emplace_back(files::lastPathComponent(path), std::move(done));
                  // Cancelling does nothing here, so the late answer does reach the model, which
                  // has to drop it by itself.
                  return ModelServices::CancelRequest([] {});
              };
        AppModel& m = start();
        m.handlePhotoClick(id(2), false);
        ASSERT_EQ(waiting.size(), 2u);
        waiting[0].second(engine.previewFor(name(1)));
        // Settling before the checks gives a wrongly accepted answer the chance to show up.
        runtime->settle();
        EXPECT_TRUE(m.previewBaseImage().isNull());
        EXPECT_TRUE(m.isPreviewLoading()) << "the newer load owns the flag";
        waiting[1].second(engine.previewFor(name(2)));
        runtime->settle();
        EXPECT_TRUE(m.previewBaseImage().isSameAs(*engine.previewFor(name(2))));
        EXPECT_EQ(m.previewMetadata()->format, name(2));
        EXPECT_TRUE(engine.colorBases.back().isSameAs(m.previewBaseImage()));
        EXPECT_EQ(engine.colorRenders, 1) << "only B was rendered";
    }

    TEST_F(PreviewTest, goingBackToAPhotoIgnoresItsCancelledLoad)
    {
        // Loads wait until the test releases them, and a cancelled one answers at its release
        // instead of at the cancel.
        engine.holdPreviews = true;
        engine.answerCancelsLater = true;
        AppModel& m = start();
        std::vector<bool> loading;
        // Connected after start(), so the list misses the switch to loading and records only what
        // follows.
        QObject::connect(&m, &AppModel::isPreviewLoadingChanged,
            [&] { loading.push_back(m.isPreviewLoading()); });
        m.handlePhotoClick(id(2), false);
        // Photo 1 now has two loads, one cancelled and one wanted. The path cannot tell them
        // apart: a model that went by it would take the empty answer of the first for the result
        // of the second and stop loading too early.
        m.handlePhotoClick(id(1), false);
        EXPECT_EQ(engine.previewCancels, 2);

        // The first load of p01 answers "nothing" now, because it was cancelled.
        ASSERT_TRUE(engine.releasePreview(name(1)));
        runtime->settle();
        EXPECT_TRUE(m.isPreviewLoading());
        EXPECT_TRUE(m.previewBaseImage().isNull());
        ASSERT_TRUE(engine.releasePreview(name(2)));
        runtime->settle();
        EXPECT_TRUE(m.isPreviewLoading());

        // The second release for the same name reaches the newer load of photo 1, the one the
        // model waits for.
        ASSERT_TRUE(engine.releasePreview(name(1)));
        runtime->settle();
        EXPECT_FALSE(m.isPreviewLoading());
        EXPECT_TRUE(m.previewBaseImage().isSameAs(*engine.previewFor(name(1))));
        EXPECT_TRUE(m.previewImage().isSameAs(engine.lastCrop));
        EXPECT_EQ(loading, (std::vector<bool> { false })) << "never shown as finished before";
    }

    TEST_F(PreviewTest, manyRequestsInOneFrameMakeOneMoreFrame)
    {
        AppModel& m = start();
        ASSERT_EQ(engine.colorRenders, 1);
        slide(EditField::exposure, 0.05);
        runtime->settle();
        ASSERT_EQ(engine.colorRenders, 1) << "the pause after the first frame runs";
        // Twenty values from 0.01 to 0.20 arrive within one pause, after the 0.05 above. They
        // share a single frame, which reads the edit as it starts, so 0.20 is drawn and the values
        // before it are skipped.
        for (int i = 1; i <= 20; ++i)
            slide(EditField::exposure, i / 100.0);
        runtime->settle();
        EXPECT_EQ(engine.colorRenders, 1);
        nextFrame();
        EXPECT_EQ(engine.colorRenders, 2);
        EXPECT_EQ(engine.colorEdits.back().exposure, 0.20) << "the value current when taken";
        EXPECT_TRUE(m.previewImage().isSameAs(engine.lastCrop));
        // The first pause ends without a request and so ends the loop; the second shows that it
        // stays ended.
        nextFrame();
        nextFrame();
        EXPECT_EQ(engine.colorRenders, 2);

        // A request once the loop has ended starts a new one at once.
        slide(EditField::exposure, 0.3);
        EXPECT_EQ(runtime->pendingBackground(), 1u);
        runtime->settle();
        EXPECT_EQ(engine.colorRenders, 3);
        EXPECT_EQ(engine.colorEdits.back().exposure, 0.3);
    }

    TEST_F(PreviewTest, cropChangesReuseTheColourImage)
    {
        AppModel& m = start();
        const Image firstColor = engine.lastColor;
        // Ends the loop, so that settle alone renders the next request. Without it the request
        // would wait for the pause.
        nextFrame();
        slide(EditField::cropRotation, 5);
        runtime->settle();
        EXPECT_EQ(engine.colorRenders, 1);
        // One crop from start() and one for the rotation, both cut from the same colour image.
        EXPECT_EQ(engine.cropRenders, 2);
        EXPECT_TRUE(engine.cropInputs.back().isSameAs(firstColor));
        EXPECT_EQ(engine.crops.back().rotation, 5);

        nextFrame();
        PhotoEdit marked = m.edit(id(1));
        marked.status = PhotoStatus::picked;
        m.updateEdit(marked, id(1), true, true);
        runtime->settle();
        EXPECT_EQ(engine.colorRenders, 1) << "a status change keeps the look";

        nextFrame();
        slide(EditField::exposure, 0.7);
        runtime->settle();
        EXPECT_EQ(engine.colorRenders, 2);
        // The exposure change makes a new colour image, and the crop below must use this one, not
        // firstColor.
        const Image secondColor = engine.lastColor;
        nextFrame();
        slide(EditField::cropScale, 1.3);
        runtime->settle();
        EXPECT_EQ(engine.colorRenders, 2) << "the new colour image is cached";
        EXPECT_TRUE(engine.cropInputs.back().isSameAs(secondColor));
    }

    TEST_F(PreviewTest, undoRendersAgainWithoutReloading)
    {
        AppModel& m = start();
        nextFrame();
        m.setAdjustmentValue(0.5, id(1), EditField::exposure);
        runtime->settle();
        nextFrame();
        // One render from start() and one for the exposure of 0.5.
        ASSERT_EQ(engine.colorRenders, 2);
        m.undoLastChange();
        runtime->settle();
        EXPECT_EQ(engine.previewLoads, 1);
        // Exposure 0 was already rendered at the start, yet undo is expected to render it again;
        // only the loaded base image is reused.
        EXPECT_EQ(engine.colorRenders, 3);
        EXPECT_EQ(engine.colorEdits.back().exposure, 0);
        EXPECT_TRUE(m.previewImage().isSameAs(engine.lastCrop));
    }

    TEST_F(PreviewTest, aFailedFrameChangesNothingAndTheNextRequestTriesAgain)
    {
        AppModel& m = start();
        nextFrame();
        const Image shown = m.previewImage();
        // The colour step still works and only the crop fails, so the frame breaks off with no
        // image to publish.
        engine.failCrop = true;
        slide(EditField::exposure, 0.4);
        runtime->settle();
        EXPECT_TRUE(m.previewImage().isSameAs(shown));
        engine.failCrop = false;
        slide(EditField::exposure, 0.5);
        EXPECT_EQ(runtime->pendingBackground(), 1u) << "no pause after a failed frame";
        runtime->settle();
        EXPECT_TRUE(m.previewImage().isSameAs(engine.lastCrop));
        // Together with the check above, this shows that the picture really changed and did not
        // just stay as it was.
        EXPECT_FALSE(m.previewImage().isSameAs(shown));
    }

    TEST_F(PreviewTest, openingAFolderMidFrameDropsTheFrame)
    {
        AppModel& m = start();
        const std::string other = makeFolder("W", { "w.jpg" });
        nextFrame();
        slide(EditField::exposure, 0.4);
        // The frame is queued but has not run, so the folder changes between its request and its
        // result.
        ASSERT_EQ(runtime->pendingBackground(), 1u);
        m.loadFolder(other);
        ASSERT_TRUE(runtime->runNextBackground()); // the old frame renders…
        // Kept now, because the new folder's own frame overwrites lastCrop during the settle
        // below.
        const Image oldFrame = engine.lastCrop;
        runtime->runMain(); // …and is not published
        EXPECT_TRUE(m.previewImage().isNull());
        runtime->settle();
        EXPECT_EQ(m.previewMetadata()->format, "w.jpg");
        EXPECT_FALSE(m.previewImage().isSameAs(oldFrame));
        EXPECT_TRUE(m.previewImage().isSameAs(engine.lastCrop));
    }

    TEST_F(PreviewTest, theCropBaseComesFromTheCacheOrIsRenderedHere)
    {
        engine.holdPreviews = true;
        AppModel& m = start();
        EXPECT_TRUE(m.currentCropColorBase().isNull()) << "no preview loaded";
        engine.releasePreview(name(1));
        runtime->settle();
        EXPECT_TRUE(m.currentCropColorBase().isSameAs(engine.lastColor));
        EXPECT_EQ(engine.colorRenders, 1);

        m.setAdjustmentValue(0.3, id(1), EditField::contrast);
        // Nothing has settled since the contrast changed, so no frame has drawn it yet and the
        // call has to render the colour itself.
        const Image rendered = m.currentCropColorBase();
        EXPECT_EQ(engine.colorRenders, 2) << "rendered at once";
        EXPECT_EQ(engine.colorEdits.back().contrast, 0.3);
        EXPECT_TRUE(rendered.isSameAs(engine.lastColor));
        EXPECT_TRUE(m.currentCropColorBase().isSameAs(rendered)) << "and cached";
        EXPECT_EQ(engine.colorRenders, 2);

        engine.failColor = true;
        m.setAdjustmentValue(0.6, id(1), EditField::contrast);
        // When the colour render fails, the crop view falls back to the plain base image instead
        // of getting none.
        EXPECT_TRUE(m.currentCropColorBase().isSameAs(m.previewBaseImage()));
    }

    TEST_F(PreviewTest, zoomCycles)
    {
        AppModel& m = start();
        // The steps run 1, 1.5, 2 and back to 1, and a zoom between steps goes to the next one
        // above. A value just below a step counts as being on it: 1.9995 is taken as 2 and wraps
        // to 1, while 1.9994 is still below and goes to 2. The results are compared exactly, so
        // the step itself must be set.
        const struct {
            double from;
            double to;
        } cases[] = { { 1, 1.5 }, { 1.5, 2 }, { 2, 1 }, { 0.5, 1 }, { 1.2, 1.5 }, { 0.9995, 1.5 },
            { 1.4995, 2 }, { 1.9995, 1 }, { 1.9994, 2 } };
        for (const auto& c : cases) {
            m.setPreviewZoom(c.from);
            m.cyclePreviewZoom();
            EXPECT_EQ(m.previewZoom(), c.to) << c.from;
        }
    }

} // namespace
} // namespace norvane::test
