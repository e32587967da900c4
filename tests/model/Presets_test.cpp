/*
 * Exercises the preset operations of AppModel end to end: a call changes the library in memory,
 * may move the preferred folder, and writes the preset file, and the tests check these against
 * each other. The fixture opens a folder of three photos on a new model before each test, so
 * saving has listed photos to take a look from and applying has photos to select. Its helpers look
 * folders up by id again on each call, because a change to the library invalidates what was read
 * earlier. Refusals show as false or an empty optional.
 */
#include "ModelTestSupport.h"
#include "TypedNameCases.h"

#include "l10n/L10n.h"
#include "presets/PresetStore.h"

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    class PresetsTest : public ModelTest {
    protected:
        // The photo files must exist before the model opens the folder, and the model must exist
        // before open() is called.
        void SetUp() override
        {
            m_folder = makeFolder("P", photoFileNames(3));
            makeModel();
            open(m_folder);
        }

        // Counts from one: id(2) takes the last of two generated names, the second photo. Only 1
        // to 3 name files that SetUp() made.
        std::string id(int number) const { return m_folder + "/" + photoFileNames(number).back(); }
        std::string presetsPath() { return home.file("data/presets.json"); }

        // Returns a reference into the current library, so it must not be kept across a change;
        // tests that compare before and after copy the preset instead. An unknown id throws, which
        // fails the test at once.
        const PresetFolder& folder(const Uuid& folderID) const
        {
            for (const PresetFolder& entry : model->presetLibrary().folders) {
                if (entry.id == folderID)
                    return entry;
            }
            throw std::runtime_error("no such folder");
        }

        std::vector<std::string> folderNames() const
        {
            std::vector<std::string> names;
            for (const PresetFolder& entry : model->presetLibrary().folders)
                names.push_back(entry.name);
            return names;
        }

        std::vector<std::string> presetNames(const Uuid& folderID) const
        {
            std::vector<std::string> names;
            for (const PhotoPreset& preset : folder(folderID).presets)
                names.push_back(preset.name);
            return names;
        }

        /// A preset imported under exactly this name into the folder.
        Uuid imported(const std::string& name, const Uuid& folderID, double exposure = 0.5)
        {
            // Only the exposure is set, so a copied edit can be recognised by that one value.
            PhotoEdit edit;
            edit.exposure = exposure;
            EXPECT_TRUE(model->addImportedPreset(name, edit, folderID));
            // An import goes to the end of its folder, so the last preset is the new one. The id
            // is returned by value and stays usable after later changes. If the name was taken,
            // the stored name carries a number.
            return folder(folderID).presets.back().id;
        }

        std::string m_folder;
    };

    TEST_F(PresetsTest, namesAreTrimmedByUnicodeRules)
    {
        AppModel& m = *model;
        // A case without a stored name is one the model must refuse. The accepted names must
        // differ from each other once trimmed, or a later one would get a number and miss its
        // expected spelling.
        for (const test::TypedNameCase& c : test::typedNameCases) {
            SCOPED_TRACE(c.typed);
            std::optional<Uuid> created = m.createPresetFolder(c.typed);
            ASSERT_EQ(created.has_value(), c.stored.has_value());
            if (created) {
                EXPECT_EQ(folder(*created).name, *c.stored);
            }
        }
        // Exactly four cases of the table are accepted, so adding an accepted case there changes
        // this count.
        EXPECT_EQ(folderNames().size(), 4u);

        const Uuid target = m.presetLibrary().folders.front().id;
        // U+3000 is the ideographic space, which trimming by ASCII rules would leave as a
        // one-character name.
        EXPECT_FALSE(m.savePreset("\u3000 \n", target, id(1)));
        // U+2028 is the line separator, also blank by Unicode rules. The import runs first, as an
        // argument, so the rename is refused for its name and not for a missing preset.
        EXPECT_FALSE(m.renamePreset(imported("x", target), "\u2028"));
    }

    TEST_F(PresetsTest, uniqueNamesCountFromTwoAndIgnoreExistingNumbers)
    {
        AppModel& m = *model;
        // Without this precondition the check after the refused name would prove nothing.
        ASSERT_FALSE(files::exists(presetsPath()));
        EXPECT_FALSE(m.createPresetFolder(" \n "));
        EXPECT_FALSE(files::exists(presetsPath())) << "a refused name writes nothing";

        std::vector<Uuid> portraits;
        for (int i = 0; i < 3; ++i) {
            portraits.push_back(*m.createPresetFolder("Portraits"));
            // Each newly created folder becomes the preferred one.
            EXPECT_EQ(m.preferredPresetFolderID(), portraits.back());
        }
        // Names are compared with case, so the lower-case spelling is free and gets no number.
        m.createPresetFolder("portraits");
        EXPECT_EQ(folderNames(),
            (std::vector<std::string> { "Portraits", "Portraits 2", "Portraits 3", "portraits" }));

        const Uuid f = portraits[0];
        imported("Warm", f);
        const Uuid warm2 = imported("Warm 2", f);
        // The number is added to the whole name. "Warm 2" is taken, so the result is "Warm 2 2"
        // and not "Warm 3".
        imported("Warm 2", f);
        imported("warm", f);
        EXPECT_EQ(
            presetNames(f), (std::vector<std::string> { "Warm", "Warm 2", "Warm 2 2", "warm" }));

        // Canonically equivalent spellings are one name.
        imported("Caf\u00e9", f);
        imported("Cafe\u0301", f);
        // Only the comparison treats both spellings alike; the stored name keeps the decomposed
        // letters it was given.
        EXPECT_EQ(presetNames(f).back(), "Cafe\u0301 2");

        const Uuid warm = folder(f).presets[0].id;
        // A copy is inserted right behind its source. The second copy therefore lands at index 1
        // and pushes the first to index 2, which also moves "Warm 2" from index 1 to index 3.
        ASSERT_TRUE(m.duplicatePreset(warm));
        ASSERT_TRUE(m.duplicatePreset(warm));
        EXPECT_EQ(presetNames(f)[1], L10n::format("%@ 副本", { "Warm" }) + " 2");
        EXPECT_EQ(presetNames(f)[2], L10n::format("%@ 副本", { "Warm" }));
        EXPECT_EQ(folder(f).presets[2].edit.exposure, 0.5);
        EXPECT_NE(folder(f).presets[2].id, warm);

        // Moves the preference away from the first folder, so that the rename below visibly brings
        // it back.
        m.setPreferredPresetFolderID(portraits[1]);
        EXPECT_TRUE(m.renamePreset(warm2, "Warm 2"));
        EXPECT_EQ(folder(f).presets[3].name, "Warm 2") << "its own name is no conflict";
        EXPECT_EQ(m.preferredPresetFolderID(), f);
        // Trimmed to "warm", which the preset imported in lower case already holds, so the result
        // is "warm 2".
        EXPECT_TRUE(m.renamePreset(warm2, " warm "));
        EXPECT_EQ(folder(f).presets[3].name, "warm 2") << "a sibling's name gets a number";
        EXPECT_FALSE(m.renamePreset(Uuid::random(), "Any"));
        EXPECT_FALSE(m.duplicatePreset(Uuid::random()));

        // What is in memory is what the file holds.
        EXPECT_EQ(PresetStore(presetsPath()).load(), m.presetLibrary());
    }

    TEST_F(PresetsTest, savingStoresTheLookAndOverwritesTheSameName)
    {
        AppModel& m = *model;
        const Uuid f = *m.createPresetFolder("Mine");
        // Created last, this folder is the preferred one, so the first save into the other folder
        // has to move the preference.
        const Uuid g = *m.createPresetFolder("Other");
        PhotoEdit look;
        look.exposure = 0.8;
        // The look mixes what a preset keeps, exposure and colour mixer, with what it must drop,
        // crop and status.
        look.hsl.saturation[4] = -0.5;
        look.crop.rotation = 10;
        look.status = PhotoStatus::rejected;
        m.updateEdit(look, id(1), false, true);

        EXPECT_TRUE(m.savePreset("  Warm ", f, id(1)));
        EXPECT_EQ(m.preferredPresetFolderID(), f);
        ASSERT_EQ(presetNames(f), (std::vector<std::string> { "Warm" }));
        // A copy, because the second save replaces the library this preset is read from.
        const PhotoPreset first = folder(f).presets[0];
        EXPECT_EQ(first.edit, look.presetSnapshot());
        EXPECT_TRUE(first.edit.crop.isNeutral());
        EXPECT_EQ(first.edit.status, PhotoStatus::undecided);

        // Moves the manual clock, so that the overwriting save gets a creation date exactly ten
        // seconds later.
        runtime->advance(10s);
        PhotoEdit other;
        other.contrast = 0.2;
        m.updateEdit(other, id(2), false, true);
        // Saving under a name taken in the folder replaces the edit and the date but keeps the id,
        // unlike an import, which would add a numbered preset.
        EXPECT_TRUE(m.savePreset("Warm", f, id(2)));
        ASSERT_EQ(folder(f).presets.size(), 1u);
        EXPECT_EQ(folder(f).presets[0].id, first.id);
        EXPECT_EQ(folder(f).presets[0].edit, other);
        EXPECT_EQ(folder(f).presets[0].createdAt.timeIntervalSinceReferenceDate,
            first.createdAt.timeIntervalSinceReferenceDate + 10);

        // Names need to be unique only within one folder, so this adds a preset and leaves the one
        // in the first folder alone.
        EXPECT_TRUE(m.savePreset("Warm", g, id(2)));
        EXPECT_EQ(presetNames(g), (std::vector<std::string> { "Warm" }));
        EXPECT_EQ(m.preferredPresetFolderID(), g);

        // Saving needs a listed photo and a known folder. It does not fall back to another folder
        // as an import does.
        EXPECT_FALSE(m.savePreset("Warm", f, "/not/listed.jpg"));
        EXPECT_FALSE(m.savePreset("Warm", Uuid::random(), id(1)));

        // A second model reads the stored file. The reference m belongs to the earlier model, so
        // the checks below go through the fixture's pointer.
        makeModel();
        EXPECT_EQ(model->presetLibrary().folders.size(), 2u) << "stored";
        // The second folder was preferred before the restart, so this shows that the choice itself
        // does not carry over.
        EXPECT_EQ(model->preferredPresetFolderID(), f) << "the first folder after a start";
    }

    TEST_F(PresetsTest, importsFindAFolder)
    {
        AppModel& m = *model;
        int changes = 0;
        QObject::connect(&m, &AppModel::presetLibraryChanged, [&changes] { ++changes; });
        PhotoEdit edit;
        edit.shadows = 0.3;
        edit.crop.scale = 1.5;
        // The hardest import: blank name, unknown folder, empty library. It creates a folder and a
        // preset under default names, where saving or renaming would refuse the blank name.
        EXPECT_TRUE(m.addImportedPreset(" ", edit, Uuid::random()));
        ASSERT_EQ(folderNames(), (std::vector<std::string> { L10n::t("我的预设") }));
        const Uuid mine = m.presetLibrary().folders[0].id;
        EXPECT_EQ(presetNames(mine), (std::vector<std::string> { L10n::t("未命名预设") }));
        EXPECT_TRUE(folder(mine).presets[0].edit.crop.isNeutral());
        EXPECT_EQ(changes, 2) << "the folder, then the preset";
        EXPECT_EQ(m.preferredPresetFolderID(), mine);

        const Uuid second = *m.createPresetFolder("Second");
        // The unknown id falls back to the preferred folder, which is the one just created and not
        // the first in the library.
        EXPECT_TRUE(m.addImportedPreset("A", edit, Uuid::random()));
        EXPECT_EQ(presetNames(second), (std::vector<std::string> { "A" }))
            << "the preferred folder";

        // A preference that matches no folder leaves only the first folder as a target, and the
        // import then makes that one preferred.
        m.setPreferredPresetFolderID(Uuid::random());
        EXPECT_TRUE(m.addImportedPreset("B", edit, std::nullopt));
        EXPECT_EQ(presetNames(mine).back(), "B") << "else the first folder";
        EXPECT_EQ(m.preferredPresetFolderID(), mine);
    }

    TEST_F(PresetsTest, deletingFoldersMovesThePreferredOne)
    {
        AppModel& m = *model;
        const Uuid a = *m.createPresetFolder("A");
        const Uuid b = *m.createPresetFolder("B");
        const Uuid c = *m.createPresetFolder("C");
        const Uuid preset = imported("x", b);
        EXPECT_TRUE(m.deletePreset(preset));
        EXPECT_FALSE(m.deletePreset(preset));
        EXPECT_TRUE(folder(b).presets.empty());

        // The preferred folder must be the one deleted here, and must not be the first, for the
        // fallback to show.
        m.setPreferredPresetFolderID(b);
        EXPECT_TRUE(m.deletePresetFolder(b));
        EXPECT_EQ(m.preferredPresetFolderID(), a);
        EXPECT_TRUE(m.deletePresetFolder(c));
        EXPECT_EQ(m.preferredPresetFolderID(), a) << "another folder leaves it alone";
        EXPECT_FALSE(m.deletePresetFolder(c));
        EXPECT_TRUE(m.deletePresetFolder(a));
        // With no folder left there is nothing to fall back to, so the preference becomes empty.
        EXPECT_FALSE(m.preferredPresetFolderID());
        EXPECT_TRUE(m.presetLibrary().folders.empty());
        EXPECT_TRUE(PresetStore(presetsPath()).load().folders.empty());
    }

    // The panels pass ids straight out of presetLibrary(); every change replaces that library,
    // so an operation must not read such an id after its own change.
    TEST_F(PresetsTest, idsTakenFromTheLibraryItselfStayValid)
    {
        AppModel& m = *model;
        m.createPresetFolder("A");
        m.createPresetFolder("B");
        // Copies, to compare with after the library has been replaced; the calls below pass ids
        // from inside the library on purpose.
        const Uuid a = m.presetLibrary().folders[0].id;
        const Uuid b = m.presetLibrary().folders[1].id;

        EXPECT_TRUE(m.savePreset("Warm", m.presetLibrary().folders[0].id, id(1)));
        EXPECT_EQ(m.preferredPresetFolderID(), a);
        EXPECT_EQ(presetNames(a), (std::vector<std::string> { "Warm" }));

        EXPECT_TRUE(m.duplicatePreset(m.presetLibrary().folders[0].presets[0].id));
        EXPECT_TRUE(m.renamePreset(m.presetLibrary().folders[0].presets[1].id, "Cool"));
        EXPECT_EQ(presetNames(a), (std::vector<std::string> { "Warm", "Cool" }));
        EXPECT_TRUE(m.deletePreset(m.presetLibrary().folders[0].presets[1].id));
        EXPECT_EQ(presetNames(a), (std::vector<std::string> { "Warm" }));

        // The preference can only move if the deleted id is compared before the library changes or
        // from a copy.
        EXPECT_TRUE(m.deletePresetFolder(m.presetLibrary().folders[0].id));
        EXPECT_EQ(m.preferredPresetFolderID(), b) << "the deleted folder was the preferred one";
        EXPECT_EQ(folderNames(), (std::vector<std::string> { "B" }));
    }

    TEST_F(PresetsTest, applyingCopiesLightAndColourAsOneStep)
    {
        AppModel& m = *model;
        const Uuid f = *m.createPresetFolder("F");
        const Uuid other = *m.createPresetFolder("G");
        PhotoPreset preset(Uuid::random(), "Look", PhotoEdit(), Date {});
        preset.edit.temperature = 0.4;
        preset.edit.hsl.luminance[1] = 0.2;
        EXPECT_TRUE(m.addImportedPreset("Look", preset.edit, f));
        // Takes the stored preset, whose id lies in the first folder. That id is how applying
        // finds the folder to prefer.
        preset = folder(f).presets[0];

        m.setPreferredPresetFolderID(other);
        // No photo is rejected, so this filter empties the list and with it the selection.
        m.setFilter(PhotoFilter::rejected);
        ASSERT_FALSE(m.selectedPhotoID());
        m.applyPreset(preset);
        EXPECT_EQ(m.preferredPresetFolderID(), other) << "nothing selected: nothing at all";
        EXPECT_TRUE(m.edits().empty());

        m.setFilter(PhotoFilter::all);
        // The second photo gets its own exposure, crop and status: the first must be overwritten
        // by the preset, the other two must survive it.
        PhotoEdit framed;
        framed.exposure = 1;
        framed.crop.rotation = 7;
        framed.status = PhotoStatus::picked;
        m.updateEdit(framed, id(2), false, true);
        m.handlePhotoClick(id(1), false);
        // The second click extends the selection, so the preset goes to both photos.
        m.handlePhotoClick(id(2), true);
        m.applyPreset(preset);
        EXPECT_EQ(m.preferredPresetFolderID(), f);
        EXPECT_EQ(m.edit(id(1)).temperature, 0.4);
        const PhotoEdit applied = m.edit(id(2));
        EXPECT_EQ(applied.temperature, 0.4);
        EXPECT_EQ(applied.exposure, 0) << "every slider comes from the preset";
        EXPECT_EQ(applied.hsl.luminance[1], 0.2);
        EXPECT_EQ(applied.crop.rotation, 7);
        EXPECT_EQ(applied.status, PhotoStatus::picked);

        // One undo takes back both photos. The first had no edit before, so its entry disappears
        // instead of staying as a neutral one.
        m.undoLastChange();
        EXPECT_FALSE(m.edits().contains(id(1)));
        EXPECT_EQ(m.edit(id(2)), framed);

        // A preset no longer in the library still applies, leaving the preferred folder.
        m.setPreferredPresetFolderID(other);
        // Same look under an id that no folder holds.
        PhotoPreset gone = preset;
        gone.id = Uuid::random();
        m.applyPreset(gone);
        EXPECT_EQ(m.edit(id(1)).temperature, 0.4);
        EXPECT_EQ(m.preferredPresetFolderID(), other);
    }

    TEST_F(PresetsTest, promptsAreRequestedForKnownTargetsOnly)
    {
        AppModel& m = *model;
        const Uuid f = *m.createPresetFolder("F");
        const Uuid preset = imported("Soft", f);
        m.requestRenamePreset(Uuid::random());
        EXPECT_FALSE(m.presetPrompt());
        m.requestRenamePreset(preset);
        ASSERT_TRUE(m.presetPrompt());
        EXPECT_EQ(m.presetPrompt()->mode,
            (PresetPrompt::Mode { PresetPrompt::Rename { preset, "Soft" } }));
        const Uuid first = m.presetPrompt()->id;
        // Replaces the rename prompt that is still open; the new prompt carries its own id, so the
        // two can be told apart.
        m.requestPresetSaveForCurrentPhoto();
        EXPECT_EQ(m.presetPrompt()->mode,
            (PresetPrompt::Mode { PresetPrompt::Save { id(1), L10n::t("未命名预设") } }));
        EXPECT_NE(m.presetPrompt()->id, first);
    }

    TEST_F(PresetsTest, aFailedWriteIsReportedAndKeptInMemory)
    {
        AppEnvironment env = environment();
        // The parent directory does not exist, which makes the write fail.
        env.stores.presets = home.path() + "/missing/presets.json";
        model = std::make_unique<AppModel>(env);
        AppModel& m = *model;
        // No photo folder is opened on this model, and creating a preset folder does not need one.
        std::optional<Uuid> created = m.createPresetFolder("Kept");
        ASSERT_TRUE(created) << "the call still succeeds";
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("预设保存失败"));
        EXPECT_FALSE(m.alert()->message.empty());
        EXPECT_EQ(folderNames(), (std::vector<std::string> { "Kept" }));
    }

} // namespace
} // namespace norvane::test
