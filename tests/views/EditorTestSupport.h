#pragma once

// Shared by the editor's tests: a model over temporary stores with a manual runtime, a folder of
// placeholder photo files, and the editor pane shown on its own.

#include "../controls/ControlsTestSupport.h"
#include "../model/ModelTestSupport.h"

#include "Norvane/controls/AdjustmentRow.h"
#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/EditableValueField.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/editor/AdjustmentControls.h"
#include "Norvane/editor/CropAdjustmentSliders.h"
#include "Norvane/editor/CropLiveSession.h"
#include "Norvane/editor/EditorPane.h"
#include "Norvane/editor/HSLMixerEditor.h"
#include "Norvane/editor/PhotoInfoPanel.h"
#include "Norvane/editor/PreviewArea.h"
#include "Norvane/editor/PreviewImageLayer.h"
#include "Norvane/model/SettingsKeys.h"

#include "Fixtures.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>

namespace norvane::editortest {

class EditorTest : public test::ModelTest {
protected:
    ~EditorTest() override
    {
        pane.reset();
        model.reset();
        runtime->settle();
        L10n::setLanguage(AppLanguage::chinese);
        Appearance::apply(AppAppearance::dark);
    }

    /// Opens a folder of `count` photos "p01.jpg" …; the first becomes current.
    std::string openFolder(int count)
    {
        if (!model)
            makeModel();
        const std::string folder = makeFolder("Shoot", test::photoFileNames(count));
        open(folder);
        settle();
        return folder;
    }

    /// The pane alone in a window of `size`, with the pane sizes kept in the test's settings.
    EditorPane& showPane(QSize size = QSize(1000, 900))
    {
        if (!model)
            makeModel();
        pane = std::make_unique<EditorPane>(model.get());
        pane->resize(size);
        pane->show();
        (void)QTest::qWaitForWindowExposed(pane.get());
        settle();
        return *pane;
    }

    EditorContent& content()
    {
        EXPECT_NE(pane->content(), nullptr);
        return *pane->content();
    }
    AdjustmentControls& controls() { return *content().adjustmentControls(); }
    std::string currentID() const { return model->selectedPhotoID().value_or(""); }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            runtime->settle();
            QCoreApplication::processEvents();
        }
    }

    /// English from now on: stored in the settings the model starts from, and given to a model
    /// already made.
    void english()
    {
        defaults->set(settingskeys::language, std::string("en"));
        if (model)
            model->setLanguage(AppLanguage::english);
    }

    std::unique_ptr<EditorPane> pane;
};

} // namespace norvane::editortest
