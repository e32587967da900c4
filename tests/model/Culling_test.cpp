/*
 * Drives the culling model as the user interface would, with clicks, keys, filters, marquees and
 * delete requests, and reads the outcome back from its selection, edits and alerts. The fixture
 * fills a folder with numbered photos, creates the model and opens the folder, after which tests
 * name photos by number. What must outlast the model is checked in the catalog file or by building
 * a second model on the same folder. Tests that need special files or cached data put them in
 * place before the step that reads them, and several later checks depend on the selection left by
 * earlier clicks.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/KeyPress.h"

#include "l10n/L10n.h"
#include "store/LuminanceStore.h"

#include <QtCore/qnamespace.h>

#include <cerrno>

namespace norvane::test {
namespace {

    class CullingTest : public ModelTest {
    protected:
        /// Opens a folder of `count` photos p01.jpg … and returns it.
        std::string openPhotos(int count)
        {
            // The photos have to exist before the folder is opened, since opening is what builds
            // the list.
            m_folder = makeFolder("Shoot", photoFileNames(count));
            makeModel();
            open(m_folder);
            return m_folder;
        }

        // Both helpers build the first `number` names and take the last, so 6 gives p06.jpg.
        // Numbers start at 1; with 0 the list would be empty and back() undefined.
        std::string id(int number) const { return idOf(photoFileNames(number).back()); }
        std::string name(int number) const { return photoFileNames(number).back(); }

        // A plain click makes the photo the whole selection. With `extending` it toggles that one
        // photo, so a second extending click takes it out again.
        void click(int number, bool extending = false)
        {
            model->handlePhotoClick(id(number), extending);
        }

        // Clicks without extending, so every number is marked by its own setStatus call and gets
        // its own undo step. With no filter hiding marked photos, the last number stays as the
        // only selected photo.
        void mark(std::initializer_list<int> numbers, PhotoStatus status)
        {
            for (int number : numbers) {
                click(number);
                model->setStatus(status);
            }
        }

        // Names in the order of the filtered list, for tests where the current filter hides part
        // of the folder.
        std::vector<std::string> visibleNames() const
        {
            std::vector<std::string> names;
            for (const PhotoItem& photo : model->filteredPhotos())
                names.push_back(photo.name);
            return names;
        }

        std::string m_folder;
    };

    TEST_F(CullingTest, markingUnderTheUndecidedFilterStepsToTheNextPhoto)
    {
        openPhotos(8);
        AppModel& m = *model;
        m.setFilter(PhotoFilter::undecided);
        // Marking photo 5 takes it out of the undecided list, leaving seven of eight. The photo
        // that followed it, 6, becomes current and is the only one selected.
        click(5);
        m.setStatus(PhotoStatus::picked);
        EXPECT_EQ(currentName(), name(6));
        EXPECT_EQ(m.filteredPhotos().size(), 7u);
        EXPECT_EQ(selectedNames(), std::vector<std::string> { name(6) });

        // The visible list is now 1 to 4 and 6 to 8. Photo 8 has no successor, so the step goes
        // back to 7.
        click(8);
        m.setStatus(PhotoStatus::rejected);
        EXPECT_EQ(currentName(), name(7)) << "the new last one";

        // Photo 7 is undecided, so this filter hides it and the current photo moves to 5, the only
        // picked one. Unmarking 5 then empties the list, and current photo and selection are both
        // cleared.
        m.setFilter(PhotoFilter::picked);
        EXPECT_EQ(currentName(), name(5));
        m.setStatus(PhotoStatus::undecided);
        EXPECT_FALSE(m.selectedPhotoID()) << "the only visible photo left";
        EXPECT_TRUE(m.selectedPhotoIDs().empty());
        EXPECT_FALSE(m.edits().contains(id(5)))
            << "undecided without adjustments leaves the catalog";
    }

    TEST_F(CullingTest, markingIsOneUndoStepAndSavesAtOnceOnlyWhenSomethingChanges)
    {
        openPhotos(4);
        AppModel& m = *model;
        mark({ 1 }, PhotoStatus::picked);
        EXPECT_NE(readText(catalogPath()).find(name(1)), std::string::npos);

        ::unlink(catalogPath().c_str());
        // Photo 1 is still selected and already picked. The catalog was deleted just before, so
        // any save, even of identical content, would bring the file back.
        m.setStatus(PhotoStatus::picked);
        EXPECT_FALSE(files::exists(catalogPath())) << "re-marking writes nothing";

        // Selects photo 2, undecided, together with photo 1, picked. Mixed statuses have no common
        // value, so the common status is nullopt until both are rejected.
        click(2);
        click(1, true);
        EXPECT_EQ(m.selectedCommonStatus(), std::nullopt);
        m.setStatus(PhotoStatus::rejected);
        EXPECT_EQ(m.edit(id(1)).status, PhotoStatus::rejected);
        EXPECT_EQ(m.edit(id(2)).status, PhotoStatus::rejected);
        EXPECT_EQ(m.selectedCommonStatus(), PhotoStatus::rejected);
        EXPECT_TRUE(files::exists(catalogPath()));

        // The first undo restores both photos from one step, each to its own earlier status. The
        // second goes straight to the state before the first mark and saves again, which is why
        // the name is gone from the catalog.
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).status, PhotoStatus::picked);
        EXPECT_EQ(m.edit(id(2)).status, PhotoStatus::undecided);
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).status, PhotoStatus::undecided) << "the re-mark made no step";
        EXPECT_TRUE(m.edits().empty());
        EXPECT_EQ(readText(catalogPath()).find(name(1)), std::string::npos);
    }

    TEST_F(CullingTest, setStatusPublishesTheEditsOnce)
    {
        openPhotos(6);
        AppModel& m = *model;
        int editsChanges = 0;
        // Connected after the folder is open, so signals sent while loading are not counted.
        QObject::connect(&m, &AppModel::editsChanged, [&] { ++editsChanges; });
        int photosChanges = 0;
        QObject::connect(&m, &AppModel::photosChanged, [&] { ++photosChanges; });
        // Six photos change in one call; a signal for each photo would give 6 instead of 1. The
        // list itself is the same, so photosChanged must stay silent.
        m.selectAllVisible();
        m.setStatus(PhotoStatus::picked);
        EXPECT_EQ(editsChanges, 1);
        EXPECT_EQ(photosChanges, 0);
        EXPECT_EQ(m.count(PhotoFilter::picked), 6);
    }

    TEST_F(CullingTest, keysMatchPhysicalKeysAndTheirModifiers)
    {
        openPhotos(3);
        AppModel& m = *model;
        constexpr unsigned shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                           alt = Qt::AltModifier, meta = Qt::MetaModifier,
                           keypad = Qt::KeypadModifier;
        // X11 key codes are evdev codes + 8.
        struct Case {
            const char* what;
            // keyPressFromQt takes the native scan code, the Qt key and the modifiers. The 1 key,
            // for example, is evdev code 2, passed as 2 + 8 = 10.
            KeyPress key;
            bool consumed;
            // nullopt means the row must leave the status exactly as it found it.
            std::optional<PhotoStatus> status; ///< of photo 1 afterwards
        };
        // The order of the rows matters, because photo 1 carries its status from one row to the
        // next: picked, undecided, rejected, undecided, picked and so on. A scan code of 0 makes
        // the Qt key decide, so End and Down with the keypad modifier stand for 1 and 2. Ctrl+A
        // has to be last, since each row begins with a click that reduces the selection to photo
        // 1.
        const std::vector<Case> cases = {
            { "Shift+1", keyPressFromQt(2 + 8, Qt::Key_Exclam, shift), true, PhotoStatus::picked },
            { "Ctrl+1", keyPressFromQt(2 + 8, Qt::Key_1, ctrl), false, std::nullopt },
            { "Alt+1", keyPressFromQt(2 + 8, Qt::Key_1, alt), false, std::nullopt },
            { "Meta+1", keyPressFromQt(2 + 8, Qt::Key_1, meta), false, std::nullopt },
            { "2 on an AZERTY layout", keyPressFromQt(3 + 8, Qt::Key_Eacute, 0), true,
                PhotoStatus::undecided },
            { "keypad 3", keyPressFromQt(81 + 8, Qt::Key_3, keypad), true, PhotoStatus::rejected },
            { "keypad 2", keyPressFromQt(80 + 8, Qt::Key_2, keypad), true, PhotoStatus::undecided },
            { "keypad 1, no scan code", keyPressFromQt(0, Qt::Key_End, keypad), true,
                PhotoStatus::picked },
            { "keypad 2 with Num Lock off, no scan code", keyPressFromQt(0, Qt::Key_Down, keypad),
                true, PhotoStatus::undecided },
            { "Shift+1, no scan code", keyPressFromQt(0, Qt::Key_Exclam, shift), true,
                PhotoStatus::picked },
            { "X with Caps Lock's capital", keyPressFromQt(45 + 8, Qt::Key_X, shift), true,
                PhotoStatus::rejected },
            { "U", keyPressFromQt(22 + 8, Qt::Key_U, 0), true, PhotoStatus::undecided },
            { "P", keyPressFromQt(25 + 8, Qt::Key_P, 0), true, PhotoStatus::picked },
            { "Ctrl+Shift+A", keyPressFromQt(30 + 8, Qt::Key_A, ctrl | shift), false,
                std::nullopt },
            { "Ctrl+Q", keyPressFromQt(16 + 8, Qt::Key_Q, ctrl), false, std::nullopt },
            { "F1", keyPressFromQt(59 + 8, Qt::Key_F1, 0), false, std::nullopt },
            { "Ctrl+V without copied adjustments", keyPressFromQt(47 + 8, Qt::Key_V, ctrl), false,
                std::nullopt },
            { "Backspace", keyPressFromQt(14 + 8, Qt::Key_Backspace, 0), true, std::nullopt },
            { "Delete", keyPressFromQt(111 + 8, Qt::Key_Delete, 0), true, std::nullopt },
            { "Ctrl+A", keyPressFromQt(30 + 8, Qt::Key_A, ctrl), true, std::nullopt },
        };
        for (const Case& c : cases) {
            // Resets what an earlier row may have left. An open alert or delete dialog makes the
            // model ignore photo keys, so one left standing would make later rows fail.
            click(1);
            m.setAlert(std::nullopt);
            m.setShowDeleteOptions(false);
            const PhotoStatus before = m.edit(id(1)).status;
            // A status row proves its key only when the photo had another status before it.
            if (c.status) {
                EXPECT_NE(before, *c.status) << c.what << ": reorder the rows";
            }
            EXPECT_EQ(m.handleKeyEvent(c.key), c.consumed) << c.what;
            EXPECT_EQ(m.edit(id(1)).status, c.status.value_or(before)) << c.what;
        }
        EXPECT_EQ(selectedNames().size(), 3u) << "Ctrl+A selected every visible photo";

        // A marquee that hits nothing and does not extend clears the selection, which the next two
        // key checks need.
        m.selectPhotosInMarquee({}, false);
        ASSERT_FALSE(m.selectedPhotoID());
        EXPECT_FALSE(m.handleKeyEvent(keyPressFromQt(46 + 8, Qt::Key_C, ctrl)))
            << "Ctrl+C without a photo";
        // With no current photo there is no position to step from, so the arrow selects the first
        // photo and still counts as consumed.
        EXPECT_TRUE(m.handleKeyEvent(keyPressFromQt(0, Qt::Key_Right, 0)))
            << "an arrow with nothing selected";
        EXPECT_EQ(currentName(), name(1));
    }

    TEST_F(CullingTest, photoKeysDoNothingWhileADecisionCardAModalWindowOrATextFieldIsUp)
    {
        openPhotos(3);
        AppModel& m = *model;
        const KeyPress one = keyPressFromQt(2 + 8, Qt::Key_1, 0);
        const KeyPress right = keyPressFromQt(106 + 8, Qt::Key_Right, 0);
        const std::vector<std::pair<const char*, std::function<void(bool)>>> blockers = {
            { "delete dialog", [&](bool on) { m.setShowDeleteOptions(on); } },
            { "auto-brighten card", [&](bool on) { m.setShowAutoBrightenConfirm(on); } },
            { "export panel", [&](bool on) { m.setShowExportPanel(on); } },
            { "preset prompt",
                [&](bool on) {
                    m.setPresetPrompt(on
                            ? std::optional(PresetPrompt(PresetPrompt::Save { id(1), "x" }))
                            : std::nullopt);
                } },
            { "alert",
                [&](bool on) {
                    m.setAlert(on ? std::optional(AppAlert("t", "m")) : std::nullopt);
                } },
            { "modal window", [&](bool on) { platform->modalWindow = on; } },
            { "text field", [&](bool on) { platform->textFocused = on; } },
        };
        for (const auto& [what, set] : blockers) {
            set(true);
            // One key would change a status and the other the current photo, so both kinds of
            // action are checked. A blocked key must also return false, not just do nothing.
            EXPECT_FALSE(m.handleKeyEvent(one)) << what;
            EXPECT_FALSE(m.handleKeyEvent(right)) << what;
            EXPECT_EQ(m.edit(id(1)).status, PhotoStatus::undecided) << what;
            EXPECT_EQ(currentName(), name(1)) << what;
            set(false);
        }
        // With every blocker off again, the same key works. This shows that the refusals came from
        // the blockers and not from the key press itself.
        EXPECT_TRUE(m.handleKeyEvent(right));
        EXPECT_EQ(currentName(), name(2));
    }

    TEST_F(CullingTest, photoKeysActUnderTheSettingsAndTheExportCancelConfirmation)
    {
        openPhotos(3);
        AppModel& m = *model;
        const KeyPress one = keyPressFromQt(2 + 8, Qt::Key_1, 0);
        const KeyPress three = keyPressFromQt(4 + 8, Qt::Key_3, 0);
        const KeyPress right = keyPressFromQt(106 + 8, Qt::Key_Right, 0);

        // Unlike the blockers in the previous test, the open settings let both marking and moving
        // through.
        m.setShowSettings(true);
        EXPECT_TRUE(m.handleKeyEvent(one));
        EXPECT_EQ(m.edit(id(1)).status, PhotoStatus::picked);
        EXPECT_TRUE(m.handleKeyEvent(right));
        EXPECT_EQ(currentName(), name(2));
        m.setShowSettings(false);

        // The destination has to be set before beginExport, so that the export gets under way and
        // there is something to cancel.
        platform->chosenFolder = makeFolder("Out", {});
        m.beginExport(ExportScope::all);
        m.requestCancelExport();
        // An assertion that stops the test, because the key press below proves nothing unless the
        // question is open.
        ASSERT_TRUE(m.showExportCancelConfirm());
        // Photo 2 is current since the right arrow above, so the rejection lands there.
        EXPECT_TRUE(m.handleKeyEvent(three));
        EXPECT_EQ(m.edit(id(2)).status, PhotoStatus::rejected);
        EXPECT_TRUE(m.showExportCancelConfirm()) << "the key left the question open";
    }

    TEST_F(CullingTest, arrowsMoveAlongTheVisibleGridOfFourColumns)
    {
        // Ten photos in four columns give indexes 0 to 3, 4 to 7 and a short last row with 8 and
        // 9.
        openPhotos(10);
        AppModel& m = *model;
        int currentChanges = 0;
        QObject::connect(&m, &AppModel::selectedPhotoIDChanged, [&] { ++currentChanges; });

        click(8); // index 7: row 1, column 3
        // Index 7 plus 4 would be 11, past the end, so the move stops at index 9, which is photo
        // 10.
        m.moveSelectionByRow(1);
        EXPECT_EQ(currentName(), name(10)) << "the short last row has no column 3";
        m.moveSelection(1);
        EXPECT_EQ(currentName(), name(10));
        // From index 9 one row up is 9 - 4 = 5, photo 6. The column of photo 8, where the moves
        // began, is not remembered.
        m.moveSelectionByRow(-1);
        EXPECT_EQ(currentName(), name(6)) << "index 9 is column 1";

        click(3);
        // Taken after the click, so the signal from selecting photo 3 is left out of the count.
        const int before = currentChanges;
        // Photo 3 is in the top row. The three moves together bring the current photo from 3 to 1
        // with a single change signal, so a move that ends where it began must not emit.
        m.moveSelectionByRow(-1);
        m.moveSelection(-100);
        EXPECT_EQ(currentName(), name(1));
        m.moveSelection(-1);
        EXPECT_EQ(currentChanges, before + 1);
        EXPECT_EQ(selectedNames(), std::vector<std::string> { name(1) });
        m.moveSelection(100);
        EXPECT_EQ(currentName(), name(10));
    }

    TEST_F(CullingTest, anArrowFromAHiddenCurrentPhotoSelectsTheFirstVisible)
    {
        openPhotos(6);
        AppModel& m = *model;
        // Only photos 3 and 5 get an adjustment, so they alone pass the edited filter set below.
        m.setAdjustmentValue(0.5, id(3), EditField::exposure);
        m.setAdjustmentValue(0.5, id(5), EditField::exposure);
        m.setFilter(PhotoFilter::edited);
        click(5);
        // The reset makes photo 5 unedited and so hides it, but it stays current, whereas marking
        // a photo out of the filter moves on. The arrow then has no visible position to start from
        // and takes the first visible photo, 3.
        m.resetCurrentAdjustments();
        EXPECT_EQ(currentName(), name(5)) << "resetting does not move the current photo";
        EXPECT_EQ(visibleNames(), std::vector<std::string> { name(3) });
        m.moveSelection(1);
        EXPECT_EQ(currentName(), name(3));
        EXPECT_EQ(selectedNames(), std::vector<std::string> { name(3) });
    }

    TEST_F(CullingTest, clicksAndTheMarqueeBuildTheSelection)
    {
        openPhotos(6);
        AppModel& m = *model;
        click(2);
        click(4, true);
        click(6, true);
        EXPECT_EQ(currentName(), name(6));
        EXPECT_EQ(m.selectedCount(), 3);
        // The second extending click removes the current photo from the selection, so another
        // selected photo has to become current. Removing the last two the same way leaves no
        // current photo.
        click(6, true);
        EXPECT_EQ(currentName(), name(2)) << "the first remaining visible photo";
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { name(2), name(4) }));
        click(4, true);
        click(2, true);
        EXPECT_FALSE(m.selectedPhotoID());
        EXPECT_EQ(m.selectedCount(), 0);

        // An ID that is not in the list is ignored and does not select anything.
        m.handlePhotoClick(m_folder + "/nothing.jpg", false);
        EXPECT_FALSE(m.selectedPhotoID());

        // The unknown path is dropped from the hits, and the first photo hit becomes current.
        m.selectPhotosInMarquee({ id(3), id(4), "/elsewhere.jpg" }, false);
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { name(3), name(4) }));
        EXPECT_EQ(currentName(), name(3));
        // Extending with no hits keeps the selection; without extending, the same empty marquee
        // clears it, as checked further down.
        m.selectPhotosInMarquee({}, true);
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { name(3), name(4) }));
        // The hit is added to the selection, giving 1, 3 and 4. Photo 1 comes first in the list,
        // but photo 3 remains current.
        m.selectPhotosInMarquee({ id(1) }, true);
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { name(1), name(3), name(4) }));
        EXPECT_EQ(currentName(), name(3)) << "the current photo stays when it is hit";
        // Without extending, the hits replace the selection, so photo 3 loses its place as current
        // to 5.
        m.selectPhotosInMarquee({ id(5) }, false);
        EXPECT_EQ(currentName(), name(5));
        m.selectPhotosInMarquee({}, false);
        EXPECT_FALSE(m.selectedPhotoID());
        EXPECT_TRUE(m.selectedPhotoIDs().empty());
        m.selectPhotosInMarquee({}, true);
        EXPECT_TRUE(m.selectedPhotoIDs().empty());
    }

    TEST_F(CullingTest, theFilterRepairsTheSelection)
    {
        openPhotos(5);
        AppModel& m = *model;
        mark({ 2, 4 }, PhotoStatus::picked);
        // Leads to photos 1 and 4 selected with 1 as current: the selection goes {1}, {1, 4}, {4},
        // {1, 4}, and the photo added last is current. The picked filter then hides the current
        // photo but not the other selected one.
        click(1);
        click(4, true);
        click(1, true);
        click(1, true);
        EXPECT_EQ(currentName(), name(1));
        m.setFilter(PhotoFilter::picked);
        EXPECT_EQ(selectedNames(), std::vector<std::string> { name(4) });
        EXPECT_EQ(currentName(), name(4));
        // Positions count from 1 in the full list: photo 4 gives 4, although it is second among
        // the picked photos. With no current photo the result is 0.
        EXPECT_EQ(m.selectedPhotoIndex(), 4) << "counted in the whole list";
        EXPECT_EQ(m.count(PhotoFilter::picked), 2);
        EXPECT_EQ(m.count(PhotoFilter::undecided), 3);
        m.setFilter(PhotoFilter::undecided);
        EXPECT_EQ(currentName(), name(1)) << "nothing selected is visible: the first visible photo";
        m.setFilter(PhotoFilter::rejected);
        EXPECT_FALSE(m.selectedPhotoID());
        EXPECT_EQ(m.selectedPhotoIndex(), 0);
    }

    TEST_F(CullingTest, removingFromTheLibraryIsUndoneWhole)
    {
        const std::string folder = makeFolder("Shoot", photoFileNames(5));
        std::optional<files::FileStat> stat = files::stat(folder + "/p03.jpg");
        // Cached before the model is created, with the file's real size and modification time. An
        // entry that did not match the file would not be used, and the later lookup of 0.25 would
        // have nothing to find. This is why openPhotos, which makes the folder and the model in
        // one go, is not used here.
        LuminanceStore(home.file("data/luminance.json"))
            .save({ { folder + "/p03.jpg",
                { 0.25, stat->size, Date::fromUnixNanoseconds(stat->modifiedNs) } } });
        makeModel();
        open(folder);
        m_folder = folder;
        AppModel& m = *model;
        // An adjustment besides the status, so that undo has to bring back the complete edit of
        // photo 3.
        m.setAdjustmentValue(0.7, id(3), EditField::exposure);
        mark({ 2, 3 }, PhotoStatus::rejected);
        // Selects all five, then takes photo 3 out and puts it back, which makes it current
        // without narrowing the selection.
        m.selectAllVisible();
        click(3, true);
        click(3, true);
        EXPECT_EQ(currentName(), name(3));
        m.requestDeleteRejected();
        ASSERT_TRUE(m.showDeleteOptions());
        // Five photos are selected, but only the rejected ones among them, 2 and 3, become
        // targets.
        EXPECT_EQ(m.deleteDialogMode(), DeleteDialogMode::rejectedSelection);
        EXPECT_EQ(m.deleteTargetIDs(), (std::unordered_set<std::string> { id(2), id(3) }));

        // Copies, because the deletion changes the model's own edits and selection.
        const std::unordered_map<std::string, PhotoEdit> editsBefore = m.edits();
        const std::unordered_set<std::string> selectionBefore = m.selectedPhotoIDs();
        // With false the photos only leave the list; true also deletes the files from disk.
        m.deleteSelectedRejected(false);
        EXPECT_FALSE(m.showDeleteOptions());
        EXPECT_TRUE(m.deleteTargetIDs().empty());
        EXPECT_EQ(photoNames(), (std::vector<std::string> { name(1), name(4), name(5) }));
        EXPECT_FALSE(m.edits().contains(folder + "/p03.jpg"));
        EXPECT_TRUE(m.luminance().empty());
        EXPECT_EQ(m.recentFolders().front().photoCount, 3);
        EXPECT_TRUE(files::exists(folder + "/p03.jpg")) << "the files stay";
        EXPECT_NE(readText(catalogPath()).find("hiddenPhotoIDs"), std::string::npos);
        // The selection keeps its remaining members after photos 2 and 3 are taken out.
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { name(1), name(4), name(5) }));

        // One undo has to restore the list, the edits, the luminance, the selection, the current
        // photo and the count of the recent folder.
        m.undoLastChange();
        EXPECT_EQ(photoNames(), photoFileNames(5));
        EXPECT_EQ(m.edits(), editsBefore);
        EXPECT_EQ(m.luminance().at(folder + "/p03.jpg"), 0.25);
        EXPECT_EQ(m.selectedPhotoIDs(), selectionBefore);
        EXPECT_EQ(currentName(), name(3));
        EXPECT_EQ(m.recentFolders().front().photoCount, 5);

        // Reopened, nothing is hidden any more.
        open(folder);
        EXPECT_EQ(photoNames().size(), 5u);
    }

    TEST_F(CullingTest, aHiddenPhotoStaysOutOfTheFolder)
    {
        openPhotos(3);
        AppModel& m = *model;
        // A direct request names its photo and does not need it to be rejected; photo 2 is still
        // undecided here.
        m.requestDeletePhoto(id(2));
        EXPECT_EQ(m.deleteDialogMode(), DeleteDialogMode::directPhoto);
        m.deleteSelectedRejected(false);
        // A second model has none of the first one's memory, so the hidden state can only come
        // from what was saved.
        makeModel();
        open(m_folder);
        EXPECT_EQ(photoNames(), (std::vector<std::string> { name(1), name(3) }));
    }

    TEST_F(CullingTest, deleteRequestsNeedTargets)
    {
        openPhotos(5);
        AppModel& m = *model;
        // Photos that were never marked cannot be rejected, so this request ends in an alert
        // instead of the dialog.
        m.requestDeleteRejected();
        EXPECT_FALSE(m.showDeleteOptions());
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("没有选中的废片"));
        m.requestDeletePhoto(m_folder + "/nothing.jpg");
        EXPECT_FALSE(m.showDeleteOptions());
        // No request set any targets, so even deletion from disk leaves all five photos in place.
        m.deleteSelectedRejected(true);
        EXPECT_EQ(photoNames().size(), 5u);
    }

    TEST_F(CullingTest, deletingFromDiskRemovesOnlyFilesAndLinks)
    {
        openPhotos(5);
        AppModel& m = *model;
        // p02 has become a folder with a file in it, p03 is gone, p04 is now a link.
        ::unlink((m_folder + "/p02.jpg").c_str());
        files::createDirectories(m_folder + "/p02.jpg");
        writeText(m_folder + "/p02.jpg/keep.txt", "keep");
        ::unlink((m_folder + "/p03.jpg").c_str());
        writeText(home.path() + "/target.jpg", "t");
        ::unlink((m_folder + "/p04.jpg").c_str());
        ASSERT_EQ(
            ::symlink((home.path() + "/target.jpg").c_str(), (m_folder + "/p04.jpg").c_str()), 0);

        // The files were swapped after the folder was opened, so the model still lists all five
        // photos and can mark the changed ones.
        mark({ 1, 2, 3, 4 }, PhotoStatus::rejected);
        m.setFilter(PhotoFilter::rejected);
        m.selectAllVisible();
        m.requestDeleteRejected();
        m.deleteSelectedRejected(true);

        // Photos 1 and 4 are removed, and 3, whose file was already gone, also counts as deleted.
        // Only the folder at p02 fails, which gives the 3 and 1 in the message. Photo 5 was never
        // a target.
        EXPECT_EQ(photoNames(), (std::vector<std::string> { name(2), name(5) }));
        EXPECT_FALSE(files::exists(m_folder + "/p01.jpg"));
        // With false, stat looks at the link itself instead of following it, so an empty result
        // means that the link is gone.
        EXPECT_FALSE(files::stat(m_folder + "/p04.jpg", false)) << "the link is removed";
        EXPECT_TRUE(files::exists(home.path() + "/target.jpg")) << "not what it points to";
        EXPECT_TRUE(files::exists(m_folder + "/p02.jpg/keep.txt")) << "a folder is never removed";
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("部分删除成功"));
        EXPECT_EQ(m.alert()->message,
            L10n::format(
                "已从硬盘删除 %@ 张，%@ 张失败。失败的照片仍保留在程序中。", { "3", "1" }));
        EXPECT_EQ(m.recentFolders().front().photoCount, 2);
        EXPECT_EQ(m.edit(id(2)).status, PhotoStatus::rejected) << "a failed photo keeps its edit";

        // Photo 2 still has its rejected status, so an undo step left in the history would show up
        // as a difference here.
        const std::unordered_map<std::string, PhotoEdit> edits = m.edits();
        m.undoLastChange();
        EXPECT_EQ(m.edits(), edits) << "the undo history is gone";
    }

    TEST_F(CullingTest, whenEveryRemovalFailsNothingChangesAndTheFirstFailureIsNamed)
    {
        openPhotos(4);
        AppModel& m = *model;
        // Puts folders where the two files were, which makes their removal fail. Photo 3 is
        // replaced first, yet photo 2 is the one named in the message.
        for (int number : { 3, 2 }) {
            ::unlink((m_folder + "/" + name(number)).c_str());
            files::createDirectories(m_folder + "/" + name(number));
        }
        mark({ 2, 3 }, PhotoStatus::rejected);
        click(2);
        click(3, true);
        m.requestDeleteRejected();
        m.deleteSelectedRejected(true);
        EXPECT_EQ(photoNames(), photoFileNames(4));
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("删除失败"));
        // The cause in the interface language; the name is already in the message.
        EXPECT_EQ(
            m.alert()->message, "2 张照片没有删除成功。第一个错误：" + name(2) + "：是一个文件夹");
        // Takes back the last mark, the rejection of photo 3. The failed deletion neither added a
        // step of its own nor cleared the earlier ones.
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(3)).status, PhotoStatus::undecided) << "the undo history stays";
    }

} // namespace
} // namespace norvane::test
