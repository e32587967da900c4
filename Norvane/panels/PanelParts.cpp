#include "PanelParts.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/Painting.h"

#include <QPainter>
#include <QScrollBar>

namespace norvane::panelparts {

void styleScrollBar(QScrollBar* bar)
{
    auto apply = [bar] {
        const QColor handle = Theme::textTertiary();
        bar->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 3px;"
            " min-height: 24px; margin: 1px 1px 1px 1px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                               .arg(handle.red())
                               .arg(handle.green())
                               .arg(handle.blue())
                               .arg(handle.alpha()));
    };
    apply();
    QObject::connect(&Appearance::instance(), &Appearance::schemeChanged, bar, apply);
}

PictureView::PictureView(
    const QPixmap& pixmap, QSize size, double cornerRadius, bool outlined, QWidget* parent)
    : QWidget(parent)
    , m_pixmap(pixmap)
    , m_cornerRadius(cornerRadius)
    , m_outlined(outlined)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size);
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (m_cornerRadius > 0)
        painter.setClipPath(painting::smoothRoundedRect(box, m_cornerRadius));
    painter.drawPixmap(box, m_pixmap, QRectF(m_pixmap.rect()));
    if (m_outlined) {
        painter.setClipping(false);
        painter.setPen(QPen(Theme::border(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(painting::smoothRoundedRect(painting::strokeRect(box), m_cornerRadius));
    }
}

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return QSize(34, 20); }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(isChecked() ? Qt::transparent : Theme::border(), 1.0));
    painter.setBrush(isChecked() ? Theme::accent() : Theme::field());
    painter.drawPath(painting::capsule(track));
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    painter.setBrush(Theme::white());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

PlainTextButton::PlainTextButton(
    const QString& title, Look look, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_look(look)
{
    setTitle(title);
    setAction(std::move(action));
}

LabelStyle PlainTextButton::labelStyle() const
{
    LabelStyle style;
    style.titlePoints = m_look.points;
    style.titleWeight = m_look.weight;
    style.paddingX = m_look.paddingX;
    style.paddingY = m_look.paddingY;
    style.cornerRadius = m_look.cornerRadius;
    style.text = m_look.text.resolve();
    style.fill = m_look.fill.resolve();
    style.outline = m_look.outline ? m_look.outline->resolve() : QColor(Qt::transparent);
    style.opacity = isEnabled() ? 1.0 : m_look.disabledOpacity;
    return style;
}

} // namespace norvane::panelparts
