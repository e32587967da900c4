#pragma once

#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/Theme.h"

#include <optional>

namespace norvane {

/// The look of a button of a modal card: its label carries its own fill, outline and padding.
struct CardButtonLook {
    double points = 12;
    FontWeight weight = FontWeight::medium;
    ThemeColor text = ThemeRole::textPrimary;
    ThemeColor fill = ThemeRole::field;
    std::optional<ThemeColor> outline; ///< a 1-point line inside the edge; none for no line
    double paddingX = 14;
    double paddingY = 8;
    double cornerRadius = 8;
};

/// A plain text button of a modal card, drawn in a fixed look whose colours follow the
/// appearance. A click calls the action once. Main thread.
class CardActionButton : public LabelButton {
    Q_OBJECT
public:
    CardActionButton(const QString& title, CardButtonLook look, std::function<void()> action,
        QWidget* parent = nullptr);

    const CardButtonLook& look() const { return m_look; }
    LabelStyle labelStyle() const override;

private:
    CardButtonLook m_look;
};

} // namespace norvane
