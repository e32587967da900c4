/*
 * Drives the preset prompt card against a live view model and checks both sides of each action:
 * what the card shows and what the preset library holds afterwards. Most tests build a bare
 * window, put the card in it and set the same prompt in the model. Saving and cancelling both end
 * by clearing that prompt, so an empty presetPrompt() means the card is done and a set one means
 * it stays. The last test goes through the full main window instead, where the overlay host
 * creates the card and keyboard shortcuts compete with the name field.
 */
#include "LightboxTestSupport.h"
#include "WindowTestSupport.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/panels/PanelParts.h"
#include "Norvane/panels/PresetPromptOverlay.h"
#include "Norvane/window/OverlayHost.h"

#include <QLineEdit>
#include <QMenu>

namespace norvane {
namespace {

    class PresetPromptTest : public viewtest::ViewModelTest {
    protected:
        // The exposure of 0.5 gives a saved preset a value that can be recognised later, so a test
        // can tell whose adjustments were stored.
        void SetUp() override
        {
            makeModel();
            open(makeFolder("Shoot", test::photoFileNames(2)));
            model->handlePhotoClick(idOf("p01.jpg"), false);
            model->setAdjustmentValue(0.5, idOf("p01.jpg"), EditField::exposure);
        }

        // Takes the prompt by value because callers pass *model->presetPrompt(), and setting the
        // model's prompt would otherwise overwrite the object being read. A second call replaces
        // root, which deletes the previous window and the card in it, so references from earlier
        // calls must not be used again.
        PresetPromptOverlay& showPrompt(PresetPrompt prompt)
        {
            model->setPresetPrompt(prompt);
            root = viewtest::shownWindow(QSize(900, 600));
            overlay = new PresetPromptOverlay(model.get(), prompt, root.get());
            overlay->show();
            // Lets the show and focus events arrive before a test looks at the card.
            QCoreApplication::processEvents();
            return *overlay;
        }
        PresetPromptOverlay& showSave()
        {
            return showPrompt(PresetPrompt(PresetPrompt::Save { idOf("p01.jpg"), "未命名预设" }));
        }

        // The pointer leads into the model's own library, so look the folder up again after each
        // change instead of keeping it.
        const PresetFolder* folderNamed(const std::string& name) const
        {
            for (const PresetFolder& folder : model->presetLibrary().folders) {
                if (folder.name == name)
                    return &folder;
            }
            return nullptr;
        }
        // A missing folder and an empty one both give an empty list; tests that must tell them
        // apart use folderNamed().
        std::vector<std::string> presetNames(const std::string& folder) const
        {
            std::vector<std::string> names;
            if (const PresetFolder* found = folderNamed(folder)) {
                for (const PhotoPreset& preset : found->presets)
                    names.push_back(preset.name);
            }
            return names;
        }

        std::unique_ptr<QWidget> root;
        // Owned by root as its Qt parent, never deleted here.
        PresetPromptOverlay* overlay = nullptr;
    };

    TEST_F(PresetPromptTest, SaveGoesToTheFirstExistingOfChosenPreferredAndFirstFolder)
    {
        // A is created first, which makes it the "first folder" that the last two cases fall back
        // to.
        const Uuid a = *model->createPresetFolder("A");
        const Uuid b = *model->createPresetFolder("B");
        struct Case {
            const char* name;
            std::optional<Uuid> preferred;
            std::optional<Uuid> chosen; ///< none: as the card chose on show
            const char* expectedFolder;
        };
        // A random id matches no folder and so plays a deleted one. In the third case the choice
        // is unknown, the preferred B exists, and the preset lands in B; in the fourth the
        // preferred id is unknown too and A is next.
        const std::vector<Case> cases {
            { "preferred as shown", b, std::nullopt, "B" },
            { "chosen in the menu", b, a, "A" },
            { "stale choice, preferred next", b, Uuid::random(), "B" },
            { "stale preferred, first folder", Uuid::random(), std::nullopt, "A" },
            { "none preferred, first folder", std::nullopt, std::nullopt, "A" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Set anew in each round, since a save can itself change the preferred folder and
            // would then decide the next case.
            model->setPreferredPresetFolderID(c.preferred);
            PresetPromptOverlay& card = showSave();
            if (c.chosen)
                card.setFolderID(c.chosen);
            // The padding must be trimmed: "  preferred as shown " has to be stored as "preferred
            // as shown" for the count below to find it.
            card.nameField()->setText(QString("  ") + c.name + " ");
            EXPECT_TRUE(card.save());
            EXPECT_FALSE(model->presetPrompt());
            const std::vector<std::string> names = presetNames(c.expectedFolder);
            // Folders fill up over the rounds (B receives the first and third case), so the name
            // is counted rather than the whole list compared.
            EXPECT_EQ(std::count(names.begin(), names.end(), std::string(c.name)), 1);
        }
    }

    TEST_F(PresetPromptTest, WithoutFoldersSavingCreatesMyPresetsInTheInterfaceLanguage)
    {
        // Comes before the request, because the suggested preset name is part of the prompt and is
        // worded when the request is made.
        useLanguage(AppLanguage::english);
        model->requestPresetSaveForCurrentPhoto();
        PresetPromptOverlay& card = showPrompt(*model->presetPrompt());
        // With no folder there is nothing to choose from, so a note takes the menu's place.
        EXPECT_EQ(card.folderMenu(), nullptr);
        ASSERT_NE(card.autoFolderNote(), nullptr);
        EXPECT_EQ(card.autoFolderNote()->text(), "Will create “My Presets” automatically");
        QTest::keyClick(card.nameField(), Qt::Key_Return);
        EXPECT_FALSE(model->presetPrompt());
        ASSERT_NE(folderNamed("My Presets"), nullptr);
        EXPECT_EQ(presetNames("My Presets"), (std::vector<std::string> { "Untitled Preset" }));
        // The new folder also becomes the preferred one, so the next save starts from it.
        EXPECT_EQ(model->preferredPresetFolderID(), folderNamed("My Presets")->id);
        EXPECT_EQ(folderNamed("My Presets")->presets[0].edit.exposure, 0.5);
    }

    TEST_F(PresetPromptTest, ABlankNameDisablesSavingAndReturnKeepsTheCard)
    {
        model->createPresetFolder("A");
        PresetPromptOverlay& card = showSave();
        EXPECT_TRUE(card.nameField()->hasFocus());
        EXPECT_TRUE(card.saveButton()->isEnabled());
        // Spaces and a tab trim to nothing, which counts as no name at all.
        card.nameField()->setText(" \t ");
        EXPECT_FALSE(card.saveButton()->isEnabled());
        EXPECT_DOUBLE_EQ(card.saveButton()->labelStyle().opacity, 0.4);
        // Return must obey the same check as the button, or it would store a nameless preset
        // behind a disabled button.
        QTest::keyClick(card.nameField(), Qt::Key_Return);
        EXPECT_TRUE(model->presetPrompt());
        EXPECT_TRUE(model->presetLibrary().folders[0].presets.empty());
    }

    TEST_F(PresetPromptTest, ReturnSavesOnceAndASameNameReplacesThePresetInPlace)
    {
        const Uuid a = *model->createPresetFolder("A");
        model->savePreset("Warm", a, idOf("p01.jpg"));
        // The stored "Warm" still has 0.5, so reading 1.0 at the end proves that it was
        // overwritten and not merely left alone.
        model->setAdjustmentValue(1.0, idOf("p01.jpg"), EditField::exposure);
        PresetPromptOverlay& card = showSave();
        card.nameField()->setText("Warm");
        QTest::keyClick(card.nameField(), Qt::Key_Return);
        EXPECT_FALSE(model->presetPrompt());
        ASSERT_EQ(presetNames("A"), (std::vector<std::string> { "Warm" }));
        EXPECT_EQ(folderNamed("A")->presets[0].edit.exposure, 1.0);
    }

    TEST_F(PresetPromptTest, RenameMakesATakenNameUniqueAndKeepsItsOwn)
    {
        const Uuid a = *model->createPresetFolder("A");
        model->savePreset("Warm", a, idOf("p01.jpg"));
        model->savePreset("Cool", a, idOf("p01.jpg"));
        // Kept by id because the first round changes the name; index 1 is "Cool", saved second.
        const Uuid cool = folderNamed("A")->presets[1].id;
        // First "Warm" is taken by the other preset and becomes "Warm 2". Then "Warm 2" is typed
        // for the preset that already has it, and it must stay, not turn into "Warm 3".
        for (const auto& [typed, expected] : std::vector<std::pair<QString, std::string>> {
                 { "Warm", "Warm 2" }, { "Warm 2", "Warm 2" } }) {
            model->requestRenamePreset(cool);
            PresetPromptOverlay& card = showPrompt(*model->presetPrompt());
            EXPECT_EQ(card.titleLabel()->text(), "重新命名预设");
            EXPECT_EQ(card.folderMenu(), nullptr);
            card.nameField()->setText(typed);
            viewtest::click(card.saveButton());
            EXPECT_FALSE(model->presetPrompt());
            EXPECT_EQ(presetNames("A"), (std::vector<std::string> { "Warm", expected }));
        }
    }

    TEST_F(PresetPromptTest, CancellingAfterChoosingAFolderChangesNothing)
    {
        const Uuid a = *model->createPresetFolder("A");
        const Uuid b = *model->createPresetFolder("B");
        model->setPreferredPresetFolderID(a);
        struct Case {
            const char* input;
            std::function<void(PresetPromptOverlay&)> send;
        };
        // The backdrop click at (4, 4) lands in the window's corner, outside the card.
        const std::vector<Case> cases {
            { "Escape",
                [](PresetPromptOverlay& c) { QTest::keyClick(c.nameField(), Qt::Key_Escape); } },
            { "backdrop", [](PresetPromptOverlay& c) { viewtest::click(&c, QPoint(4, 4)); } },
            { "cancel", [](PresetPromptOverlay& c) { viewtest::click(c.cancelButton()); } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.input);
            PresetPromptOverlay& card = showSave();
            EXPECT_EQ(card.folderID(), a);
            // makeMenu() hands over a new menu, which the test owns and deletes at the end of the
            // round.
            std::unique_ptr<QMenu> menu(card.folderMenu()->makeMenu());
            ASSERT_EQ(menu->actions().size(), 2);
            EXPECT_TRUE(menu->actions()[0]->isChecked());
            menu->actions()[1]->trigger();
            EXPECT_EQ(card.folderID(), b);
            EXPECT_EQ(card.folderMenu()->labelTitle(), "B");
            c.send(card);
            QCoreApplication::processEvents();
            EXPECT_FALSE(model->presetPrompt());
            // The menu choice lives in the card until a save, so dropping the card leaves A
            // preferred and the next round opens on A again.
            EXPECT_EQ(model->preferredPresetFolderID(), a);
            EXPECT_TRUE(folderNamed("A")->presets.empty() && folderNamed("B")->presets.empty());
        }
        // A click on the card itself keeps it.
        PresetPromptOverlay& card = showSave();
        // Six pixels in from the card's top right corner, so the point is near the edge but still
        // inside.
        viewtest::click(card.card(), QPoint(card.card()->width() - 6, 6));
        EXPECT_TRUE(model->presetPrompt());
    }

    class PresetPromptWindowTest : public windowtest::WindowTest { };

    // In the main window 1 and 3 are also keys that mark the current photo. While the name field
    // has the focus they must end up as text and leave the photo undecided.
    TEST_F(PresetPromptWindowTest, TypingAPhotoKeyInTheNameMarksNothing)
    {
        makeWindowModel();
        open(makeFolder("Shoot", test::photoFileNames(2)));
        model->handlePhotoClick(idOf("p01.jpg"), false);
        MainWindow& shown = showWindow();
        model->requestPresetSaveForCurrentPhoto();
        settleEvents();
        auto* prompt = qobject_cast<PresetPromptOverlay*>(
            shown.contentView()->overlays()->overlay(ContentView::presetPrompt));
        ASSERT_NE(prompt, nullptr);
        // A widget only receives the keyboard focus in an active window, so this precedes
        // setFocus().
        shown.activateWindow();
        prompt->nameField()->setFocus();
        // setText() leaves the cursor at the end, so the two keys append and give "Look 31".
        prompt->nameField()->setText("Look ");
        key(&shown, '3');
        key(&shown, '1');
        EXPECT_EQ(prompt->nameField()->text(), "Look 31");
        EXPECT_EQ(model->edit(idOf("p01.jpg")).status, PhotoStatus::undecided);
        // A new request is a new card with fresh state.
        model->requestPresetSaveForCurrentPhoto();
        settleEvents();
        auto* fresh = qobject_cast<PresetPromptOverlay*>(
            shown.contentView()->overlays()->overlay(ContentView::presetPrompt));
        ASSERT_NE(fresh, nullptr);
        // The typed "Look 31" is gone, so the second request did not reuse the first card's field.
        EXPECT_EQ(fresh->nameField()->text(), "未命名预设");
    }

} // namespace
} // namespace norvane
