#pragma once

#include "LabelButton.h"

namespace norvane {

/// The small action button of the editor and the preset panel. Disabled: 0.35, no clicks.
/// Main thread.
class MiniActionButton : public LabelButton {
    Q_OBJECT
public:
    MiniActionButton(const QString& title, const QString& icon, bool isDisabled,
        std::function<void()> action, QWidget* parent = nullptr);

    LabelStyle labelStyle() const override;
};

} // namespace norvane
