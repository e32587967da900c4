/*
 * Derives its whole look from the active flag and a theme colour whenever the style is asked for,
 * and rebuilds its tooltip whenever the title or the shortcut changes.
 */
#include "StatusButton.h"

namespace norvane {

StatusButton::StatusButton(const QString& title, const QString& icon, ThemeColor color,
    bool isActive, const QString& shortcut, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_color(color)
    , m_isActive(isActive)
    , m_shortcut(shortcut)
{
    // Builds the tooltip too, which is why m_shortcut is set in the initialiser list before this
    // runs.
    setTitle(title);
    setIcon(icon);
    setAction(std::move(action));
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The title may wrap, so the height depends on the width a layout grants; this flag makes
    // layouts ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString StatusButton::helpText(const QString& title, const QString& shortcut)
{
    return title + QStringLiteral(" (") + shortcut + QLatin1Char(')');
}

void StatusButton::setTitle(const QString& title)
{
    LabelButton::setTitle(title);
    setToolTip(helpText(title, m_shortcut));
}

void StatusButton::setActive(bool isActive)
{
    if (isActive == m_isActive)
        return;
    m_isActive = isActive;
    update();
}

void StatusButton::setShortcutText(const QString& shortcut)
{
    m_shortcut = shortcut;
    setToolTip(helpText(title(), shortcut));
}

void StatusButton::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

LabelStyle StatusButton::labelStyle() const
{
    LabelStyle style = LabelStyle::compact();
    // The status colour is resolved here rather than stored, so a role colour follows a change of
    // scheme.
    style.text = m_isActive ? Theme::black(0.84) : Theme::textSecondary();
    style.fill = m_isActive ? m_color.resolve() : Theme::field();
    style.outline = m_isActive ? QColor(Qt::transparent) : Theme::border();
    style.elides = false;
    style.wraps = true;
    return style;
}

} // namespace norvane
