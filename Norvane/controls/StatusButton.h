#pragma once

#include "LabelButton.h"
#include "Theme.h"

namespace norvane {

/// A pick-status button of the editor: filled with its status colour while active. Its tooltip
/// is "title (shortcut)". Never disabled, never elided: a narrow button wraps its title.
/// Main thread.
class StatusButton : public LabelButton {
    Q_OBJECT
public:
    StatusButton(const QString& title, const QString& icon, ThemeColor color, bool isActive,
        const QString& shortcut, std::function<void()> action, QWidget* parent = nullptr);

    /// Also renews the tooltip.
    void setTitle(const QString& title);
    void setActive(bool isActive);
    bool isActive() const { return m_isActive; }
    void setShortcutText(const QString& shortcut);
    void setColor(ThemeColor color);

    /// "title (shortcut)".
    static QString helpText(const QString& title, const QString& shortcut);

    LabelStyle labelStyle() const override;

private:
    ThemeColor m_color;
    bool m_isActive;
    QString m_shortcut;
};

} // namespace norvane
