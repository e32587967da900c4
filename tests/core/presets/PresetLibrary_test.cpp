/*
 * Exercises the edits of an in-memory preset library: creating, saving, renaming, duplicating and
 * deleting folders and presets. Edits address entries by id and report failure through an empty
 * optional or false, and several tests compare the library with a copy taken beforehand to show
 * that a refusal changed nothing. Names are trimmed and made unique within their folder, so the
 * order in which a test adds entries decides which one receives a number. Small helpers build an
 * edit and list names in display order.
 */
#include "l10n/L10n.h"
#include "presets/PresetLibrary.h"

#include "TypedNameCases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace norvane {
namespace {

    // The one non-zero mixer band makes comparisons of edits cover the colour mixer as well as the
    // plain sliders.
    PhotoEdit look(double exposure)
    {
        PhotoEdit edit;
        edit.exposure = exposure;
        edit.hsl.saturation[4] = -0.5;
        return edit;
    }

    std::vector<std::string> folderNames(const PresetLibrary& library)
    {
        std::vector<std::string> names;
        for (const PresetFolder& folder : library.folders)
            names.push_back(folder.name);
        return names;
    }

    // The folder must exist, because the lookup result is dereferenced without a check.
    std::vector<std::string> presetNames(const PresetLibrary& library, const Uuid& folderID)
    {
        std::vector<std::string> names;
        for (const PhotoPreset& preset : library.folder(folderID)->presets)
            names.push_back(preset.name);
        return names;
    }

    // Runs each typed name through creating, saving and renaming, which must agree on whether the
    // name is acceptable. An empty c.stored marks a name that has to be refused.
    TEST(PresetLibraryEdits, TypedNamesAreTrimmedByUnicodeRulesAndBlankOnesRefused)
    {
        for (const test::TypedNameCase& c : test::typedNameCases) {
            SCOPED_TRACE(c.typed);
            PresetLibrary library;
            const Uuid folder = *library.createFolder("F");
            const Uuid preset = *library.addPreset("P", folder, look(1), Date { 1 });
            // A full copy, taken after the setup and before the three attempts, so that equality
            // later proves all of them left the library alone.
            const PresetLibrary before = library;

            const std::optional<Uuid> created = library.createFolder(c.typed);
            const std::optional<Uuid> saved = library.savePreset(c.typed, folder, look(2), Date {});
            const bool renamed = library.renamePreset(preset, c.typed);
            // Asserts rather than expects, because the ids are dereferenced below when a name was
            // accepted.
            ASSERT_EQ(created.has_value(), c.stored.has_value());
            EXPECT_EQ(saved.has_value(), c.stored.has_value());
            EXPECT_EQ(renamed, c.stored.has_value());
            if (!c.stored) {
                EXPECT_EQ(library, before) << "a refused name changes nothing";
                continue;
            }
            EXPECT_EQ(library.folder(*created)->name, *c.stored);
            EXPECT_EQ(library.preset(*saved)->name, *c.stored);
            // savePreset has just stored the same name in this folder, so the renamed preset has
            // to give way and takes the number 2.
            EXPECT_EQ(library.preset(preset)->name, *c.stored + " 2") << "after the saved one";
        }

        // An import without a name gets the default one.
        PresetLibrary library;
        const Uuid folder = *library.createFolder("F");
        // U+3000 is the ideographic space, so this name is blank after trimming. Unlike
        // savePreset, addPreset accepts a blank name and substitutes the default.
        const Uuid imported = *library.addPreset(" \u3000", folder, look(1), Date {});
        EXPECT_EQ(library.preset(imported)->name, L10n::t("未命名预设"));
        EXPECT_EQ(library.preset(*library.addPreset("", folder, look(1), Date {}))->name,
            L10n::t("未命名预设") + " 2");
    }

    // Covers how a free name is found: the wanted text is tried first, then the text with " 2", "
    // 3" and so on.
    TEST(PresetLibraryEdits, UniqueNamesCountFromTwoIgnoreExistingNumbersAndCompareCanonically)
    {
        PresetLibrary library;
        std::vector<Uuid> portraits;
        for (int i = 0; i < 3; ++i)
            portraits.push_back(*library.createFolder("Portraits"));
        library.createFolder("portraits");
        EXPECT_EQ(folderNames(library),
            (std::vector<std::string> { "Portraits", "Portraits 2", "Portraits 3", "portraits" }));
        EXPECT_EQ(library.folders[0].id, portraits[0]);

        const Uuid f = portraits[0];
        // The second "Warm 2" becomes "Warm 2 2" because an existing number is treated as part of
        // the name, not counted up. "warm" is kept since case matters. The last two names are one
        // word in composed and decomposed form, so they collide, and the later one keeps its own
        // spelling in front of the number.
        for (const char* name : { "Warm", "Warm 2", "Warm 2", "warm", "Caf\u00e9", "Cafe\u0301" })
            ASSERT_TRUE(library.addPreset(name, f, look(0.5), Date {}));
        EXPECT_EQ(presetNames(library, f),
            (std::vector<std::string> {
                "Warm", "Warm 2", "Warm 2 2", "warm", "Caf\u00e9", "Cafe\u0301 2" }));

        const Uuid warm = library.folders[0].presets[0].id;
        // "Warm" and "Warm 2" are both taken in this folder, which leaves 3 as the first free
        // number.
        EXPECT_EQ(library.uniquePresetName("Warm", f), "Warm 3");
        // The third argument names the preset to leave out of the comparison, which is what a
        // rename needs.
        EXPECT_EQ(library.uniquePresetName("Warm", f, warm), "Warm")
            << "its own name is no conflict";
        EXPECT_EQ(library.uniquePresetName("Warm", portraits[1]), "Warm") << "another folder";
        EXPECT_EQ(library.uniquePresetName("Warm", Uuid::random()), "Warm") << "an unknown folder";
    }

    // Covers saving under a new name, under a name already in the folder, under the same name in
    // another folder, and into an unknown folder.
    TEST(PresetLibraryEdits, SavingStoresThePresetFormAndOverwritesTheSameName)
    {
        PresetLibrary library;
        const Uuid f = *library.createFolder("Mine");
        const Uuid g = *library.createFolder("Other");
        library.addPreset("Before", f, look(0), Date {});
        // Carries a crop and a status on top of the look, to show that neither is stored in a
        // preset.
        PhotoEdit framed = look(0.8);
        framed.crop.rotation = 10;
        framed.status = PhotoStatus::rejected;

        const Uuid first = *library.savePreset("  Caf\u00e9 ", f, framed, Date { 100 });
        // Held by value, so the checks below look at the preset as it was right after saving.
        const PhotoPreset saved = *library.preset(first);
        EXPECT_EQ(saved.name, "Caf\u00e9");
        EXPECT_EQ(saved.edit, framed.presetSnapshot());
        EXPECT_TRUE(saved.edit.crop.isNeutral());
        EXPECT_EQ(saved.edit.status, PhotoStatus::undecided);
        EXPECT_EQ(saved.createdAt, Date { 100 });
        library.addPreset("After", f, look(0), Date {});

        // The same name, spelt another way, replaces the look and the date in its place.
        const PhotoEdit other = look(-0.2);
        // Returning the first id means the entry was updated, not replaced. Its position between
        // "Before" and "After" and its original composed spelling stay, while edit and date
        // change.
        EXPECT_EQ(library.savePreset("Cafe\u0301", f, other, Date { 110 }), first);
        EXPECT_EQ(
            presetNames(library, f), (std::vector<std::string> { "Before", "Caf\u00e9", "After" }));
        EXPECT_EQ(library.preset(first)->edit, other.presetSnapshot());
        EXPECT_EQ(library.preset(first)->createdAt, Date { 110 });

        // Names are compared within one folder, so the same name in the other folder makes a new
        // preset with its own id.
        const std::optional<Uuid> elsewhere = library.savePreset("Café", g, other, Date {});
        ASSERT_TRUE(elsewhere);
        EXPECT_NE(*elsewhere, first);
        EXPECT_EQ(library.folderOfPreset(*elsewhere)->id, g);

        const PresetLibrary before = library;
        // A random id matches no folder, and both ways of adding then return an empty optional
        // without creating one.
        EXPECT_FALSE(library.savePreset("Warm", Uuid::random(), other, Date {}));
        EXPECT_FALSE(library.addPreset("Warm", Uuid::random(), other, Date {}));
        EXPECT_EQ(library, before);
    }

    TEST(PresetLibraryEdits, DuplicatesRenamesAndDeletions)
    {
        PresetLibrary library;
        const Uuid f = *library.createFolder("F");
        const Uuid g = *library.createFolder("G");
        PhotoEdit framed = look(0.5);
        framed.crop.scale = 1.5;
        const Uuid warm = *library.addPreset("Warm", f, framed, Date { 1 });
        const Uuid warm2 = *library.addPreset("Warm 2", f, look(0), Date { 1 });
        library.addPreset("warm", g, look(0), Date { 1 });

        // Both copies come from the same source and each is inserted directly behind it. The
        // second therefore pushes the first one down, and the numbered name appears before the
        // plain one.
        const Uuid copy = *library.duplicatePreset(warm, Date { 5 });
        const Uuid copy2 = *library.duplicatePreset(warm, Date { 6 });
        const std::string copyName = L10n::format("%@ 副本", { "Warm" });
        EXPECT_EQ(presetNames(library, f),
            (std::vector<std::string> { "Warm", copyName + " 2", copyName, "Warm 2" }))
            << "each copy right after its source";
        EXPECT_NE(copy, warm);
        EXPECT_NE(copy2, copy);
        // The crop scale of 1.5 is gone here because the source was already reduced when it was
        // added.
        EXPECT_EQ(library.preset(copy)->edit, framed.presetSnapshot());
        EXPECT_EQ(library.preset(copy)->createdAt, Date { 5 });
        EXPECT_FALSE(library.duplicatePreset(Uuid::random(), Date {}));

        // Renaming a preset to the name it has succeeds and adds no number, since a preset does
        // not conflict with itself.
        EXPECT_TRUE(library.renamePreset(warm2, "Warm 2"));
        EXPECT_EQ(library.preset(warm2)->name, "Warm 2");
        EXPECT_TRUE(library.renamePreset(warm2, " warm "));
        EXPECT_EQ(library.preset(warm2)->name, "warm") << "a name of another folder is free";
        // "Warm" belongs to a sibling. The preset is called "warm" at this moment, so "Warm 2" is
        // free again and becomes the result.
        EXPECT_TRUE(library.renamePreset(warm2, "Warm"));
        EXPECT_EQ(library.preset(warm2)->name, "Warm 2") << "a sibling's name gets a number";
        EXPECT_FALSE(library.renamePreset(Uuid::random(), "Any"));

        EXPECT_TRUE(library.deletePreset(copy));
        EXPECT_FALSE(library.deletePreset(copy));
        EXPECT_FALSE(library.preset(copy));
        // Left are "Warm", its second copy and "Warm 2".
        EXPECT_EQ(library.folder(f)->presets.size(), 3u);
        EXPECT_TRUE(library.deleteFolder(f));
        EXPECT_FALSE(library.deleteFolder(f));
        EXPECT_FALSE(library.preset(warm)) << "the folder's presets went with it";
        EXPECT_EQ(folderNames(library), (std::vector<std::string> { "G" }));
    }

    // The panels hand over ids read from the library; an edit must not read such an id after it
    // has moved or replaced the entry that holds it.
    TEST(PresetLibraryEdits, IdsTakenFromTheLibraryItselfStayValid)
    {
        PresetLibrary library;
        library.createFolder("A");
        library.createFolder("B");
        library.createFolder("C");
        // A copy of the id, so it does not depend on where the folder is stored while presets are
        // added.
        const Uuid a = library.folders[0].id;
        for (int i = 0; i < 4; ++i)
            library.addPreset("P", a, look(i), Date {});

        // Enough copies that the folder's presets move to new storage.
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(library.duplicatePreset(library.folders[0].presets[0].id, Date {}));
        // 4 added presets and 20 duplicates.
        EXPECT_EQ(library.folders[0].presets.size(), 24u);
        EXPECT_TRUE(library.renamePreset(library.folders[0].presets[1].id, "Q"));
        EXPECT_EQ(library.folders[0].presets[1].name, "Q");
        // "R" is new in the folder, so saving brings the count to 25, and the deletion that
        // follows brings it back to 24.
        EXPECT_TRUE(library.savePreset("R", library.folders[0].id, look(1), Date {}));
        EXPECT_TRUE(library.deletePreset(library.folders[0].presets[0].id));
        EXPECT_EQ(library.folders[0].presets.size(), 24u);
        EXPECT_TRUE(library.deleteFolder(library.folders[0].id));
        EXPECT_EQ(folderNames(library), (std::vector<std::string> { "B", "C" }));

        // A merged file may give two folders one id: like every other edit, a deletion takes the
        // first only.
        library.folders.push_back(library.folders[0]);
        library.folders.back().name = "B again";
        EXPECT_TRUE(library.deleteFolder(library.folders[0].id));
        EXPECT_EQ(folderNames(library), (std::vector<std::string> { "C", "B again" }));
    }

} // namespace
} // namespace norvane
