#pragma once

#include "Fonts.h"
#include "Theme.h"

#include <QWidget>

namespace norvane {

/// A painted one-line text in a theme colour (resolved at paint time), cut with "…" where the
/// space is short (at the end, or in the middle for paths). Its minimum width is small, so a
/// layout can squeeze it; its size hint is the whole text. Main thread.
class ThemedLabel : public QWidget {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, double points, FontWeight weight, ThemeColor color,
        QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(ThemeColor color);
    void setFontSpec(double points, FontWeight weight);
    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);

    /// The text as painted at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

    double points() const { return m_points; }
    FontWeight weight() const { return m_weight; }
    ThemeColor color() const { return m_color; }
    Qt::Alignment alignment() const { return m_alignment; }

private:
    QString m_text;
    double m_points;
    FontWeight m_weight;
    ThemeColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace norvane
