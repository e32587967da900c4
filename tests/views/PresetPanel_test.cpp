/*
 * Drives the preset panel against a real model and files in a temporary home: importing and
 * exporting XMP, saving, applying, duplicating and deleting presets, and choosing folders. The
 * fixture opens two photos, selects the first and gives it an exposure. A test then prepares
 * folders or files, calls showPanel and acts through buttons and menus. File choosers and
 * confirmations are answered by fields set on the fake platform beforehand, so these must be
 * filled in before the action. Results are read from the model's library and alert and from the
 * panel's status line.
 */
#include "LightboxTestSupport.h"

#include "Norvane/controls/MiniActionButton.h"
#include "Norvane/panels/PanelParts.h"
#include "Norvane/panels/PresetPanel.h"

#include "presets/XMPPresetCodec.h"

#include <QLineEdit>
#include <QMenu>

namespace norvane {
namespace {

    /// An XMP preset without a name: only an exposure.
    constexpr const char* namelessXMP
        = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
          "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
          "crs:Exposure2012=\"+0.50\"/></rdf:RDF></x:xmpmeta>";

    // Holds the window and the panel for one test, together with helpers that write preset files
    // and read the library by position.
    class PresetPanelTest : public viewtest::ViewModelTest {
    protected:
        void SetUp() override
        {
            makeModel();
            open(makeFolder("Shoot", test::photoFileNames(2)));
            model->handlePhotoClick(idOf("p01.jpg"), false);
            // Gives the selected photo a setting that differs from the default, so a preset saved
            // from it has something to carry.
            model->setAdjustmentValue(0.7, idOf("p01.jpg"), EditField::exposure);
        }

        // Call this after the language and any folders a test needs at the start are in place. The
        // raw panel pointer is valid as long as root is, and a second call would replace both.
        PresetPanel& showPanel()
        {
            root = viewtest::shownWindow(QSize(420, 700));
            panel = new PresetPanel(model.get(), root.get());
            panel->resize(root->size());
            panel->show();
            QCoreApplication::processEvents();
            return *panel;
        }

        // Writes the file and returns its full path, which is what the fake file chooser hands
        // out. The same name gives the same path, so a second call with it does not create a
        // second file.
        std::string xmpFile(const std::string& name, const std::string& contents)
        {
            const std::string path = home.file("xmp/" + name);
            files::createDirectories(home.file("xmp"));
            test::writeText(path, contents);
            return path;
        }
        // Goes through the codec's own export, so the file carries a preset name inside it that
        // can differ from the file name.
        std::string goodFile(const std::string& file, const std::string& presetName)
        {
            PhotoEdit edit;
            edit.contrast = 0.25;
            return xmpFile(file, XMPPresetCodec::exportData(presetName, edit));
        }

        // Folder and preset positions are checked with at(), so a wrong index throws instead of
        // reading past the end.
        std::vector<std::string> names(std::size_t folder = 0) const
        {
            std::vector<std::string> result;
            for (const PhotoPreset& preset : model->presetLibrary().folders.at(folder).presets)
                result.push_back(preset.name);
            return result;
        }
        // Returns a reference into the model's library. Copy the preset if the library is going to
        // change while it is still needed.
        const PhotoPreset& preset(std::size_t folder, std::size_t index) const
        {
            return model->presetLibrary().folders.at(folder).presets.at(index);
        }

        std::unique_ptr<QWidget> root;
        PresetPanel* panel = nullptr;
    };

    // The cases run in order on one panel and one library, so later ones see the status and
    // presets left by the first.
    TEST_F(PresetPanelTest, ImportReportsCountsAndAtMostThreeFailureLines)
    {
        // Two kinds of failure: the first text is not well-formed XML, the second is well formed
        // but holds no settings.
        const std::string bad = "<x:xmpmeta><unclosed>";
        const std::string empty = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
        struct Case {
            const char* name;
            std::vector<std::pair<std::string, std::string>> files; ///< name, contents
            std::optional<std::string> alertTitle;
            std::size_t alertLines;
            std::string status;
        };
        // The later cases import nothing, so their expected status is still the count of 3 from
        // the first case. The last case has four failures but expects three lines, which is the
        // limit.
        const std::vector<Case> cases {
            { "five, two failing",
                { { "a.xmp", "" }, { "b.xmp", bad }, { "c.xmp", "" }, { "d.xmp", empty },
                    { "e.xmp", "" } },
                "部分预设导入失败", 2, "已导入 3 个预设" },
            { "all failing", { { "x.xmp", bad }, { "y.xmp", empty } }, "预设导入失败", 2,
                "已导入 3 个预设" },
            { "four failing",
                { { "p.xmp", bad }, { "q.xmp", bad }, { "r.xmp", empty }, { "s.xmp", bad } },
                "预设导入失败", 3, "已导入 3 个预设" },
        };
        PresetPanel& view = showPanel();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            platform->filesToOpen.clear();
            // Empty contents in a case mean a valid preset written by goodFile. Anything else is
            // written to the file as it stands.
            for (const auto& [file, contents] : c.files)
                platform->filesToOpen.push_back(
                    contents.empty() ? goodFile(file, "Look " + file) : xmpFile(file, contents));
            // Clears the alert of the previous case, so the one checked below must come from this
            // import.
            model->setAlert(std::nullopt);
            view.importPresets();
            ASSERT_EQ(model->alert().has_value(), c.alertTitle.has_value());
            EXPECT_EQ(model->alert()->title, *c.alertTitle);
            const std::string& message = model->alert()->message;
            // Lines are separated by newlines without a trailing one, so the number of lines is
            // the newline count plus one. Two failures give one newline. The check after it wants
            // the message to start with the first failing file, which is the second file when the
            // first one is valid.
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n') + 1,
                static_cast<std::ptrdiff_t>(c.alertLines));
            // Each line names the file, then why.
            EXPECT_EQ(message.rfind(files::lastPathComponent(
                                        platform->filesToOpen[c.files[0].second.empty() ? 1 : 0])
                              + "：",
                          0),
                0u)
                << message;
            EXPECT_EQ(view.statusMessage().toStdString(), c.status);
        }
        const auto& lastChooser = platform->fileChooserCalls.back();
        EXPECT_EQ(lastChooser.title, "导入 XMP 预设");
        EXPECT_EQ(lastChooser.extensions, std::vector<std::string> { "xmp" });
        // No folders at first: the imports went to a new "我的预设".
        ASSERT_EQ(model->presetLibrary().folders.size(), 1u);
        EXPECT_EQ(model->presetLibrary().folders[0].name, "我的预设");
        // The names come from inside the files and follow the order in which the files were
        // chosen. The failing files in between leave no entry.
        EXPECT_EQ(names(), (std::vector<std::string> { "Look a.xmp", "Look c.xmp", "Look e.xmp" }));
    }

    // Three failures of different origin in one import: a parse error, a file without usable
    // settings, and a path that does not exist.
    TEST_F(PresetPanelTest, ImportFailuresNameTheFileAndTheCodecsReasonInTheInterfaceLanguage)
    {
        useLanguage(AppLanguage::english);
        PresetPanel& view = showPanel();
        platform->filesToOpen = { xmpFile("broken.xmp", "<x:xmpmeta>\n<a></b>"),
            xmpFile("plain.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"),
            home.file("xmp/missing.xmp") };
        view.importPresets();
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "Preset import failed");
        const std::string& message = model->alert()->message;
        EXPECT_NE(message.find("broken.xmp: The XMP file is malformed (line 2)"), std::string::npos)
            << message;
        EXPECT_NE(message.find("plain.xmp: This XMP file contains no supported light or color "
                               "settings."),
            std::string::npos)
            << message;
        EXPECT_NE(message.find("missing.xmp: Could not read “missing.xmp”"), std::string::npos)
            << message;
        // Nothing was imported in this test, so no status has been set at all.
        EXPECT_TRUE(view.statusMessage().isEmpty());
    }

    // The XMP has no name of its own, so the preset is named after the file without its extension.
    // The second import must not replace the first and gets a number instead.
    TEST_F(PresetPanelTest, TheSameFileTwiceGivesTheNameAndTheNameWithTwo)
    {
        PresetPanel& view = showPanel();
        platform->filesToOpen
            = { xmpFile("Soft Light.xmp", namelessXMP), xmpFile("Soft Light.xmp", namelessXMP) };
        view.importPresets();
        EXPECT_FALSE(model->alert());
        EXPECT_EQ(names(), (std::vector<std::string> { "Soft Light", "Soft Light 2" }));
        // The value +0.50 in the XMP text arrives as an exposure of 0.5.
        EXPECT_DOUBLE_EQ(preset(0, 0).edit.exposure, 0.5);
    }

    // Uses a name with characters that are replaced in the suggested file name, to show that the
    // name inside the file is kept as typed.
    TEST_F(PresetPanelTest, ExportThenImportRoundTripsTheSettingsUnderAnEscapedName)
    {
        const Uuid folder = *model->createPresetFolder("A");
        // One plain setting and one value of a color band are added to the exposure from the
        // setup, so the round trip covers more than a single kind of field.
        model->setAdjustmentValue(0.3, idOf("p01.jpg"), EditField::saturation);
        model->setHSLValue(-0.4, idOf("p01.jpg"), HSLBandComponent::hue, 2);
        ASSERT_TRUE(model->savePreset("Dusk/Blue:1", folder, idOf("p01.jpg")));
        PresetPanel& view = showPanel();
        // A copy, not a reference: the import below adds to the same list of presets, which may
        // move its elements.
        const PhotoPreset saved = preset(0, 0);

        platform->fileToSave = home.file("exported.xmp");
        std::unique_ptr<QMenu> menu(view.makePresetMenu(saved.id));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 5);
        EXPECT_TRUE(actions[3]->isSeparator());
        actions[4]->trigger();
        // The suggestion is checked separately, because the fake chooser returns exported.xmp
        // whatever was suggested.
        EXPECT_EQ(platform->fileChooserCalls.back().suggestedName, "Dusk-Blue-1.xmp");
        EXPECT_EQ(view.statusMessage(), "已导出预设「Dusk/Blue:1」");

        platform->filesToOpen = { *platform->fileToSave };
        view.importPresets();
        // The imported preset is called after the original and not after exported.xmp, so the name
        // was read from the file's contents. Since it is already taken in the folder, it gets a 2.
        ASSERT_EQ(names(), (std::vector<std::string> { "Dusk/Blue:1", "Dusk/Blue:1 2" }));
        EXPECT_EQ(preset(0, 1).edit, saved.edit);

        // A write that fails is an alert; the status stays.
        // A folder stands where the file would go.
        files::createDirectories(home.file("taken.xmp"));
        platform->fileToSave = home.file("taken.xmp");
        actions[4]->trigger();
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "预设导出失败");
        // This is still the text from the import above, so the failed export left the status line
        // untouched.
        EXPECT_EQ(view.statusMessage(), "已导入 1 个预设");
    }

    // One long session in which the steps build on each other: the name typed at the start is used
    // by the first save, and the preset saved there is applied, copied and deleted further down.
    TEST_F(PresetPanelTest, CreateSaveApplyDuplicateRenameAndDelete)
    {
        PresetPanel& view = showPanel();
        // No folders: no target for saving, a dim menu, the empty state.
        ASSERT_NE(view.emptyState(), nullptr);
        EXPECT_FALSE(view.folderMenu()->isEnabled());
        EXPECT_EQ(view.folderMenu()->labelTitle(), "文件夹");
        view.presetNameField()->setText("Warm");
        // A name alone is not enough to save, as there is no folder to save into. In the same way,
        // a folder name made of spaces alone does not enable creating.
        EXPECT_FALSE(view.saveButton()->isEnabled());
        view.newFolderField()->setText("   ");
        EXPECT_FALSE(view.createButton()->isEnabled());

        // The folder is made through the model first, so the same name typed with spaces around it
        // collides once it is trimmed and becomes number 2. The panel then selects the new folder,
        // which has index 1 in the library.
        model->createPresetFolder("人像");
        view.newFolderField()->setText(" 人像 ");
        viewtest::click(view.createButton());
        EXPECT_EQ(view.statusMessage(), "已新建文件夹「人像 2」");
        EXPECT_TRUE(view.newFolderName().isEmpty());
        EXPECT_EQ(view.selectedFolder()->name, "人像 2");
        EXPECT_EQ(view.emptyState(), nullptr);

        // The name field still holds the text typed while saving was disabled. Saving empties it,
        // which is why it is typed again below.
        viewtest::click(view.saveButton());
        EXPECT_EQ(view.statusMessage(), "已保存到「人像 2」");
        EXPECT_TRUE(view.newPresetName().isEmpty());
        // The same name again replaces it: the folder keeps one preset, with the new settings.
        model->setAdjustmentValue(1.2, idOf("p01.jpg"), EditField::exposure);
        view.presetNameField()->setText("Warm");
        viewtest::click(view.saveButton());
        // Saving replaces a preset of the same name, unlike importing, which adds a numbered one.
        ASSERT_EQ(names(1), (std::vector<std::string> { "Warm" }));
        // The id is taken after the replacement, so it belongs to the preset that is in the folder
        // now. The buttons and menus below are looked up by it.
        const Uuid warm = preset(1, 0).id;
        EXPECT_DOUBLE_EQ(preset(1, 0).edit.exposure, 1.2);

        // Apply onto the other photo; the line shows whatever the model did.
        model->handlePhotoClick(idOf("p02.jpg"), false);
        // Lets pending updates run before the button is looked up, so the click goes to the panel
        // as it is after the change of photo.
        QCoreApplication::processEvents();
        viewtest::click(view.applyButton(warm));
        EXPECT_DOUBLE_EQ(model->edit(idOf("p02.jpg")).exposure, 1.2);
        EXPECT_EQ(view.statusMessage(), "已应用「Warm」");

        std::unique_ptr<QMenu> menu(view.makePresetMenu(warm));
        // Action 1 duplicates at once. Action 2 just opens a prompt that carries the preset's id,
        // so the names stay the same until that prompt is answered.
        menu->actions()[1]->trigger();
        EXPECT_EQ(names(1), (std::vector<std::string> { "Warm", "Warm 副本" }));
        EXPECT_EQ(view.statusMessage(), "已复制预设「Warm」");
        menu->actions()[2]->trigger();
        ASSERT_TRUE(model->presetPrompt());
        EXPECT_EQ(std::get<PresetPrompt::Rename>(model->presetPrompt()->mode).presetID, warm);

        QCoreApplication::processEvents();
        viewtest::click(view.deletePresetButton(warm));
        EXPECT_EQ(names(1), (std::vector<std::string> { "Warm 副本" }));
        EXPECT_EQ(view.statusMessage(), "已删除预设「Warm」");
        // Deleting a single preset asks nothing, while deleting a folder does.
        EXPECT_TRUE(platform->confirmations.empty());
    }

    // Loading an empty folder leaves no photo whose settings could be saved. The typed name has to
    // stay in its field, so the user does not lose it.
    TEST_F(PresetPanelTest, SavingWithoutASelectedPhotoDoesNothing)
    {
        model->createPresetFolder("A");
        model->loadFolder(makeFolder("Empty", {}));
        runtime->settle();
        PresetPanel& view = showPanel();
        view.presetNameField()->setText("Kept");
        viewtest::click(view.saveButton());
        EXPECT_EQ(view.newPresetName(), "Kept");
        EXPECT_TRUE(view.statusMessage().isEmpty());
        EXPECT_TRUE(names().empty());
    }

    // The wording depends on what would be lost: an empty folder is just named, and one with
    // presets also gets their count and a warning.
    TEST_F(PresetPanelTest, DeletingAFolderAsksWithTheTextOfItsPresetCount)
    {
        const Uuid a = *model->createPresetFolder("A");
        const Uuid b = *model->createPresetFolder("B");
        model->savePreset("One", b, idOf("p01.jpg"));
        model->savePreset("Two", b, idOf("p01.jpg"));
        PresetPanel& view = showPanel();
        struct Case {
            const char* name;
            Uuid folder;
            bool answer;
            std::string informative;
            std::size_t foldersAfter;
        };
        // The cases share one library, so the folder counts run on: 2 after the cancel, 1 once A
        // is gone and 0 once B is gone.
        const std::vector<Case> cases {
            { "cancel keeps it", a, false, "将删除「A」。", 2 },
            { "empty folder", a, true, "将删除「A」。", 1 },
            { "with presets", b, true, "将删除「B」及其中 2 个预设，无法恢复。", 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The answer is set before the click, because the confirmation is asked and answered
            // while the click is handled.
            platform->confirmAnswer = c.answer;
            QCoreApplication::processEvents();
            viewtest::click(view.deleteFolderButton(c.folder));
            const ConfirmationOptions& asked = platform->confirmations.back();
            EXPECT_EQ(asked.message, "删除预设文件夹？");
            EXPECT_EQ(asked.informativeText, c.informative);
            EXPECT_EQ(asked.confirmButton, "删除");
            EXPECT_EQ(asked.cancelButton, "取消");
            EXPECT_EQ(model->presetLibrary().folders.size(), c.foldersAfter);
        }
        EXPECT_EQ(view.statusMessage(), "已删除文件夹「B」");
        // With the last folder deleted, the panel shows its empty state again.
        EXPECT_NE(view.emptyState(), nullptr);
    }

    // The preferred folder is stored as an id that may be unset or match no folder. In both cases
    // the first folder is the one used.
    TEST_F(PresetPanelTest, TheFolderMenuChecksTheFolderSavingUses)
    {
        const Uuid a = *model->createPresetFolder("A");
        const Uuid b = *model->createPresetFolder("B");
        PresetPanel& view = showPanel();
        // The number is the index of the entry that should be checked: B is 1 and A is 0. With two
        // entries, 1 - checked is the other one.
        for (const auto& [preferred, checked] : std::vector<std::pair<std::optional<Uuid>, int>> {
                 { b, 1 }, { Uuid::random(), 0 }, { std::nullopt, 0 } }) {
            model->setPreferredPresetFolderID(preferred);
            // A new menu is made in each round, after the preference has changed, so the check
            // marks are read from the current state.
            std::unique_ptr<QMenu> menu(view.folderMenu()->makeMenu());
            ASSERT_EQ(menu->actions().size(), 2);
            EXPECT_TRUE(menu->actions()[checked]->isChecked());
            EXPECT_FALSE(menu->actions()[1 - checked]->isChecked());
            EXPECT_EQ(view.folderMenu()->labelTitle(), checked ? "B" : "A");
        }
        std::unique_ptr<QMenu> menu(view.folderMenu()->makeMenu());
        // The loop ended with no preference set, so finding B as the preferred folder can only
        // come from this action.
        menu->actions()[1]->trigger();
        EXPECT_EQ(model->preferredPresetFolderID(), b);
        (void)a;
    }

    TEST(PresetPanelNames, ExportNamesReplaceSlashesAndColons)
    {
        // Characters are replaced one for one and runs are not merged, so the double slash becomes
        // two dashes. Other characters stay, including those outside ASCII.
        EXPECT_EQ(PresetPanel::exportFileName("a/b:c//d"), "a-b-c--d.xmp");
        EXPECT_EQ(PresetPanel::exportFileName("暖色"), "暖色.xmp");
    }

} // namespace
} // namespace norvane
