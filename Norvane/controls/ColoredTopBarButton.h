#pragma once

#include "LabelButton.h"
#include "Theme.h"

namespace norvane {

/// A top-bar button filled with a colour of its own (delete in deleteRed, export in
/// exportGreen), white text and a white 20 % outline. Disabled: 0.38, no clicks. Main thread.
class ColoredTopBarButton : public LabelButton {
    Q_OBJECT
public:
    ColoredTopBarButton(const QString& title, const QString& icon, ThemeColor color,
        bool isDisabled, std::function<void()> action, QWidget* parent = nullptr);

    void setColor(ThemeColor color);

    LabelStyle labelStyle() const override;

private:
    ThemeColor m_color;
};

} // namespace norvane
