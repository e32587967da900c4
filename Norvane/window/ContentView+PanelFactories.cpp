// The window root's overlays that are built by the panels module: the About panel, the preset
// name prompt and the settings panel.

#include "ContentView.h"
#include "ContentViewFactories.h"

#include "Norvane/model/AppModel.h"
#include "Norvane/panels/AppInfoPanel.h"
#include "Norvane/panels/PresetPromptOverlay.h"
#include "Norvane/panels/SettingsPanel.h"

namespace norvane {

QWidget* makeAppInfoPanel(AppModel* model, ContentView* root, QWidget* parent)
{
    QPointer<ContentView> view(root);
    AppInfoPanel::Flag showPaymentQR { [view] { return view && view->showPaymentQR(); },
        [view](bool show) {
            if (view)
                view->setShowPaymentQR(show);
        } };
    AppInfoPanel::Flag showAppInfo { [view] { return view && view->showAppInfo(); },
        [view](bool show) {
            if (view)
                view->setShowAppInfo(show);
        } };
    return new AppInfoPanel(model, showPaymentQR, showAppInfo, true, parent);
}

QWidget* makePresetPromptOverlay(AppModel* model, const PresetPrompt& prompt, QWidget* parent)
{
    return new PresetPromptOverlay(model, prompt, parent);
}

QWidget* makeSettingsPanel(AppModel* model, QWidget* parent)
{
    return new SettingsPanel(model, ThumbnailCacheAccess::shared(), parent);
}

} // namespace norvane
