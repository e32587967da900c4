// The window root builds its pages and the two photo cards only through the functions in this
// file. Each function belongs to the module that owns its view: whoever builds that view
// replaces the body of its own function (and only that one) to return the real widget; the
// window root does not change.

#include "AutoBrightenConfirmOverlay.h"
#include "CardOverlay.h"
#include "ContentViewFactories.h"
#include "CullingPage.h"
#include "DeleteOptionsOverlay.h"
#include "LightboxView.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"

#include "l10n/L10n.h"

#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace norvane {

namespace {

    /// A page that only names itself, until its module provides the real one.
    QWidget* placeholderPage(const char* title, QWidget* parent)
    {
        auto* page = new QWidget(parent);
        page->setFocusPolicy(Qt::ClickFocus);
        auto* layout = new QVBoxLayout(page);
        auto* label = new QLabel(QString::fromStdString(L10n::t(title)), page);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(Fonts::font(16, FontWeight::semibold));
        layout->addWidget(label);
        return page;
    }

    /// A card that only names itself and closes on Escape or a backdrop click.
    class PlaceholderCard : public CardOverlay {
    public:
        PlaceholderCard(const char* title, std::function<void()> close, QWidget* parent)
            : CardOverlay(parent, 440)
            , m_close(std::move(close))
        {
            auto* label = new QLabel(QString::fromStdString(L10n::t(title)), card());
            label->setFont(Fonts::font(16, FontWeight::semibold));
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

QWidget* makeLightboxPage(AppModel* model, QWidget* parent)
{
    return new LightboxView(model, parent);
}

QWidget* makeCullingPage(AppModel* model, QWidget* parent)
{
    return new CullingPage(model, parent);
}

CardOverlay* makeAutoBrightenOverlay(AppModel* model, QWidget* parent)
{
    return new AutoBrightenConfirmOverlay(model, parent);
}

CardOverlay* makeDeleteOptionsOverlay(AppModel* model, QWidget* parent)
{
    return new DeleteOptionsOverlay(model, parent);
}

} // namespace norvane
