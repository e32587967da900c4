#pragma once

#include "Norvane/model/ValueBinding.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace norvane {

class EditableValueField;
class OrangeSlider;
class ThemedLabel;

/// One row of the editor's adjustment lists, 26 high: a 68-wide title, a slider (normal size)
/// taking the width that is left, and a value field. Main thread.
class AdjustmentRow : public QWidget {
    Q_OBJECT
public:
    AdjustmentRow(const QString& title, ValueBinding value, double lower, double upper,
        std::optional<double> step, const QString& valueText, const QString& unit,
        double fieldWidth, bool showsCenterMark, bool fillFromCenter,
        std::function<QString(QString)> onCommit, std::function<void(bool)> onEditingChanged,
        std::function<void()> onRightClickReset, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    /// The value text the field shows while it has no focus.
    void setValueText(const QString& valueText);

    OrangeSlider* slider() const { return m_slider; }
    EditableValueField* field() const { return m_field; }
    ThemedLabel* titleLabel() const { return m_title; }

private:
    ThemedLabel* m_title;
    OrangeSlider* m_slider;
    EditableValueField* m_field;
};

} // namespace norvane
