#pragma once

#include "Norvane/model/PlatformServices.h"

#include <QDBusConnection>
#include <QUrl>

#include <chrono>
#include <functional>

class QWidget;

namespace norvane {

class UserDefaults;

/// The window system's services on a Qt desktop: Qt's own (non-native) folder chooser, the
/// clipboard, the file manager through D-Bus. Make it after the QApplication; main thread only.
class QtPlatformServices final : public PlatformServices {
public:
    /// Opens a location in the desktop's default application; it must not block. False when
    /// nothing could be started to open it.
    using UrlOpener = std::function<bool(const QUrl&)>;

    /// How long the file manager has to answer before the folders are opened instead.
    static constexpr std::chrono::milliseconds revealTimeout { 3000 };

    /// `defaults` receives "NSNavLastRootDirectory" after each confirmed choice and must outlive
    /// the services. `bus` is where the file manager is asked (the session bus when none is
    /// given); `openUrl` defaults to QDesktopServices::openUrl.
    explicit QtPlatformServices(UserDefaults& defaults, UrlOpener openUrl = {});
    QtPlatformServices(UserDefaults& defaults, QDBusConnection bus, UrlOpener openUrl,
        std::chrono::milliseconds timeout = revealTimeout);

    std::optional<std::string> chooseFolder(const FolderChooserOptions& options) override;
    void copyTextToClipboard(const std::string& text) override;
    /// Asks the file manager (org.freedesktop.FileManager1.ShowItems) to show the files selected,
    /// without waiting for its answer; when there is no file manager on the bus, it refuses, or
    /// it does not answer in time, each file's folder is opened instead. Never runs a shell.
    void revealInFileManager(const std::vector<std::string>& paths) override;
    /// Opens the folder through the desktop's launcher, else asks the file manager on the bus
    /// (org.freedesktop.FileManager1.ShowFolders); false when neither is there.
    bool openInFileManager(const std::string& folder) override;
    bool hasModalWindow() const override;
    bool isTextInputFocused() const override { return textInputHasFocus(); }
    std::vector<std::string> chooseFilesToOpen(const FileChooserOptions& options) override;
    std::optional<std::string> chooseFileToSave(const FileChooserOptions& options) override;
    bool confirm(const ConfirmationOptions& options) override;

    /// Whether keys typed now belong to a text input (a line edit, a text editor, a spin box,
    /// an editable combo box, or any widget taking input-method text) rather than to the window.
    static bool textInputHasFocus();

    /// The window a chooser is made modal to: the active window, if any.
    static QWidget* dialogParent();

private:
    void openFoldersOf(const std::vector<std::string>& paths) const;

    UserDefaults& m_defaults;
    QDBusConnection m_bus;
    UrlOpener m_openUrl;
    std::chrono::milliseconds m_timeout;
};

} // namespace norvane
