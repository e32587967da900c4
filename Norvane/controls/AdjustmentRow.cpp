/*
 * Builds a title, slider and value field as children of one row, handing the editing and reset
 * callbacks to the slider and the commit callback to the field. Nothing here copies the slider's
 * position into the field, so the owner has to send new text through setValueText().
 */
#include "AdjustmentRow.h"

#include "EditableValueField.h"
#include "OrangeSlider.h"
#include "ThemedLabel.h"

#include <QHBoxLayout>

namespace norvane {

AdjustmentRow::AdjustmentRow(const QString& title, ValueBinding value, double lower, double upper,
    std::optional<double> step, const QString& valueText, const QString& unit, double fieldWidth,
    bool showsCenterMark, bool fillFromCenter, std::function<QString(QString)> onCommit,
    std::function<void(bool)> onEditingChanged, std::function<void()> onRightClickReset,
    QWidget* parent)
    : QWidget(parent)
    , m_title(new ThemedLabel(title, 12, FontWeight::regular, ThemeRole::textSecondary, this))
    , m_slider(new OrangeSlider(std::move(value), lower, upper, step, showsCenterMark,
          fillFromCenter, false, std::move(onEditingChanged), std::move(onRightClickReset), this))
    , m_field(new EditableValueField(valueText, unit, fieldWidth, std::move(onCommit), this))
{
    m_title->setFixedWidth(68);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Stretch 1 against 0 on both neighbours gives the slider all the spare width.
    row->addWidget(m_slider, 1, Qt::AlignVCenter);
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AdjustmentRow::setTitle(const QString& title) { m_title->setText(title); }

// Has no effect while the field has the focus, because EditableValueField::setText() then keeps
// the user's draft.
void AdjustmentRow::setValueText(const QString& valueText) { m_field->setText(valueText); }

} // namespace norvane
