/*
 * Fetches a fresh style from the owner's callback at each request and then applies the button's
 * own rules to it.
 */
#include "PanelButton.h"

namespace norvane {

PanelButton::PanelButton(const QString& title, std::function<LabelStyle()> look,
    double disabledOpacity, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_look(std::move(look))
    , m_disabledOpacity(disabledOpacity)
{
    setTitle(title);
    setAction(std::move(action));
}

LabelStyle PanelButton::labelStyle() const
{
    LabelStyle style = m_look();
    // Set after the callback, so no look can turn eliding on.
    style.elides = false;
    if (!isEnabled())
        style.opacity = m_disabledOpacity;
    return style;
}

} // namespace norvane
