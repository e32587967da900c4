/*
 * Checks how adjustments get from one photo to others, by copy and paste, from the context menu
 * and by the sync to picked photos, and how a measured luminance becomes an exposure. The tests
 * set up edits through updateEdit, run one command and then read the edits back, often with an
 * undo to count the steps it left. Removing the catalog file and looking for it again tells a save
 * at once from a delayed one or none.
 */
#include "ModelTestSupport.h"

#include "l10n/L10n.h"
#include "store/LuminanceStore.h"

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    class TransferTest : public ModelTest {
    protected:
        void SetUp() override { m_folder = makeFolder("T", photoFileNames(6)); }

        /// A model over the folder, past the pixel-count reading every load starts.
        AppModel& start()
        {
            makeModel();
            open(m_folder);
            runtime->advance(1s);
            runtime->settle();
            return *model;
        }

        std::string id(int number) const { return m_folder + "/" + photoFileNames(number).back(); }
        std::string name(int number) const { return photoFileNames(number).back(); }

        void select(std::initializer_list<int> numbers)
        {
            // The first click starts a new selection and the others extend it. The last number
            // ends up as the current photo, so { 1, 2, 3, 4 } leaves photo 4 current.
            bool first = true;
            for (int number : numbers) {
                model->handlePhotoClick(id(number), !first);
                first = false;
            }
        }

        void mark(int number, PhotoStatus status)
        {
            // Starts from the photo's present edit and replaces only the status, so its
            // adjustments survive. The photo is named by number and need not be selected.
            PhotoEdit edit = model->edit(id(number));
            edit.status = status;
            model->updateEdit(edit, id(number), false, true);
        }

        // Removes the file so that catalogWritten answers only for writes after this point. The
        // result of unlink is ignored, as there may be no file yet.
        void forgetCatalog() { ::unlink(catalogPath().c_str()); }
        bool catalogWritten() { return files::exists(catalogPath()); }

        std::string m_folder;
    };

    TEST_F(TransferTest, autoAdjustSetsTheSuggestionOnceAsOneStep)
    {
        // Has to come before start(), so that the model finds the values. In this test 0.20 leads
        // to an exposure of 1.0 and 0.30 to 0.6, while 0.50 is bright enough to get only a toast.
        storeLuminance(m_folder, { { name(1), 0.20 }, { name(2), 0.50 }, { name(3), 0.30 } });
        AppModel& m = start();
        forgetCatalog();
        m.autoAdjustCurrent();
        EXPECT_EQ(m.edit(id(1)).exposure, 1.0);
        EXPECT_TRUE(catalogWritten()) << "saved at once";
        forgetCatalog();
        m.autoAdjustCurrent();
        EXPECT_FALSE(catalogWritten()) << "already set: nothing happens";
        // One undo leads straight back to 0. Had the repeated call pushed a step of its own, this
        // undo would have taken back only that one and left 1.0.
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).exposure, 0);
        m.setAdjustmentValue(0.5, id(2), EditField::contrast);
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).exposure, 0) << "the repeat pushed no step";

        select({ 2 });
        m.autoAdjustCurrent();
        EXPECT_EQ(m.toastMessage(), L10n::t("这张照片不需要提亮"));
        EXPECT_FALSE(m.edits().contains(id(2)));

        select({ 3 });
        m.setAdjustmentValue(2.0, id(3), EditField::exposure);
        m.autoAdjustCurrent();
        EXPECT_EQ(m.edit(id(3)).exposure, 0.6) << "any earlier exposure is replaced";
        // Measuring would run as queued work, so the queue is emptied before the count is read.
        runtime->settle();
        EXPECT_EQ(engine.measurements, 0) << "measured photos need no measuring";
    }

    TEST_F(TransferTest, anUnmeasuredPhotoIsMeasuredFirst)
    {
        // Photo 3 is left out on purpose: the engine has no value for it, which the last part of
        // the test needs.
        engine.luminanceByName = { { name(1), 0.20 }, { name(2), 0.25 } };
        AppModel& m = start();
        m.autoAdjustCurrent();
        EXPECT_EQ(m.edit(id(1)).exposure, 0) << "waits for the measurement";
        EXPECT_FALSE(m.isAnalyzingLuminance());
        runtime->settle();
        EXPECT_EQ(m.edit(id(1)).exposure, 1.0);
        EXPECT_EQ(m.luminance().at(id(1)), 0.20);
        const auto cached = LuminanceStore(luminancePath()).load();
        ASSERT_TRUE(cached.contains(id(1))) << "written to the cache file at once";
        EXPECT_EQ(cached.at(id(1)).luminance, 0.20);

        // Another photo became current before the value came back: dropped entirely.
        select({ 2 });
        m.autoAdjustCurrent();
        // Changing the current photo while photo 2's measurement is still waiting is the whole
        // point; settling before this click would apply the value as above.
        select({ 3 });
        runtime->settle();
        EXPECT_FALSE(m.luminance().contains(id(2)));
        EXPECT_FALSE(m.edits().contains(id(2)));
        EXPECT_FALSE(m.toastMessage());

        // No value for the photo: a toast, nothing stored, still unmeasured.
        m.autoAdjustCurrent();
        runtime->settle();
        EXPECT_EQ(m.toastMessage(), L10n::t("这张照片无法分析亮度"));
        EXPECT_FALSE(m.luminance().contains(id(3)));
        EXPECT_FALSE(LuminanceStore(luminancePath()).load().contains(id(3)));
    }

    TEST_F(TransferTest, pastingKeepsEachTargetsStatus)
    {
        AppModel& m = start();
        PhotoEdit source;
        source.exposure = 0.7;
        source.hsl.hue[2] = 0.4;
        source.crop.rotation = 12;
        source.status = PhotoStatus::rejected;
        m.updateEdit(source, id(1), false, true);
        m.copyAdjustments(id(1));
        ASSERT_TRUE(m.copiedEdit());
        // The source was rejected, but the clipboard holds undecided: a mark is not part of the
        // look. The crop is, as the rotation of 12 on the target shows.
        EXPECT_EQ(m.copiedEdit()->status, PhotoStatus::undecided);
        m.copyAdjustments("/not/listed.jpg");
        EXPECT_EQ(m.copiedEdit()->exposure, 0.7) << "an unknown photo copies nothing";

        mark(2, PhotoStatus::picked);
        select({ 2 });
        forgetCatalog();
        m.pasteAdjustments();
        const PhotoEdit pasted = m.edit(id(2));
        EXPECT_EQ(pasted.status, PhotoStatus::picked);
        EXPECT_EQ(pasted.exposure, 0.7);
        EXPECT_EQ(pasted.hsl.hue[2], 0.4);
        EXPECT_EQ(pasted.crop.rotation, 12);
        EXPECT_TRUE(catalogWritten());
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(2)).exposure, 0);
        EXPECT_EQ(m.edit(id(2)).status, PhotoStatus::picked);
    }

    TEST_F(TransferTest, pastingOntoASelectionIsOneStepForTheTargetsThatChange)
    {
        AppModel& m = start();
        PhotoEdit look;
        look.contrast = 0.3;
        m.updateEdit(look, id(1), false, true);
        m.updateEdit(look, id(3), false, true);
        m.copyAdjustments(id(1));
        PhotoEdit other;
        other.saturation = -0.5;
        m.updateEdit(other, id(2), false, true);

        // Photos 1 and 3 already match the clipboard, so only 2 and 4 change. A paste replaces the
        // whole look and does not merge, which is why photo 2 loses its saturation of -0.5.
        select({ 1, 2, 3, 4 });
        m.pushUndo(false); // a marker below the paste's step
        m.pasteAdjustments();
        for (int number : { 1, 2, 3, 4 })
            EXPECT_EQ(m.edit(id(number)).contrast, 0.3) << number;
        EXPECT_EQ(m.edit(id(2)).saturation, 0);
        // If the paste had pushed a step per photo, one undo could not restore both 2 and 4.
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(2)).saturation, -0.5);
        EXPECT_FALSE(m.edits().contains(id(4)));
        EXPECT_EQ(m.edit(id(1)).contrast, 0.3);

        // Everything equal already: no step at all.
        m.pasteAdjustments();
        m.undoLastChange();
        m.undoLastChange(); // the marker
        forgetCatalog();
        // Both photos hold the clipboard's contrast of 0.3 already, so no target is left to change
        // and the paste must not save.
        select({ 1, 3 });
        m.pasteAdjustments();
        EXPECT_FALSE(catalogWritten());

        // A neutral clipboard removes an undecided photo's entry.
        m.copyAdjustments(id(5));
        select({ 3 });
        m.pasteAdjustments();
        EXPECT_FALSE(m.edits().contains(id(3)));
    }

    TEST_F(TransferTest, theContextMenuPastesOntoTheSelectionOrOntoThePhotoAlone)
    {
        AppModel& m = start();
        PhotoEdit look;
        look.vibrance = 0.4;
        m.updateEdit(look, id(6), false, true);
        m.copyAdjustments(id(6));
        select({ 1, 2, 3, 4 });

        m.pasteAdjustmentsForPhoto(id(5));
        EXPECT_EQ(m.edit(id(5)).vibrance, 0.4);
        for (int number : { 1, 2, 3, 4 })
            EXPECT_EQ(m.edit(id(number)).vibrance, 0) << number;
        EXPECT_EQ(selectedNames().size(), 4u) << "the selection stays";
        EXPECT_EQ(currentName(), name(4));

        // Photo 2 is part of the selection, so this time the paste reaches all four photos, unlike
        // the one on photo 5 outside it.
        m.pasteAdjustmentsForPhoto(id(2));
        for (int number : { 1, 2, 3, 4 })
            EXPECT_EQ(m.edit(id(number)).vibrance, 0.4) << number;
    }

    TEST_F(TransferTest, syncToPickedCountsEveryPickedPhoto)
    {
        AppModel& m = start();
        m.applyCurrentAdjustmentsToPicked();
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("还没有已选照片"));
        EXPECT_EQ(m.alert()->message, L10n::t("请先按 1 或右上角按钮把照片标记为「已选」。"));
        m.setAlert(std::nullopt);

        // Five photos are picked, and photo 1 is also the source. The alert counts it as well and
        // says 5, although only the other four receive anything new.
        for (int number : { 1, 2, 3, 5, 6 })
            mark(number, PhotoStatus::picked);
        select({ 1 });
        PhotoEdit current = m.edit(id(1));
        current.exposure = 0.4;
        current.crop.rotation = -5;
        m.updateEdit(current, id(1), false, true);
        // Lets the saves caused by the setup happen now. One still waiting would write the file
        // after forgetCatalog and spoil the check for the delayed save.
        runtime->advance(1s);

        forgetCatalog();
        m.applyCurrentAdjustmentsToPicked();
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("已同步到已选照片"));
        EXPECT_EQ(m.alert()->message,
            L10n::format("当前设置已应用到 %@ 张标记为「已选」的照片。", { "5" }));
        for (int number : { 2, 3, 5, 6 }) {
            EXPECT_EQ(m.edit(id(number)).exposure, 0.4) << number;
            EXPECT_EQ(m.edit(id(number)).crop.rotation, -5) << number;
            EXPECT_EQ(m.edit(id(number)).status, PhotoStatus::picked) << number;
        }
        EXPECT_FALSE(m.edits().contains(id(4)));
        EXPECT_FALSE(catalogWritten()) << "saved after the pause";
        runtime->advance(AppModel::saveDelay);
        EXPECT_TRUE(catalogWritten());

        // The sync is one step for all four targets. Photo 1 keeps its 0.4, because that came from
        // the setup and not from the sync.
        m.undoLastChange();
        for (int number : { 2, 3, 5, 6 })
            EXPECT_EQ(m.edit(id(number)).exposure, 0) << number;
        EXPECT_EQ(m.edit(id(1)).exposure, 0.4);
    }

    TEST_F(TransferTest, revealShowsTheListedFileOnly)
    {
        AppModel& m = start();
        // A path that is not among the listed photos must not reach the platform at all, so the
        // record of revealed files stays empty.
        m.revealPhoto("/elsewhere/x.jpg");
        EXPECT_TRUE(platform->revealed.empty());
        m.revealPhoto(id(2));
        EXPECT_EQ(platform->revealed, (std::vector<std::string> { id(2) }));
    }

} // namespace
} // namespace norvane::test
