/*
 * Draws a capsule with an icon and a title and turns holding the left button on it into one
 * callback with true and one with false. Mouse events lead to press() and release(), which both
 * guard on m_localPressing, and the press-loss watcher ends a hold through the same release(). The
 * colours follow m_isPressing instead, which changes only through setPressing(), so a press alters
 * nothing on screen until the owner passes the state back.
 */
#include "HoldToCompareButton.h"

#include "Fonts.h"
#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include "l10n/L10n.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    constexpr double paddingX = 10;
    constexpr double paddingY = 6;
    constexpr double spacing = 5;
    constexpr double points = 11;
    const char* const symbol = "eye";

} // namespace

// m_pressLoss is the last member declared, so what its two callbacks read is initialised before it
// and destroyed after it.
HoldToCompareButton::HoldToCompareButton(
    bool isPressing, std::function<void(bool)> onPressChanged, QWidget* parent)
    : QWidget(parent)
    , m_isPressing(isPressing)
    , m_onPressChanged(std::move(onPressChanged))
    , m_title(QString::fromStdString(L10n::t("原图")))
    , m_pressLoss(
          this, [this] { return m_localPressing; }, [this] { release(); })
{
    setToolTip(QString::fromStdString(L10n::t("按住查看原图，松开查看调整后的效果")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void HoldToCompareButton::setPressing(bool isPressing)
{
    if (isPressing == m_isPressing)
        return;
    m_isPressing = isPressing;
    update();
}

QSize HoldToCompareButton::sizeHint() const
{
    // With a title 22 wide, the width is 13.2 + 5 + 22 + 20 = 60.2, rounded up to 61 so that
    // nothing is cut.
    const double text = Fonts::textWidth(m_title, points, FontWeight::medium);
    const double box = Icons::boxSize(points);
    const double line = std::max(box, Fonts::lineHeight(points));
    return QSize(static_cast<int>(std::ceil(box + spacing + text + 2 * paddingX)),
        static_cast<int>(std::ceil(line + 2 * paddingY)));
}

bool HoldToCompareButton::hitsCapsule(QPointF point) const
{
    return painting::capsule(QRectF(rect())).contains(point);
}

void HoldToCompareButton::press()
{
    if (m_localPressing)
        return;
    // Set before the callback runs, so that a nested press() stops at the guard. The callback is
    // called through a copy because it may replace m_onPressChanged while running.
    m_localPressing = true;
    if (auto changed = m_onPressChanged)
        changed(true);
}

void HoldToCompareButton::release()
{
    if (!m_localPressing)
        return;
    // Cleared first: a second end of the same hold, arriving during or after the callback, then
    // reports nothing.
    m_localPressing = false;
    if (auto changed = m_onPressChanged)
        changed(false);
}

void HoldToCompareButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !hitsCapsule(event->position())) {
        // An ignored press goes on to the parent widget, so the corners outside the capsule do not
        // swallow clicks.
        event->ignore();
        return;
    }
    press();
}

void HoldToCompareButton::mouseMoveEvent(QMouseEvent*)
{
    // Taken, so that the preview under the button neither pans nor hovers with it.
}

void HoldToCompareButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The press grabbed the mouse, so the release arrives here wherever the pointer is.
    if (event->button() == Qt::LeftButton)
        release();
    else
        event->ignore();
}

void HoldToCompareButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    painter.fillPath(
        painting::capsule(bounds), m_isPressing ? Theme::accent() : Theme::black(0.45));
    if (!m_isPressing) {
        painter.setPen(QPen(Theme::previewControlStroke(), 1.0));
        painter.drawPath(painting::capsule(painting::strokeRect(bounds)));
    }
    const QColor text = m_isPressing ? Theme::black(0.84) : Theme::previewText();
    const double textWidth = Fonts::textWidth(m_title, points, FontWeight::medium);
    const double box = Icons::boxSize(points);
    const double content = box + spacing + textWidth;
    // Centres icon and title together, but never starts left of the padding when the widget is too
    // narrow.
    double x = bounds.left() + std::max(paddingX, (bounds.width() - content) / 2);
    const double midY = bounds.center().y();
    Icons::paint(
        painter, QRectF(x, midY - box / 2, box, box), QString::fromLatin1(symbol), points, text);
    x += box + spacing;
    const double line = Fonts::lineHeight(points);
    painter.setPen(text);
    // The 2 extra pixels keep the last glyph's overhang from being clipped.
    Fonts::drawText(painter, QRectF(x, midY - line / 2, textWidth + 2, line),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title, points, FontWeight::medium);
}

} // namespace norvane
