#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace norvane {

/// Keeps the overlays of a root widget in step with their conditions: each slot has a z-index,
/// a condition and a maker; sync() creates the overlays whose condition holds, removes the rest
/// and restacks them so that a higher z-index is drawn and hit first, whatever the order they
/// came in. A slot may also have an identity: when it changes while shown, the overlay is made
/// anew (fresh state for a new request). Overlays are full-size children of the root; they fade
/// in and out. Removal is deferred to the event loop, because the change that removes an
/// overlay often comes from one of its own buttons. Main thread.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    using Maker = std::function<QWidget*(QWidget* parent)>;

    static constexpr int fadeMilliseconds = 150;

    explicit OverlayHost(QWidget* root);

    /// A slot created while `isPresent()` holds. A maker may return null (nothing to show).
    void addSlot(
        int z, std::function<bool()> isPresent, Maker make, std::function<QString()> identity = {});
    /// A layer under the card of slot `cardZ` (a clear backdrop that takes clicks beside it),
    /// present only while that card is: a card that is not there never leaves its backdrop
    /// behind to swallow clicks.
    void addBackdrop(int z, int cardZ, Maker make);
    /// A widget that is always there (the toast), kept at its z-index.
    void addFixed(int z, QWidget* widget);

    /// Creates, removes and restacks to match the conditions now.
    void sync();
    /// Brings the overlays to the root's size.
    void layoutOverlays();

    /// The overlay of a z-index, or null when absent.
    QWidget* overlay(int z) const;
    /// The z-indices of the overlays present, bottom to top as stacked in the root.
    std::vector<int> stackedLayers() const;

private:
    struct Slot {
        int z = 0;
        std::function<bool()> isPresent;
        Maker make;
        std::function<QString()> identity;
        QPointer<QWidget> widget;
        QString shownIdentity;
        bool fixed = false;
        std::optional<int> backdropOf; ///< the z-index of the card this slot lies under
    };

    void syncSlot(Slot& slot, bool present);
    void remove(Slot& slot);
    void fadeIn(QWidget* widget);
    void fadeOut(QWidget* widget);

    QWidget* m_root;
    std::vector<Slot> m_slots; ///< sorted by z
};

} // namespace norvane
