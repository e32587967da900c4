#pragma once

#include "platform/Uuid.h"
#include "presets/PhotoPreset.h"
#include "presets/PresetFolder.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>
#include <string>

class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace norvane {

class AppModel;
class MiniActionButton;
class WrappingLabel;

namespace panelparts {
    class FolderMenuButton;
}

/// The editor's preset tab: new folders, saving the current photo's light and colour as a
/// preset, XMP import, the folder new presets go to, and every folder with its presets, which
/// are applied with a click and deleted, copied, renamed or exported from their context menu.
/// It keeps its two fields and the status line of the last outcome; the list follows the
/// model's library at once. The file choosers and the folder deletion question come from the
/// platform services. Main thread.
class PresetPanel : public QWidget {
    Q_OBJECT
public:
    explicit PresetPanel(AppModel* model, QWidget* parent = nullptr);

    QString newFolderName() const;
    QString newPresetName() const;
    const QString& statusMessage() const { return m_statusMessage; }
    /// The preferred folder when it exists, else the first; none without folders.
    std::optional<PresetFolder> selectedFolder() const;

    QLineEdit* newFolderField() const { return m_folderField; }
    QLineEdit* presetNameField() const { return m_presetField; }
    MiniActionButton* createButton() const { return m_create; }
    MiniActionButton* importButton() const { return m_import; }
    MiniActionButton* saveButton() const { return m_save; }
    panelparts::FolderMenuButton* folderMenu() const { return m_folderMenu; }
    /// The empty state; null while there are folders.
    QWidget* emptyState() const { return m_emptyState; }
    /// The row of a preset, its apply and delete buttons; null when not listed.
    QWidget* presetRow(const Uuid& presetID) const;
    QWidget* applyButton(const Uuid& presetID) const;
    QWidget* deletePresetButton(const Uuid& presetID) const;
    QWidget* deleteFolderButton(const Uuid& folderID) const;
    /// The context menus of a preset row and of a folder header (the caller owns them).
    QMenu* makePresetMenu(const Uuid& presetID, QWidget* parent = nullptr);
    QMenu* makeFolderMenu(const Uuid& folderID, QWidget* parent = nullptr);

    // The actions, as the buttons and menus call them.
    void createFolder();
    void saveCurrent();
    void importPresets();
    void apply(const Uuid& presetID);
    void deletePreset(const Uuid& presetID);
    void duplicatePreset(const Uuid& presetID);
    void renamePreset(const Uuid& presetID);
    void deleteFolder(const Uuid& folderID);
    void exportPreset(const Uuid& presetID);

    /// The file name an export proposes: "/" and ":" become "-", then ".xmp".
    static std::string exportFileName(const std::string& presetName);
    /// Why a file could not be imported, in the interface language.
    static std::string importFailureReason(const std::exception& error);

private:
    void refresh();
    void rebuildList();
    void setStatus(const QString& message);
    QWidget* folderSection(const PresetFolder& folder, QWidget* parent);
    QWidget* presetRowWidget(const PhotoPreset& preset, QWidget* parent);
    std::optional<PhotoPreset> presetWithID(const Uuid& presetID) const;

    QPointer<AppModel> m_model;
    QString m_statusMessage;
    QLineEdit* m_folderField = nullptr;
    QLineEdit* m_presetField = nullptr;
    MiniActionButton* m_create = nullptr;
    MiniActionButton* m_import = nullptr;
    MiniActionButton* m_save = nullptr;
    panelparts::FolderMenuButton* m_folderMenu = nullptr;
    WrappingLabel* m_status = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_emptyState = nullptr;
};

} // namespace norvane
