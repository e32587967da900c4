#pragma once

#include <QString>
#include <QWidget>

namespace norvane {

class AppModel;
class Spinner;
class ThemedLabel;

/// The 28-pt line along the bottom of the window: one state message chosen from the model on
/// the left (a catalog error, the folder being read, ready, or the position with the export
/// notice) and the keyboard hints on the right. Main thread.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    /// The state cases in priority order; the first that applies is shown.
    enum class Case { catalogError, scanning, ready, position };
    static Case caseFor(const AppModel& model);

    explicit StatusBar(AppModel* model, QWidget* parent = nullptr);

    void refreshFromModel();

    Case shownCase() const { return m_case; }
    /// The state text shown (the error, the reading text, ready or the position).
    QString messageText() const;
    /// The export notice, when shown; empty otherwise.
    QString exportNoticeText() const;
    QString hintText() const;

    QWidget* errorIcon() const { return m_errorIcon; }
    Spinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel* m_model;
    Case m_case = Case::ready;
    QWidget* m_errorIcon;
    ThemedLabel* m_error;
    QWidget* m_scanning;
    Spinner* m_spinner;
    ThemedLabel* m_scanningText;
    ThemedLabel* m_message;
    ThemedLabel* m_exportNotice;
    ThemedLabel* m_hint;
};

} // namespace norvane
