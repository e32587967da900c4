/*
 * Checks that marks, edits and hidden photos reach the catalog file, and at what moment. The first
 * fixture can hold saves in a queue and run them on a second thread, so a test can look at the
 * file between the change, the write and the hop back to the main thread. The second makes one
 * change after another through the model and, after each change and each undo, compares the file
 * with a catalog built from the model's state. Both read the file through a CatalogStore of their
 * own, so what the model holds in memory cannot stand in for what was written.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/SettingsKeys.h"

#include "l10n/L10n.h"
#include "presets/PhotoPreset.h"
#include "store/CatalogStore.h"

#include <functional>
#include <thread>
#include <unistd.h>

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    class SavingTest : public ModelTest {
    protected:
        /// A model over a folder of three photos with the first one current.
        AppModel& openShoot()
        {
            AppModel& m = makeModel();
            open(makeFolder("Shoot", { "a.jpg", "b.jpg", "c.jpg" }));
            // The click makes a.jpg the current photo. setStatus takes no photo id, so the marks
            // in these tests land on whatever was clicked last.
            m.handlePhotoClick(idOf("a.jpg"), false);
            runtime->settle();
            return m;
        }

        PhotoStatus storedStatus(const std::string& name)
        {
            // The file is read anew on each call, so the answer is what is on disk at that moment.
            // A photo without an entry counts as undecided, and the result cannot tell that from a
            // stored undecided mark.
            const auto edits = CatalogStore(catalogPath()).loadSnapshot().edits;
            auto entry = edits.find(idOf(name));
            return entry == edits.end() ? PhotoStatus::undecided : entry->second.status;
        }

        /// Runs the queued saves on a thread of their own, as the saving thread does.
        void runSavesElsewhere()
        {
            // Joining at once makes the call synchronous: the jobs have finished before the next
            // expectation reads the file, and the two threads do not use the runtime at the same
            // time.
            std::thread([this] { runtime->runBackground(); }).join();
        }
    };

    TEST_F(SavingTest, aMarkIsWrittenOffTheMainThreadNewestFirstAndAFailureComesBack)
    {
        AppModel& m = openShoot();
        // Has to be set before the marks. From here on a save stays in the queue until the test
        // runs it, which opens the gap the next two checks look into.
        runtime->holdSaves = true;
        m.setStatus(PhotoStatus::picked);
        m.setStatus(PhotoStatus::rejected);
        EXPECT_EQ(runtime->pendingBackground(), 1u) << "one write serves both marks";
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::undecided) << "the main thread only copies";

        runSavesElsewhere();
        // The one queued job was created by the first mark, yet it writes the second. It must
        // therefore take the newest state and not the one that was current when it was queued.
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::rejected);

        // A failed write reaches the status line through a hop to the main thread, and the next
        // good one clears it.
        files::removeFile(catalogPath());
        files::createDirectories(catalogPath()); // a folder under the name cannot be replaced
        m.setStatus(PhotoStatus::picked);
        runSavesElsewhere();
        EXPECT_FALSE(m.catalogErrorMessage()) << "not before the hop";
        runtime->runMain();
        ASSERT_TRUE(m.catalogErrorMessage());
        // Formatting with an empty argument leaves only the fixed start of the message, and rfind
        // from position 0 can match nowhere but there. This is a starts-with test that leaves the
        // wording of the error itself open.
        EXPECT_EQ(
            m.catalogErrorMessage()->rfind(L10n::format("保存编辑记录失败：%@", { "" }), 0), 0u);

        ::rmdir(catalogPath().c_str());
        // The model already holds picked, so a different mark is needed to give the saver
        // something new to write now that the path is free again.
        m.setStatus(PhotoStatus::rejected);
        runSavesElsewhere();
        runtime->runMain();
        EXPECT_FALSE(m.catalogErrorMessage());
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::rejected);
    }

    TEST_F(SavingTest, quittingWritesTheLastStateWhileASaveWaits)
    {
        AppModel& m = openShoot();
        runtime->holdSaves = true;
        m.setStatus(PhotoStatus::picked);
        // The held queue is not run between this call and the check, so the flush has to write by
        // itself on the calling thread.
        m.flushPendingSave();
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::picked) << "aboutToQuit";

        // A second photo gives the destructor something unsaved. The two entries expected below
        // are a.jpg, written by the flush, and b.jpg, written only when the model goes.
        m.handlePhotoClick(idOf("b.jpg"), false);
        m.setStatus(PhotoStatus::rejected);
        model.reset();
        EXPECT_EQ(CatalogStore(catalogPath()).loadSnapshot().edits.size(), 2u) << "destruction";
        // The saving lane's jobs that are still queued find nothing left to do.
        files::removeFile(catalogPath());
        // With the file removed, a job that still wrote would bring it back. The jobs also run
        // after the model that queued them has been destroyed.
        runSavesElsewhere();
        EXPECT_FALSE(files::exists(catalogPath()));
    }

    TEST_F(SavingTest, anUnreadableCatalogIsAnnouncedOnceWithWhereItWasKept)
    {
        // Well-formed JSON whose status is a number, where a catalog that loads has a word such as
        // "picked". The refusal thus comes from the value and not from the syntax.
        const std::string bad = R"({"version":2,"edits":{"/a.jpg":{"status":7}}})";
        const std::vector<std::pair<AppLanguage, std::string>> languages
            = { { AppLanguage::chinese, "无法读取编辑记录" },
                  { AppLanguage::english, "Could not read the edits" } };
        for (const auto& [language, title] : languages) {
            SCOPED_TRACE(title);
            // The alert speaks the language stored in the model's settings.
            defaults->set(settingskeys::language, std::string(rawValue(language)));
            files::createDirectories(files::deletingLastPathComponent(catalogPath()));
            writeText(catalogPath(), bad);
            AppModel& m = makeModel();
            EXPECT_TRUE(m.edits().empty());
            ASSERT_TRUE(m.alert());
            EXPECT_EQ(m.alert()->title, title);
            // The message names the file the bytes were kept in.
            const std::string message = m.alert()->message;
            const std::size_t start = message.find(catalogPath() + ".unreadable-");
            ASSERT_NE(start, std::string::npos) << message;
            // The end of the kept file's name is not known here, so the scan runs to the closing
            // quote. The straight quote is one byte, while ” and 」 take three bytes each in UTF-8.
            // compare gives 0 on a match, which stops the loop.
            std::size_t end = start;
            while (end < message.size() && message[end] != '"' && message.compare(end, 3, "”")
                && message.compare(end, 3, "」"))
                ++end;
            EXPECT_EQ(readText(message.substr(start, end - start)), bad);
            // The bytes were moved aside and not copied, so the path is free and the next model
            // finds no catalog there to report.
            EXPECT_FALSE(files::exists(catalogPath()));

            // Once: the next start finds nothing to tell.
            EXPECT_FALSE(makeModel().alert());
            files::removeFile(message.substr(start, end - start));
        }
        // The language in L10n is shared by the whole process and the last pass left it English,
        // so it is put back for the tests that run afterwards.
        L10n::setLanguage(AppLanguage::chinese);
    }

    /// Every road that changes the edits or the hidden photos, undo included, each checked
    /// against the file a second later: a road whose change the saves miss loses an edit.
    class EveryChangeSavedTest : public ModelTest {
    protected:
        static constexpr int photoCount = 6;

        void SetUp() override
        {
            m_folder = makeFolder("Shoot", photoFileNames(photoCount));
            // Entries of another folder, which no step touches.
            CatalogSnapshot stored;
            // Written before the model exists, so that the model loads these entries along with
            // the rest. A save that kept only the open folder's photos would lose the hidden one
            // and fail the comparison.
            PhotoEdit elsewhere;
            elsewhere.status = PhotoStatus::picked;
            elsewhere.saturation = 0.25;
            stored.edits["/elsewhere/x.jpg"] = elsewhere;
            stored.hiddenPhotoIDs = { "/elsewhere/y.jpg" };
            CatalogStore(catalogPath()).saveSnapshot(stored);
            // The low values make photos 1 to 3 dark, which the auto adjust and auto-brighten
            // steps need in order to change anything. They are stored before the model is made, so
            // it can find them.
            storeLuminance(m_folder, { { name(1), 0.1 }, { name(2), 0.1 }, { name(3), 0.1 } });
            makeModel();
            open(m_folder);
            runtime->advance(1s);
            runtime->settle();
        }

        // photoFileNames gives a list of that many names and the last one is taken, so numbers
        // start at 1: name(3) is the last of three. With 0 the list would be empty and back()
        // invalid.
        std::string name(int number) const { return photoFileNames(number).back(); }
        std::string id(int number) const { return m_folder + "/" + name(number); }

        void select(std::vector<int> numbers)
        {
            // The first click replaces the selection and the later ones, passing true, extend it.
            // The list must not be empty, because front() is read unconditionally.
            model->handlePhotoClick(id(numbers.front()), false);
            for (std::size_t i = 1; i < numbers.size(); ++i)
                model->handlePhotoClick(id(numbers[i]), true);
        }

        void press(KeyPress::Code code)
        {
            KeyPress key;
            key.keyCode = code;
            EXPECT_TRUE(model->handleKeyEvent(key));
        }

        /// What the catalog should hold: the model's edits, and as hidden the photos of the
        /// folder still on disk but no longer listed, with the other folder's.
        CatalogSnapshot expected() const
        {
            CatalogSnapshot snapshot { model->edits(), { "/elsewhere/y.jpg" } };
            for (int number = 1; number <= photoCount; ++number) {
                const bool listed = std::any_of(model->photos().begin(), model->photos().end(),
                    [&](const PhotoItem& photo) { return photo.id == id(number); });
                // Asking the disk separates the two ways a photo can leave the list. One taken out
                // of the library still has its file and counts as hidden; one deleted from disk
                // drops out of the set.
                if (!listed && files::exists(id(number)))
                    snapshot.hiddenPhotoIDs.insert(id(number));
            }
            return snapshot;
        }

        void expectFileHoldsTheModel()
        {
            // Some changes are saved only after a pause, so the clock moves before the file is
            // read.
            runtime->advance(1s);
            const CatalogSnapshot file = CatalogStore(catalogPath()).loadSnapshot();
            const CatalogSnapshot wanted = expected();
            EXPECT_EQ(file.edits, wanted.edits);
            EXPECT_EQ(file.hiddenPhotoIDs, wanted.hiddenPhotoIDs);
        }

        std::string m_folder;
    };

    TEST_F(EveryChangeSavedTest, theFileHoldsTheEditsAfterEveryChangeAndEveryUndo)
    {
        AppModel& m = *model;
        PhotoPreset preset(Uuid::random(), "Look", PhotoEdit(), Date {});
        preset.edit.temperature = 0.3;
        preset.edit.hsl.hue[5] = 0.2;
        // One entry of the script below. An undoable step must both change the state and leave
        // exactly one step in the history, or the undo loop further down loses its place.
        struct Step {
            const char* what;
            std::function<void()> run;
            bool undoable = true; ///< leaves an undo step
        };
        // The order matters, because steps build on earlier ones: photo 5 is marked and later made
        // neutral again, the pastes use photo 1's look, and the sync needs the photos picked in
        // the first step.
        const std::vector<Step> steps = {
            { "a key marks two photos",
                [&] {
                    select({ 1, 2 }), press(KeyPress::digit1);
                } },
            { "a key marks one", [&] { select({ 5 }), press(KeyPress::digit3); } },
            { "a typed value", [&] { m.setAdjustmentValue(0.5, id(3), EditField::exposure); } },
            { "a slider drag",
                [&] {
                    ValueBinding slider = m.binding(id(1), EditField::contrast);
                    // Pushed before the first value, so the step holds the state from before the
                    // drag. Both values then belong to one group, and a single undo takes back 0.2
                    // and 0.3 together.
                    m.pushUndo();
                    slider.setValue(0.2);
                    slider.setValue(0.3);
                    m.endUndoGroup();
                } },
            { "a drag back to where it began",
                [&] {
                    // The previous step left the contrast at 0.3. This drag passes through 0.9 and
                    // ends at 0.3 again, so closing the group must leave nothing to undo.
                    ValueBinding slider = m.binding(id(1), EditField::contrast);
                    m.pushUndo();
                    slider.setValue(0.9);
                    slider.setValue(0.3);
                    m.endUndoGroup();
                },
                false },
            { "a mixer drag",
                [&] {
                    ValueBinding slider = m.hslBinding(id(2), HSLBandComponent::saturation, 3);
                    m.pushUndo();
                    slider.setValue(-0.4);
                    m.endUndoGroup();
                } },
            { "a typed mixer value",
                [&] { m.setHSLValue(0.6, id(4), HSLBandComponent::luminance, 2); } },
            { "a mark that leaves the photo neutral",
                [&] { select({ 5 }), press(KeyPress::digit2); } },
            { "a reset that leaves the photo neutral",
                [&] { select({ 3 }), m.resetCurrentAdjustments(); } },
            { "a paste onto the selection",
                [&] {
                    // The clipboard stays filled after this step; the next one pastes onto photo 6
                    // without copying again.
                    m.copyAdjustments(id(1)), select({ 3, 4 }), m.pasteAdjustments();
                } },
            { "a paste onto one photo", [&] { m.pasteAdjustments(id(6)); } },
            { "a sync to the picked photos",
                [&] {
                    select({ 4 }), m.applyCurrentAdjustmentsToPicked();
                    m.setAlert(std::nullopt);
                } },
            { "a preset",
                [&] {
                    select({ 2, 6 }), m.applyPreset(preset);
                } },
            { "an auto adjust", [&] { select({ 3 }), m.autoAdjustCurrent(); } },
            { "an auto-brighten", [&] { m.autoBrightenDarkPhotos(); } },
            { "a key marks two as rejects",
                [&] {
                    select({ 5, 6 }), press(KeyPress::digit3);
                } },
            { "photos taken out of the library",
                [&] { m.requestDeleteRejected(), m.deleteSelectedRejected(false); } },
        };

        // The number of listed photos is compared along with the edits, so that taking photos out
        // of the library, and getting them back by undo, is noticed too.
        struct State {
            std::unordered_map<std::string, PhotoEdit> edits;
            std::size_t listed = 0;
            bool operator==(const State&) const = default;
        };
        const auto now = [&] { return State { m.edits(), m.photos().size() }; };
        std::vector<State> before;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // Taken before the step runs and kept only for undoable steps, which makes the before
            // list match the model's history entry for entry.
            const State start = now();
            step.run();
            if (step.undoable) {
                EXPECT_NE(now(), start) << "the step changes something";
                before.push_back(start);
            }
            expectFileHoldsTheModel();
        }
        // Runs backwards through the recorded states. A step that had pushed one entry too many or
        // too few would put all the undos beneath it out of line with their states.
        for (std::size_t undone = 1; !before.empty(); ++undone) {
            SCOPED_TRACE("undo " + std::to_string(undone));
            m.undoLastChange();
            EXPECT_EQ(now(), before.back());
            before.pop_back();
            expectFileHoldsTheModel();
        }

        // Deleting from disk empties the history; the file follows all the same.
        select({ 4 }), press(KeyPress::digit3);
        // Passing true removes the file as well, so expected() no longer counts photo 4 as hidden.
        m.requestDeleteRejected(), m.deleteSelectedRejected(true);
        ASSERT_FALSE(files::exists(id(4)));
        expectFileHoldsTheModel();
        select({ 1 }), press(KeyPress::digit3);
        // Only the mark on photo 1 was made after the history was emptied, so this call takes it
        // back and the following one has to cope with an empty history.
        m.undoLastChange();
        m.undoLastChange(); // nothing left
        EXPECT_FALSE(m.edits().contains(id(1)));
        expectFileHoldsTheModel();
    }

} // namespace
} // namespace norvane::test
