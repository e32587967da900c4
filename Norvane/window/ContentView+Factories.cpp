// The window root builds its pages and the two photo cards only through the functions in this
// file. Each function belongs to the module that owns its view: whoever builds that view
// replaces the body of its own function (and only that one) to return the real widget; the
// window root does not change.

#include "AutoBrightenConfirmOverlay.h"
#include "ContentViewFactories.h"
#include "CullingPage.h"
#include "DeleteOptionsOverlay.h"
#include "LightboxView.h"

namespace norvane {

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
