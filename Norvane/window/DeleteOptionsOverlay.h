#pragma once

#include "CardOverlay.h"

#include <QPointer>

class QAbstractButton;

namespace norvane {

class AppModel;
class CardActionButton;
class ThemedLabel;
class WrappingLabel;

/// The card that asks how photos leave the library: removed from the application only (the
/// files stay, undoable) or deleted from disk for good. The close button, Escape and the
/// backdrop close it and keep the targets; Return does nothing here, so neither choice is ever
/// made by a key. Title and count follow the model's mode and targets. Main thread.
class DeleteOptionsOverlay : public CardOverlay {
    Q_OBJECT
public:
    explicit DeleteOptionsOverlay(AppModel* model, QWidget* parent = nullptr);

    bool handleReturn() override;
    bool handleEscape() override;
    void backdropClicked() override;

    QString titleText() const;
    QString messageText() const;
    QString explanationText() const;
    WrappingLabel* explanationLabel() const { return m_explanation; }
    QAbstractButton* closeButton() const { return m_close; }
    CardActionButton* removeButton() const { return m_remove; }
    CardActionButton* deleteButton() const { return m_delete; }

private:
    void refresh();
    void close();
    void choose(bool permanently);

    QPointer<AppModel> m_model;
    QAbstractButton* m_close;
    ThemedLabel* m_title;
    WrappingLabel* m_message;
    WrappingLabel* m_explanation;
    CardActionButton* m_remove;
    CardActionButton* m_delete;
};

} // namespace norvane
