/*
 * Runs the modal choosers and the confirmation box, and hands paths to the desktop's file manager.
 * The dialogs block in exec() and turn a cancelled or empty choice into nullopt, an empty list or
 * false. Showing files does not block: the D-Bus request is sent, and a failure reported later
 * through the event loop leads to the URL opener. Opening a folder goes the other way round, the
 * opener first and the bus second. Both routes share the bus, opener and timeout set at
 * construction, while the user defaults carry the last folder from one chooseFolder to the next.
 */
#include "QtPlatformServices.h"

#include "Norvane/model/SettingsKeys.h"

#include "platform/Files.h"
#include "platform/UserDefaults.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace norvane {

namespace {

    QString qText(const std::string& text) { return QString::fromStdString(text); }

    /// The folders of the files, each once, in order.
    std::vector<std::string> foldersOf(const std::vector<std::string>& paths)
    {
        std::vector<std::string> folders;
        for (const std::string& path : paths) {
            // The linear search keeps the order of first appearance: /a/1.jpg, /b/2.jpg and
            // /a/3.jpg give /a, /b, so a folder holding several of the files is opened once.
            std::string folder = files::deletingLastPathComponent(path);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(std::move(folder));
        }
        return folders;
    }

    // Replaces an empty opener at construction, so that m_openUrl can be called everywhere without
    // a check; calling an empty std::function would throw.
    QtPlatformServices::UrlOpener orDesktopOpener(QtPlatformServices::UrlOpener opener)
    {
        if (opener)
            return opener;
        return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }

} // namespace

QtPlatformServices::QtPlatformServices(UserDefaults& defaults, UrlOpener openUrl)
    : QtPlatformServices(defaults, QDBusConnection::sessionBus(), std::move(openUrl))
{
}

QtPlatformServices::QtPlatformServices(UserDefaults& defaults, QDBusConnection bus,
    UrlOpener openUrl, std::chrono::milliseconds timeout)
    : m_defaults(defaults)
    , m_bus(std::move(bus))
    , m_openUrl(orDesktopOpener(std::move(openUrl)))
    , m_timeout(timeout)
{
}

// Null while no window of the application is active; the dialogs then open without a parent.
QWidget* QtPlatformServices::dialogParent() { return QApplication::activeWindow(); }

std::optional<std::string> QtPlatformServices::chooseFolder(const FolderChooserOptions& options)
{
    QFileDialog dialog(dialogParent(), qText(options.title));
    // Qt's own dialog: it behaves the same on every desktop, and it can show the message.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // ReadOnly also takes away the dialog's means to create folders, hence the negation.
    dialog.setOption(QFileDialog::ReadOnly, !options.canCreateFolders);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, qText(options.prompt));
    if (!options.message.empty()) {
        // The cast relies on the non-native option set above: Qt's own dialog lays itself out in a
        // grid. With another layout the message is left out and the chooser still works. The label
        // goes into a new last row across all columns, and the dialog owns it.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* message = new QLabel(qText(options.message), &dialog);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        }
    }
    std::optional<std::string> start = options.startDirectory;
    // The remembered folder is read only when the caller gives no start at all. A start that is
    // given but empty, or that is no longer a directory, leads to the home folder instead.
    if (!start)
        start = m_defaults.string(settingskeys::lastChooserDirectory);
    if (start && !start->empty() && files::isDirectory(*start))
        dialog.setDirectory(qText(*start));
    else
        dialog.setDirectory(QDir::homePath());

    // Cancelling returns before the defaults are written, so the remembered folder stays as it
    // was.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    // Where the chooser stood, so that it opens there next time.
    m_defaults.set(
        settingskeys::lastChooserDirectory, dialog.directory().absolutePath().toStdString());
    return files::standardizedPath(chosen.front().toStdString());
}

namespace {

    /// Qt's own file dialog for the options: it behaves the same on every desktop.
    void configureFileDialog(QFileDialog& dialog, const FileChooserOptions& options)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (!options.prompt.empty())
            dialog.setLabelText(QFileDialog::Accept, qText(options.prompt));
        // All extensions share one filter: "jpg" and "png" become "*.jpg *.png". They are expected
        // without their dot. With an empty list no filter is set and files of every type are
        // listed.
        if (!options.extensions.empty()) {
            QStringList patterns;
            for (const std::string& extension : options.extensions)
                patterns << QStringLiteral("*.") + qText(extension);
            dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
        }
        if (!options.message.empty()) {
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
                auto* message = new QLabel(qText(options.message), &dialog);
                message->setWordWrap(true);
                grid->addWidget(message, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
            }
        }
        // The file choosers start at home each time; they neither read nor write the folder
        // remembered by chooseFolder.
        dialog.setDirectory(QDir::homePath());
    }

} // namespace

std::vector<std::string> QtPlatformServices::chooseFilesToOpen(const FileChooserOptions& options)
{
    QFileDialog dialog(dialogParent(), qText(options.title));
    // Common setup comes first, as it selects Qt's own dialog and the start folder; the mode that
    // tells opening from saving follows.
    configureFileDialog(dialog, options);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    std::vector<std::string> chosen;
    for (const QString& path : dialog.selectedFiles()) {
        if (!path.isEmpty())
            chosen.push_back(files::standardizedPath(path.toStdString()));
    }
    return chosen;
}

std::optional<std::string> QtPlatformServices::chooseFileToSave(const FileChooserOptions& options)
{
    QFileDialog dialog(dialogParent(), qText(options.title));
    configureFileDialog(dialog, options);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The first extension is the default one: with "jpg" first, a typed "photo" comes back as
    // "photo.jpg", while a name that already has a suffix keeps it.
    if (!options.extensions.empty())
        dialog.setDefaultSuffix(qText(options.extensions.front()));
    // Must follow configureFileDialog: a bare name is taken relative to the dialog's current
    // directory, which is set there.
    if (!options.suggestedName.empty())
        dialog.selectFile(qText(options.suggestedName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return files::standardizedPath(chosen.front().toStdString());
}

bool QtPlatformServices::confirm(const ConfirmationOptions& options)
{
    QMessageBox box(QMessageBox::Warning, QString(), qText(options.message), QMessageBox::NoButton,
        dialogParent());
    box.setInformativeText(qText(options.informativeText));
    QPushButton* confirmButton
        = box.addButton(qText(options.confirmButton), QMessageBox::DestructiveRole);
    QPushButton* cancelButton = box.addButton(qText(options.cancelButton), QMessageBox::RejectRole);
    // Return confirms and Escape cancels. Closing the box by its window frame counts as the escape
    // button too, so it yields false.
    box.setDefaultButton(confirmButton);
    box.setEscapeButton(cancelButton);
    box.exec();
    // The buttons are custom ones, for which exec() returns no standard button value; comparing
    // the clicked pointer is what tells them apart.
    return box.clickedButton() == confirmButton;
}

void QtPlatformServices::copyTextToClipboard(const std::string& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(qText(text));
}

void QtPlatformServices::revealInFileManager(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    // Without a bus no answer could ever arrive, so the folders are opened right away instead of
    // through the watcher.
    if (!m_bus.isConnected()) {
        openFoldersOf(paths);
        return;
    }
    QStringList uris;
    for (const std::string& path : paths)
        uris << QUrl::fromLocalFile(qText(path)).toString(QUrl::FullyEncoded);
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusPendingCall pending = m_bus.asyncCall(call, static_cast<int>(m_timeout.count()));
    // The watcher belongs to the application, and the handler captures copies of the paths and the
    // opener rather than this object. The answer can therefore arrive after the services are gone.
    auto* watcher = new QDBusPendingCallWatcher(pending, qApp);
    // The answer comes later; a refusal or a timeout (an error too) falls back to the folder.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, paths, opener = m_openUrl] {
            // Deferred, because the watcher is still emitting the signal that runs this handler.
            watcher->deleteLater();
            if (!watcher->isError())
                return;
            for (const std::string& folder : foldersOf(paths))
                opener(QUrl::fromLocalFile(qText(folder)));
        });
}

void QtPlatformServices::openFoldersOf(const std::vector<std::string>& paths) const
{
    for (const std::string& folder : foldersOf(paths))
        m_openUrl(QUrl::fromLocalFile(qText(folder)));
}

bool QtPlatformServices::openInFileManager(const std::string& folder)
{
    const QUrl url = QUrl::fromLocalFile(qText(folder));
    if (m_openUrl(url))
        return true;
    // No launcher: a file manager that is running on the bus can still show the folder.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // The answer to the call below is not read, so this is the last point where failure can be
    // noticed. The registration query itself waits for the bus, and an error in it counts as not
    // registered.
    if (!m_bus.isConnected() || !m_bus.interface()
        || !m_bus.interface()->isServiceRegistered(service).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service,
        QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowFolders"));
    call << QStringList { url.toString(QUrl::FullyEncoded) } << QString();
    m_bus.asyncCall(call, static_cast<int>(m_timeout.count()));
    // True means that the request was sent, not that a folder was shown.
    return true;
}

bool QtPlatformServices::hasModalWindow() const
{
    return QApplication::activeModalWidget() != nullptr;
}

bool QtPlatformServices::textInputHasFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus)
        || qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus))
        return true;
    // Decided here for combo boxes, so one that only offers a list never reaches the input-method
    // test below.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable();
    return focus->testAttribute(Qt::WA_InputMethodEnabled);
}

} // namespace norvane
