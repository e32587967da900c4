/*
 * Gives a LabelButton the compact measures and the theme's colours, read again at each
 * labelStyle() call so that a repaint picks up the current theme.
 */
#include "MiniActionButton.h"

#include "Theme.h"

namespace norvane {

MiniActionButton::MiniActionButton(const QString& title, const QString& icon, bool isDisabled,
    std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
{
    setTitle(title);
    setIcon(icon);
    setDisabled(isDisabled);
    setAction(std::move(action));
}

LabelStyle MiniActionButton::labelStyle() const
{
    LabelStyle style = LabelStyle::compact();
    style.text = Theme::textPrimary();
    style.fill = Theme::field();
    style.outline = Theme::border();
    // Follows the widget's own enabled state, so setDisabled() suffices to change it.
    style.opacity = isEnabled() ? 1.0 : 0.35;
    return style;
}

} // namespace norvane
