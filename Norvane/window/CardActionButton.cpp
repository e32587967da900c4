/*
 * Builds a card button from a title, a look and an action, and turns the stored look into a label
 * style on each request.
 */
#include "CardActionButton.h"

namespace norvane {

CardActionButton::CardActionButton(
    const QString& title, CardButtonLook look, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_look(look)
{
    setTitle(title);
    setAction(std::move(action));
}

LabelStyle CardActionButton::labelStyle() const
{
    LabelStyle style;
    style.titlePoints = m_look.points;
    style.titleWeight = m_look.weight;
    style.paddingX = m_look.paddingX;
    style.paddingY = m_look.paddingY;
    style.cornerRadius = m_look.cornerRadius;
    // Colours are resolved on each call and not kept, so a later call can pick up a changed
    // appearance.
    style.text = m_look.text.resolve();
    style.fill = m_look.fill.resolve();
    style.outline = m_look.outline ? m_look.outline->resolve() : QColor(Qt::transparent);
    // A card's choices never shorten their words.
    style.elides = false;
    return style;
}

} // namespace norvane
