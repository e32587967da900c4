#pragma once

#include "Norvane/controls/LabelButton.h"

#include <functional>

namespace norvane {

/// A button of the export cards whose look is asked for at every paint, so it can follow a
/// state (chosen, paused) as well as the appearance; a disabled one is drawn at its own
/// opacity. Main thread.
class PanelButton : public LabelButton {
    Q_OBJECT
public:
    /// `look` gives the style with its colours resolved; `disabledOpacity` replaces its opacity
    /// while the button is disabled.
    PanelButton(const QString& title, std::function<LabelStyle()> look, double disabledOpacity,
        std::function<void()> action, QWidget* parent = nullptr);

    LabelStyle labelStyle() const override;

private:
    std::function<LabelStyle()> m_look;
    double m_disabledOpacity;
};

} // namespace norvane
