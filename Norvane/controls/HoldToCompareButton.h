#pragma once

#include "PressLossWatcher.h"

#include <QWidget>

#include <functional>

namespace norvane {

/// The capsule over the preview that reports a press (true) and its end (false), once each:
/// the end is the release wherever the pointer is, or the button being hidden or disabled, its
/// window deactivated or its mouse grab taken while held. Only the capsule takes presses. Its
/// look follows isPressing as the owner passes it back, not its own pressed state. Main thread.
class HoldToCompareButton : public QWidget {
    Q_OBJECT
public:
    HoldToCompareButton(
        bool isPressing, std::function<void(bool)> onPressChanged, QWidget* parent = nullptr);

    void setPressing(bool isPressing);
    bool isPressing() const { return m_isPressing; }
    void setOnPressChanged(std::function<void(bool)> fn) { m_onPressChanged = std::move(fn); }
    /// Whether a press is under way (the button's own state).
    bool isLocallyPressing() const { return m_localPressing; }

    /// Whether `point` (in the button's coordinates) lies on the capsule.
    bool hitsCapsule(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press();
    void release();

    bool m_isPressing;
    std::function<void(bool)> m_onPressChanged;
    bool m_localPressing = false;
    QString m_title;
    PressLossWatcher m_pressLoss;
};

} // namespace norvane
