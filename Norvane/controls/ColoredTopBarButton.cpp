/*
 * Feeds its title, icon and action to LabelButton and supplies the colours through labelStyle().
 */
#include "ColoredTopBarButton.h"

namespace norvane {

ColoredTopBarButton::ColoredTopBarButton(const QString& title, const QString& icon,
    ThemeColor color, bool isDisabled, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_color(color)
{
    setTitle(title);
    setIcon(icon);
    setDisabled(isDisabled);
    setAction(std::move(action));
}

void ColoredTopBarButton::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

LabelStyle ColoredTopBarButton::labelStyle() const
{
    LabelStyle style;
    style.titleWeight = FontWeight::semibold;
    style.text = Theme::white(0.94);
    // Resolved on each call rather than stored, so the fill can follow a scheme change.
    style.fill = m_color.resolve();
    style.outline = Theme::white(0.2);
    // The enabled state is read here too, so no separate flag has to be kept in step.
    style.opacity = isEnabled() ? 1.0 : 0.38;
    return style;
}

} // namespace norvane
