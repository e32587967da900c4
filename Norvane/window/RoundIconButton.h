#pragma once

#include "Norvane/controls/Theme.h"

#include <QAbstractButton>

namespace norvane {

/// A small round button: a symbol on the field colour inside a 1-pt border circle, dimmed while
/// held down. Only the circle answers clicks. Takes no keyboard focus. Main thread.
class RoundIconButton : public QAbstractButton {
    Q_OBJECT
public:
    RoundIconButton(const QString& symbol, double points, ThemeColor color, int side,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    double m_points;
    ThemeColor m_color;
};

} // namespace norvane
