#pragma once

#include "Norvane/controls/Theme.h"

#include <QBasicTimer>
#include <QWidget>

namespace norvane {

/// An indeterminate progress spinner: twelve spokes fading round a circle in a theme colour. It
/// animates only while visible. Main thread.
class Spinner : public QWidget {
    Q_OBJECT
public:
    /// The platform's control sizes: small 16 pt, mini 12 pt.
    enum class Size { small, mini };

    explicit Spinner(Size size, ThemeColor tint = ThemeRole::accent, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    Size m_size;
    ThemeColor m_tint;
    QBasicTimer m_timer;
    int m_step = 0;
};

} // namespace norvane
