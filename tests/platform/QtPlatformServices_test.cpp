/*
 * Tests QtPlatformServices from the outside, through what it returns, the dialogs it shows and the
 * settings it leaves. The fixture hands it a D-Bus connection that is not connected and a launcher
 * callback that records paths, so nothing on the desktop is opened. Choosers and questions block
 * until they are answered, so those tests queue a zero-delay timer first, and its callback
 * operates the dialog from inside the dialog's own event loop. main() creates the QApplication
 * these widgets depend on.
 */
#include "Norvane/platform/QtPlatformServices.h"

#include "Norvane/model/SettingsKeys.h"

#include "TempDir.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>

namespace norvane::test {
namespace {

    // Members are built in declaration order, which matters here: defaults needs a path from home,
    // and services takes defaults and a callback that uses opened and launcherAvailable.
    class QtPlatformServicesTest : public ::testing::Test {
    protected:
        QtPlatformServicesTest()
            : defaults(home.file("config/settings.json"))
            , services(defaults, QDBusConnection(QStringLiteral("not connected")),
                  [this](const QUrl& url) {
                      // The path is recorded before the result is given, so a test can see the
                      // attempt even when the launcher reports failure.
                      opened.push_back(url.toLocalFile().toStdString());
                      return launcherAvailable;
                  })
        {
        }

        TempDir home;
        UserDefaults defaults;
        std::vector<std::string> opened;
        // Read through this on each launch, so a test can change it after services has been built.
        bool launcherAvailable = true;
        // Stays last, so it is destroyed first, while the objects its callback reaches still
        // exist.
        QtPlatformServices services;
    };

    TEST_F(QtPlatformServicesTest, revealFallsBackToTheFoldersWithoutAFileManager)
    {
        // Three files in two folders must give two launches: a.jpg and b.jpg share /photos, which
        // is opened once, and the order follows the list.
        services.revealInFileManager({ "/photos/a.jpg", "/photos/b.jpg", "/other/c.jpg" });
        EXPECT_EQ(opened, (std::vector<std::string> { "/photos", "/other" }));
        opened.clear();
        services.revealInFileManager({});
        EXPECT_TRUE(opened.empty());
        // A folder to open is passed on as it is, not replaced by its parent as a revealed file
        // is.
        EXPECT_TRUE(services.openInFileManager("/photos/Out"));
        EXPECT_EQ(opened, (std::vector<std::string> { "/photos/Out" }));
    }

    TEST_F(QtPlatformServicesTest, openingAFolderFailsWithNeitherLauncherNorFileManager)
    {
        launcherAvailable = false;
        EXPECT_FALSE(services.openInFileManager("/photos/Out"));
        EXPECT_EQ(opened, (std::vector<std::string> { "/photos/Out" })) << "the launcher was tried";
    }

    TEST_F(QtPlatformServicesTest, theClipboardTakesTheText)
    {
        // The text has characters outside Latin-1, so a conversion that is not UTF-8 on either
        // side would change it.
        services.copyTextToClipboard("曝光 +0.5");
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "曝光 +0.5");
    }

    TEST_F(QtPlatformServicesTest, modalWindowsAndTextFocusAreSeen)
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        auto* button = new QPushButton("x", &window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus belongs to the active window, so without activation the focus checks
        // below would mean nothing; the ASSERT ends the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Focus goes to a button first, to show that a focused widget is not enough: it has to be
        // one that takes text.
        button->setFocus();
        EXPECT_FALSE(services.isTextInputFocused());
        field->setFocus();
        EXPECT_TRUE(services.isTextInputFocused());

        EXPECT_FALSE(services.hasModalWindow());
        QDialog dialog(&window);
        dialog.setModal(true);
        // show() returns at once, unlike exec(), so the modal state can be checked in line without
        // a timer.
        dialog.show();
        EXPECT_TRUE(services.hasModalWindow());
        dialog.hide();
        EXPECT_FALSE(services.hasModalWindow());
    }

    TEST_F(QtPlatformServicesTest, theChooserReturnsTheFolderAndRemembersWhereItStood)
    {
        const std::string parent = home.path() + "/Pictures";
        const std::string chosen = parent + "/Trip";
        // The folder has to exist, or the dialog would not accept it as a choice.
        files::createDirectories(chosen);
        FolderChooserOptions options;
        options.title = "选择导出文件夹";
        options.message = "原片不会被修改。";
        options.prompt = "导出到这里";
        options.canCreateFolders = false;
        options.startDirectory = parent;

        bool sawDialog = false;
        // Queued now, run once chooseFolder() enters its event loop. The captured locals are still
        // alive then because that call has not returned.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves the lambda, not the test. sawDialog, set just after it, also
            // shows the case where the callback never ran.
            ASSERT_NE(dialog, nullptr);
            sawDialog = true;
            EXPECT_EQ(dialog->windowTitle().toStdString(), options.title);
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), options.prompt);
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), parent);
            bool messageShown = false;
            // The message is looked for by its text among the labels, so its place in the dialog's
            // layout is free to change.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                messageShown = messageShown || label->text().toStdString() == options.message;
            EXPECT_TRUE(messageShown);
            dialog->selectFile(QString::fromStdString(chosen));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the cast still reaches the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        });
        EXPECT_EQ(services.chooseFolder(options), chosen);
        EXPECT_TRUE(sawDialog);
        // What is remembered is the folder that holds the choice: choosing Pictures/Trip stores
        // Pictures.
        EXPECT_EQ(defaults.string(settingskeys::lastChooserDirectory), parent);

        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        // The first call left a value here; it must go, or the last check could not tell whether a
        // cancelled dialog writes one.
        defaults.remove(settingskeys::lastChooserDirectory);
        EXPECT_EQ(services.chooseFolder(options), std::nullopt);
        EXPECT_FALSE(defaults.string(settingskeys::lastChooserDirectory)) << "only on a choice";
    }

    TEST_F(QtPlatformServicesTest, fileChoosersOfferTheExtensionAndTheQuestionAnswersItsButton)
    {
        const std::string folder = home.path() + "/Presets";
        files::createDirectories(folder);
        FileChooserOptions options;
        options.title = "导出 XMP 预设";
        options.prompt = "导出";
        options.extensions = { "xmp" };
        options.suggestedName = "Warm-1.xmp";

        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog->nameFilters(), QStringList { "*.xmp" });
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), "导出");
            // The options name no start directory, so the callback moves the dialog to the test's
            // folder itself.
            dialog->setDirectory(QString::fromStdString(folder));
            dialog->selectFile(QStringLiteral("Warm-1"));
            static_cast<QDialog*>(dialog)->accept();
        });
        // The extension is added when the name is typed without it.
        EXPECT_EQ(services.chooseFileToSave(options), folder + "/Warm-1.xmp");

        // Both files must exist before the next dialog, whose ExistingFiles mode refuses names
        // that are not there.
        for (const char* name : { "b.xmp", "a.xmp" })
            std::ofstream(folder + "/" + name) << "x";
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
            dialog->setDirectory(QString::fromStdString(folder));
            // Quoted names separated by a space are how the dialog's name field holds several
            // files.
            dialog->selectFile(QStringLiteral("\"a.xmp\" \"b.xmp\""));
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::vector<std::string> chosen = services.chooseFilesToOpen(options);
        EXPECT_EQ(chosen.size(), 2u);

        // The third text is the button that answers true, the fourth the one that answers false.
        ConfirmationOptions question { "删除预设文件夹？", "将删除「A」。", "删除", "取消" };
        for (const auto& [button, answer] :
            std::vector<std::pair<std::string, bool>> { { "删除", true }, { "取消", false } }) {
            // The init capture gives the lambda its own copy of the label, as a structured binding
            // cannot be captured by name in C++17.
            QTimer::singleShot(0, [button = button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->informativeText().toStdString(), "将删除「A」。");
                for (QAbstractButton* candidate : box->buttons()) {
                    // Clicking by label rather than position ties the answer to the text the user
                    // reads.
                    if (candidate->text().toStdString() == button)
                        candidate->click();
                }
            });
            EXPECT_EQ(services.confirm(question), answer) << button;
        }
    }

} // namespace
} // namespace norvane::test

int main(int argc, char** argv)
{
    // Comes before InitGoogleTest so that Qt takes its own arguments out of argc and argv first,
    // and lives until the tests have run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
