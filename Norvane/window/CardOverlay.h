#pragma once

#include "Norvane/controls/Theme.h"

#include <QWidget>

class QVBoxLayout;

namespace norvane {

class SymbolView;
class ThemedLabel;
class WrappingLabel;

/// A modal card over the whole window: a translucent black backdrop that takes every click, and
/// a centred card (panel fill, strong-border outline, radius 16, soft shadow) holding the
/// subclass's content in `contentLayout()`. The card is never wider than its maximum width,
/// padding included, and never taller than its content.
///
/// Return and Escape reach only the topmost card of a window: the window's key handling calls
/// `dispatchKey()`, which offers the key to the last-raised visible card of the root and to no
/// other. A card that is itself focused forwards its keys the same way, so a card shown on its
/// own (in a test) answers keys too. Main thread.
class CardOverlay : public QWidget {
    Q_OBJECT
public:
    /// `maxCardWidth` includes the padding; `backdropOpacity` is the backdrop's black alpha.
    explicit CardOverlay(QWidget* parent, double maxCardWidth = 440, double backdropOpacity = 0.55);
    ~CardOverlay() override;

    /// The card's column (spacing 14 unless the subclass sets another; padding 22).
    QVBoxLayout* contentLayout() const { return m_layout; }
    /// The card widget, whose children are the content.
    QWidget* card() const { return m_card; }

    /// Where the card lies in overlay coordinates.
    QRect cardGeometry() const;

    /// Called for Return (and keypad Enter) when this card is the topmost one; true when the
    /// card answered it. The default answers nothing.
    virtual bool handleReturn() { return false; }
    /// Called for Escape when this card is the topmost one; true when answered.
    virtual bool handleEscape() { return false; }
    /// A click on the backdrop outside the card. The default does nothing.
    virtual void backdropClicked() { }

    /// The topmost visible card among the direct children of `root` (the one raised last), or
    /// null.
    static CardOverlay* topmostCard(const QWidget* root);

    /// Offers Return/Enter or Escape to the topmost card of `root`. True when the key is one of
    /// those, a card is up, and it answered; other keys are never consumed.
    static bool dispatchKey(const QWidget* root, int qtKey);

    /// Re-centres the card after its content changed size.
    void relayoutCard();

protected:
    /// The head of a question card, added to the content: a symbol (16 pt) beside the title
    /// (16 pt semibold), and below them the message in wrapping secondary text.
    struct Heading {
        SymbolView* symbol;
        ThemedLabel* title;
        WrappingLabel* message;
    };
    Heading addHeading(const QString& symbol, ThemeColor symbolColor, const QString& title);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followParentSize();

    QWidget* m_card;
    QVBoxLayout* m_layout;
    double m_maxCardWidth;
    double m_backdropOpacity;
    bool m_pressedOnBackdrop = false;
};

} // namespace norvane
