// The overlays of the panels that are not built yet. Each function below is replaced by the
// module that builds its panel; until then a panel is a minimal card that names itself and
// closes on Escape or a click beside it, so the window never gets stuck behind an empty panel.

#include "CardOverlay.h"
#include "ContentView.h"
#include "ContentViewFactories.h"
#include "ViewText.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/panels/AppInfoPanel.h"
#include "Norvane/panels/PresetPromptOverlay.h"
#include "Norvane/panels/SettingsPanel.h"

#include <QVBoxLayout>

#include <functional>

namespace norvane {

namespace {

    class PendingPanelCard : public CardOverlay {
    public:
        PendingPanelCard(const char* title, std::function<void()> close, QWidget* parent)
            : CardOverlay(parent, 440)
            , m_close(std::move(close))
        {
            auto* label = new ThemedLabel(
                viewtext::t(title), 16, FontWeight::semibold, ThemeRole::textPrimary, card());
            label->setElideMode(Qt::ElideNone);
            contentLayout()->addWidget(label);
        }
        bool handleEscape() override
        {
            m_close();
            return true;
        }
        void backdropClicked() override { m_close(); }

    private:
        std::function<void()> m_close;
    };

} // namespace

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

QWidget* makeExportPanel(AppModel* model, QWidget* parent)
{
    return new PendingPanelCard(
        "导出照片", [model] { model->setShowExportPanel(false); }, parent);
}

QWidget* makePresetPromptOverlay(AppModel* model, const PresetPrompt& prompt, QWidget* parent)
{
    return new PresetPromptOverlay(model, prompt, parent);
}

QWidget* makeExportProgressOverlay(AppModel*, QWidget*) { return nullptr; }

QWidget* makeExportCancelConfirmOverlay(AppModel* model, QWidget* parent)
{
    return new PendingPanelCard(
        "正在导出照片", [model] { model->declineCancelExport(); }, parent);
}

QWidget* makeSettingsPanel(AppModel* model, QWidget* parent)
{
    return new SettingsPanel(model, ThumbnailCacheAccess::shared(), parent);
}

} // namespace norvane
