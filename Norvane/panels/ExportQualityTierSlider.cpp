/*
 * Maps between a stop index, a pointer's x and the pixels of a track. The position lives in the
 * value binding alone: a press or drag goes through follow, which writes a whole stop there, and
 * paintEvent reads it back to place thumb, fill and highlighted title. Pointer and painting share
 * usableLength and the same inset, so the thumb lands where the pointer maths expects it.
 */
#include "ExportQualityTierSlider.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // The index of the last stop, hence the number of gaps between four stops.
    constexpr double stops = 3;
    constexpr double trackThickness = 5;
    constexpr double labelPoints = 9.5;

    // The distance between the first and last stop: 240 wide with an inset of 20 gives 200. It is
    // at least 1, so callers can divide by it even at zero width.
    double usableLength(double width, double inset)
    {
        return std::max(std::max(width, 1.0) - 2 * inset, 1.0);
    }

} // namespace

ExportQualityTierSlider::ExportQualityTierSlider(ValueBinding position,
    std::vector<ExportQualityTier> tiers, double inset, double thumbSize, QWidget* parent)
    : QWidget(parent)
    , m_position(std::move(position))
    , m_tiers(std::move(tiers))
    , m_inset(inset)
    , m_thumbSize(thumbSize)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::optional<ExportQualityTier> ExportQualityTierSlider::currentTier() const
{
    const double index = std::round(position());
    // Written as a negation so that NaN is rejected along with negatives, before the conversion to
    // an index.
    if (!(index >= 0) || index >= static_cast<double>(m_tiers.size()))
        return std::nullopt;
    return m_tiers[static_cast<std::size_t>(index)];
}

// With width 240 and inset 20, x = 100 gives (100 - 20) / 200 * 3 = 1.2 and so stop 1. Nested min
// and max are used because std::clamp is undefined when a narrow width puts the upper bound below
// the inset; the result then ends at 0.
double ExportQualityTierSlider::stopForPointer(double x, double width, double inset)
{
    const double w = std::max(width, 1.0);
    const double t
        = (std::min(w - inset, std::max(inset, x)) - inset) / usableLength(w, inset) * stops;
    return std::clamp(std::round(t), 0.0, stops);
}

// The inverse of stopForPointer, also for positions between stops: 1.5 at width 240 and inset 20
// gives 120. A non-finite position goes to the first stop.
double ExportQualityTierSlider::thumbCentre(double position, double width, double inset)
{
    const double clamped = std::isfinite(position) ? std::clamp(position, 0.0, stops) : 0.0;
    return clamped / stops * usableLength(width, inset) + inset;
}

QSize ExportQualityTierSlider::sizeHint() const
{
    return QSize(200, trackHeight + spacing + labelHeight);
}

QSize ExportQualityTierSlider::minimumSizeHint() const
{
    return QSize(static_cast<int>(2 * m_inset + m_thumbSize), trackHeight + spacing + labelHeight);
}

void ExportQualityTierSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(static_cast<double>(width()), 1.0);
    const double u = usableLength(w, m_inset);
    const double x = thumbCentre(position(), w, m_inset);
    const double midY = trackHeight / 2.0;

    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::field());
    painter.drawPath(
        painting::capsule(QRectF(m_inset, midY - trackThickness / 2, u, trackThickness)));
    const double fill = std::max(x - m_inset, 0.0);
    // At the first stop the fill has no length, so nothing is drawn.
    if (fill > 0.05) {
        painter.setBrush(Theme::accent());
        painter.drawPath(
            painting::capsule(QRectF(m_inset, midY - trackThickness / 2, fill, trackThickness)));
    }
    const QRectF thumb(x - m_thumbSize / 2, midY - m_thumbSize / 2, m_thumbSize, m_thumbSize);
    painting::drawShadow(painter, thumb, m_thumbSize / 2, Theme::black(0.4), 2.5, QPointF(0, 1));
    painter.setBrush(Theme::accent());
    painter.setPen(QPen(Theme::strongBorder(), 1));
    // Drawn half a pixel inside, so the 1-pixel outline stays within the thumb's square.
    painter.drawEllipse(thumb.adjusted(0.5, 0.5, -0.5, -0.5));

    const std::optional<ExportQualityTier> current = currentTier();
    const double labelTop = trackHeight + spacing;
    for (std::size_t i = 0; i < m_tiers.size(); ++i) {
        // Without a current tier this is false for every title, and none is highlighted.
        const bool isCurrent = current == m_tiers[i];
        const FontWeight weight = isCurrent ? FontWeight::semibold : FontWeight::regular;
        painter.setPen(isCurrent ? Theme::accent() : Theme::textTertiary());
        const double centre = static_cast<double>(i) * u / stops + m_inset;
        const QString text = QString::fromStdString(title(m_tiers[i]));
        const double textWidth = Fonts::textWidth(text, labelPoints, weight) + 2;
        // Centred under its stop, but kept inside the strip: a title wider than twice the inset
        // ("Compressed") would otherwise lose its first letters at the edge.
        const double left = std::clamp(centre - textWidth / 2, 0.0, std::max(w - textWidth, 0.0));
        Fonts::drawText(painter, QRectF(left, labelTop, textWidth, labelHeight), Qt::AlignCenter,
            text, labelPoints, weight);
    }
}

void ExportQualityTierSlider::follow(double x)
{
    m_position.setValue(stopForPointer(x, width(), m_inset));
    update();
}

// Only a left press on the track strip counts; one on the titles goes to the base class.
void ExportQualityTierSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || event->position().y() >= trackHeight) {
        QWidget::mousePressEvent(event);
        return;
    }
    follow(event->position().x());
}

// The height is not checked here, so a drag keeps following the pointer when it slips off the
// track.
void ExportQualityTierSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        follow(event->position().x());
}

} // namespace norvane
