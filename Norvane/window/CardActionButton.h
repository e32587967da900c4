#pragma once

#include "Norvane/panels/PanelParts.h"

namespace norvane {

/// The look of a button of a modal card: larger than a panel's, no outline unless given, and its
/// words never shortened.
struct CardButtonLook : panelparts::PlainTextButton::Look {
    CardButtonLook()
    {
        points = 12;
        outline = std::nullopt;
        paddingX = 14;
        paddingY = 8;
        cornerRadius = 8;
        elides = false;
    }

    /// The quiet choice of a card (cancel, go on): secondary text on the field colour, outlined.
    static CardButtonLook quiet()
    {
        CardButtonLook look;
        look.text = ThemeRole::textSecondary;
        look.outline = ThemeColor(ThemeRole::border);
        return look;
    }

    /// The choice a card asks for: semibold text on a colour of its own, no outline.
    static CardButtonLook strong(ThemeColor text, ThemeColor fill)
    {
        CardButtonLook look;
        look.weight = FontWeight::semibold;
        look.text = text;
        look.fill = fill;
        return look;
    }
};

/// A plain text button of a modal card, drawn in a fixed look whose colours follow the
/// appearance. A click calls the action once. Main thread.
class CardActionButton : public panelparts::PlainTextButton {
    Q_OBJECT
public:
    CardActionButton(const QString& title, const CardButtonLook& look, std::function<void()> action,
        QWidget* parent = nullptr)
        : PlainTextButton(title, look, std::move(action), parent)
    {
    }
};

} // namespace norvane
