/*
 * Drives an AppModel through edits, undo, filtering and saving over a folder of four photos, and
 * judges it by the model's getters and by the catalog file on disk. Time moves only when a test
 * advances the runtime, so a check can stand exactly before or after a delayed save. To prove that
 * an action saves, a test deletes the catalog file and then looks whether it is back. Committed
 * setters save at once, while writes through a binding are saved by a timer; a drag is a run of
 * such writes between pushUndo() and endUndoGroup(), which makes it one undo step.
 */
#include "ModelTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    class EditingTest : public ModelTest {
    protected:
        void SetUp() override
        {
            // The order matters: the folder has to exist before the model opens it. Settling at
            // the end leaves no timer of the load behind, so a later count of pending timers sees
            // only the saves that the test itself started.
            m_folder = makeFolder("Edit", photoFileNames(4));
            makeModel();
            open(m_folder);
            // Past the pixel-count reading that every load starts.
            runtime->advance(1s);
            runtime->settle();
        }

        // Photo numbers start at 1: the last of the first `number` names is taken, so id(3) is the
        // third photo's path. The same string is the key of the model's edits map.
        std::string id(int number) const { return m_folder + "/" + photoFileNames(number).back(); }

        double exposure(int number) const { return model->edit(id(number)).exposure; }

        /// Forgets the catalog file, so that the next write shows.
        void forgetCatalog() { ::unlink(catalogPath().c_str()); }
        // Tells of a new save only after forgetCatalog(); without it, the file of an earlier save
        // would still be there and make this true.
        bool catalogWritten() { return files::exists(catalogPath()); }

        std::string m_folder;
    };

    TEST_F(EditingTest, offsetsNeedZoom)
    {
        AppModel& m = *model;
        PhotoEdit edit;
        edit.exposure = 0.5;
        edit.crop.offsetX = 0.3;
        edit.crop.offsetY = -0.2;
        // A zoom of 0.00005 counts as none, so both offsets are stored as 0. The 0.0002 further
        // down counts as zoom and the same offsets are kept; the limit lies between the two.
        edit.crop.scale = 1.00005;
        m.updateEdit(edit, id(1), true, true);
        EXPECT_EQ(m.edit(id(1)).crop.offsetX, 0);
        EXPECT_EQ(m.edit(id(1)).crop.offsetY, 0);
        edit.crop.scale = 1.0002;
        m.updateEdit(edit, id(1), true, true);
        EXPECT_EQ(m.edit(id(1)).crop.offsetX, 0.3);
        EXPECT_EQ(m.edit(id(1)).crop.offsetY, -0.2);

        // Storing a default edit removes the entry instead of keeping a neutral one, so contains()
        // can stand for "has been edited or marked".
        m.updateEdit(PhotoEdit(), id(1), true, true);
        EXPECT_FALSE(m.edits().contains(id(1))) << "a neutral undecided edit is not stored";
        // An edit is stored even for a path that is not in the open folder. It still has its
        // exposure of 0.5, so the rule for neutral edits does not drop it.
        m.updateEdit(edit, "/not/listed.jpg", false, true);
        EXPECT_TRUE(m.edits().contains("/not/listed.jpg"));
    }

    TEST_F(EditingTest, committedValuesWithinTheThresholdAreIgnored)
    {
        AppModel& m = *model;
        m.setAdjustmentValue(0.5, id(1), EditField::exposure);
        forgetCatalog();
        // The change is 0.000005, below the threshold: neither the value nor the file may change.
        // The 0.00002 of the next commit is above it and is both stored and saved.
        m.setAdjustmentValue(0.500005, id(1), EditField::exposure);
        EXPECT_EQ(exposure(1), 0.5);
        EXPECT_FALSE(catalogWritten());
        m.setAdjustmentValue(0.50002, id(1), EditField::exposure);
        EXPECT_EQ(exposure(1), 0.50002);
        EXPECT_TRUE(catalogWritten());
        // Two undos lead from 0.50002 over 0.5 to 0, which also proves that the ignored commit
        // left no step between them.
        m.undoLastChange();
        EXPECT_EQ(exposure(1), 0.5);
        m.undoLastChange();
        EXPECT_EQ(exposure(1), 0);

        m.setAdjustmentValue(15, id(2), EditField::cropRotation);
        m.setAdjustmentValue(1.4, id(2), EditField::cropScale);
        EXPECT_EQ(m.edit(id(2)).crop.rotation, 15);
        EXPECT_EQ(m.edit(id(2)).crop.scale, 1.4);
    }

    TEST_F(EditingTest, aDragIsOneUndoStepAndAnEmptyDragNone)
    {
        AppModel& m = *model;
        // This committed step lies below the drags in the history. If the empty drag left a step
        // of its own, the last undo of the test would stop at 0.5 instead of reaching 0.
        m.setAdjustmentValue(0.5, id(1), EditField::exposure);
        ValueBinding slider = m.binding(id(1), EditField::exposure);

        m.pushUndo();
        // The value goes away and comes back, so the drag ends where it began. What counts for the
        // undo step is the state at both ends, not the number of writes.
        slider.setValue(0.6);
        slider.setValue(0.5);
        // No time passes between here and the check, so only endUndoGroup() itself can have
        // written the file, not the delayed save of the slider.
        forgetCatalog();
        m.endUndoGroup();
        EXPECT_TRUE(catalogWritten()) << "a drag's end always saves";

        m.pushUndo();
        for (double value : { 0.6, 0.7, 0.8 })
            slider.setValue(value);
        EXPECT_EQ(slider.value(), 0.8);
        m.endUndoGroup();
        m.undoLastChange();
        EXPECT_EQ(exposure(1), 0.5) << "the whole drag at once";
        m.undoLastChange();
        EXPECT_EQ(exposure(1), 0) << "the empty drag left no step";
    }

    TEST_F(EditingTest, aSliderTickAnnouncesOnlyThatPhotosEdit)
    {
        AppModel& m = *model;
        // Three writes give two entries: 0.1 is a change, the second 0.1 is not, 0.2 is again. The
        // signals for the photo list and the whole edits map must stay silent during a drag.
        std::vector<std::string> changed;
        int lists = 0, maps = 0;
        QObject::connect(&m, &AppModel::editChanged,
            [&](const std::string& photo) { changed.push_back(photo); });
        QObject::connect(&m, &AppModel::photosChanged, [&] { ++lists; });
        QObject::connect(&m, &AppModel::editsChanged, [&] { ++maps; });
        ValueBinding slider = m.binding(id(2), EditField::contrast);
        slider.setValue(0.1);
        slider.setValue(0.1);
        slider.setValue(0.2);
        EXPECT_EQ(changed, (std::vector<std::string> { id(2), id(2) }));
        EXPECT_EQ(lists, 0);
        EXPECT_EQ(maps, 0);
    }

    TEST_F(EditingTest, mixerValuesAreClampedWhenCommitted)
    {
        AppModel& m = *model;
        // Committed mixer values are held to -1..1, so 1.7 becomes 1 and -3 becomes -1. Band 7 is
        // the last of eight.
        m.setHSLValue(1.7, id(1), HSLBandComponent::saturation, 2);
        EXPECT_EQ(m.edit(id(1)).hsl.saturation[2], 1);
        m.setHSLValue(-3, id(1), HSLBandComponent::luminance, 7);
        EXPECT_EQ(m.edit(id(1)).hsl.luminance[7], -1);
        const PhotoEdit before = m.edit(id(1));
        // Bands 8 and -1 are the first ones outside on either side. Both calls must leave the edit
        // as it was and add no undo step, so the undo below takes back the luminance of band 7.
        m.setHSLValue(0.5, id(1), HSLBandComponent::hue, 8);
        m.setHSLValue(0.5, id(1), HSLBandComponent::hue, -1);
        EXPECT_EQ(m.edit(id(1)), before);
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).hsl.luminance[7], 0) << "the out-of-range bands made no step";

        ValueBinding band = m.hslBinding(id(1), HSLBandComponent::hue, 3);
        band.setValue(1.5);
        EXPECT_EQ(band.value(), 1.5) << "a binding does not clamp";

        // Lets the delayed save of the 1.5 happen first. Otherwise its timer could write the file
        // after forgetCatalog() and the check at the end would prove nothing about the band
        // outside the range.
        runtime->advance(1s);
        forgetCatalog();
        // A binding can be made for a band that does not exist: it reads 0 and its writes change
        // no value, nor does the hue list grow. The write still starts the delayed save.
        ValueBinding outside = m.hslBinding(id(1), HSLBandComponent::hue, 8);
        EXPECT_EQ(outside.value(), 0);
        outside.setValue(0.4);
        EXPECT_EQ(m.edit(id(1)).hsl.hue.size(), 8u);
        runtime->advance(350ms);
        EXPECT_TRUE(catalogWritten()) << "the unchanged edit is stored again and saved";
    }

    TEST_F(EditingTest, theUndoHistoryHoldsFiftySteps)
    {
        AppModel& m = *model;
        // Step n commits n / 100, and undoing it restores (n - 1) / 100. With 60 steps and room
        // for 50, steps 11 to 60 remain, so the oldest undo leads back to 0.10 and a further one
        // does nothing.
        for (int step = 1; step <= 60; ++step)
            m.setAdjustmentValue(step / 100.0, id(1), EditField::exposure);
        for (int undo = 0; undo < 50; ++undo)
            m.undoLastChange();
        EXPECT_DOUBLE_EQ(exposure(1), 0.10);
        m.undoLastChange();
        EXPECT_DOUBLE_EQ(exposure(1), 0.10);
    }

    TEST_F(EditingTest, undoingAStatusBringsThePhotoBackIntoTheFilter)
    {
        AppModel& m = *model;
        m.setFilter(PhotoFilter::undecided);
        m.handlePhotoClick(id(2), false);
        // Rejecting photo 2 takes it out of the undecided filter, so the selection moves on to
        // photo 3. The undo has to restore the status before the selection can return to photo 2.
        m.setStatus(PhotoStatus::rejected);
        EXPECT_EQ(m.selectedPhotoID(), id(3));
        m.undoLastChange();
        EXPECT_EQ(m.filteredPhotos().size(), 4u);
        EXPECT_EQ(m.selectedPhotoID(), id(2));
        EXPECT_EQ(m.selectedPhotoIDs(), std::unordered_set<std::string> { id(2) });

        // A step whose current photo has since left the filter lands on the first visible one.
        m.handlePhotoClick(id(4), false);
        // The step is made while photo 4 is current but changes photo 1. Under the edited filter
        // photo 1 is then the only one visible; undoing its only change empties the list, so there
        // is nothing left to select.
        m.setAdjustmentValue(0.3, id(1), EditField::vibrance);
        m.setFilter(PhotoFilter::edited);
        EXPECT_EQ(m.selectedPhotoID(), id(1));
        m.undoLastChange();
        EXPECT_TRUE(m.filteredPhotos().empty());
        EXPECT_FALSE(m.selectedPhotoID());
    }

    TEST_F(EditingTest, resettingKeepsTheStatus)
    {
        AppModel& m = *model;
        // Acts on photo 1, which is selected once the folder is open.
        m.setStatus(PhotoStatus::picked);
        // There are no adjustments yet, so this must not add a step. If it did, the undo would
        // take back the reset and leave the photo picked.
        m.resetCurrentAdjustments();
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).status, PhotoStatus::undecided) << "nothing to reset made no step";

        m.setStatus(PhotoStatus::picked);
        m.setAdjustmentValue(0.4, id(1), EditField::shadows);
        m.setHSLValue(0.2, id(1), HSLBandComponent::hue, 0);
        // One reset clears both the shadows and the mixer value but not the mark, and a single
        // undo brings the adjustments back.
        m.resetCurrentAdjustments();
        EXPECT_FALSE(m.edit(id(1)).hasAdjustments());
        EXPECT_EQ(m.edit(id(1)).status, PhotoStatus::picked);
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).shadows, 0.4);
    }

    TEST_F(EditingTest, liveChangesAreSavedOnce350msAfterTheLast)
    {
        AppModel& m = *model;
        ValueBinding slider = m.binding(id(1), EditField::temperature);
        forgetCatalog();
        slider.setValue(0.1);
        // The second write restarts the wait: with writes at 0 and 200 ms the save is due at 550
        // ms. At 549 ms the first write is already older than 350 ms, yet nothing may be written.
        runtime->advance(200ms);
        slider.setValue(0.2);
        runtime->advance(349ms);
        EXPECT_FALSE(catalogWritten());
        runtime->advance(1ms);
        ASSERT_TRUE(catalogWritten());
        EXPECT_NE(readText(catalogPath()).find("0.2"), std::string::npos);
        EXPECT_EQ(runtime->pendingTimers(), 0u);

        // An immediate save leaves the pending one pending.
        slider.setValue(0.3);
        m.setAdjustmentValue(0.5, id(2), EditField::tint);
        // Removes the file of the immediate save, so that the one found after 350 ms can only come
        // from the timer started by the slider.
        forgetCatalog();
        runtime->advance(350ms);
        EXPECT_TRUE(catalogWritten());
    }

    TEST_F(EditingTest, aPendingSaveIsWrittenWhenTheApplicationQuits)
    {
        ValueBinding slider = model->binding(id(1), EditField::saturation);
        slider.setValue(0.25);
        forgetCatalog();
        // Writes at once and also clears the timer, so the same change is not saved a second time.
        // With nothing pending the call does not touch the file.
        model->flushPendingSave();
        EXPECT_TRUE(catalogWritten());
        EXPECT_EQ(runtime->pendingTimers(), 0u);
        forgetCatalog();
        model->flushPendingSave();
        EXPECT_FALSE(catalogWritten()) << "nothing pending, nothing written";

        slider.setValue(0.35);
        // Destroying the model must write the pending change too, without the runtime being
        // advanced.
        model.reset();
        ASSERT_TRUE(catalogWritten());
        EXPECT_NE(readText(catalogPath()).find("0.35"), std::string::npos);

        // The binding outlives the model: neutral reads, ignored writes.
        EXPECT_EQ(slider.value(), 0);
        slider.setValue(0.9);
        // A second model in the same environment reads the catalog back. It finds 0.35, not the
        // 0.9 written to the binding after its model was gone.
        AppModel restarted(environment());
        EXPECT_EQ(restarted.edit(id(1)).saturation, 0.35);
    }

    TEST_F(EditingTest, nonFiniteValuesAreIgnored)
    {
        AppModel& m = *model;
        m.setAdjustmentValue(0.5, id(1), EditField::exposure);
        // A copy taken after the one valid change; none of the calls below may make the map differ
        // from it.
        const auto edits = m.edits();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        m.setAdjustmentValue(nan, id(1), EditField::exposure);
        m.setAdjustmentValue(-inf, id(1), EditField::cropScale);
        m.binding(id(1), EditField::contrast).setValue(inf);
        m.setHSLValue(nan, id(1), HSLBandComponent::hue, 0);
        m.hslBinding(id(1), HSLBandComponent::hue, 0).setValue(nan);
        // The editor's crop session stores whole edits through updateEdit.
        for (auto spoil : std::vector<std::function<void(PhotoEdit&)>> {
                 [&](PhotoEdit& e) { e.crop.scale = nan; },
                 [&](PhotoEdit& e) { e.crop.scale = 2, e.crop.offsetX = inf; },
                 [&](PhotoEdit& e) { e.hsl.luminance[3] = nan; },
             }) {
            // Each round starts from the stored edit, so only one field is bad at a time. The
            // infinite offset comes with a scale of 2 because without zoom offsets are reset to 0,
            // and the bad number would vanish before it could be refused.
            PhotoEdit spoiled = m.edit(id(1));
            spoil(spoiled);
            m.updateEdit(spoiled, id(1), true, false);
        }
        EXPECT_EQ(m.edits(), edits);
        // Gives any delayed save time to run before the explicit one; neither may end in a catalog
        // error.
        runtime->advance(1s);
        m.saveNow();
        EXPECT_FALSE(m.catalogErrorMessage());
        m.undoLastChange();
        EXPECT_EQ(exposure(1), 0) << "no step was made";
    }

} // namespace
} // namespace norvane::test

namespace norvane::test {
namespace {

    // Undo steps back through every state, whatever each step changed: marks of several photos,
    // a slider drag, a step that changed nothing, photos taken out of the library, a paste, and
    // more steps than the history holds.
    TEST_F(EditingTest, undoStepsBackThroughEveryStateInOrder)
    {
        AppModel& m = *model;
        // Holds what an undo has to restore: the edits and the photo list, in its order, since one
        // step removes a photo from the library.
        struct State {
            std::unordered_map<std::string, PhotoEdit> edits;
            std::vector<std::string> photos;
        };
        const auto now = [&] {
            State state { m.edits(), {} };
            for (const PhotoItem& photo : m.photos())
                state.photos.push_back(photo.id);
            return state;
        };
        // The first click replaces the selection, the others add to it. The list must not be
        // empty, because front() is read without a check.
        const auto select = [&](std::vector<int> numbers) {
            m.handlePhotoClick(id(numbers.front()), false);
            for (std::size_t i = 1; i < numbers.size(); ++i)
                m.handlePhotoClick(id(numbers[i]), true);
        };
        const std::vector<std::function<void()>> steps = {
            [&] {
                select({ 1, 2 }), m.setStatus(PhotoStatus::picked);
            },
            [&] { m.setAdjustmentValue(0.7, id(3), EditField::exposure); },
            [&] { select({ 2 }), m.setStatus(PhotoStatus::undecided); },
            [&] {
                ValueBinding slider = m.binding(id(1), EditField::contrast);
                m.pushUndo();
                slider.setValue(0.2);
                slider.setValue(0.4);
                m.endUndoGroup();
            },
            [&] { // a drag that ends where it began leaves no step
                m.pushUndo();
                m.endUndoGroup();
            },
            [&] {
                select({ 1, 3 }), m.setStatus(PhotoStatus::rejected);
            },
            [&] { select({ 3 }), m.requestDeleteRejected(), m.deleteSelectedRejected(false); },
            [&] {
                // Photo 1 still has the contrast of 0.4 from the drag, so the paste really changes
                // photos 2 and 4.
                m.copyAdjustments(id(1)), select({ 2, 4 }), m.pasteAdjustments();
            },
        };
        std::vector<State> before;
        for (const auto& step : steps) {
            // before[i] is the state that undoing step i has to bring back. Settling after each
            // step lets its queued work finish before the next state is recorded.
            before.push_back(now());
            step();
            runtime->settle();
        }
        // Index 4 is the empty drag, so this number must follow any change in the order of the
        // steps. If the state stayed, the loop would spend one undo too many on it and land on the
        // state before the slider drag.
        before.erase(before.begin() + 4); // the step that left none
        for (auto state = before.rbegin(); state != before.rend(); ++state) {
            m.undoLastChange();
            runtime->settle();
            const State undone = now();
            EXPECT_EQ(undone.edits, state->edits)
                << "back to before step " << (before.rend() - state);
            EXPECT_EQ(undone.photos, state->photos);
        }
        const State first = now();
        m.undoLastChange();
        EXPECT_EQ(now().edits, first.edits) << "nothing left to undo";

        // A history longer than its limit keeps the newest steps.
        for (int i = 1; i <= int(UndoStack::limit) + 5; ++i)
            m.setAdjustmentValue(0.01 * i, id(4), EditField::saturation);
        for (std::size_t i = 0; i < UndoStack::limit; ++i)
            m.undoLastChange();
        EXPECT_DOUBLE_EQ(m.edit(id(4)).saturation, 0.05);
        m.undoLastChange();
        EXPECT_DOUBLE_EQ(m.edit(id(4)).saturation, 0.05);
    }

} // namespace
} // namespace norvane::test
