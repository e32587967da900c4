#pragma once

// Shared by the tests of the window shell: a model over temporary stores whose settings are the
// standard store (the interface language is read from there), a fake alert presenter, and key
// and mouse input through the main window's QWindow, as the window system delivers it.

#include "../controls/ControlsTestSupport.h"
#include "../model/ModelTestSupport.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/model/SettingsKeys.h"
#include "Norvane/window/AlertPresenter.h"
#include "Norvane/window/ContentView.h"
#include "Norvane/window/MainWindow.h"

#include "Fixtures.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace norvane::windowtest {

/// Points the data and cache homes into a folder for one scope and back afterwards.
class ScopedHomes {
public:
    explicit ScopedHomes(const std::string& root)
    {
        for (const char* name : { "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            m_saved.emplace_back(name, qgetenv(name));
            qputenv(name, QByteArray::fromStdString(root + "/" + name));
        }
    }
    ~ScopedHomes()
    {
        for (const auto& [name, value] : m_saved)
            qputenv(name, value);
    }

private:
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

/// Records what it is asked to show; the test dismisses by hand.
class FakeAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        QString title;
        QString message;
    };

    void present(QWidget*, const QString& key, const QString& title, const QString& message,
        std::function<void()> dismissed) override
    {
        shown.push_back({ title, message });
        m_key = key;
        m_dismissed = std::move(dismissed);
    }
    void withdraw() override
    {
        ++withdrawals;
        m_key.clear();
        m_dismissed = nullptr;
    }
    QString presentedKey() const override { return m_key; }

    /// The user presses "好".
    void dismiss()
    {
        auto dismissed = std::move(m_dismissed);
        m_dismissed = nullptr;
        m_key.clear();
        if (dismissed)
            dismissed();
    }

    std::vector<Shown> shown;
    int withdrawals = 0;

private:
    QString m_key;
    std::function<void()> m_dismissed;
};

/// A model whose settings are the standard store, emptied of the keys the window reads, with a
/// manual runtime and fake platform services; and the window around it.
class WindowTest : public test::ModelTest {
protected:
    WindowTest()
    {
        UserDefaults& settings = UserDefaults::standard();
        for (const char* key : { settingskeys::language, settingskeys::appearance,
                 settingskeys::lastFolder, settingskeys::recentFolders, settingskeys::extraPhotos,
                 settingskeys::editorLibraryFraction, settingskeys::lastChooserDirectory })
            settings.remove(key);
        settings.set(settingskeys::reopenLastFolder, false);
    }

    ~WindowTest() override
    {
        window.reset();
        content.reset();
        model.reset();
        UserDefaults::standard().remove(settingskeys::language);
        L10n::setLanguage(AppLanguage::chinese);
        Appearance::apply(AppAppearance::dark);
    }

    AppModel& makeWindowModel()
    {
        window.reset();
        content.reset();
        model.reset();
        AppEnvironment env = environment();
        env.defaults = &UserDefaults::standard();
        if (catalogOverride)
            env.stores.catalog = catalogOverride;
        model = std::make_unique<AppModel>(std::move(env));
        return *model;
    }

    /// The main window, shown and exposed.
    /// The window's model started in this appearance and language, both stored in the standard
    /// settings as a person's choice would be.
    AppModel& makeWindowModel(AppAppearance appearance, AppLanguage language)
    {
        UserDefaults& settings = UserDefaults::standard();
        settings.set(settingskeys::language, std::string(rawValue(language)));
        settings.set(settingskeys::appearance, std::string(rawValue(appearance)));
        return makeWindowModel();
    }

    /// Saves the widget's picture as $NORVANE_SCREENSHOT_DIR/<name>.png, for a person to look
    /// at, when that is set.
    static void saveScreenshot(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/") + name + ".png";
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }

    MainWindow& showWindow()
    {
        if (!model)
            makeWindowModel();
        window = std::make_unique<MainWindow>(model.get(), alerts);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return *window;
    }

    /// A content view alone in a shown top-level window (no menus).
    ContentView& showContent()
    {
        if (!model)
            makeWindowModel();
        content = std::make_unique<ContentView>(model.get(), alerts);
        content->resize(ContentView::minimumWidth, ContentView::minimumHeight);
        content->show();
        (void)QTest::qWaitForWindowExposed(content.get());
        return *content;
    }

    /// A folder of small real JPEGs "p01.jpg" … under the temporary home.
    std::string makePhotoFolder(const std::string& name, int count)
    {
        const std::string folder = home.path() + "/" + name;
        for (const std::string& file : test::photoFileNames(count)) {
            test::JpegOptions options;
            options.width = 96;
            options.height = 64;
            test::makeJpeg(home.file(name + "/" + file), options);
        }
        return files::standardizedPath(folder);
    }

    /// A key press and release through a window, as the window system sends them.
    static void key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    static void key(QWidget* window, char text) { QTest::keyClick(window->windowHandle(), text); }

    static void click(QWidget* widget, QPoint local) { uitest::click(widget, local); }
    static void click(QWidget* widget) { uitest::click(widget); }

    /// Lets deferred deletions and zero timers run.
    static void settleEvents()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    /// Where the catalog is kept instead of the usual temporary file.
    std::optional<std::string> catalogOverride;
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();
    std::unique_ptr<ContentView> content;
    std::unique_ptr<MainWindow> window;
};

} // namespace norvane::windowtest
