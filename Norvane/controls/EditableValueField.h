#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace norvane {

class ThemedLabel;

/// A small right-aligned field for typing an exact value, with an optional unit after it.
/// Typing changes only the draft. Each time the field loses the focus (Return, a click on
/// something that takes focus, Tab, the field being hidden) it hands the draft to onCommit once
/// and shows what that returns; gaining the focus calls nothing. While the field has the focus,
/// a new text from the owner is ignored, so the user's typing stays. The commit goes to the
/// onCommit that was in force when the focus came, so a draft cannot land on whatever the owner
/// switched to meanwhile (another photo). Main thread.
class EditableValueField : public QWidget {
    Q_OBJECT
public:
    EditableValueField(const QString& text, const QString& unit, double width,
        std::function<QString(QString)> onCommit, QWidget* parent = nullptr);

    /// The owner's value text; shown at once unless the field has the focus.
    void setText(const QString& text);
    void setUnit(const QString& unit);
    /// Keeps room for the widest of `units` even while no unit shows, so the field's width
    /// (and the slider beside it) stays put when the unit comes and goes.
    void reserveUnitSpace(const QStringList& units);
    void setFieldWidth(double width);
    void setOnCommit(std::function<QString(QString)> onCommit) { m_onCommit = std::move(onCommit); }

    QString draft() const;
    bool isFocused() const;
    QLineEdit* lineEdit() const { return m_edit; }
    ThemedLabel* unitLabel() const { return m_unit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Edit;
    friend class Edit;
    void focusGained();
    void focusLost();
    void refreshPalette();

    QLineEdit* m_edit;
    ThemedLabel* m_unit;
    bool m_keepsUnitSpace = false;
    std::function<QString(QString)> m_onCommit;
    std::function<QString(QString)> m_commitInForce;
};

} // namespace norvane
