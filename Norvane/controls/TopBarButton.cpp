/*
 * Picks text, fill and outline from the prominent flag and the opacity from the enabled state each
 * time the style is asked for, so a change of either needs only a repaint.
 */
#include "TopBarButton.h"

#include "Theme.h"

namespace norvane {

TopBarButton::TopBarButton(const QString& title, const QString& icon, bool isProminent,
    bool isDisabled, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_isProminent(isProminent)
{
    setTitle(title);
    setIcon(icon);
    setDisabled(isDisabled);
    setAction(std::move(action));
}

void TopBarButton::setProminent(bool isProminent)
{
    // Setting the same state again costs no repaint.
    if (isProminent == m_isProminent)
        return;
    m_isProminent = isProminent;
    update();
}

LabelStyle TopBarButton::labelStyle() const
{
    LabelStyle style;
    style.text = m_isProminent ? Theme::black(0.86) : Theme::textPrimary();
    style.fill = m_isProminent ? Theme::accent() : Theme::panelRaised();
    style.outline = m_isProminent ? QColor(Qt::transparent) : Theme::border();
    style.opacity = isEnabled() ? 1.0 : 0.38;
    return style;
}

} // namespace norvane
