/*
 * Shows a short message as a capsule above its sibling widgets and fades it in and out. setMessage
 * is the way in: it records the message, fadeTo animates the opacity, and each step repaints.
 * m_message is what is wanted now, m_shownText what is painted; they differ during a fade-out,
 * when the old text must stay until the opacity reaches 0.
 */
#include "ToastView.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"

#include <QPainter>

#include <cmath>

namespace norvane {

namespace {
    constexpr double textPoints = 12;
    constexpr double paddingX = 16;
    constexpr double paddingY = 9;
    constexpr double topOffset = 72;
}

ToastView::ToastView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_fade.setDuration(150);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    // A fade-in ends here too, with a message still set, so the widget is hidden only when the
    // message is empty.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_message.isEmpty()) {
            m_shownText.clear();
            hide();
        }
    });
    hide();
}

void ToastView::setMessage(const QString& message)
{
    m_message = message;
    if (!message.isEmpty()) {
        m_shownText = message;
        show();
        raise();
        fadeTo(1.0);
    } else if (isVisible()) {
        fadeTo(0.0);
    }
    update();
}

void ToastView::fadeTo(double target)
{
    m_fade.stop();
    if (std::abs(m_opacity - target) < 1e-6) {
        if (target == 0.0)
            hide();
        return;
    }
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(target);
    m_fade.start();
}

// Leaves about 20 free on either side: in a view 400 wide a long text gets a capsule of 360
// starting at x 20, with 328 for the text.
QRectF ToastView::capsuleRect() const
{
    const double textWidth = Fonts::textWidth(m_shownText, textPoints, FontWeight::semibold);
    const double width = std::min<double>(textWidth + 2 * paddingX, this->width() - 40);
    const double height = Fonts::lineHeight(textPoints) + 2 * paddingY;
    return { std::round((this->width() - width) / 2), topOffset, std::ceil(width),
        std::ceil(height) };
}

void ToastView::paintEvent(QPaintEvent*)
{
    if (m_shownText.isEmpty() || m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    const QRectF capsule = capsuleRect();
    painting::drawShadow(
        painter, capsule, capsule.height() / 2, QColor(0, 0, 0, 115), 18, QPointF(0, 7));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::panel());
    painter.drawPath(painting::capsule(capsule));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::strongBorder(), 1));
    painter.drawPath(painting::capsule(painting::strokeRect(capsule)));
    painter.setPen(Theme::textPrimary());
    const QString text = Fonts::elidedText(m_shownText, textPoints, FontWeight::semibold,
        Qt::ElideRight, capsule.width() - 2 * paddingX);
    Fonts::drawText(painter, capsule.adjusted(paddingX, 0, -paddingX, 0), Qt::AlignCenter, text,
        textPoints, FontWeight::semibold);
}

} // namespace norvane
