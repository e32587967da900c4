#pragma once

#include "PressLossWatcher.h"

#include "Norvane/model/ValueBinding.h"

#include <QWidget>

#include <optional>

namespace norvane {

/// The draggable splitter between two panes, bound to one pane's size. A 7-wide strip with a
/// 1-pt line (accent at 0.75 while hovered, else border) and the resize cursor. A drag writes
/// clamp(start + travel) on every change, where start is the bound size clamped to the range at
/// the first change, and travel the pointer's movement across the line since the press (negated
/// when a positive movement shrinks the pane); overshoot is not carried along. The travel is
/// taken in screen coordinates, since the handle moves with the pane it resizes. A drag that
/// loses its mouse (see PressLossWatcher) ends without writing. Main thread.
class PaneResizeHandle : public QWidget {
    Q_OBJECT
public:
    /// horizontal lies across the window between a pane above and one below (changes a height);
    /// vertical stands between a left and a right pane (changes a width).
    enum class Orientation { horizontal, vertical };

    PaneResizeHandle(Orientation orientation, ValueBinding size, double lower, double upper,
        bool growsOnPositiveDelta, const QString& help, QWidget* parent = nullptr);

    /// The size a drag gives from its start and the pointer travel across the line.
    static double sizeFor(
        double dragStart, double travel, double lower, double upper, bool growsOnPositiveDelta);

    void setBinding(ValueBinding size) { m_size = std::move(size); }
    void setRange(double lower, double upper);
    void setGrowsOnPositiveDelta(bool grows) { m_grows = grows; }
    void setHelp(const QString& help);

    Orientation orientation() const { return m_orientation; }
    bool isHovering() const { return m_isHovering; }
    std::optional<double> dragStart() const { return m_dragStart; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void dragTo(QPointF globalPos);
    void setHovering(bool hovering);

    Orientation m_orientation;
    ValueBinding m_size;
    double m_lower;
    double m_upper;
    bool m_grows;
    std::optional<double> m_dragStart;
    QPointF m_pressGlobal;
    bool m_isHovering = false;
    PressLossWatcher m_pressLoss;
};

} // namespace norvane
