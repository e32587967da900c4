#pragma once

#include "CardOverlay.h"

#include <QPointer>

namespace norvane {

class AppModel;
class CardActionButton;
class SymbolView;
class ThemedLabel;
class WrappingLabel;

/// The card that brightens the dark photos of the folder in one step: it asks first (the
/// confirm phase: Cancel, Escape and the backdrop close it; the brighten button and Return
/// brighten), then reports in the same card (the done phase: only its button or Return close
/// it, which also puts the card back to the confirm phase). It follows the model's phase and
/// count while it is up. Main thread.
class AutoBrightenConfirmOverlay : public CardOverlay {
    Q_OBJECT
public:
    explicit AutoBrightenConfirmOverlay(AppModel* model, QWidget* parent = nullptr);

    bool handleReturn() override;
    bool handleEscape() override;
    void backdropClicked() override;

    QString titleText() const;
    QString messageText() const;
    QString symbolName() const;
    CardActionButton* cancelButton() const { return m_cancel; }
    CardActionButton* brightenButton() const { return m_brighten; }
    CardActionButton* doneButton() const { return m_done; }

private:
    void refresh();
    void close();
    void brighten();
    void finish();

    QPointer<AppModel> m_model;
    SymbolView* m_symbol;
    ThemedLabel* m_title;
    WrappingLabel* m_message;
    CardActionButton* m_cancel;
    CardActionButton* m_brighten;
    CardActionButton* m_done;
};

} // namespace norvane
