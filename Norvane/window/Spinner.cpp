/*
 * Draws a ring of spokes and turns it by moving the brightest spoke one place per timer tick.
 * Showing the widget starts the timer and hiding it stops it; the step is kept, so the turn
 * resumes where it stopped.
 */
#include "Spinner.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace norvane {

namespace {
    constexpr int spokeCount = 12;
    // Integer division gives 83 ms, so a full turn takes 996 ms.
    constexpr int frameMs = 1000 / spokeCount; // one turn a second
}

Spinner::Spinner(Size size, ThemeColor tint, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_tint(tint)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Spinner::sizeHint() const
{
    const int side = m_size == Size::small ? 16 : 12;
    return { side, side };
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0;
    const double inner = outer * 0.45;
    const QColor base = m_tint.resolve();
    QPen pen;
    pen.setWidthF(std::max(1.2, side / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokeCount; ++i) {
        // The spoke at the current step is the brightest; those behind it fade out.
        const int age = (m_step - i + spokeCount) % spokeCount;
        QColor color = base;
        // Runs from the full alpha at age 0 down to a fifth of it at age 11.
        color.setAlphaF(base.alphaF() * (1.0 - 0.8 * age / double(spokeCount - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        // Spoke 0 points straight up; y grows downwards, so rising i goes clockwise.
        const double angle = 2 * M_PI * i / spokeCount - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The round cap reaches half a pen width beyond the line's end and would be clipped at the
        // widget's edge without this margin.
        const double margin = pen.widthF() / 2;
        painter.drawLine(centre + direction * inner, centre + direction * (outer - margin));
    }
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start(frameMs, this);
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void Spinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    m_step = (m_step + 1) % spokeCount;
    update();
}

} // namespace norvane
