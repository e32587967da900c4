/*
 * Turns a list of slots sorted by z into child widgets of one root. Registration just records
 * slots; sync() compares a slot's condition and identity with the widget it holds, then makes,
 * replaces, keeps or removes that widget and raises what is shown. Widgets are held through
 * QPointer, so one deleted elsewhere reads as absent and is made again at the next sync() if its
 * condition still holds. Conditions, identities and makers run while the slots are being iterated,
 * so they must not add slots.
 */
#include "OverlayHost.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace norvane {

namespace {

    /// A picture of an overlay that has gone, fading out where it was. It takes no input.
    class FadeGhost : public QWidget {
    public:
        FadeGhost(const QPixmap& picture, QWidget* parent)
            : QWidget(parent)
            , m_picture(picture)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_NoSystemBackground);
            setFocusPolicy(Qt::NoFocus);
        }
        double opacity = 1.0;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setOpacity(opacity);
            painter.drawPixmap(0, 0, m_picture);
        }

    private:
        QPixmap m_picture;
    };

} // namespace

OverlayHost::OverlayHost(QWidget* root)
    : QObject(root)
    , m_root(root)
{
}

void OverlayHost::addSlot(
    int z, std::function<bool()> isPresent, Maker make, std::function<QString()> identity)
{
    Slot slot;
    slot.z = z;
    slot.isPresent = std::move(isPresent);
    slot.make = std::move(make);
    slot.identity = std::move(identity);
    // A slot goes after those of equal z: with 10, 20, 20 present, a new 20 becomes the fourth and
    // is raised last of them.
    auto at = std::upper_bound(m_slots.begin(), m_slots.end(), z,
        [](int value, const Slot& other) { return value < other.z; });
    m_slots.insert(at, std::move(slot));
}

void OverlayHost::addBackdrop(int z, int cardZ, Maker make)
{
    addSlot(z, {}, std::move(make));
    // addSlot() gives no handle back, so the new slot is found by its z. An ordinary slot sharing
    // that z would be turned into a backdrop too.
    for (Slot& slot : m_slots) {
        if (slot.z == z && !slot.fixed)
            slot.backdropOf = cardZ;
    }
}

void OverlayHost::addFixed(int z, QWidget* widget)
{
    Slot slot;
    slot.z = z;
    slot.widget = widget;
    slot.fixed = true;
    auto at = std::upper_bound(m_slots.begin(), m_slots.end(), z,
        [](int value, const Slot& other) { return value < other.z; });
    m_slots.insert(at, std::move(slot));
}

void OverlayHost::remove(Slot& slot)
{
    QWidget* widget = slot.widget;
    // Emptied before anything else, so that overlay() reports the card as gone when its backdrop
    // is decided later in the same sync().
    slot.widget = nullptr;
    slot.shownIdentity.clear();
    if (!widget)
        return;
    fadeOut(widget);
    widget->hide();
    widget->deleteLater();
}

void OverlayHost::syncSlot(Slot& slot, bool present)
{
    // Without an identity function both sides stay empty and a present overlay is kept. A change
    // from "a" to "b" removes the old overlay here and makes the new one below, in the same call.
    const QString identity = present && slot.identity ? slot.identity() : QString();
    if (slot.widget && (!present || identity != slot.shownIdentity))
        remove(slot);
    if (!present || slot.widget)
        return;
    QWidget* widget = slot.make ? slot.make(m_root) : nullptr;
    if (!widget)
        return;
    if (widget->parentWidget() != m_root)
        widget->setParent(m_root);
    widget->setGeometry(m_root->rect());
    slot.widget = widget;
    slot.shownIdentity = identity;
    widget->show();
    fadeIn(widget);
}

void OverlayHost::sync()
{
    // The cards first, so that each backdrop then follows what its card became.
    for (Slot& slot : m_slots) {
        if (!slot.fixed && !slot.backdropOf)
            syncSlot(slot, slot.isPresent && slot.isPresent());
    }
    for (Slot& slot : m_slots) {
        if (slot.backdropOf)
            syncSlot(slot, overlay(*slot.backdropOf) != nullptr);
    }
    // Raise bottom to top: the last raised is drawn and hit first.
    for (Slot& slot : m_slots) {
        // isHidden() is false for an overlay shown inside a root that is not shown itself yet, so
        // the stacking is right before the first show.
        if (slot.widget && !slot.widget->isHidden())
            slot.widget->raise();
    }
}

void OverlayHost::layoutOverlays()
{
    for (Slot& slot : m_slots) {
        if (slot.widget)
            slot.widget->setGeometry(m_root->rect());
    }
}

QWidget* OverlayHost::overlay(int z) const
{
    for (const Slot& slot : m_slots) {
        if (slot.z == z && !slot.fixed)
            return slot.widget;
    }
    return nullptr;
}

std::vector<int> OverlayHost::stackedLayers() const
{
    std::vector<int> layers;
    // Qt keeps children in stacking order and raise() moves one to the end; fading ghosts match no
    // slot and drop out.
    for (QObject* child : m_root->children()) {
        for (const Slot& slot : m_slots) {
            if (slot.widget == child && !slot.widget->isHidden())
                layers.push_back(slot.z);
        }
    }
    return layers;
}

void OverlayHost::fadeIn(QWidget* widget)
{
    // The effect re-renders the overlay on every frame, so it lives only for the fade.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(fadeMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QWidget> target(widget);
    connect(animation, &QPropertyAnimation::finished, widget, [target] {
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    animation->start();
}

void OverlayHost::fadeOut(QWidget* widget)
{
    if (!widget->isVisible() || widget->size().isEmpty())
        return;
    // An overlay removed during its fade-in still has a partly transparent effect; without it the
    // picture is taken at full strength, matching the ghost's start at 1.0.
    widget->setGraphicsEffect(nullptr);
    auto* ghost = new FadeGhost(widget->grab(), m_root);
    ghost->setGeometry(widget->geometry());
    ghost->show();
    // sync() later raises the overlays that remain, which leaves the ghost beneath them.
    ghost->raise();
    auto* animation = new QVariantAnimation(ghost);
    animation->setDuration(fadeMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QVariantAnimation::valueChanged, ghost, [ghost](const QVariant& value) {
        ghost->opacity = value.toDouble();
        ghost->update();
    });
    connect(animation, &QVariantAnimation::finished, ghost, &QObject::deleteLater);
    animation->start();
}

} // namespace norvane
