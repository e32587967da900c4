#pragma once

#include "Norvane/model/PresetPrompt.h"
#include "Norvane/window/CardOverlay.h"

#include <QPointer>

#include <optional>

class QLineEdit;

namespace norvane {

class AppModel;
class ThemedLabel;
class WrappingLabel;

namespace panelparts {
    class FolderMenuButton;
    class PlainTextButton;
}

/// The card in which the user names a preset: a new one saved from a photo, or a new name for
/// an existing one. Each request is a card of its own, with the name set to the suggestion and
/// the folder to the preferred one (or the first). Return saves and closes on success; Escape,
/// the cancel button and the backdrop close without saving. The card chooses a folder for
/// itself only: the preferred folder is left as it is. Main thread.
class PresetPromptOverlay : public CardOverlay {
    Q_OBJECT
public:
    PresetPromptOverlay(AppModel* model, PresetPrompt prompt, QWidget* parent = nullptr);

    bool handleReturn() override;
    bool handleEscape() override;
    void backdropClicked() override;

    const PresetPrompt& prompt() const { return m_prompt; }
    bool isSaveMode() const;
    QString name() const;
    const std::optional<Uuid>& folderID() const { return m_folderID; }
    void setFolderID(std::optional<Uuid> folderID);

    QLineEdit* nameField() const { return m_field; }
    ThemedLabel* titleLabel() const { return m_title; }
    /// The folder menu; null in rename mode and while the library has no folder.
    panelparts::FolderMenuButton* folderMenu() const { return m_folderMenu; }
    /// "将自动创建「我的预设」"; null unless it is shown.
    ThemedLabel* autoFolderNote() const { return m_autoFolderNote; }
    panelparts::PlainTextButton* saveButton() const { return m_save; }
    panelparts::PlainTextButton* cancelButton() const { return m_cancel; }

    /// Trims the name; stops on an empty one; renames, or saves into the first existing of the
    /// chosen, the preferred and the first folder (else a new "我的预设"). True when the model
    /// took it, and the card closes.
    bool save();
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    std::optional<Uuid> resolvedFolderID() const;

    QPointer<AppModel> m_model;
    PresetPrompt m_prompt;
    std::optional<Uuid> m_folderID;
    QLineEdit* m_field = nullptr;
    ThemedLabel* m_title = nullptr;
    QWidget* m_folderRow = nullptr;
    panelparts::FolderMenuButton* m_folderMenu = nullptr;
    ThemedLabel* m_autoFolderNote = nullptr;
    panelparts::PlainTextButton* m_save = nullptr;
    panelparts::PlainTextButton* m_cancel = nullptr;
};

} // namespace norvane
