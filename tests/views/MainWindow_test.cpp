// The window: its menu commands, the key monitor and the rebuild on a language change.

#include "WindowTestSupport.h"

#include "Norvane/controls/TopBarButton.h"
#include "Norvane/window/KeyMonitor.h"
#include "Norvane/window/OverlayHost.h"
#include "Norvane/window/TopBar.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace norvane::windowtest {
namespace {

    using test::photoFileNames;

    class MainWindowTest : public WindowTest { };

    // Looks a command up by its Chinese title key and returns the text its action shows now, so
    // after a switch to English the key "退出" gives "Quit". It relies on commands() and
    // commandActions() having the same order, since the index found in one is used in the other.
    // An unknown key gives a null string.
    QString actionText(const MainWindow& window, const char* key)
    {
        const auto commands = MainWindow::commands();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (std::string_view(commands[i].titleKey) == key)
                return window.commandActions()[i]->text();
        }
        return {};
    }

    // The same lookup for tests that trigger the command. They call trigger() on the result
    // directly, so the key must match a titleKey exactly, including the "…" at the end of some
    // titles.
    QAction* action(const MainWindow& window, const char* key)
    {
        const auto commands = MainWindow::commands();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (std::string_view(commands[i].titleKey) == key)
                return window.commandActions()[i];
        }
        ADD_FAILURE() << "no command " << key;
        return nullptr;
    }

    TEST_F(MainWindowTest, MenusHoldTheCommandsWithTheirShortcuts)
    {
        MainWindow& shown = showWindow();
        struct Row {
            const char* menu;
            const char* title;
            QString shortcut;
        };
        // The order of the rows is part of the check: each is compared by index with the command
        // table and with the window's actions.
        const std::vector<Row> expected = {
            { "文件", "打开文件夹…", "Ctrl+O" },
            { "文件", "设置…", "Ctrl+," },
            { "文件", "退出", "Ctrl+Q" },
            { "照片", "提亮暗片…", "Ctrl+Shift+B" },
            { "照片", "导出已选…", "Ctrl+E" },
            { "照片", "导出全部…", "Ctrl+Shift+E" },
            { "照片", "复制当前调整", "" },
            { "照片", "粘贴调整", "" },
            { "照片", "同步当前调整到已选", "" },
        };
        const auto commands = MainWindow::commands();
        // The sizes are asserted, not just expected, because the loop uses one index for all three
        // lists.
        ASSERT_EQ(commands.size(), expected.size());
        ASSERT_EQ(shown.commandActions().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].title);
            EXPECT_STREQ(commands[i].menuKey, expected[i].menu);
            EXPECT_STREQ(commands[i].titleKey, expected[i].title);
            QAction* item = shown.commandActions()[i];
            EXPECT_EQ(item->text(), QString::fromUtf8(expected[i].title));
            // PortableText gives the same "Ctrl+…" spelling whatever the platform or language. An
            // action without a shortcut gives an empty string, which is what the last three rows
            // expect.
            EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), expected[i].shortcut);
            EXPECT_TRUE(item->isEnabled());
        }
        // Two menus, in order, with the separators before Quit and before the copy group.
        const QList<QAction*> menus = shown.menuBar()->actions();
        ASSERT_EQ(menus.size(), 2);
        EXPECT_EQ(menus[0]->text(), "文件");
        EXPECT_EQ(menus[1]->text(), "照片");
        int separators = 0;
        for (QAction* item : menus[1]->menu()->actions())
            separators += item->isSeparator();
        EXPECT_EQ(separators, 1);
        EXPECT_EQ(shown.windowTitle(), "Norvane");
        EXPECT_GE(shown.centralWidget()->minimumWidth(), 1120);
        EXPECT_GE(shown.centralWidget()->minimumHeight(), 720);
    }

    // Triggers the actions themselves, with no keys or mouse, and judges each by the state it
    // leaves in the model or by the chooser calls the platform has recorded.
    TEST_F(MainWindowTest, EachCommandMakesItsOneModelCall)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(3)));
        MainWindow& shown = showWindow();

        action(shown, "设置…")->trigger();
        EXPECT_TRUE(model->showSettings());
        model->setShowSettings(false);

        action(shown, "打开文件夹…")->trigger();
        // The recorded calls add up over the test: this is the first, and the export of all photos
        // below makes the second. The export of chosen photos in between ends in an alert and adds
        // none.
        ASSERT_EQ(platform->chooserCalls.size(), 1u);

        action(shown, "提亮暗片…")->trigger();
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "还没有分析亮度");
        // The alert is cleared so that the next check can only be met by an alert from the next
        // command.
        model->setAlert(std::nullopt);

        // The export items go straight to the destination chooser, without the panel.
        action(shown, "导出已选…")->trigger();
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "没有可导出的照片");
        model->setAlert(std::nullopt);
        action(shown, "导出全部…")->trigger();
        EXPECT_FALSE(model->showExportPanel());
        ASSERT_EQ(platform->chooserCalls.size(), 2u);
        EXPECT_EQ(platform->chooserCalls.back().title, "选择导出文件夹");

        PhotoEdit bright;
        bright.exposure = 1.2;
        // The edit goes to p01.jpg, which is still the current photo because nothing has been
        // clicked since the folder was opened. Copy takes its values from the current photo.
        model->updateEdit(bright, idOf("p01.jpg"), false, true);
        action(shown, "复制当前调整")->trigger();
        ASSERT_TRUE(model->copiedEdit());
        EXPECT_DOUBLE_EQ(model->copiedEdit()->exposure, 1.2);

        // Another photo has to be current before the paste. On p01.jpg the exposure is 1.2
        // already, so the paste would prove nothing.
        model->handlePhotoClick(idOf("p02.jpg"), false);
        action(shown, "粘贴调整")->trigger();
        EXPECT_DOUBLE_EQ(model->edit(idOf("p02.jpg")).exposure, 1.2);

        // Being the current photo is not enough for this command: p02.jpg was clicked just before,
        // and the sync still ends in an alert.
        action(shown, "同步当前调整到已选")->trigger();
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "还没有已选照片");
    }

    // With no folder opened there is no current photo, which the assertion confirms first. The
    // command must then stay silent: no copied edit, no alert and no toast.
    TEST_F(MainWindowTest, CopyWithoutACurrentPhotoDoesNothing)
    {
        MainWindow& shown = showWindow();
        ASSERT_FALSE(model->selectedPhotoID());
        action(shown, "复制当前调整")->trigger();
        EXPECT_FALSE(model->copiedEdit());
        EXPECT_FALSE(model->alert());
        EXPECT_FALSE(model->toastMessage());
    }

    // A shortcut could go wrong by running its command twice, which the chooser count would show,
    // or by being handled as a photo key too, which the monitor's count would show.
    TEST_F(MainWindowTest, ShortcutKeysReachTheirCommandOnce)
    {
        MainWindow& shown = showWindow();
        key(&shown, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(platform->chooserCalls.size(), 1u);
        key(&shown, Qt::Key_Comma, Qt::ControlModifier);
        EXPECT_TRUE(model->showSettings());
        // A menu shortcut is not a photo key as well.
        EXPECT_EQ(shown.contentView()->keyMonitor()->modelCallCount(), 0);
    }

    // The monitor's count is never reset, so the expected values run 1, 2, 3 over the three key
    // presses.
    TEST_F(MainWindowTest, OneKeyPressIsOneModelCall)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(5)));
        MainWindow& shown = showWindow();
        ASSERT_EQ(currentName(), "p01.jpg");
        KeyMonitor* monitor = shown.contentView()->keyMonitor();
        ASSERT_NE(monitor, nullptr);

        key(&shown, Qt::Key_Right);
        EXPECT_EQ(monitor->modelCallCount(), 1);
        EXPECT_EQ(currentName(), "p02.jpg");

        key(&shown, '1');
        EXPECT_EQ(monitor->modelCallCount(), 2);
        EXPECT_EQ(model->edit(idOf("p02.jpg")).status, PhotoStatus::picked);
        // Picking a photo with "1" leaves it current; the selection does not move on to p03.jpg.
        EXPECT_EQ(currentName(), "p02.jpg");

        // Shift+1 is still the "1" key.
        key(&shown, Qt::Key_Exclam, Qt::ShiftModifier);
        EXPECT_EQ(monitor->modelCallCount(), 3);
    }

    /// Counts the key presses that arrive at a widget.
    class KeyRecorder : public QObject {
    public:
        int presses = 0;

    protected:
        // Returning false lets the event go on to the widget, so the recorder counts without
        // changing what is delivered.
        bool eventFilter(QObject*, QEvent* event) override
        {
            presses += event->type() == QEvent::KeyPress;
            return false;
        }
    };

    TEST_F(MainWindowTest, KeysTheModelDeclinesGoOnToTheFocusedWidget)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(3)));
        MainWindow& shown = showWindow();
        ContentView* view = shown.contentView();
        KeyRecorder recorder;
        // The recorder sits on the focused view, behind the key monitor. A press it counts is
        // therefore one that the monitor let through.
        view->installEventFilter(&recorder);
        view->setFocus();
        QApplication::setActiveWindow(&shown);

        key(&shown, Qt::Key_Q); // means nothing to the model
        // A declined key still counts as a model call: the count tells how often the model was
        // asked, not how often it took the key.
        EXPECT_EQ(view->keyMonitor()->modelCallCount(), 1);
        EXPECT_EQ(recorder.presses, 1);

        key(&shown, Qt::Key_Right); // taken by the model, so swallowed
        EXPECT_EQ(view->keyMonitor()->modelCallCount(), 2);
        EXPECT_EQ(recorder.presses, 1);
    }

    TEST_F(MainWindowTest, TypingInATextFieldNeverReachesTheModel)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(3)));
        MainWindow& shown = showWindow();
        // The field is a child of the content view, so its keys pass through the monitored window.
        // A child added to a parent that is already visible stays hidden until show(), and a
        // hidden field could not take the focus.
        auto* field = new QLineEdit(shown.contentView());
        field->setGeometry(10, 70, 200, 24);
        field->show();
        QApplication::setActiveWindow(&shown);
        field->setFocus();
        // Without the focus the keys would go elsewhere and the checks below would say nothing
        // about text fields.
        ASSERT_TRUE(field->hasFocus());

        key(&shown, 'x');
        key(&shown, '3');
        key(&shown, Qt::Key_Left);
        EXPECT_EQ(field->text(), "x3");
        // The count also catches a key that reached the model without changing the status or the
        // current photo.
        EXPECT_EQ(shown.contentView()->keyMonitor()->modelCallCount(), 0);
        EXPECT_EQ(model->edit(idOf("p01.jpg")).status, PhotoStatus::undecided);
        EXPECT_EQ(currentName(), "p01.jpg");
    }

    TEST_F(MainWindowTest, KeysInAMenuOrAMessageBoxNeverReachTheModel)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(3)));
        MainWindow& shown = showWindow();
        KeyMonitor* monitor = shown.contentView()->keyMonitor();

        QMenu* menu = shown.menuBar()->actions()[1]->menu();
        // popup() returns at once, while exec() would block the test until the menu closed.
        menu->popup(shown.mapToGlobal(QPoint(40, 40)));
        (void)QTest::qWaitForWindowExposed(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        // The Down key went straight to the menu widget; this one enters through the native
        // window's handle, as real input does. An arrow that slipped through would show in the
        // monitor's count.
        QTest::keyClick(menu->windowHandle(), Qt::Key_Right);
        menu->close();
        EXPECT_EQ(monitor->modelCallCount(), 0);

        // A window-modal box keeps its keys too, also when one is sent to the main window.
        QMessageBox box(QMessageBox::NoIcon, "t", "m", QMessageBox::Ok, &shown);
        box.setWindowModality(Qt::WindowModal);
        // open() shows the box without waiting for an answer, so the test can send keys while it
        // is up.
        box.open();
        (void)QTest::qWaitForWindowExposed(&box);
        QTest::keyClick(box.windowHandle(), Qt::Key_Right);
        key(&shown, Qt::Key_Right);
        EXPECT_EQ(monitor->modelCallCount(), 0);
        EXPECT_EQ(currentName(), "p01.jpg");
        box.close();
    }

    TEST_F(MainWindowTest, ALanguageSwitchFromInsideTheContentRebuildsIt)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(4)));
        // Neither the first photo nor the last is current, so the check after the rebuild can tell
        // a kept position from a fresh start, and Left has a photo to move to.
        model->handlePhotoClick(idOf("p03.jpg"), false);
        model->setShowSettings(true);
        MainWindow& shown = showWindow();
        // A QPointer turns null when its object is deleted, which is how the test sees that the
        // old content is really gone.
        QPointer<ContentView> old = shown.contentView();
        old->setShowAppInfo(true);
        old->setLibraryCollapsed(true);

        // The switch is made by a control of the old content, as the settings panel does.
        auto* button = new QPushButton("English", old);
        button->setGeometry(300, 300, 80, 24);
        button->show();
        // The button belongs to the view that the switch replaces. Deleting that view during the
        // click would destroy the sender while its signal is still being emitted, so the old view
        // has to outlive the handler.
        QObject::connect(
            button, &QPushButton::clicked, [this] { model->setLanguage(AppLanguage::english); });
        click(button);
        // Lets the pending work run before the window's content is read again.
        settleEvents();

        ContentView* fresh = shown.contentView();
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(old.isNull());
        EXPECT_NE(fresh, old.data());
        // View-local state starts again; the model's state is untouched.
        EXPECT_FALSE(fresh->showAppInfo());
        EXPECT_FALSE(fresh->isLibraryCollapsed());
        EXPECT_EQ(model->photos().size(), 4u);
        EXPECT_EQ(currentName(), "p03.jpg");
        EXPECT_TRUE(model->showSettings());
        // The panel is in the new content's overlays although nobody opened it there: it follows
        // the model's showSettings, which outlives the view.
        EXPECT_NE(fresh->overlays()->overlay(ContentView::settingsPanel), nullptr);
        // Menus and texts in the new language; keys still reach the model, once.
        EXPECT_EQ(shown.menuBar()->actions()[0]->text(), "File");
        EXPECT_EQ(shown.menuBar()->actions()[1]->text(), "Photo");
        EXPECT_EQ(actionText(shown, "退出"), "Quit");
        EXPECT_EQ(fresh->topBar()->openFolderButton()->title(), "Open Folder");
        // The settings panel is still up and leaves the arrow to the grid.
        key(&shown, Qt::Key_Left);
        EXPECT_EQ(currentName(), "p02.jpg");
        // The new view has its own monitor, counting from zero. One arrow gives one call and one
        // step, from p03.jpg to p02.jpg.
        EXPECT_EQ(fresh->keyMonitor()->modelCallCount(), 1);
    }

} // namespace
} // namespace norvane::windowtest
