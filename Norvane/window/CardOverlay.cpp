/*
 * Covers its parent with a dimmed backdrop and keeps a card centred on it. A parent resize reaches
 * eventFilter(), which resizes the overlay; the resulting resizeEvent() places the card, and so
 * does a layout request from the card's content. Keys go through dispatchKey() to the topmost card
 * among the parent's children, and a click counts for the backdrop only when both press and
 * release fall outside the card.
 */
#include "CardOverlay.h"

#include "SymbolView.h"
#include "WrappingLabel.h"

#include "Norvane/controls/CardSurface.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    constexpr int cardPadding = 22;
    constexpr double cardRadius = 16;
    constexpr double shadowOpacity = 0.5;
    constexpr double shadowBlur = 30;
    constexpr double shadowDrop = 14;

} // namespace

CardOverlay::CardOverlay(QWidget* parent, double maxCardWidth, double backdropOpacity)
    : QWidget(parent)
    , m_card(new CardSurface(cardRadius, this))
    , m_layout(new QVBoxLayout(m_card))
    , m_maxCardWidth(maxCardWidth)
    , m_backdropOpacity(backdropOpacity)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    // A click on the card body takes the focus away from a field inside it, which then commits,
    // as a click elsewhere would.
    m_card->setFocusPolicy(Qt::ClickFocus);
    m_layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_layout->setSpacing(14);
    // No layout of the overlay holds the card, so its layout requests are watched here; without
    // this filter a longer message would not resize it.
    m_card->installEventFilter(this);
    if (parent) {
        parent->installEventFilter(this);
        // Takes the present size at once, since the parent may not resize again before the card is
        // shown.
        followParentSize();
    }
}

CardOverlay::~CardOverlay() = default;

QRect CardOverlay::cardGeometry() const { return m_card->geometry(); }

void CardOverlay::followParentSize()
{
    if (auto* parent = parentWidget())
        setGeometry(parent->rect());
}

CardOverlay::Heading CardOverlay::addHeading(
    const QString& symbol, ThemeColor symbolColor, const QString& title)
{
    Heading heading;
    auto* row = new QHBoxLayout;
    row->setSpacing(9);
    heading.symbol = new SymbolView(symbol, 16, symbolColor, 0, m_card);
    row->addWidget(heading.symbol, 0, Qt::AlignVCenter);
    heading.title
        = new ThemedLabel(title, 16, FontWeight::semibold, ThemeRole::textPrimary, m_card);
    row->addWidget(heading.title, 1, Qt::AlignVCenter);
    m_layout->addLayout(row);
    // The message starts empty; the subclass fills it through the returned pointer. The three
    // widgets belong to the card.
    heading.message
        = new WrappingLabel(QString(), 12.5, FontWeight::regular, ThemeRole::textSecondary, m_card);
    m_layout->addWidget(heading.message);
    return heading;
}

void CardOverlay::relayoutCard()
{
    // Leaves 16 free on each side: an overlay 1120 wide has 1088 available, so a 440 card stays
    // 440 and starts at x = 340; in an overlay 400 wide it shrinks to 368.
    const int available = std::max(0, width() - 2 * 16);
    const int cardWidth = std::min(static_cast<int>(std::lround(m_maxCardWidth)), available);
    // Wrapped text grows taller as the card gets narrower, so the width has to be settled first.
    int cardHeight = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(cardWidth)
                                                   : m_layout->totalSizeHint().height();
    cardHeight = std::max(cardHeight, m_layout->totalMinimumSize().height());
    // This cap comes last and wins over the content's minimum: in an overlay 720 high the card
    // gets at most 688.
    cardHeight = std::min(cardHeight, std::max(0, height() - 2 * 16));
    const QRect target(
        (width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
    if (m_card->geometry() != target) {
        m_card->setGeometry(target);
        // The shadow is painted by the overlay and not by the card, so it must be redrawn when the
        // card moves.
        update();
    }
}

CardOverlay* CardOverlay::topmostCard(const QWidget* root)
{
    if (!root)
        return nullptr;
    // children() is in stacking order, bottom first: the last visible card is the topmost.
    const QObjectList& children = root->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* card = qobject_cast<CardOverlay*>(*it);
        if (card && card->isVisibleTo(root) && !card->isHidden())
            return card;
    }
    return nullptr;
}

bool CardOverlay::dispatchKey(const QWidget* root, int qtKey)
{
    const bool isReturn = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
    const bool isEscape = qtKey == Qt::Key_Escape;
    if (!isReturn && !isEscape)
        return false;
    CardOverlay* card = topmostCard(root);
    if (!card)
        return false;
    // Only this one card is asked. If it declines, the result is false and no card below it gets
    // the key.
    return isReturn ? card->handleReturn() : card->handleEscape();
}

void CardOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(
        rect(), QColor(0, 0, 0, static_cast<int>(std::lround(m_backdropOpacity * 255))));
    painter.setRenderHint(QPainter::Antialiasing);
    painting::drawShadow(painter, QRectF(m_card->geometry()), cardRadius,
        QColor(0, 0, 0, static_cast<int>(std::lround(shadowOpacity * 255))), shadowBlur,
        QPointF(0, shadowDrop));
}

void CardOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayoutCard();
}

void CardOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Remembers where the press began, so a drag that starts inside the card and ends on the
    // backdrop does not close it.
    m_pressedOnBackdrop = event->button() == Qt::LeftButton
        && !m_card->geometry().contains(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
}

// A quick second click arrives as a double click; the backdrop counts it as a click.
void CardOverlay::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CardOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool wasPressed = m_pressedOnBackdrop;
    m_pressedOnBackdrop = false;
    if (wasPressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint())
        && !m_card->geometry().contains(event->position().toPoint()))
        backdropClicked();
}

void CardOverlay::keyPressEvent(QKeyEvent* event)
{
    // The search starts at the parent, so a focused card lying under another still hands the key
    // to the upper one. Without a parent no card is found and the key takes the default path.
    if (dispatchKey(parentWidget(), event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// The backdrop takes the wheel too, so nothing scrolls behind a card.
void CardOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

bool CardOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParentSize();
    else if (watched == m_card && event->type() == QEvent::LayoutRequest)
        relayoutCard();
    // The events are only observed; the parent and the card still handle them themselves.
    return QWidget::eventFilter(watched, event);
}

} // namespace norvane
