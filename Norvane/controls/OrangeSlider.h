#pragma once

#include "PressLossWatcher.h"

#include "Norvane/model/ValueBinding.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace norvane {

/// The accent slider bound to a real number in a closed range. A left press starts a drag
/// (onEditingChanged(true)) and writes the value under the pointer; every move writes again,
/// changed or not; the release ends the drag (onEditingChanged(false)). A drag that loses its
/// mouse (the slider hidden or disabled, its window deactivated, the grab taken away, the
/// release never delivered) ends the same way, so the owner's undo group always closes. A right
/// click asks the owner to reset (onRightClickReset) and changes nothing itself. The binding is
/// read at every paint: call update() when the value changes elsewhere. A slider destroyed
/// mid-drag (a deleted parent hides nothing) reports the end right after the current event, so
/// its onEditingChanged must hold on to what outlives the view (the model), not the view.
/// Main thread.
class OrangeSlider : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double height;
        double thumb;
        double track;
        double markWidth;
        double markHeight;
    };
    static Metrics metrics(bool compact);

    /// The value a pointer at `x` gives on a slider `width` wide with a thumb of diameter
    /// `thumb`: mapped over the travel, snapped to `step` (halves away from zero) when it is
    /// above 0, and clamped to the range.
    static double valueAt(double x, double width, double thumb, double lower, double upper,
        std::optional<double> step);

    /// Where things are drawn for `value`.
    struct Geometry {
        double thumbCenter; ///< x of the thumb's centre
        double fillStart;
        double fillWidth; ///< drawn only when above 0.05
    };
    static Geometry trackGeometry(
        double value, double lower, double upper, double width, double thumb, bool fillFromCenter);

    OrangeSlider(ValueBinding value, double lower, double upper, std::optional<double> step,
        bool showsCenterMark, bool fillFromCenter, bool compact,
        std::function<void(bool)> onEditingChanged, std::function<void()> onRightClickReset,
        QWidget* parent = nullptr);
    ~OrangeSlider() override;

    /// Writes the value for a pointer at `x` (see valueAt) to the binding.
    void setValue(double x, double width, double thumb);

    void setBinding(ValueBinding value);
    double value() const { return m_value.value(); }
    void setRange(double lower, double upper);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    void setStep(std::optional<double> step) { m_step = step; }
    void setShowsCenterMark(bool shows);
    void setFillFromCenter(bool fill);
    void setCompact(bool compact);
    void setOnEditingChanged(std::function<void(bool)> fn) { m_onEditingChanged = std::move(fn); }
    void setOnRightClickReset(std::function<void()> fn) { m_onRightClickReset = std::move(fn); }

    bool isDragging() const { return m_isDragging; }
    /// Ends a drag in progress (its editing-ended call closes its undo step); the rest of the
    /// held drag then writes nothing. Call before the binding moves to another photo.
    void endDrag();

    /// The value as the accessibility value reads it: one decimal.
    QString accessibleValueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void writeAt(double x);
    void beginDrag();

    ValueBinding m_value;
    double m_lower;
    double m_upper;
    std::optional<double> m_step;
    bool m_showsCenterMark;
    bool m_fillFromCenter;
    bool m_compact;
    std::function<void(bool)> m_onEditingChanged;
    std::function<void()> m_onRightClickReset;
    bool m_isDragging = false;
    PressLossWatcher m_pressLoss;
};

} // namespace norvane
