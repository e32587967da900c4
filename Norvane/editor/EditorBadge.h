#pragma once

#include "Norvane/controls/Fonts.h"

#include <QWidget>

namespace norvane {

/// A short accent text on a soft accent capsule ("已调整", a file format). Main thread.
class EditorBadge : public QWidget {
    Q_OBJECT
public:
    EditorBadge(const QString& text, double points, FontWeight weight, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    double m_points;
    FontWeight m_weight;
};

} // namespace norvane
