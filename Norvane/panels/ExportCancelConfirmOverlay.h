#pragma once

#include "Norvane/window/CardOverlay.h"

#include <QPointer>
#include <QTimer>

namespace norvane {

class AppModel;
class LabelButton;
class WrappingLabel;

/// The question asked before a running export is cancelled. The export stands paused behind
/// it; continuing (the default, Return, or a click beside the card) hands it back in the state
/// it was in, and only the red button cancels. Main thread.
class ExportCancelConfirmOverlay : public CardOverlay {
    Q_OBJECT
public:
    explicit ExportCancelConfirmOverlay(AppModel* model, QWidget* parent = nullptr);

    bool handleReturn() override;
    void backdropClicked() override;

    QString messageText() const;
    LabelButton* continueButton() const { return m_continue; }
    LabelButton* cancelExportButton() const { return m_cancelExport; }

private:
    void refresh();
    void decline();

    QPointer<AppModel> m_model;
    WrappingLabel* m_message;
    LabelButton* m_continue;
    LabelButton* m_cancelExport;
    // Photos in progress still finish while the question is up; the count in the message
    // follows them.
    QTimer m_sampler;
};

} // namespace norvane
