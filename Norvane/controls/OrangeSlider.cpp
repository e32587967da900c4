/*
 * Draws a slider and turns left-button drags into writes to a ValueBinding. A press runs
 * beginDrag, then writeAt, which goes through setValue and valueAt to the binding; moves repeat
 * the write, and endDrag closes the drag whether a release, the press-loss watcher or the owner
 * calls it. m_isDragging pairs the true and false calls of m_onEditingChanged. Painting goes the
 * other way: trackGeometry turns the bound value back into a thumb position over the same travel
 * that valueAt uses, so the two must change together.
 */
#include "OrangeSlider.h"

#include "Painting.h"
#include "RightClickCatcher.h"
#include "Theme.h"

#include "l10n/L10n.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// One accessible element with a value of one decimal; its parts are not exposed.
    class OrangeSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
    public:
        explicit OrangeSliderAccessible(OrangeSlider* slider)
            : QAccessibleWidget(slider, QAccessible::Slider)
        {
        }

        OrangeSlider* slider() const { return static_cast<OrangeSlider*>(widget()); }

        void* interface_cast(QAccessible::InterfaceType type) override
        {
            if (type == QAccessible::ValueInterface)
                return static_cast<QAccessibleValueInterface*>(this);
            return QAccessibleWidget::interface_cast(type);
        }

        QString text(QAccessible::Text type) const override
        {
            if (type == QAccessible::Name)
                return QString::fromStdString(L10n::t("滑块"));
            if (type == QAccessible::Value)
                return slider()->accessibleValueText();
            return QAccessibleWidget::text(type);
        }

        int childCount() const override { return 0; }
        QVariant currentValue() const override { return slider()->value(); }
        void setCurrentValue(const QVariant&) override { }
        QVariant maximumValue() const override { return slider()->upper(); }
        QVariant minimumValue() const override { return slider()->lower(); }
        QVariant minimumStepSize() const override { return 0.0; }
    };

    // A null result leaves the object to the other installed factories, so widgets of other
    // classes keep their own interfaces.
    QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String("norvane::OrangeSlider"))
            if (auto* slider = qobject_cast<OrangeSlider*>(object))
                return new OrangeSliderAccessible(slider);
        return nullptr;
    }

} // namespace

OrangeSlider::Metrics OrangeSlider::metrics(bool compact)
{
    return compact ? Metrics { 20, 13, 4, 1, 9 } : Metrics { 26, 17, 6, 1, 11 };
}

double OrangeSlider::valueAt(
    double x, double width, double thumb, double lower, double upper, std::optional<double> step)
{
    // The thumb's centre can move over the width less one thumb. With width 160, thumb 17 and
    // range 0 to 100, travel is 143, and x = 80 gives p = 71.5 and the value 50. The floor of 1
    // keeps the division valid on a slider no wider than its thumb.
    const double travel = std::max(width - thumb, 1.0);
    double p = x - thumb / 2;
    if (!(p > 0)) // also a position that is not a number
        p = 0;
    double value = lower + (upper - lower) * std::min(p, travel) / travel;
    // Steps count from zero, not from lower: with lower 5 and step 10, a raw 12 becomes 10, not
    // 15. Snapping can leave the range (25 becomes 30 when upper is 25), so the clamp has to come
    // after it.
    if (step && *step > 0)
        value = std::round(value / *step) * *step; // halves away from zero
    // Unlike std::clamp, this order is defined for an inverted range too, where it gives upper.
    return std::min(std::max(value, lower), upper);
}

OrangeSlider::Geometry OrangeSlider::trackGeometry(
    double value, double lower, double upper, double width, double thumb, bool fillFromCenter)
{
    const double w = std::max(width, 1.0);
    const double travel = std::max(w - thumb, 1.0);
    double fraction = 0;
    if (upper - lower > 0) {
        fraction = (value - lower) / (upper - lower);
        // std::clamp would pass a NaN through to the drawing coordinates, hence the separate test.
        fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    }
    const double x = thumb / 2 + travel * fraction;
    // The fill runs between the centre and the thumb, whichever is further left first. With width
    // 160, thumb 17 and fraction 0.25, x is 44.25, so the fill starts there and is 35.75 wide;
    // without fillFromCenter it starts at 0 and is 44.25 wide.
    const double start = fillFromCenter ? std::min(x, w / 2) : 0.0;
    const double end = fillFromCenter ? std::max(x, w / 2) : x;
    return { x, start, std::max(end - start, 0.0) };
}

OrangeSlider::OrangeSlider(ValueBinding value, double lower, double upper,
    std::optional<double> step, bool showsCenterMark, bool fillFromCenter, bool compact,
    std::function<void(bool)> onEditingChanged, std::function<void()> onRightClickReset,
    QWidget* parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_lower(lower)
    , m_upper(upper)
    , m_step(step)
    , m_showsCenterMark(showsCenterMark)
    , m_fillFromCenter(fillFromCenter)
    , m_compact(compact)
    , m_onEditingChanged(std::move(onEditingChanged))
    , m_onRightClickReset(std::move(onRightClickReset))
    , m_pressLoss(
          this, [this] { return m_isDragging; }, [this] { endDrag(); })
{
    static const bool accessibleRegistered = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)accessibleRegistered;

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(metrics(compact).height));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(L10n::t("滑块")));
    // The member is read at click time, so a later setOnRightClickReset takes effect, and it is
    // copied so that the callback may replace it while it runs.
    RightClickCatcher::install(this, [this] {
        if (auto reset = m_onRightClickReset)
            reset();
    });
}

OrangeSlider::~OrangeSlider()
{
    // Called later, not from inside the destruction of the widget tree the owner may be in.
    if (m_isDragging && m_onEditingChanged && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(),
            [changed = std::move(m_onEditingChanged)] { changed(false); });
}

// Does not end a running drag: further moves would write into the new binding unless endDrag is
// called first.
void OrangeSlider::setBinding(ValueBinding value)
{
    m_value = std::move(value);
    update();
}

// The bound value is not rewritten; one that is now outside the range is drawn at the nearer end
// until the next write.
void OrangeSlider::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

void OrangeSlider::setShowsCenterMark(bool shows)
{
    m_showsCenterMark = shows;
    update();
}

void OrangeSlider::setFillFromCenter(bool fill)
{
    m_fillFromCenter = fill;
    update();
}

void OrangeSlider::setCompact(bool compact)
{
    m_compact = compact;
    setFixedHeight(static_cast<int>(metrics(compact).height));
    update();
}

QString OrangeSlider::accessibleValueText() const { return QString::number(value(), 'f', 1); }

QSize OrangeSlider::sizeHint() const
{
    return QSize(160, static_cast<int>(metrics(m_compact).height));
}

QSize OrangeSlider::minimumSizeHint() const
{
    // One more than the thumb leaves a travel of exactly 1, the floor used in valueAt and
    // trackGeometry.
    const Metrics m = metrics(m_compact);
    return QSize(static_cast<int>(m.thumb) + 1, static_cast<int>(m.height));
}

void OrangeSlider::setValue(double x, double width, double thumb)
{
    m_value.setValue(valueAt(x, width, thumb, m_lower, m_upper, m_step));
    update();
}

void OrangeSlider::writeAt(double x)
{
    setValue(x, std::max<double>(width(), 1.0), metrics(m_compact).thumb);
}

void OrangeSlider::beginDrag()
{
    if (m_isDragging)
        return;
    // Set before the callback, so that code called from it already sees the drag as running.
    m_isDragging = true;
    if (auto changed = m_onEditingChanged)
        changed(true);
}

void OrangeSlider::endDrag()
{
    if (!m_isDragging)
        return;
    // Cleared first, so a second call, from the callback itself or from a release after the
    // watcher has acted, returns early and the end is reported once.
    m_isDragging = false;
    if (auto changed = m_onEditingChanged)
        changed(false);
}

void OrangeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The owner hears of the drag before the first write, so that write already belongs to the
    // edit.
    beginDrag();
    writeAt(event->position().x());
}

void OrangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a drag do arrive, because the press-loss watcher turns mouse tracking on; so
    // do the held moves after an early endDrag.
    if (!m_isDragging) {
        event->ignore();
        return;
    }
    writeAt(event->position().x());
}

void OrangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void OrangeSlider::paintEvent(QPaintEvent*)
{
    const Metrics m = metrics(m_compact);
    const double w = std::max<double>(width(), 1.0);
    const double cy = height() / 2.0;
    const Geometry g = trackGeometry(value(), m_lower, m_upper, w, m.thumb, m_fillFromCenter);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Painted before the track, which covers its middle: in both sizes the mark is 5 taller than
    // the track, so 2.5 shows above and below.
    if (m_showsCenterMark)
        painter.fillRect(QRectF(w / 2 - 0.5, cy - m.markHeight / 2, m.markWidth, m.markHeight),
            Theme::strongBorder());

    const QRectF track(0, cy - m.track / 2, w, m.track);
    painter.fillPath(painting::capsule(track), Theme::field());
    painter.setPen(QPen(Theme::border(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(painting::capsule(painting::strokeRect(track)));

    if (g.fillWidth > 0.05)
        painter.fillPath(
            painting::capsule(QRectF(g.fillStart, cy - m.track / 2, g.fillWidth, m.track)),
            Theme::accent());

    const QRectF thumb(g.thumbCenter - m.thumb / 2, cy - m.thumb / 2, m.thumb, m.thumb);
    painting::drawShadow(painter, thumb, m.thumb / 2, Theme::black(0.4), 2.5, QPointF(0, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawEllipse(thumb);
    // The gradient ends at the centre and stays transparent beyond it, so the highlight is
    // confined to the upper left.
    QLinearGradient shine(thumb.topLeft(), thumb.center());
    shine.setColorAt(0, Theme::white(0.48));
    shine.setColorAt(1, Theme::white(0));
    painter.setBrush(shine);
    painter.drawEllipse(thumb);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::strongBorder(), 1.0));
    painter.drawEllipse(painting::strokeRect(thumb));
}

} // namespace norvane
